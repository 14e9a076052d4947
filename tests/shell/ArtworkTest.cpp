// Every picture the code asks for by name has artwork in some library's
// resources. The sources are read as text, and the resource files of every
// library (feature folders included) are read from their .qrc files, so a
// library this test does not link is covered too.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSvgRenderer>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

namespace {

const QString kSource = QStringLiteral(SCHOOLHOME_SOURCE_DIR);

//! Names in image calls that are no bundle pictures: file names of uploads
//! and of files the app writes, and the photo library's type identifiers.
const QSet<QString> kNotArtwork{QStringLiteral("pic.jpg"), QStringLiteral("ppp.png"), QStringLiteral("public.png"),
                                // file names of a sent chat picture and its thumbnail
                                QStringLiteral("image.jpg"), QStringLiteral("-thumb.jpg")};

QStringList sourceFiles()
{
    QStringList out;
    for (const char* top : {"src", "app"}) {
        QDirIterator it(kSource + u'/' + QLatin1String(top), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << it.next();
    }
    return out;
}

//! name -> first place it is asked for ("src/shell/MainViewController.cpp:120").
QMap<QString, QString> requestedNames()
{
    // A call that takes a picture by name (Image::named, imageNamed,
    // setImageNamed, setBackgroundImageNamed, imageButton, makeItem with its
    // tab images, pattern colours, the cells' Look): every plain ASCII literal
    // on its line; and any literal that names a .png or .jpg anywhere.
    static const QRegularExpression call(
        QStringLiteral(R"((?:Image::named|\b[A-Za-z_]*(?:[Ii]mage|[Ii]con)[A-Za-z_]*|\bpatternColou?r|\bmakeItem|\bLook)\s*[({])"));
    static const QRegularExpression literal(QStringLiteral(R"re("([A-Za-z0-9_@.\-]+)")re"));
    static const QRegularExpression pictureFile(QStringLiteral(R"re("([A-Za-z0-9_@\-]+\.(?:png|jpg))")re"));
    QMap<QString, QString> names;
    for (const QString& path : sourceFiles()) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
        for (int i = 0; i < lines.size(); ++i) {
            const QString line = lines.at(i).trimmed();
            if (line.startsWith(QLatin1String("//")) || line.startsWith(u'*') || line.startsWith(QLatin1String("/*")))
                continue;
            QStringList found;
            for (auto m = pictureFile.globalMatch(line); m.hasNext();)
                found << m.next().captured(1);
            if (call.match(line).hasMatch())
                for (auto m = literal.globalMatch(line); m.hasNext();)
                    found << m.next().captured(1);
            for (const QString& name : found)
                if (!kNotArtwork.contains(name) && !names.contains(name))
                    names.insert(name, QDir(kSource).relativeFilePath(path) + u':' + QString::number(i + 1));
        }
    }
    return names;
}

struct Resources {
    QSet<QString> paths;     //!< ":/images/back.svg"
    QStringList broken;      //!< SVG files that do not render
};

Resources resources()
{
    Resources out;
    QDirIterator it(kSource, {QStringLiteral("*.qrc")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString qrc = it.next();
        if (qrc.contains(QLatin1String("/build")))
            continue;
        QFile f(qrc);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        QXmlStreamReader xml(&f);
        QString prefix;
        while (!xml.atEnd()) {
            if (!xml.readNextStartElement())
                continue;
            if (xml.name() == QLatin1String("qresource")) {
                prefix = xml.attributes().value(QLatin1String("prefix")).toString();
            } else if (xml.name() == QLatin1String("file")) {
                const QString alias = xml.attributes().value(QLatin1String("alias")).toString();
                const QString file = xml.readElementText();
                const QString name = alias.isEmpty() ? file : alias;
                out.paths.insert(QStringLiteral(":") + QDir::cleanPath(prefix + u'/' + name));
                const QString onDisk = QFileInfo(qrc).dir().filePath(file);
                if (onDisk.endsWith(QLatin1String(".svg")) && !QSvgRenderer(onDisk).isValid())
                    out.broken << QDir(kSource).relativeFilePath(onDisk);
            }
        }
    }
    return out;
}

//! The search paths of bundle pictures: ":/images" and those the code adds.
QStringList searchPaths()
{
    QStringList out{QStringLiteral(":/images")};
    static const QRegularExpression added(QStringLiteral(R"re(addSearchPath\(\s*(?:QStringLiteral\()?"([^"]+)")re"));
    for (const QString& path : sourceFiles()) {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            for (auto m = added.globalMatch(QString::fromUtf8(f.readAll())); m.hasNext();)
                out << m.next().captured(1);
    }
    return out;
}

//! Whether a picture lookup by `name` finds a file, the way ui::Image::named
//! looks: the name's extension, .png and .jpg, each with and without "@2x",
//! then .svg, in every search path.
bool resolves(const QString& name, const QSet<QString>& paths, const QStringList& roots)
{
    QString base = name;
    QString ext = QStringLiteral(".png");
    const int dot = base.lastIndexOf(u'.');
    if (dot > 0 && base.size() - dot <= 5) {
        ext = base.mid(dot);
        base = base.left(dot);
    }
    if (base.endsWith(QLatin1String("@2x")))
        base.chop(3);
    for (const QString& root : roots) {
        const QString stem = QDir::cleanPath(root + u'/' + base);
        for (const QString& suffix : {QStringLiteral("@2x"), QString()})
            for (const QString& e : {ext, QStringLiteral(".png"), QStringLiteral(".jpg")})
                if (paths.contains(stem + suffix + e))
                    return true;
        if (paths.contains(stem + QStringLiteral(".svg")))
            return true;
    }
    return false;
}

TEST(Artwork, EveryPictureAskedForByNameHasArtwork)
{
    const QMap<QString, QString> names = requestedNames();
    // The scan sees the tab items of the main tabs, so it is looking.
    ASSERT_TRUE(names.contains(QStringLiteral("tab_home")));
    ASSERT_TRUE(names.contains(QStringLiteral("tab_home_p")));
    const Resources res = resources();
    const QStringList roots = searchPaths();
    QStringList missing;
    for (auto it = names.begin(); it != names.end(); ++it)
        if (!resolves(it.key(), res.paths, roots))
            missing << it.key() + QStringLiteral(" (") + it.value() + u')';
    EXPECT_TRUE(missing.isEmpty()) << "no artwork for: " << missing.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(res.broken.isEmpty()) << "SVG that does not render: " << res.broken.join(u' ').toStdString();
}

} // namespace

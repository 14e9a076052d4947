#include "platform/core/AppHome.h"

#include "platform/core/Log.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace platform {
namespace {

QString& rootRef()
{
    static QString root;
    return root;
}

QString defaultRoot()
{
    const QByteArray env = qgetenv(AppHome::kEnvironmentVariable);
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/schoolhome");
}

void makeLayout(const QString& root)
{
    for (const char* sub : {"", "Documents", "Library", "Library/Caches", "tmp"})
        AppHome::ensureDir(sub[0] ? root + u'/' + QString::fromLatin1(sub) : root);
}

} // namespace

bool AppHome::ensureDir(const QString& path)
{
    QDir dir;
    if (!dir.mkpath(path)) {
        log(QStringLiteral("cannot create folder %1").arg(path));
        return false;
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return true;
}

QString AppHome::root()
{
    QString& r = rootRef();
    if (r.isEmpty()) {
        r = QDir::cleanPath(QDir().absoluteFilePath(defaultRoot()));
        makeLayout(r);
    }
    return r;
}

void AppHome::setRoot(const QString& path)
{
    rootRef() = QDir::cleanPath(QDir().absoluteFilePath(path));
    makeLayout(rootRef());
}

void AppHome::configure(const QStringList& arguments)
{
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        if (a == QLatin1String("--home") && i + 1 < arguments.size()) {
            setRoot(arguments.at(i + 1));
            return;
        }
        if (a.startsWith(QLatin1String("--home="))) {
            setRoot(a.mid(7));
            return;
        }
    }
    setRoot(defaultRoot());
}

QString AppHome::documents() { return root() + QStringLiteral("/Documents"); }
QString AppHome::library() { return root() + QStringLiteral("/Library"); }
QString AppHome::caches() { return root() + QStringLiteral("/Library/Caches"); }
QString AppHome::tmp() { return root() + QStringLiteral("/tmp"); }

QString AppHome::resolve(const QString& relative)
{
    if (relative.isEmpty())
        return root();
    return QDir::cleanPath(root() + u'/' + relative);
}

} // namespace platform

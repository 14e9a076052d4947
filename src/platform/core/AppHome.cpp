/*
 * Keeps one process-wide root path and builds the app's folders under it. configure() or setRoot()
 * fixes the root; otherwise the first root() call settles it from the environment or the data
 * location. Either way the path is stored before the folders are made, because ensureDir()
 * compares each path with it to choose its rules.
 */
#include "platform/core/AppHome.h"

#include "platform/core/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <sys/stat.h>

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
    // A variable that is set but empty counts as unset.
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/schoolhome");
}

constexpr QFile::Permissions ownerOnlyFile = QFile::ReadOwner | QFile::WriteOwner;

void makeLayout(const QString& root)
{
    // The empty entry is the root itself, passed on without a trailing slash.
    for (const char* sub : {"", "Documents", "Library", "Library/Caches", "tmp"})
        AppHome::ensureDir(sub[0] ? root + u'/' + QString::fromLatin1(sub) : root);
}

} // namespace

bool AppHome::ensureDir(const QString& path)
{
    const QString target = QDir::cleanPath(QDir().absoluteFilePath(path));
    // Every folder of the app home is the owner's alone: also the parents
    // made on the way and those that exist already below the root.
    const QString& home = rootRef();
    // The added slash keeps siblings out: with home /data/app, /data/app/tmp is inside but
    // /data/app2 is not. While no root is set, every path counts as outside.
    const bool inHome = !home.isEmpty() && (target == home || target.startsWith(home + u'/'));
    if (inHome && !QFileInfo::exists(home))
        QDir().mkpath(QFileInfo(home).path()); // the folders that hold the home keep their usual mode
    // A stat a folder, and a chmod only where the mode is not owner-only: a
    // launch ensures the same few folders many times.
    const auto stateOf = [](const QString& p, struct stat* st) { return ::stat(QFile::encodeName(p).constData(), st) == 0; };
    QStringList chain; // from the first folder to fix down to the target
    // Inside the home the walk climbs to the home even past folders that exist, so that their
    // modes are checked too; outside it stops at the first existing folder. With home /data/app,
    // the target /data/app/Library/Caches gives /data/app, /data/app/Library and then the target.
    for (QString p = target;;) {
        struct stat st {};
        const bool exists = stateOf(p, &st);
        if (exists && !inHome)
            break; // outside the home only what we make is ours
        chain.prepend(p);
        const QString parent = QFileInfo(p).path();
        if ((inHome && p == home) || parent == p)
            break;
        p = parent;
    }
    for (const QString& p : chain) {
        struct stat st {};
        const QByteArray name = QFile::encodeName(p);
        if (!stateOf(p, &st)) {
            ::mkdir(name.constData(), 0700);
            // The second stat decides, not the result of mkdir: a folder that another process made
            // in the meantime is accepted, and st now holds the real mode for the checks below.
            if (!stateOf(p, &st)) {
                log(QStringLiteral("cannot create folder %1").arg(path));
                return false;
            }
        }
        if (!S_ISDIR(st.st_mode)) {
            log(QStringLiteral("cannot create folder %1").arg(path));
            return false;
        }
        if ((st.st_mode & 07777) != 0700)
            ::chmod(name.constData(), 0700);
    }
    return true;
}

bool AppHome::protectFile(const QString& path)
{
    if (!QFileInfo::exists(path)) {
        QFile f(path);
        // NewOnly refuses a file that appeared since the check above, so its content is not
        // truncated; such a file only gets its mode fixed.
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return QFileInfo::exists(path) && QFile::setPermissions(path, ownerOnlyFile);
        f.setPermissions(ownerOnlyFile);
        return true;
    }
    return QFile::setPermissions(path, ownerOnlyFile);
}

void AppHome::protectSqliteFile(const QString& path)
{
    protectFile(path);
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const QString side = path + QLatin1String(suffix);
        if (QFileInfo::exists(side))
            QFile::setPermissions(side, ownerOnlyFile);
    }
}

// The mask acts only when something is created. Files and folders from earlier runs keep their
// mode until protectFile() or ensureDir() corrects it.
void AppHome::restrictNewFiles()
{
    ::umask(077);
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
        // The first match of either form wins. A --home with nothing after it is passed over, and
        // without another match the default root is used.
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

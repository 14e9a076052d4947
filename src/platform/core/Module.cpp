/*
 * Finds a plugin file by module name, loads it at the first request and remembers the outcome for
 * the rest of the process. loadModuleObject() gets the file from modulePath() and keeps the root
 * object or the error text in a table behind one mutex.
 */
#include "platform/core/Module.h"

#include "platform/core/Log.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QPluginLoader>

namespace platform {

namespace {

struct Loaded {
    QObject* root = nullptr;
    QString error;
};

QMutex& modulesMutex()
{
    static QMutex m;
    return m;
}

QHash<QString, Loaded>& modules()
{
    static QHash<QString, Loaded> m;
    return m;
}

} // namespace

QString modulePath(const QString& name)
{
    const QString file = QStringLiteral("schoolhome_%1.so").arg(name);
    // For "network" the variable is SCHOOLHOME_NETWORK_PLUGIN. Its path is returned unchecked, so
    // a wrong one shows up as a load error.
    const QString env = qEnvironmentVariable(qPrintable(QStringLiteral("SCHOOLHOME_%1_PLUGIN").arg(name.toUpper())));
    if (!env.isEmpty())
        return env;
    const QString appDir = QCoreApplication::applicationDirPath();
    for (const QString& dir : {appDir + QStringLiteral("/plugins"), appDir + QStringLiteral("/../plugins"),
                               appDir + QStringLiteral("/../lib/schoolhome")}) {
        const QString path = QDir(dir).filePath(file);
        if (QFileInfo::exists(path))
            return path;
    }
#ifdef SCHOOLHOME_PLUGIN_DIR
    return QDir(QStringLiteral(SCHOOLHOME_PLUGIN_DIR)).filePath(file);
#else
    return QDir(appDir).filePath(file);
#endif
}

QObject* loadModuleObject(const QString& name, QString* error)
{
    // Held during the load too, so a second thread waits instead of loading again. The mutex is
    // not recursive: a module must not call this while it loads.
    QMutexLocker lock(&modulesMutex());
    auto it = modules().find(name);
    if (it == modules().end()) {
        Loaded loaded;
        const QString path = modulePath(name);
        // The loader stays loaded for the whole run: the module's objects
        // outlive any one caller.
        QPluginLoader loader(path);
        loaded.root = loader.instance();
        if (!loaded.root) {
            loaded.error = QStringLiteral("the %1 module could not be loaded from %2: %3")
                               .arg(name, path, loader.errorString());
            log(loaded.error);
        }
        // Failures are stored as well: a missing module is logged once and not tried again.
        it = modules().insert(name, loaded);
    }
    if (error && !it->root)
        *error = it->error;
    return it->root;
}

} // namespace platform

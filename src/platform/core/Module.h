#pragma once

// Plugin modules of the app. Qt libraries that cost a launch more than they
// give it (Qt WebEngine, Qt Multimedia, the system keychain) are linked into
// a plugin of their own, "schoolhome_<name>.so", that the code behind them
// loads on its first use. The program itself then never maps them, nor the
// libraries they pull in, until a feature needs them.
//
// The pattern, for a new module:
//  - a seam header with an abstract interface of Qt and standard types only,
//    declared with Q_DECLARE_INTERFACE (e.g. platform/audio/DeviceModule_p.h);
//  - the implementation in a MODULE target made with schoolhome_module(), a
//    QObject with Q_PLUGIN_METADATA and Q_INTERFACES that links the Qt
//    library and nothing of ours;
//  - the caller asks platform::loadModule<Interface>("<name>") once, keeps the
//    pointer (null: the module is missing or broken; the reason is logged)
//    and falls back or fails cleanly.

#include <QObject>
#include <QString>

namespace platform {

//! Loads "schoolhome_<name>.so" once per process and returns its root object
//! (null when it cannot be found or loaded; `error` then says why). Where it
//! looks: $SCHOOLHOME_<NAME>_PLUGIN (a file), beside the program in plugins/,
//! ../plugins/ or ../lib/schoolhome/, then the build tree's plugin folder.
QObject* loadModuleObject(const QString& name, QString* error = nullptr);

//! The file loadModuleObject() would load for `name`.
QString modulePath(const QString& name);

template <class Interface>
Interface* loadModule(const QString& name, QString* error = nullptr)
{
    QObject* root = loadModuleObject(name, error);
    Interface* module = root ? qobject_cast<Interface*>(root) : nullptr;
    if (root && !module && error)
        *error = QStringLiteral("%1 does not offer the expected interface").arg(modulePath(name));
    return module;
}

} // namespace platform

/*
 * Looks up text settings in four layers: overrides, environment, the home's file and the built-in
 * defaults. The layers other than the environment sit in one static state, filled on first use and
 * checked against the current app home on each lookup. A changed home drops the overrides and
 * reads its own file, while the defaults stay loaded.
 */
#include "platform/services/ServiceSettings.h"

#include "platform/core/AppHome.h"
#include "platform/core/Log.h"
#include "platform/core/ResetRegistry.h"

#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

// Q_INIT_RESOURCE must not be used inside a namespace, hence this function at global scope.
static void initServicesResource()
{
    // The defaults live in this static library's resources; make sure the
    // linker keeps them.
    Q_INIT_RESOURCE(services);
}

namespace platform {
namespace {

constexpr qint64 kMaxFileBytes = 64 * 1024;

struct SettingsState {
    bool loaded = false;
    QString home;
    QHash<QString, QString> defaults;
    QHash<QString, QString> file;
    QHash<QString, QString> overrides;
};

SettingsState& state()
{
    static SettingsState s;
    return s;
}

// Keeps only members whose value is a text; numbers, booleans and nested objects are dropped. When
// a file is missing, required decides whether that is logged or passes silently; the result is
// empty either way.
QHash<QString, QString> readObject(const QString& path, bool required)
{
    QHash<QString, QString> out;
    QFile f(path);
    if (!f.exists() && !required)
        return out;
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxFileBytes) {
        log(QStringLiteral("services: cannot read %1").arg(path));
        return out;
    }
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    if (!doc.isObject()) {
        log(QStringLiteral("services: %1 is not a JSON object (%2)").arg(path, err.errorString()));
        return out;
    }
    const QJsonObject obj = doc.object();
    for (auto it = obj.begin(); it != obj.end(); ++it)
        if (it.value().isString())
            out.insert(it.key(), it.value().toString());
    return out;
}

void ensureLoaded()
{
    SettingsState& s = state();
    const QString home = AppHome::root();
    if (s.loaded && s.home == home)
        return;
    if (!s.loaded) {
        initServicesResource();
        s.defaults = readObject(QStringLiteral(":/services/defaults.json"), true);
    }
    // Still false on the first load, so only a real change of home clears the overrides.
    if (s.loaded)
        s.overrides.clear(); // a new home starts from its own files
    s.loaded = true;
    s.home = home;
    s.file = readObject(AppHome::library() + QStringLiteral("/Preferences/services.json"), false);
}

} // namespace

QString ServiceSettings::environmentName(const QString& key)
{
    QString name = key.toUpper();
    name.replace(u'.', u'_');
    return QStringLiteral("SCHOOLHOME_SERVICE_") + name;
}

QString ServiceSettings::value(const QString& key)
{
    ensureLoaded();
    const SettingsState& s = state();
    if (auto it = s.overrides.constFind(key); it != s.overrides.constEnd())
        return *it;
    const QByteArray env = environmentName(key).toLatin1();
    // A variable that is set but empty counts, and hides the file and the defaults.
    if (qEnvironmentVariableIsSet(env.constData()))
        return qEnvironmentVariable(env.constData());
    if (auto it = s.file.constFind(key); it != s.file.constEnd())
        return *it;
    if (auto it = s.defaults.constFind(key); it != s.defaults.constEnd())
        return *it;
    return QString();
}

void ServiceSettings::set(const QString& key, const QString& value)
{
    // Must come before the insert: a pending change of home would otherwise clear the new override
    // at the next lookup.
    ensureLoaded();
    // Only a null text removes the override; an empty one is stored and read back as empty.
    if (value.isNull())
        state().overrides.remove(key);
    else
        state().overrides.insert(key, value);
}

void ServiceSettings::reset()
{
    SettingsState& s = state();
    s.overrides.clear();
    // Makes the next access load the defaults and the file again, even if the home is the same.
    s.loaded = false;
    s.defaults.clear();
    s.file.clear();
}

QStringList ServiceSettings::knownKeys()
{
    ensureLoaded();
    QStringList keys = state().defaults.keys();
    // QHash has no fixed order, so sorting keeps the list stable.
    keys.sort();
    return keys;
}

} // namespace platform

namespace {
// Tests put this single instance back to its start state between cases.
const platform::RegisteredReset resetRegistration(platform::ResetStage::Services, "ServiceSettings",
                                                  [] { platform::ServiceSettings::reset(); });
} // namespace

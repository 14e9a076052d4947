/*
 * Answers questions about the app and the device, mostly from values held for the whole process.
 * An override from a setter comes first; the system name and version then look at an environment
 * variable and last at a default, while bundle keys fall back to built-in values. The languages
 * come from the system locale, and the vendor id is the one value kept on disk.
 */
#include "platform/core/Bundle.h"

#include "platform/core/AppHome.h"
#include "platform/core/FileWrite.h"
#include "platform/core/Log.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QSysInfo>
#include <QUuid>

namespace platform {
namespace {

QHash<QString, QString>& infoOverrides()
{
    static QHash<QString, QString> h;
    return h;
}

QSize& screenSizeRef()
{
    // In points: with the default scale of 2.0, 320 by 568 means 640 by 1136 pixels.
    static QSize s(320, 568);
    return s;
}

double& screenScaleRef()
{
    static double s = 2.0;
    return s;
}

QString& systemNameRef()
{
    static QString s;
    return s;
}

QString& systemVersionRef()
{
    static QString s;
    return s;
}

QString deviceSetting(const QString& override, const char* variable, const char* fallback)
{
    // Null and empty differ here: a null override falls through to the variable, while an empty
    // one that is not null is returned as it is. An empty variable gives the fallback.
    if (!override.isNull())
        return override;
    const QString env = qEnvironmentVariable(variable);
    return env.isEmpty() ? QString::fromLatin1(fallback) : env;
}

} // namespace

QString Bundle::infoValue(const QString& key)
{
    // Overrides are looked up before the known keys, so they also work for keys without a built-in
    // value.
    const auto it = infoOverrides().constFind(key);
    if (it != infoOverrides().constEnd())
        return *it;
    if (key == QLatin1String("CFBundleShortVersionString"))
        return QStringLiteral(SCHOOLHOME_VERSION);
    if (key == QLatin1String("CFBundleVersion"))
        return QStringLiteral(SCHOOLHOME_BUILD_NUMBER);
    if (key == QLatin1String("CFBundleIdentifier"))
        return QStringLiteral("cn.schoolhome.client");
    if (key == QLatin1String("CFBundleExecutable") || key == QLatin1String("CFBundleName"))
        return QStringLiteral("SchoolHome");
    return QString();
}

void Bundle::setInfoValue(const QString& key, const QString& value)
{
    infoOverrides().insert(key, value);
}

QString Device::model() { return QStringLiteral("iPhone"); }
QString Device::machine() { return QSysInfo::currentCpuArchitecture(); }
QString Device::systemName() { return deviceSetting(systemNameRef(), "SCHOOLHOME_SYSTEM_NAME", kDefaultSystemName); }

QString Device::systemVersion()
{
    return deviceSetting(systemVersionRef(), "SCHOOLHOME_SYSTEM_VERSION", kDefaultSystemVersion);
}

void Device::setSystemName(const QString& name) { systemNameRef() = name; }
void Device::setSystemVersion(const QString& version) { systemVersionRef() = version; }

QStringList Device::preferredLanguages()
{
    return preferredLanguages(QLocale::system().uiLanguages());
}

QStringList Device::preferredLanguages(const QStringList& systemLanguages)
{
    QStringList langs;
    for (const QString& l : systemLanguages) {
        const bool noLanguage = l == QLatin1String("C") || l == QLatin1String("POSIX") || l.startsWith(QLatin1String("C."))
                                || l.isEmpty();
        const QString lang = noLanguage ? QStringLiteral("zh-Hans") : l;
        // The first occurrence keeps its rank: C, en-US, zh-Hans becomes zh-Hans, en-US, because C
        // already gave zh-Hans.
        if (!langs.contains(lang))
            langs << lang;
    }
    if (langs.isEmpty())
        langs << QStringLiteral("zh-Hans");
    return langs;
}

QSize Device::screenSize() { return screenSizeRef(); }
double Device::screenScale() { return screenScaleRef(); }
void Device::setScreenSize(const QSize& size) { screenSizeRef() = size; }
void Device::setScreenScale(double scale) { screenScaleRef() = scale; }

QString Device::identifierForVendor()
{
    const QString path = AppHome::library() + QStringLiteral("/vendor-id");
    QFile f(path);
    if (f.open(QIODevice::ReadOnly)) {
        const QString id = QString::fromUtf8(f.readAll()).trimmed();
        // Content that does not parse as a UUID, such as that of an empty file, is ignored, and a
        // new id replaces it below.
        if (!QUuid::fromString(id).isNull())
            return id;
    }
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    // A failed write is only logged, and the caller still gets this id. The file is the sole copy;
    // nothing is held in memory.
    if (!replaceFileContents(path, id.toUtf8()))
        log(QStringLiteral("device: cannot keep the vendor id in %1").arg(path));
    return id;
}

} // namespace platform

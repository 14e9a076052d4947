#include "platform/core/Bundle.h"

#include "platform/core/AppHome.h"

#include <QCoreApplication>
#include <QFile>
#include <QHash>
#include <QLocale>
#include <QSaveFile>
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
    static QSize s(320, 568);
    return s;
}

double& screenScaleRef()
{
    static double s = 2.0;
    return s;
}

} // namespace

QString Bundle::infoValue(const QString& key)
{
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
QString Device::systemName() { return QStringLiteral("iOS"); }

QString Device::systemVersion()
{
    // The phone's OS version texts look like "8.1"; ours is the desktop kernel's.
    const QString v = QSysInfo::kernelVersion();
    return v.isEmpty() ? QStringLiteral("0") : v.section(u'-', 0, 0);
}

QStringList Device::preferredLanguages()
{
    QStringList langs;
    for (const QString& l : QLocale::system().uiLanguages())
        langs << l;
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
        if (!QUuid::fromString(id).isNull())
            return id;
    }
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    QSaveFile out(path);
    if (out.open(QIODevice::WriteOnly)) {
        out.write(id.toUtf8());
        out.commit();
    }
    return id;
}

} // namespace platform

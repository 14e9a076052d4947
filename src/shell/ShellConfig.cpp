#include "shell/ShellConfig.h"

#include "platform/core/Format.h"

namespace shell {

namespace {
QString fromEnvironment(const char* name, const char* fallback)
{
    const QString value = qEnvironmentVariable(name);
    QString host = value.isEmpty() ? QString::fromLatin1(fallback) : value;
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return host;
}
} // namespace

QString ShellConfig::webHost() { return fromEnvironment("SCHOOLHOME_WEB_HOST", "http://www.xxt.schoolhome.example"); }

QString ShellConfig::downloadHost()
{
    return fromEnvironment("SCHOOLHOME_DOWNLOAD_HOST", "https://dl.schoolhome.example");
}

QString ShellConfig::portalAddress(const QString& userId)
{
    return webHost() + platform::stringWithFormat(QStringLiteral("/mobile/channel/%@.htm"),
                                                  {userId.isNull() ? QString("") : userId});
}

QString ShellConfig::defaultInstallLink()
{
    return QStringLiteral("itms-services://?action=download-manifest&url=") + downloadHost() +
           QStringLiteral("/iosdl/hchcapp.plist");
}

} // namespace shell

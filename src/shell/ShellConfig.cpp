/*
 * Supplies the shell's web addresses and contact details, each taken from an environment variable
 * or else from a compiled default. The variables are read again on every call, and the portal and
 * install links are built on the two host getters, so a replaced host reaches those links too.
 */
#include "shell/ShellConfig.h"

#include "platform/core/Format.h"

namespace shell {

namespace {
QString fromEnvironment(const char* name, const char* fallback)
{
    const QString value = qEnvironmentVariable(name);
    // A variable that is set but empty counts as unset, so a value can be replaced but not
    // blanked.
    QString host = value.isEmpty() ? QString::fromLatin1(fallback) : value;
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return host;
}
} // namespace

QString ShellConfig::contactPhone() { return fromEnvironment("SCHOOLHOME_CONTACT_PHONE", "4008001234"); }
QString ShellConfig::contactMail() { return fromEnvironment("SCHOOLHOME_CONTACT_MAIL", "service@schoolhome.example"); }
QString ShellConfig::recommendPhone() { return fromEnvironment("SCHOOLHOME_RECOMMEND_PHONE", "4008004321"); }
QString ShellConfig::recommendMail() { return fromEnvironment("SCHOOLHOME_RECOMMEND_MAIL", "share@schoolhome.example"); }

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

/*
 * Works out the hosts and addresses on request, reading its own environment variables at each
 * call, and compares page hosts against them.
 */
#include "home/HomeConfig.h"

#include "shell/ShellConfig.h"

#include <QStringList>

namespace home {

namespace {
QString fromEnvironment(const char* name, const char* fallback)
{
    const QString value = qEnvironmentVariable(name);
    QString host = value.isEmpty() ? QString::fromLatin1(fallback) : value;
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    return host;
}

// Gives an empty string for an address without a scheme, since QUrl then sees no host.
QString hostOf(const QString& address) { return QUrl(address).host().toLower(); }
} // namespace

QString HomeConfig::webHost() { return shell::ShellConfig::webHost(); }

QString HomeConfig::educationHost() { return fromEnvironment("SCHOOLHOME_EDU_HOST", "http://edu.xxt.schoolhome.example"); }

QString HomeConfig::paymentAddress()
{
    return fromEnvironment("SCHOOLHOME_PAYMENT_ADDRESS", "https://pay.schoolhome.example/campus");
}

bool HomeConfig::isBridgeHost(const QUrl& url)
{
    const QString host = url.host().toLower();
    // Without this test a page with no host would match a configured address that has none either.
    if (host.isEmpty())
        return false;
    if (host == hostOf(webHost()) || host == hostOf(educationHost()))
        return true;
    // Whole names are compared, without port or case: " A.example" admits a.example but not
    // b.a.example.
    const QStringList extra = qEnvironmentVariable("SCHOOLHOME_BRIDGE_HOSTS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& h : extra)
        if (h.trimmed().toLower() == host)
            return true;
    return false;
}

} // namespace home

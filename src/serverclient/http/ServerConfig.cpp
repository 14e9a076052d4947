/*
 * Works out the base URL at every call: one set by hand wins, then the environment variable, then
 * the compiled default. An environment URL that is invalid or has no host is passed over, and
 * setting such a URL by hand clears the earlier choice, which is how the reset at the end gets
 * back to the start state.
 */
#include "serverclient/http/ServerConfig.h"

#include "platform/core/ResetRegistry.h"

#include <optional>

#ifndef SCHOOLHOME_SERVER_HOST
#define SCHOOLHOME_SERVER_HOST "localhost"
#endif

namespace serverclient {

namespace {
std::optional<QUrl>& configured()
{
    static std::optional<QUrl> url;
    return url;
}

QUrl withSlash(QUrl url)
{
    QString path = url.path();
    if (!path.endsWith(QLatin1Char('/')))
        url.setPath(path + QLatin1Char('/'));
    return url;
}
} // namespace

QUrl ServerConfig::compiledDefault()
{
    return QUrl(QStringLiteral("http://" SCHOOLHOME_SERVER_HOST ":80/"));
}

QUrl ServerConfig::baseUrl()
{
    if (configured())
        return *configured();
    const QByteArray env = qgetenv(kEnvironmentVariable);
    if (!env.isEmpty()) {
        const QUrl url(QString::fromUtf8(env));
        if (url.isValid() && !url.host().isEmpty())
            return withSlash(url);
    }
    return compiledDefault();
}

void ServerConfig::setBaseUrl(const QUrl& url)
{
    if (url.isValid() && !url.host().isEmpty())
        configured() = withSlash(url);
    else
        configured().reset();
}

void ServerConfig::configure(const QStringList& arguments)
{
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& a = arguments.at(i);
        if (a == QLatin1String("--server") && i + 1 < arguments.size()) {
            setBaseUrl(QUrl(arguments.at(i + 1)));
            return;
        }
        if (a.startsWith(QLatin1String("--server="))) {
            // "--server=" is 9 characters long; the rest is the URL.
            setBaseUrl(QUrl(a.mid(9)));
            return;
        }
    }
}

} // namespace serverclient

namespace {
// Tests put this single instance back to its start state between cases.
const platform::RegisteredReset resetRegistration(platform::ResetStage::ServerClient, "ServerConfig",
                                                  [] { serverclient::ServerConfig::setBaseUrl(QUrl()); });
} // namespace

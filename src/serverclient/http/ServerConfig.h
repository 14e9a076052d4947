#pragma once

#include <QStringList>
#include <QUrl>

namespace serverclient {

//! Where the platform server lives. The compiled default is
//! http://<SCHOOLHOME_SERVER_HOST>:80/; "--server <url>" on the command line or
//! the SCHOOLHOME_SERVER environment variable point the app elsewhere (the
//! loopback stand-in server, for instance).
class ServerConfig {
public:
    //! The base URL of every request; always ends with "/".
    static QUrl baseUrl();
    static void setBaseUrl(const QUrl& url);
    //! Reads "--server <url>" / "--server=<url>", then the environment.
    static void configure(const QStringList& arguments);
    static QUrl compiledDefault();

    static constexpr const char* kEnvironmentVariable = "SCHOOLHOME_SERVER";
};

} // namespace serverclient

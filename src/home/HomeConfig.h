#pragma once

#include <QString>
#include <QUrl>

namespace home {

//! Addresses of the home tab and the web pages. Compiled defaults; the
//! environment points them elsewhere (SCHOOLHOME_WEB_HOST is the shell's web
//! host; SCHOOLHOME_EDU_HOST, SCHOOLHOME_PAYMENT_ADDRESS and
//! SCHOOLHOME_BRIDGE_HOSTS are read here).
class HomeConfig {
public:
    //! The platform's web host ("http://host", no trailing "/").
    static QString webHost();
    //! The same domain under its second host name (family education pages).
    static QString educationHost();
    //! The campus payment page's address.
    static QString paymentAddress();
    //! Whether a page at `url` may use the page bridge's user-id commands:
    //! its host is the web host's, the education host's, or one listed in
    //! SCHOOLHOME_BRIDGE_HOSTS (comma-separated host names).
    static bool isBridgeHost(const QUrl& url);
};

} // namespace home

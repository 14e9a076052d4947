#pragma once

#include <QString>

namespace shell {

//! Addresses the shell builds links from. Compiled defaults; the environment
//! variables SCHOOLHOME_WEB_HOST and SCHOOLHOME_DOWNLOAD_HOST point elsewhere.
class ShellConfig {
public:
    //! The platform's web host (scheme http), without a trailing "/".
    static QString webHost();
    //! The download host of the default install manifest (scheme https).
    static QString downloadHost();
    //! "http://<web host>/mobile/channel/<user id>.htm".
    static QString portalAddress(const QString& userId);
    //! The install link used when a new-version reply names none.
    static QString defaultInstallLink();
    //! The contact page's and the recommend page's phone numbers and mail
    //! addresses; SCHOOLHOME_CONTACT_PHONE, SCHOOLHOME_CONTACT_MAIL,
    //! SCHOOLHOME_RECOMMEND_PHONE and SCHOOLHOME_RECOMMEND_MAIL replace them.
    static QString contactPhone();
    static QString contactMail();
    static QString recommendPhone();
    static QString recommendMail();
    //! Seconds the splash waits for the cover picture before it goes on.
    static constexpr double kSplashTimeout = 5.0;
};

} // namespace shell

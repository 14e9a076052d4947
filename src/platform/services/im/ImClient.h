#pragma once

#include "platform/services/im/ImDelegate.h"
#include "platform/services/im/ImTypes.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace platform::im {

//! The client of the hosted instant-messaging service: registration with the
//! service, the account (login, registration, automatic login, log-off), push
//! options and the device token, and the application events it follows.
//!
//! Every completion and delegate event runs on the UI thread through the main
//! queue, never inside the call that started it.
class Client {
public:
    virtual ~Client() = default;

    //! The one client of the app: the installed one, else a LocalClient of the
    //! current app home (made anew when the home changes).
    static Client& shared();
    //! Installs another client (tests, or a client of a real service).
    static void setShared(std::unique_ptr<Client> client);
    //! Drops the shared client; the next shared() makes a local one.
    static void resetShared();

    // Set-up.
    //! Registers the app with the service under its app key and the name of
    //! its push certificate. Error on an empty key.
    virtual OptionalError registerSDKWithAppKey(const QString& appKey, const QString& apnsCertName) = 0;
    virtual bool isRegistered() const = 0;
    //! The client's version text.
    virtual QString version() const = 0;
    //! Whether the friend list is fetched by itself after each login.
    virtual void setIsAutoFetchBuddyList(bool enabled) = 0;
    virtual bool isAutoFetchBuddyList() const = 0;

    // Listeners (non-owning; adding one twice keeps one).
    virtual void addDelegate(Delegate* delegate) = 0;
    virtual void removeDelegate(Delegate* delegate) = 0;

    // Account.
    //! Logs in; the completion gets the login information, or an error
    //! (ErrorCode) and empty information.
    virtual void asyncLoginWithUsername(const QString& username, const QString& password, LoginCompletion completion) = 0;
    //! Registers a new account; the completion gets no error on success.
    virtual void asyncRegisterNewAccount(const QString& username, const QString& password, ErrorCompletion completion) = 0;
    //! Logs off, optionally unbinding this device's push token from the account.
    //! Automatic login is off afterwards.
    virtual void asyncLogoffWithUnbindDeviceToken(bool unbindDeviceToken, LoginCompletion completion) = 0;
    virtual bool isLoggedIn() const = 0;
    //! The current login's information; empty when nobody is logged in.
    virtual LoginInfo loginInfo() const = 0;
    //! The account name of the current login; null when nobody is logged in.
    QString currentUsername() const;
    //! Turns automatic login on: the next launch logs the current account in again.
    virtual void setIsAutoLoginEnabled(bool enabled) = 0;
    virtual bool isAutoLoginEnabled() const = 0;
    //! Moves the local data of the account into the client's new database;
    //! no value when that went well.
    virtual OptionalError importDataToNewDatabase() = 0;
    virtual OptionalError loadDataFromDatabase() = 0;

    // Push options.
    //! Sets the name shown in the service's pushes; false when nobody is logged in.
    virtual bool setApnsNickname(const QString& nickname) = 0;
    virtual PushOptions pushOptions() const = 0;
    //! Hands changed options to the service; no completion.
    virtual void asyncUpdatePushOptions(const PushOptions& options) = 0;

    // Device and application.
    //! The device token from the platform; the outcome of binding it to the
    //! account arrives as didBindDeviceWithError.
    virtual void didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray& deviceToken) = 0;
    virtual void didFailToRegisterForRemoteNotificationsWithError(const QString& error) = 0;
    //! The application finished launching: runs the automatic login when it is due.
    virtual void applicationDidFinishLaunching(const QVariantMap& launchOptions) = 0;
    virtual void applicationEvent(ApplicationEvent event) = 0;
    //! A remote notification handed on by the app.
    virtual void didReceiveRemoteNotification(const QVariantMap& userInfo) = 0;
};

} // namespace platform::im

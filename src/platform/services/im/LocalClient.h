#pragma once

#include "platform/services/Deferred.h"
#include "platform/services/im/ImClient.h"

#include <QHash>
#include <QJsonObject>


namespace platform::im {

//! The instant-messaging client of this machine: the service's accounts are
//! kept in the app home (Library/im/accounts.json, passwords as salted
//! PBKDF2 digests only) and the session (current account, automatic login,
//! push options, bound device token) in Library/im/session.json.
//!
//! Answers come after latency() seconds of the platform clock. Tests and the
//! person at the keyboard can make an operation answer with a chosen error
//! code: failNext(), or the environment variable SCHOOLHOME_IM_FAIL with
//! entries like "login=1003,register=1007" (each fails every time).
class LocalClient : public ClientBase {
public:
    //! Operations that can be made to fail.
    enum class Operation { Login, Register, AutoLogin, Logoff, BindDeviceToken };

    explicit LocalClient(const QString& folder = QString());
    ~LocalClient() override;

    //! The shared client when it is a LocalClient (the default), else null.
    static LocalClient* current();

    QString version() const override;

    void asyncLoginWithUsername(const QString& username, const QString& password, LoginCompletion completion) override;
    void asyncRegisterNewAccount(const QString& username, const QString& password, ErrorCompletion completion) override;
    void asyncLogoffWithUnbindDeviceToken(bool unbindDeviceToken, LoginCompletion completion) override;
    OptionalError importDataToNewDatabase() override;
    OptionalError loadDataFromDatabase() override;

    bool setApnsNickname(const QString& nickname) override;
    void asyncUpdatePushOptions(const PushOptions& options) override;

    void didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray& deviceToken) override;
    void didFailToRegisterForRemoteNotificationsWithError(const QString& error) override;
    void applicationDidFinishLaunching(const QVariantMap& launchOptions) override;
    void applicationEvent(ApplicationEvent event) override;
    void didReceiveRemoteNotification(const QVariantMap& userInfo) override;

    // Test hooks and inspection.
    //! The next `times` calls of `op` answer with `code` (times < 0: always;
    //! code 0 clears the operation's failures).
    void failNext(Operation op, int code, int times = 1);
    void setLatency(double seconds) { deferred_.setLatency(seconds); }
    double latency() const { return deferred_.latency(); }
    //! Whether the service holds an account of that name.
    bool hasAccount(const QString& username) const;
    //! The same account logged in elsewhere: this device is logged off and
    //! the listeners hear didLoginFromOtherDevice.
    void simulateLoginFromOtherDevice();
    void simulateConnectionState(ConnectionState state);
    QByteArray boundDeviceToken() const { return boundToken_; }
    int applicationEventCount(ApplicationEvent event) const { return eventCounts_.value(int(event)); }
    bool isDataLoaded() const { return dataLoaded_; }

private:
    OptionalError takeFailure(Operation op);
    //! The requested failure, then the checks every account request passes.
    OptionalError checkRequest(Operation op, const QString& username, const QString& password);
    OptionalError checkCredentials(const QString& username, const QString& password) const;
    void setLoggedIn(const QString& username);
    void setLoggedOut();
    void saveSession() const override;
    void saveAccounts() const;
    void loadState();

    QString folder_;
    services::Deferred deferred_;
    QJsonObject accounts_;
    QByteArray boundToken_;
    ConnectionState connection_ = ConnectionState::Disconnected;
    struct Failure {
        int code = 0;
        int times = 0;
    };
    QHash<int, Failure> failures_;
    QHash<int, int> eventCounts_;
};

} // namespace platform::im

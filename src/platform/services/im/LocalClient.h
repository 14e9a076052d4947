#pragma once

#include "platform/services/Deferred.h"
#include "platform/services/im/ImClient.h"

#include <QHash>
#include <QJsonObject>

#include <vector>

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
class LocalClient : public Client {
public:
    //! Operations that can be made to fail.
    enum class Operation { Login, Register, AutoLogin, Logoff, BindDeviceToken };

    explicit LocalClient(const QString& folder = QString());
    ~LocalClient() override;

    //! The shared client when it is a LocalClient (the default), else null.
    static LocalClient* current();

    OptionalError registerSDKWithAppKey(const QString& appKey, const QString& apnsCertName) override;
    bool isRegistered() const override { return !appKey_.isEmpty(); }
    QString version() const override;
    void setIsAutoFetchBuddyList(bool enabled) override { autoFetchBuddyList_ = enabled; }
    bool isAutoFetchBuddyList() const override { return autoFetchBuddyList_; }

    void addDelegate(Delegate* delegate) override;
    void removeDelegate(Delegate* delegate) override;

    void asyncLoginWithUsername(const QString& username, const QString& password, LoginCompletion completion) override;
    void asyncRegisterNewAccount(const QString& username, const QString& password, ErrorCompletion completion) override;
    void asyncLogoffWithUnbindDeviceToken(bool unbindDeviceToken, LoginCompletion completion) override;
    bool isLoggedIn() const override { return !loggedInUser_.isEmpty(); }
    LoginInfo loginInfo() const override;
    void setIsAutoLoginEnabled(bool enabled) override;
    bool isAutoLoginEnabled() const override { return autoLogin_; }
    OptionalError importDataToNewDatabase() override;
    OptionalError loadDataFromDatabase() override;

    bool setApnsNickname(const QString& nickname) override;
    PushOptions pushOptions() const override { return pushOptions_; }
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
    QString apnsCertName() const { return apnsCertName_; }
    int applicationEventCount(ApplicationEvent event) const { return eventCounts_.value(int(event)); }
    bool isDataLoaded() const { return dataLoaded_; }

private:
    OptionalError takeFailure(Operation op);
    //! The requested failure, then the checks every account request passes.
    OptionalError checkRequest(Operation op, const QString& username, const QString& password);
    OptionalError checkCredentials(const QString& username, const QString& password) const;
    void setLoggedIn(const QString& username);
    void setLoggedOut();
    void saveSession() const;
    void saveAccounts() const;
    void loadState();
    template <typename F> void notify(F&& call);

    QString folder_;
    services::Deferred deferred_;
    QString appKey_;
    QString apnsCertName_;
    bool autoFetchBuddyList_ = false;
    std::vector<Delegate*> delegates_;
    QJsonObject accounts_;
    QString loggedInUser_;
    qint64 loginTime_ = 0;
    QString sessionUser_;       // the account automatic login would use
    bool autoLogin_ = false;
    bool autoLoginRan_ = false;
    bool dataLoaded_ = false;
    PushOptions pushOptions_;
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

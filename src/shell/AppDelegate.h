#pragma once

#include "platform/services/im/ImDelegate.h"
#include "platform/services/push/RemoteNotifications.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace ui {
class Window;
}

namespace shell {

class MainViewController;
class XQNavigationController;

//! The application delegate: launches the app, owns the window and the root
//! screen (splash, login page or main tabs), follows the application's
//! life-cycle and keeps the push channel and the update check.
class AppDelegate : public QObject, public platform::im::Delegate, public platform::push::RemoteNotificationDelegate {
    Q_OBJECT
public:
    AppDelegate();
    ~AppDelegate() override;

    //! The running application's delegate (null before one exists).
    static AppDelegate* appDelegate();

    //! The launch sequence; returns true.
    bool didFinishLaunchingWithOptions(const QVariantMap& launchOptions = {});

    // Life-cycle events.
    void applicationWillResignActive();
    void applicationDidEnterBackground();
    void applicationWillEnterForeground();
    void applicationDidBecomeActive();
    void applicationWillTerminate();

    // Root screen.
    void loginStateChange();
    void enterRootVC();
    void sendRequestToCheckUserPassword();

    // Push, update check, set-up steps.
    void initPushService(const QVariantMap& launchOptions);
    void registerPushForIOS8();
    void registerRemoteNotification();
    void add_chanel();
    void pushchanel();
    void checkUpdate();
    void tessaroApplication(const QVariantMap& launchOptions);
    void setupAnalytics();
    void setupQuvelaDB();
    void creatWebViewCacheFile();

    //! Hands a link to the platform (install manifests, tel:, mailto:).
    void openURL(const QString& url);
    //! Who opens links; the default only logs them.
    std::function<void(const QString&)> openURLHandler;

    ui::Window* window() const { return window_; }
    MainViewController* mainController() const;
    XQNavigationController* rootNavigationConroller() const;
    void setRootNavigationConroller(XQNavigationController* nav);
    bool m_isLogin = false;
    QString m_deviceTokenStr;
    quint64 m_connectionState = 0;
    bool m_firstEnter = true;

    //! The launch steps as they ran, by name (read by tests and diagnostics).
    const QStringList& launchSteps() const { return launchSteps_; }

    // Instant-messaging client events.
    void willAutoLoginWithInfo(const platform::im::LoginInfo&, const platform::im::OptionalError& error) override;
    void didAutoLoginWithInfo(const platform::im::LoginInfo&, const platform::im::OptionalError& error) override;
    void didConnectionStateChanged(platform::im::ConnectionState state) override;
    void didBindDeviceWithError(const platform::im::OptionalError& error) override;

    // The phone's notification delivery.
    void didRegisterUserNotificationSettings(int types) override;
    void didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray& deviceToken) override;
    //! A push while the app runs: one more unread notice on the icon, the
    //! notices tab for the push service's own pushes, a banner, and
    //! "NotificationReceieveNewMessage" for the notices tab.
    void didReceiveRemoteNotification(const QVariantMap& payload) override;

private:
    void step(const QString& name) { launchSteps_.append(name); }
    void showRoot(XQNavigationController* nav);
    void setTags();

    ui::Window* window_ = nullptr;
    QPointer<MainViewController> mainController_;
    QPointer<XQNavigationController> rootNavigationConroller_;
    QStringList launchSteps_;
};

} // namespace shell

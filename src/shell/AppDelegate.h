#pragma once

#include "platform/services/im/ImDelegate.h"
#include "platform/services/push/RemoteNotifications.h"
#include "platform/services/share/ShareService.h"
#include "platform/ui/core/Application.h"
#include "platform/ui/core/Geometry.h"
#include "platform/ui/images/Image.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace ui {
class View;
class Window;
}

namespace shell {

class MainViewController;
class XQNavigationController;

//! The application delegate: launches the app, owns the window and the root
//! screen (splash, login page or main tabs), follows the application's
//! life-cycle and keeps the push channel and the update check.
class AppDelegate : public QObject,
                    public platform::im::Delegate,
                    public platform::push::RemoteNotificationDelegate,
                    public ui::ApplicationDelegate {
    Q_OBJECT
public:
    AppDelegate();
    ~AppDelegate() override;

    //! The running application's delegate (null before one exists).
    static AppDelegate* appDelegate();

    //! The launch sequence; returns true.
    bool didFinishLaunchingWithOptions(const QVariantMap& launchOptions = {});

    // Life-cycle events.
    void applicationWillResignActive() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    void applicationDidBecomeActive() override;
    void applicationWillTerminate() override;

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
    //! Whether the recorded server version is newer than the running one.
    bool returnCheck();
    void tessaroApplication(const QVariantMap& launchOptions);
    void setupAnalytics();
    void setupQuvelaDB();
    void creatWebViewCacheFile();

    // Page sharing.
    //! Shares a web page (its address, title, text and picture address) after
    //! the person picks WeChat chat, WeChat Moments, QQ or Qzone in the share sheet.
    void shareActionClicked(const QString& url, const QString& title, const QString& contentStr,
                            const QString& image);
    //! "分享成功" / "分享失败" for the end of a share; nothing for the others.
    void showResult(platform::share::ShareState state, const QString& error);
    //! The link shared for a page: "shareflag=true" added to its query.
    static QString shareLink(const QString& url);
    //! `source` scaled to fill `size` and centred, cut to exactly that size.
    static ui::Image imageByScalingAndCroppingForSize(const ui::Size& size, const ui::Image& source);
    //! The text and title cut to what the target takes, and its content type.
    static platform::share::ShareContent shareContentFor(int button, const QString& title, const QString& text);
    //! Seconds the share waits for the page's picture before it goes out with the icon.
    static constexpr double kSharePictureTimeout = 10.0;

    //! Hands a link to the platform (install manifests, tel:, mailto:).
    void openURL(const QString& url);
    //! Who opens links; the default only logs them.
    std::function<void(const QString&)> openURLHandler;

    ui::Window* window() const { return window_; }
    //! Whether the app is in the foreground (active).
    bool isApplicationActive() const { return active_; }
    MainViewController* mainController() const;
    XQNavigationController* rootNavigationConroller() const;
    void setRootNavigationConroller(XQNavigationController* nav);
    bool m_isLogin = false;
    QString m_deviceTokenStr;
    quint64 m_connectionState = 0;
    bool m_firstEnter = true;

    //! The launch steps as they ran, by name (read by tests and diagnostics).
    const QStringList& launchSteps() const { return launchSteps_; }
    //! Told each launch step as it ends (the start-up trace of the program).
    std::function<void(const QString&)> onLaunchStep;
    //! Told each time the main tabs become the root screen, with their view
    //! (the start-up benchmark's mark for the main tabs).
    std::function<void(ui::View*)> onMainTabs;

    // Instant-messaging client events.
    void willAutoLoginWithInfo(const platform::im::LoginInfo&, const platform::im::OptionalError& error) override;
    void didAutoLoginWithInfo(const platform::im::LoginInfo&, const platform::im::OptionalError& error) override;
    void didConnectionStateChanged(platform::im::ConnectionState state) override;
    void didBindDeviceWithError(const platform::im::OptionalError& error) override;
    void didRemovedByBuddy(const QString& username) override;
    void didReceiveBuddyRequest(const QString& username, const QString& message) override;
    void groupDidLeave(const platform::im::Group& group, platform::im::GroupLeaveReason reason,
                       const platform::im::OptionalError& error) override;
    void didReceiveRejectApplyToJoinGroup(const QString& groupId, const QString& groupName,
                                          const QString& reason) override;
    void didReceiveApplyToJoinGroup(const QString& groupId, const QString& groupName, const QString& applicant,
                                    const QString& reason) override;
    void didAcceptInvitationFromGroup(const platform::im::Group& group, const platform::im::OptionalError& error) override;

    // The phone's notification delivery.
    void didRegisterUserNotificationSettings(int types) override;
    void didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray& deviceToken) override;
    //! A push while the app runs: one more unread notice on the icon, the
    //! notices tab for the push service's own pushes, a banner, and
    //! "NotificationReceieveNewMessage" for the notices tab.
    void didReceiveRemoteNotification(const QVariantMap& payload) override;
    void didReceiveLocalNotification(const platform::push::LocalNotification& notification) override;
    //! The push banner was tapped: the pushed-message list, presented over the top screen.
    void didTapOnNotificationView();

private:
    void step(const QString& name)
    {
        launchSteps_.append(name);
        if (onLaunchStep)
            onLaunchStep(name);
    }
    void showRoot(XQNavigationController* nav);
    void setTags();

    ui::Window* window_ = nullptr;
    QPointer<MainViewController> mainController_;
    QPointer<XQNavigationController> rootNavigationConroller_;
    QStringList launchSteps_;
    //! The channel the server was last told (add_chanel).
    QString channelSent_;
    bool active_ = true;
    //! The device token waits for the chat login to be bound.
    bool imTokenPending_ = false;
};

} // namespace shell

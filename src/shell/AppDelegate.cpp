/*
 * Runs the app's launch and then answers its life-cycle, push, chat and login events. The launch
 * sets up the services in a fixed order and shows the splash; from then on a login-state
 * notification picks the root screen, after a check of the saved password where one is still due.
 * enterRootVC builds either the login page or the main tabs and sets m_isLogin, which the
 * life-cycle and push handlers read. The device token comes at its own time, so it is kept in
 * m_deviceTokenStr and sent to the server on entering the tabs, and again if it changes while they
 * are open.
 */
#include "shell/AppDelegate.h"

#include "foundation/AppWindow.h"
#include "models/reply/SessionModels.h"
#include "platform/core/AppHome.h"
#include "platform/core/Bundle.h"
#include "platform/core/Format.h"
#include "platform/core/LaunchHold.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Strings.h"
#include "platform/core/UserDefaults.h"
#include "platform/services/ServiceSettings.h"
#include "platform/services/crash/CrashRecorder.h"
#include "platform/services/im/ImClient.h"
#include "platform/services/objectstore/ObjectStore.h"
#include "platform/services/push/PushService.h"
#include "platform/services/share/ShareService.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/core/Application.h"
#include "platform/ui/core/FirstPaint.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/text/KeyboardManager.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/overlays/NotificationBanner.h"
#include "platform/ui/core/Window.h"
#include "serverclient/Names.h"
#include "serverclient/OAuthClient.h"
#include "serverclient/OAuthToken_new.h"
#include "serverclient/ResultMsg.h"
#include "serverclient/http/ReplyHooks.h"
#include "shell/LoginPageViewController.h"
#include "shell/LoginState.h"
#include "shell/MainViewController.h"
#include "shell/MyNoticeViewController.h"
#include "shell/SessionBridge.h"
#include "shell/ShellNotifications.h"
#include "shell/ShellOwnScreens.h"
#include "shell/ShellResources.h"
#include "shell/SplashViewController.h"
#include "shell/VersionCheck.h"
#include "shell/XQNavigationController.h"

#include <QJsonDocument>
#include <QDir>
#include <QFileInfo>

namespace shell {

using platform::ServiceSettings;

namespace {
// What appDelegate() returns: set by the constructor, and cleared by the destructor only if it
// still points at the object going away.
AppDelegate* g_delegate = nullptr;

platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }
QString fmt(const QString& format, std::initializer_list<QVariant> args)
{
    return platform::stringWithFormat(format, args);
}
} // namespace

void installSharePanel();

AppDelegate::AppDelegate()
{
    g_delegate = this;
    ensureResources();
    registerScreens();
    installSharePanel();
    // This default only logs the URL. It stays until another handler is assigned, and openURL
    // accepts an empty one as well.
    openURLHandler = [](const QString& url) { platform::log(fmt(QStringLiteral("openURL:%@"), {url})); };
}

AppDelegate::~AppDelegate()
{
    // The observers added at launch capture a bare this, so they have to go before the object
    // does.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    platform::im::Client::shared().removeDelegate(this);
    // Another delegate may have taken the slot since; only our own entry is taken out.
    if (platform::push::RemoteNotifications::shared().delegate() == this)
        platform::push::RemoteNotifications::shared().setDelegate(nullptr);
    if (mainController_)
        mainController_->detach();
    delete window_;
    if (g_delegate == this)
        g_delegate = nullptr;
}

AppDelegate* AppDelegate::appDelegate() { return g_delegate; }

// Later steps lean on earlier ones. The window must exist before loginStateChange gives it a root
// screen, and m_firstEnter must be set before that same call reads it. The splash comes from a
// direct call, because the observer for login-state notifications is added only after it.
bool AppDelegate::didFinishLaunchingWithOptions(const QVariantMap& launchOptions)
{
    // 1. Crash record first, so a crash of this launch is kept for the next.
    platform::CrashRecorder::install();
    step(QStringLiteral("crashHandler"));

    // 2. The window, still without a root screen.
    window_ = new ui::Window();
    window_->setBackgroundColor(Qt::white);
    window_->makeKeyAndVisible();
    AppWindow::setWindow(window_);
    step(QStringLiteral("window"));

    // 3. Sharing: WeChat chat, WeChat Moments, QQ.
    using namespace platform::share;
    ShareService::shared().registerApp(
        ServiceSettings::value(QString::fromLatin1(ServiceSettings::kShareAppKey)),
        {Target::WeChatSession, Target::WeChatTimeline, Target::QQFriend},
        [](Platform p) { ShareService::shared().connectPlatform(p); },
        [](Platform p, PlatformConfig& config) {
            // Any platform but QQ gets the WeChat id and secret. That fits the targets registered
            // above, where the other two both belong to WeChat.
            if (p == Platform::QQ) {
                config.appId = ServiceSettings::value(QString::fromLatin1(ServiceSettings::kQQAppId));
                config.appKey = ServiceSettings::value(QString::fromLatin1(ServiceSettings::kQQAppKey));
                config.authType = AuthType::Both;
            } else {
                config.appId = ServiceSettings::value(QString::fromLatin1(ServiceSettings::kWeChatAppId));
                config.appSecret = ServiceSettings::value(QString::fromLatin1(ServiceSettings::kWeChatAppSecret));
            }
        });
    step(QStringLiteral("share"));

    // 4.
    m_isLogin = false;
    // Makes the first loginStateChange show the splash. That call lowers the flag, so later calls
    // go on to the login page or the main tabs.
    m_firstEnter = true;
    // Stays empty until push hands over a token; an empty token does not set off the resend in
    // didRegisterForRemoteNotificationsWithDeviceToken.
    m_deviceTokenStr = QString("");
    m_connectionState = 0;

    // The server client hides our overlay on the "S1"/"S2" replies.
    serverclient::ReplyHooks::setHideLoading([] { bridge::hideLoading(); });

    // 5. Fields stay above the keyboard on every screen.
    ui::KeyboardManager::shared().setEnabled(true);

    // 6. Login state.
    LoginState::normalize();
    step(QStringLiteral("loginState"));

    // 7. Every navigation bar of the app gets its look (the system's
    // appearance settings, from system version 7 on); the app's own
    // navigation controller styles its bar over it.
    if (platform::Device::systemVersion().toDouble() >= 7.0)
        ui::NavigationBar::setAppearance([](ui::NavigationBar& bar) {
            bar.setTitleTextAttributes(ui::Font::fontWithName(QStringLiteral("HelveticaNeue-CondensedBlack"), 21), Qt::white);
            bar.setItemTintColor(Qt::white);
            // The picture is drawn at the bar's first paint: a bar that stays
            // hidden never pays for it.
            ui::NavigationBar* shown = &bar;
            ui::beforeFirstPaint(shown, [shown] {
                const ui::Image background = ui::Image::named(QStringLiteral("titleBar_7"));
                if (!background.isNull())
                    shown->setBackgroundImage(background);
            });
        });

    // 8 and 10. Usage analytics only under the other products' identifiers.
    setupAnalytics();

    // 9. Push.
    initPushService(launchOptions);
    step(QStringLiteral("push"));

    // 11. Instant messaging.
    tessaroApplication(launchOptions);
    step(QStringLiteral("im"));

    // 12. Local object store.
    setupQuvelaDB();
    step(QStringLiteral("objectStore"));

    // 13. First root screen: the splash.
    loginStateChange();
    step(QStringLiteral("splash"));

    // 14.
    auto& center = platform::NotificationCenter::defaultCenter();
    // Clearing this name first leaves one observer of ours for it, even if one was added before;
    // two would run pushchanel twice for one notification.
    center.removeObserver(this, QString::fromLatin1(kPushChanelNotification));
    center.addObserver(this, QString::fromLatin1(kPushChanelNotification), [this](const platform::Notification&) { pushchanel(); });
    center.addObserver(this, QString::fromLatin1(kLoginStateChangeNotification),
                       [this](const platform::Notification&) { loginStateChange(); });
    step(QStringLiteral("observers"));

    // 15.
    creatWebViewCacheFile();
    step(QStringLiteral("webViewCache"));

    // 16.
    if (!LoginState::isLoggedIn()) {
        checkUpdate();
        step(QStringLiteral("checkUpdate"));
    }
    return true;
}

// --- life-cycle ------------------------------------------------------------------

void AppDelegate::applicationWillResignActive()
{
    active_ = false;
    platform::im::Client::shared().applicationEvent(platform::im::ApplicationEvent::WillResignActive);
    // logOutAction is called whenever the app stops being active, logged in or not. Its
    // counterpart logOnAction runs on the return only if m_isLogin is set.
    serverclient::OAuthClient::sharedClient().logOutAction();
}

void AppDelegate::applicationDidEnterBackground()
{
    platform::im::Client::shared().applicationEvent(platform::im::ApplicationEvent::DidEnterBackground);
}

void AppDelegate::applicationWillEnterForeground()
{
    platform::im::Client::shared().applicationEvent(platform::im::ApplicationEvent::WillEnterForeground);
}

void AppDelegate::applicationDidBecomeActive()
{
    active_ = true;
    platform::im::Client::shared().applicationEvent(platform::im::ApplicationEvent::DidBecomeActive);
    // m_isLogin becomes true only in enterRootVC, so during the splash and on the login page the
    // chat client still hears of the event, but nothing below runs.
    if (!m_isLogin)
        return;
    serverclient::OAuthClient::sharedClient().logOnAction();
    if (mainController_)
        mainController_->refreshNoticeCount();
}

void AppDelegate::applicationWillTerminate()
{
    platform::im::Client::shared().applicationEvent(platform::im::ApplicationEvent::WillTerminate);
}

// --- root screen -----------------------------------------------------------------------

MainViewController* AppDelegate::mainController() const { return mainController_; }
XQNavigationController* AppDelegate::rootNavigationConroller() const { return rootNavigationConroller_; }

void AppDelegate::setRootNavigationConroller(XQNavigationController* nav) { rootNavigationConroller_ = nav; }

// Puts the controller on the window and keeps it in rootNavigationConroller_, whereas
// setRootNavigationConroller changes the stored pointer alone. Without a window only the pointer
// changes.
void AppDelegate::showRoot(XQNavigationController* nav)
{
    nav->setNavigationBarHidden(false);
    rootNavigationConroller_ = nav;
    if (window_)
        window_->setRootViewController(nav);
}

// Called directly at launch and then for each login-state notification. The first call shows the
// splash. A later one that finds a stored login and the password flag at "NO" asks the server
// first; the answer sets the flag to "YES" and posts the same notification, so the next pass skips
// the check and reaches enterRootVC.
void AppDelegate::loginStateChange()
{
    if (m_firstEnter) {
        m_firstEnter = false;
        showRoot(new XQNavigationController(new SplashViewController));
        return;
    }
    if (defaults().stringForKey(QString::fromLatin1(LoginState::kCheckUserPassword)) == QLatin1String("NO") &&
        LoginState::isLoggedIn()) {
        sendRequestToCheckUserPassword();
        return;
    }
    enterRootVC();
}

// Both outcomes set the flag to "YES" before they post the notification; otherwise
// loginStateChange would send the same request again and again. A request that fails therefore
// still leads on to enterRootVC.
void AppDelegate::sendRequestToCheckUserPassword()
{
    auto& center = platform::NotificationCenter::defaultCenter();
    // The callbacks hold the shared notification center and no this, so a reply may come after the
    // delegate is gone; the notification then no longer reaches it.
    serverclient::OAuthClient::sharedClient().checkuserpassword(
        LoginState::savedPassword(),
        [&center](const QVariantMap& reply) {
            defaults().setString(QStringLiteral("YES"), QString::fromLatin1(LoginState::kCheckUserPassword));
            // The mark is made before the notification goes out, because the notification runs
            // loginStateChange, which reads the login state again.
            if (serverclient::integerValue(reply.value(QStringLiteral("code"))) == 2)
                LoginState::markPasswordChangedElsewhere();
            center.postNotificationName(QString::fromLatin1(kLoginStateChangeNotification), false);
        },
        [&center](serverclient::JSONReplyOperation*, const serverclient::ServerError& error) {
            platform::log(fmt(QStringLiteral("retDic:%@"), {error.toString()}));
            defaults().setString(QStringLiteral("YES"), QString::fromLatin1(LoginState::kCheckUserPassword));
            center.postNotificationName(QString::fromLatin1(kLoginStateChangeNotification), false);
        });
}

// Chooses the root screen from the stored login alone and builds it new each time: a second call
// while logged in replaces the tabs as well. m_isLogin is set on both paths before showRoot, and
// the code after showRoot relies on it.
void AppDelegate::enterRootVC()
{
    // A "NO" left over while nobody is logged in also ends here, so it does not start a password
    // check after the next login.
    defaults().setString(QStringLiteral("YES"), QString::fromLatin1(LoginState::kCheckUserPassword));
    XQNavigationController* nav = nullptr;
    if (!LoginState::isLoggedIn()) {
        nav = new XQNavigationController(new LoginPageViewController);
        m_isLogin = false;
        // The main tabs of the last session leave with their root screen and
        // stop hearing alerts and pushes at once.
        if (mainController_)
            mainController_->detach();
        // With the pointer cleared, pushes, connection changes and the return to the foreground no
        // longer reach the old tabs.
        mainController_.clear();
        bridge::clearLoginCache();
        serverclient::OAuthClient::sharedClient().logOutAction();
    } else {
        // Sent even when no token has come yet. channelSent_ is then empty, so the first real
        // token differs from it and is sent by the token handler.
        add_chanel();
        defaults().setString(QStringLiteral("yes"), QString::fromLatin1(LoginState::kLoginAuto));
        defaults().synchronize();
        // As on the way out, the old tabs must stop listening before new ones take their place.
        if (mainController_)
            mainController_->detach();
        mainController_ = new MainViewController;
        // The new tabs have missed the connection events so far, so they are given the last state
        // kept in m_connectionState.
        mainController_->networkChanged(m_connectionState);
        nav = new XQNavigationController(mainController_);
        auto& im = platform::im::Client::shared();
        im.setApnsNickname(defaults().stringForKey(QString::fromLatin1(LoginState::kUserName)));
        const QString imUser = im.currentUsername();
        // This clean-up needs a chat user and an open store; if either is missing it is skipped
        // and the tabs open all the same. Only entries received by this user with style 0 are
        // deleted.
        if (!imUser.isEmpty()) {
            if (platform::ObjectStore* store = platform::ObjectStore::defaultStore())
                store->deleteAllApplyEntitiesMatching(
                    {{QStringLiteral("receiverUsername"), imUser}, {QStringLiteral("style"), 0}});
        }
        m_isLogin = true;
        serverclient::OAuthClient::sharedClient().logOnAction();
    }
    showRoot(nav);
    // m_isLogin is tested first because mainController_ is null on the login path. The handler
    // runs after showRoot, so the view it gets already belongs to the current root screen.
    if (m_isLogin && onMainTabs)
        onMainTabs(mainController_->view());
}

// --- push --------------------------------------------------------------------------------

void AppDelegate::initPushService(const QVariantMap& launchOptions)
{
    auto& push = platform::push::PushService::shared();
    // Registrations are answered through this delegate, so it is in place before
    // tessaroApplication asks for the first one.
    platform::push::RemoteNotifications::shared().setDelegate(this);
    push.startApp(ServiceSettings::value(QString::fromLatin1(ServiceSettings::kPushAccessId)),
                  ServiceSettings::value(QString::fromLatin1(ServiceSettings::kPushAccessKey)));
    push.initForReregister([this] {
        // A device in the unregistered state is left as it is; any other is registered anew.
        if (!platform::push::PushService::shared().isUnRegisterStatus())
            registerPushForIOS8();
    });
    push.handleLaunching(launchOptions);
    push.handleLaunching(
        launchOptions, [] { platform::log(QStringLiteral("[Push] handleLaunching's successBlock")); },
        [] { platform::log(QStringLiteral("[Push] handleLaunching's errorBlock")); });
}

void AppDelegate::registerPushForIOS8()
{
    using namespace platform::push;
    RemoteNotifications::shared().registerUserNotificationSettings(NotificationTypeBadge | NotificationTypeSound |
                                                                   NotificationTypeAlert);
    RemoteNotifications::shared().registerForRemoteNotifications();
}

// Makes the same two requests as registerPushForIOS8 in the opposite order.
// didRegisterUserNotificationSettings asks for the remote registration once more, so one call here
// can bring the same token several times; the comparison with channelSent_ keeps the repeats from
// going to the server.
void AppDelegate::registerRemoteNotification()
{
    using namespace platform::push;
    RemoteNotifications::shared().registerForRemoteNotifications();
    RemoteNotifications::shared().registerUserNotificationSettings(NotificationTypeBadge | NotificationTypeSound |
                                                                   NotificationTypeAlert);
}

void AppDelegate::didRegisterUserNotificationSettings(int)
{
    platform::push::RemoteNotifications::shared().registerForRemoteNotifications();
}

// Hands one token to the chat client, to the push service and, if the main tabs are open, to the
// server. It may run before any login and more than once in a session.
void AppDelegate::didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray& deviceToken)
{
    platform::im::Client::shared().didRegisterForRemoteNotificationsWithDeviceToken(deviceToken);
    auto& push = platform::push::PushService::shared();
    // This is the token's text form, which the defaults and the server get; the raw bytes go only
    // to the chat client and the push service.
    m_deviceTokenStr = push.registerDevice(deviceToken);
    platform::log(fmt(QStringLiteral("pushDeviceTokenStr:%@"), {m_deviceTokenStr}));
    defaults().setString(m_deviceTokenStr, QString::fromLatin1(serverclient::kDeviceTokenKey));
    defaults().synchronize();
    push.registerDevice(
        deviceToken, [] { platform::log(QStringLiteral("[Push] registerDevice successBlock")); },
        [] { platform::log(QStringLiteral("[Push] registerDevice errorBlock")); });
    // A token that comes after the main tabs were entered: the server still
    // has the old (or empty) channel for this user, so tell it now.
    if (m_isLogin && !m_deviceTokenStr.isEmpty() && m_deviceTokenStr != channelSent_) {
        // Without a login nothing needs sending here: enterRootVC sends the token kept in
        // m_deviceTokenStr when the tabs open.
        add_chanel();
        pushchanel();
    }
}

void AppDelegate::add_chanel()
{
    // Recorded when the request goes out, not when it succeeds, so the same token is not sent
    // again until the main tabs are next entered.
    channelSent_ = m_deviceTokenStr;
    serverclient::OAuthClient::sharedClient().addchannel(
        m_deviceTokenStr, QString(""),
        [](const serverclient::ResultMsg& reply) {
            if (reply.codeText() == QLatin1String("0"))
                platform::log(QStringLiteral("addchannel ok"));
            else
                platform::log(fmt(QStringLiteral("addchannel error: %@"), {reply.msg}));
        },
        {});
}

// Reads the tags from the defaults, where they are one comma-separated text: "a,b," sets a and b.
// It only adds tags; taking old ones away is the work of pushchanel. With nothing stored it does
// nothing.
void AppDelegate::setTags()
{
    const QVariant tags = defaults().objectForKey(QStringLiteral("set_tag"));
    if (!tags.isValid())
        return;
    // An empty part (a trailing ",") is no tag.
    for (const QString& tag : tags.toString().split(QLatin1Char(','), Qt::SkipEmptyParts))
        platform::push::PushService::shared().setTag(tag);
}

// Replaces the tags of this device: it asks the server which ones it knows for the token, takes
// those from the push service, then sets the stored ones. The removal has to come first, or a tag
// in both lists would end up deleted. If the request fails, nothing is removed and the stored tags
// are still set.
void AppDelegate::pushchanel()
{
    // The reply may come after the delegate is gone, so both callbacks test this weak pointer
    // first.
    QPointer<AppDelegate> self(this);
    serverclient::OAuthClient::sharedClient().GetTags(
        m_deviceTokenStr,
        [self](const GetTags& model) {
            if (!self)
                return;
            if (model.code != QLatin1String("0") && !model.tags.isNull()) {
                for (const QString& tag : model.tags.split(QLatin1Char(','), Qt::SkipEmptyParts))
                    platform::push::PushService::shared().delTag(tag);
            }
            self->setTags();
        },
        [self](serverclient::JSONReplyOperation*, const serverclient::ServerError&) {
            if (self)
                self->setTags();
        });
}

// --- update check ----------------------------------------------------------------------------

void AppDelegate::checkUpdate()
{
    // Keeps the announced version and its URL in the defaults, where returnCheck reads the
    // version. A reply with a code other than "0" leaves the earlier record alone, while a "0"
    // reply without a version erases it. A failed request changes nothing.
    serverclient::OAuthClient::sharedClient().checkUpdate(
        QString(""),
        [](const VersionList& list) {
            if (list.code != QLatin1String("0"))
                return;
            // first() needs a list that is not empty, so that is tested before the version is.
            if (list.versioninfoList.isEmpty() || list.versioninfoList.first().version.isEmpty()) {
                // No version announced now: a version recorded earlier was withdrawn.
                platform::log(QStringLiteral("no version announced"));
                // Both entries go together; otherwise returnCheck would still compare with the
                // withdrawn version.
                defaults().removeObjectForKey(QStringLiteral("serviceVersion"));
                defaults().removeObjectForKey(QStringLiteral("serviceUpdateUrl"));
                return;
            }
            const VersionInfo& info = list.versioninfoList.first();
            platform::log(fmt(QStringLiteral("retMsg:%@"), {info.version}));
            defaults().setString(info.version, QStringLiteral("serviceVersion"));
            defaults().setString(info.url, QStringLiteral("serviceUpdateUrl"));
            // The delegate is looked up when the reply comes rather than captured, so a late reply
            // finds null once it is gone.
            if (AppDelegate* app = AppDelegate::appDelegate())
                app->returnCheck();
        },
        {});
}

// Works from the stored version, not from a reply, so it can be called at any time and answers
// from the last recorded update check.
bool AppDelegate::returnCheck()
{
    // The settings tab offers the download; the launch only notes it.
    const bool newer = isNewerVersion(defaults().stringForKey(QStringLiteral("serviceVersion")),
                                      platform::Bundle::shortVersion());
    if (newer)
        platform::log(QStringLiteral("a newer version is available"));
    return newer;
}

// --- other set-up steps -------------------------------------------------------------------------

void AppDelegate::tessaroApplication(const QVariantMap& launchOptions)
{
    m_connectionState = 0;
    registerRemoteNotification();
    auto& im = platform::im::Client::shared();
    im.registerSDKWithAppKey(ServiceSettings::value(QString::fromLatin1(ServiceSettings::kImAppKey)),
                             ServiceSettings::value(QString::fromLatin1(ServiceSettings::kImApnsCertName)));
    im.setIsAutoFetchBuddyList(true);
    platform::log(im.version());
    // The delegate is added before the launch is passed on, so that events raised by the launch,
    // such as an automatic login, can already reach it.
    im.addDelegate(this);
    im.applicationDidFinishLaunching(launchOptions);
}

// The setting is a comma-separated list in which blanks around an entry do not count: "x.a, x.b"
// matches the bundle x.b. Otherwise the comparison is exact, letter case included, and an empty
// list matches nothing.
void AppDelegate::setupAnalytics()
{
    const QString identifiers =
        ServiceSettings::value(QString::fromLatin1(ServiceSettings::kAnalyticsBundleIdentifiers));
    const QString own = platform::Bundle::identifier();
    for (const QString& id : identifiers.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        if (id.trimmed() == own) {
            platform::log(fmt(QStringLiteral("analytics started: %@"), {own}));
            step(QStringLiteral("analytics"));
            return;
        }
    }
}

void AppDelegate::setupQuvelaDB()
{
    // Opened at its first use, and at the latest once the launch lets its
    // held work go (after the first frame).
    platform::ObjectStore::prepareCoreDataStackWithStoreNamed(fmt(QStringLiteral("%@.sqlite"), {QStringLiteral("Quvela")}));
    // The call is made for its effect, opening the store, so the pointer it returns is dropped. If
    // enterRootVC has used the store by then, this adds nothing.
    platform::LaunchHold::whenReleased([] { platform::ObjectStore::defaultStore(); });
}

void AppDelegate::creatWebViewCacheFile()
{
    const QString path = platform::AppHome::tmp() + QStringLiteral("/WebView/");
    const QFileInfo info(path);
    if (!info.exists() || !info.isDir())
        platform::AppHome::ensureDir(path); // owner-only, as every folder of the home
}

void AppDelegate::openURL(const QString& url)
{
    if (openURLHandler)
        openURLHandler(url);
}

// --- instant-messaging events ---------------------------------------------------------------------

void AppDelegate::willAutoLoginWithInfo(const platform::im::LoginInfo&, const platform::im::OptionalError& error)
{
    auto& im = platform::im::Client::shared();
    // After an error the local chat data is not loaded. The user is told, and the notification
    // makes loginStateChange choose the root screen again.
    if (error) {
        auto* alert = new ui::AlertView(platform::Strings::localized(QStringLiteral("prompt")),
                                        platform::Strings::localized(QStringLiteral("login.errorAutoLogin")),
                                        nullptr, platform::Strings::localized(QStringLiteral("ok")));
        alert->show();
        platform::NotificationCenter::defaultCenter().postNotificationName(QString::fromLatin1(kLoginStateChangeNotification), false);
        return;
    }
    // The import is tried first; the present database is loaded only when the import reports
    // false.
    if (!im.importDataToNewDatabase())
        im.loadDataFromDatabase();
}

void AppDelegate::didAutoLoginWithInfo(const platform::im::LoginInfo&, const platform::im::OptionalError& error)
{
    // Only a message is shown here: the root screen and m_isLogin stay as they are, unlike in
    // willAutoLoginWithInfo, whose error path posts the login-state notification.
    if (error) {
        bridge::showContent(QStringLiteral("通讯失败，请检查网络是否正常！"));
        return;
    }
    // The chat login is separate from the app's own, so the school list is asked for only while
    // the app has a login stored.
    if (LoginState::isLoggedIn())
        serverclient::OAuthClient::sharedClient().getTeacherschoolList();
}

void AppDelegate::didConnectionStateChanged(platform::im::ConnectionState state)
{
    // Kept even when no tabs are open, because enterRootVC passes it to the next ones it makes.
    m_connectionState = quint64(state);
    if (state == platform::im::ConnectionState::Connected && imTokenPending_) {
        // Lowered before the retry, because the retry's outcome may raise it again: if
        // didBindDeviceWithError gets NotLoggedIn once more, the next connection makes another
        // attempt.
        imTokenPending_ = false;
        auto& notifications = platform::push::RemoteNotifications::shared();
        // Without a registration there is no token to bind. The flag may stay down, since a token
        // that comes later goes to the chat client directly.
        if (notifications.isRegisteredForRemoteNotifications())
            platform::im::Client::shared().didRegisterForRemoteNotificationsWithDeviceToken(notifications.deviceToken());
    }
    if (mainController_)
        mainController_->networkChanged(m_connectionState);
}

void AppDelegate::didBindDeviceWithError(const platform::im::OptionalError& error)
{
    if (!error) {
        // A binding that worked also settles one put off earlier, so the next connection does not
        // repeat it.
        imTokenPending_ = false;
        return;
    }
    // The token came before the chat login (every launch does that): it is
    // bound once the chat service is connected, and nobody is told of a failure.
    if (error->errorCode == platform::im::ErrorCode::NotLoggedIn) {
        imTokenPending_ = true;
        return;
    }
    // Any other failure is shown to the user and does not raise imTokenPending_, so a new
    // connection does not retry it.
    auto* alert = new ui::AlertView(QString(), platform::Strings::localized(QStringLiteral("apns.failToBindDeviceToken")),
                                    nullptr, QStringLiteral("OK"));
    alert->show();
}

} // namespace shell

namespace shell {

// Stores the payload, raises the unread count, shows a banner and then passes the push on. The
// payload is kept as compact JSON text under kPushNotifNum, where didTapOnNotificationView later
// puts "0".
void AppDelegate::didReceiveRemoteNotification(const QVariantMap& payload)
{
    platform::UserDefaults& d = platform::UserDefaults::standard();
    const QString text = QString::fromUtf8(QJsonDocument::fromVariant(payload).toJson(QJsonDocument::Compact));
    platform::log(fmt(QStringLiteral("接收推送UserInfo:%@"), {text}));
    d.setString(text, QString::fromLatin1(LoginState::kPushNotifNum));
    d.synchronize();
    // The count is stored as text. A missing or unreadable one reads as 0 and a negative one is
    // raised to 0 before the 1 is added: "4" gives 5, and "-3" gives 1.
    const qint64 count = qMax<qint64>(0, d.stringForKey(QStringLiteral("unreadCountNumber")).toLongLong()) + 1;
    d.setString(QString::number(count), QStringLiteral("unreadCountNumber"));
    // The badge takes an int, so a count above 1 << 30 is shown as 1073741824, while the stored
    // text keeps the full number.
    ui::Application::setApplicationIconBadgeNumber(int(qMin<qint64>(count, 1 << 30)));
    // Only the presence of "xg" counts, not its value. Without open tabs there is nothing to
    // switch, and the push is still stored and shown.
    if (payload.contains(QStringLiteral("xg")) && mainController_)
        mainController_->setSelectedIndex(1);
    // A missing "aps", or one that is not a map, gives an empty map here and so an empty banner
    // text.
    const QVariantMap aps = payload.value(QStringLiteral("aps")).toMap();
    const QString alert = aps.value(QStringLiteral("alert")).toString();
    // The banner may be tapped after the delegate is gone, so its callback holds a weak pointer.
    QPointer<AppDelegate> self(this);
    ui::NotificationBanner::show(QStringLiteral("禾川学堂"), alert, ui::Image::named(QStringLiteral("icon")), 15.0, [self] {
        if (self)
            self->didTapOnNotificationView();
    });
    platform::push::PushService::shared().handleReceiveNotification(payload);
    // Posted last, so an observer that reads the defaults finds this push's payload and the raised
    // count.
    platform::NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("NotificationReceieveNewMessage"));
}

void AppDelegate::didTapOnNotificationView()
{
    // Overwrites the payload text left by didReceiveRemoteNotification. The unread count and the
    // badge are not touched here.
    defaults().setString(QStringLiteral("0"), QString::fromLatin1(LoginState::kPushNotifNum));
    defaults().synchronize();
    ui::ViewController* root = window_ ? window_->rootViewController() : nullptr;
    if (!root)
        return;
    // The screen on top of what is presented, so a screen shown modally keeps its place.
    while (root->presentedViewController())
        root = root->presentedViewController();
    // The notice screen gets a navigation controller of its own, so it can be presented over
    // whatever is showing without changing the stack below.
    root->presentViewController(new ui::NavigationController(new MyNoticeViewController), true);
}

void AppDelegate::didReceiveLocalNotification(const platform::push::LocalNotification& notification)
{
    auto& push = platform::push::PushService::shared();
    // The notification is handled first; only then is the push service told to drop it and clear
    // the local notifications.
    push.handleReceiveLocalNotification(notification, QStringLiteral("clockID"), QStringLiteral("myid"));
    push.delLocalNotification(notification);
    push.clearLocalNotifications();
}

} // namespace shell

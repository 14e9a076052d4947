/*
 * Runs the main page after login: four tabs under one shared title and right bar button, plus the
 * alerts about weak passwords, new versions and a login on another device. Screens come from the
 * ShellScreens factories, with a placeholder for each tab that has none. Choosing a tab leads
 * through onDidSelect to tabBarDidSelectItem, which works by item tag rather than position.
 * Notifications and delayed calls reach the page from outside, so detached_ and weak pointers
 * guard those that could come too late. Ending a session goes through LoginState first and is then
 * announced by a notification.
 */
#include "shell/MainViewController.h"

#include "models/session/LoginCache.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/screens/NavigationItem.h"
#include "serverclient/Names.h"
#include "shell/AppDelegate.h"
#include "shell/LoginState.h"
#include "shell/ShellConfig.h"
#include "shell/ShellNotifications.h"
#include "shell/ShellResources.h"
#include "shell/ShellScreens.h"

#include "platform/core/Log.h"
#include <cctype>
#include <utility>


namespace shell {

namespace {

platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }
const QColor kAccent(74, 174, 204);

// The tag given here is the value tabBarDidSelectItem switches on, so the two must be changed
// together.
void makeItem(ui::ViewController* screen, const QString& title, const QString& image, const QString& selected,
              int tag)
{
    ui::TabBarItem* item = screen->tabBarItem();
    item->setTitle(title);
    item->setImageName(image);
    item->setSelectedImageName(selected);
    item->setTag(tag);
}

// True for role "P_USER" with a school count of 0; a teacher with 0 schools gives false.
// storeLogin writes the count. These users are led to the join-class screen.
bool isParentWithoutSchools()
{
    return defaults().integerForKey(QStringLiteral("schoolinfolist")) <= 0 &&
           defaults().stringForKey(QStringLiteral("roleid")) == QLatin1String("P_USER");
}

} // namespace

bool CommonFunc::haveLettersAndNumbers(const QString& text)
{
    bool letter = false;
    bool digit = false;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // Characters beyond ASCII count as neither kind, and skipping them keeps the arguments
        // within the range std::isalpha accepts. So "密码123" gives false and "abc123" gives true.
        if (u > 127)
            continue;
        if (std::isalpha(u))
            letter = true;
        else if (std::isalnum(u))
            digit = true;
    }
    return letter && digit;
}

// Needs at least 8 characters with both an ASCII letter and a digit: "abcdefg1" passes, "abc1234"
// is one short and "12345678" has no letter. The empty text fails too, so a missing saved password
// counts as weak.
bool MainViewController::isStrongPassword(const QString& password)
{
    return password.size() >= 8 && CommonFunc::haveLettersAndNumbers(password);
}

MainViewController::MainViewController()
{
    // The shell's artwork (tab items, bar buttons) is registered before the first tabs are made.
    ensureResources();
    // The callback is given the chosen screen, and the tag on its tab item says which tab it is.
    onDidSelect = [this](ui::ViewController* screen) {
        if (screen)
            tabBarDidSelectItem(screen->tabBarItem()->tag());
    };
}

MainViewController::~MainViewController() { detach(); }

void MainViewController::detach()
{
    // Set first, so a delayed join-class push or a session alert arriving from now on finds the
    // page closed and does nothing.
    detached_ = true;
    chatUnregisterNotifications();
    // The observers added in viewDidLoad capture this page directly, so they must be gone before
    // it is destroyed.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    closePasswordAlert();
}

// Null when the tab holds a screen that is not a NoticesTab, such as a placeholder, or when the
// screen is gone. Callers test for that before each use.
NoticesTab* MainViewController::noticesTab() const { return dynamic_cast<NoticesTab*>(_XxtVC.data()); }

void MainViewController::viewDidLoad()
{
    TabBarController::viewDidLoad();
    isShowTakeOffAlert = false;
    m_showSearchView = false;
    // The tabs, title label and bar items are made before a tab is selected, because
    // tabBarDidSelectItem writes to the label without a null check.
    setupSubviews();
    initTitleLabel();
    initAddClassButton();
    initSearchButton();
    if (AppDelegate* app = AppDelegate::appDelegate())
        app->checkUpdate();
    setSelectedIndex(0);
    auto& center = platform::NotificationCenter::defaultCenter();
    center.postNotificationName(QString::fromLatin1(kPushChanelNotification));
    // Removing this name first keeps a single observer for it, so one request does not change the
    // bar twice.
    center.removeObserver(this, QStringLiteral("NotificationShowSearchButton"));
    center.addObserver(this, QStringLiteral("NotificationShowSearchButton"),
                       [this](const platform::Notification& n) { showBarBt(n.object.toString()); });
    tabBar()->setSelectedTintColor(kAccent);
    // Comes after the tabs are set up, since it may show an alert over them or schedule the
    // join-class screen.
    showPasswordAlertView();
    chatRegisterNotifications();
    chatGetFriendList();
    chatSyncGroupInfotoDb();
    chatSetupUnreadMessageCount();
    center.addObserver(this, QString::fromLatin1(serverclient::kNewVersionNotification),
                       [this](const platform::Notification&) { NewVersionAction(); });
    center.addObserver(this, QString::fromLatin1(serverclient::kTakeOffLineNotification),
                       [this](const platform::Notification&) { TakeOffLineAction(); });
}

void MainViewController::setupSubviews()
{
    ShellScreens& screens = ShellScreens::shared();
    tabBar()->setBackgroundImageNamed(QStringLiteral("tabbarBackground"));

    // Each tab handles two cases alike: no factory registered, and a factory that returns null.
    // Both end with a placeholder, so the tab count and order stay the same.
    _indexVC = screens.home ? screens.home() : nullptr;
    if (!_indexVC)
        _indexVC = new EmptyTabViewController(QStringLiteral("首页"));
    _indexVC->view()->setAutoresizesHeight(true);
    makeItem(_indexVC, QStringLiteral("首页"), QStringLiteral("tab_home"), QStringLiteral("tab_home_p"), 0);

    _XxtVC = screens.notices ? screens.notices() : nullptr;
    if (!_XxtVC)
        _XxtVC = new EmptyTabViewController(QStringLiteral("通知"));
    makeItem(_XxtVC, QStringLiteral("通知"), QStringLiteral("xxl_2"), QStringLiteral("xxl"), 1);

    // The portal address is built from the user id in the settings at this moment, so the login
    // must have been stored before this page loads.
    const QString portalUrl = ShellConfig::portalAddress(defaults().stringForKey(QStringLiteral("userid")));
    ui::ViewController* portal = screens.portal ? screens.portal(portalUrl, QStringLiteral("微门户")) : nullptr;
    if (!portal)
        portal = new EmptyTabViewController(QStringLiteral("微门户"));
    makeItem(portal, QStringLiteral("微门户"), QStringLiteral("tabBar_wmh"), QStringLiteral("tabBar_wmh"), 2);

    _SettingVC = screens.settings ? screens.settings() : nullptr;
    if (!_SettingVC)
        _SettingVC = new EmptyTabViewController(QStringLiteral("设置"));
    // The tag is 4 although this is the fourth tab, at index 3; tags here are names for the tabs,
    // not positions.
    makeItem(_SettingVC, QStringLiteral("设置"), QStringLiteral("tab_setting"), QStringLiteral("tab_setting_p"), 4);

    setViewControllers({_indexVC.data(), _XxtVC.data(), portal, _SettingVC.data()});
}

void MainViewController::initTitleLabel()
{
    m_titleLabel = new ui::Label(ui::Rect(0, 0, 100, 44));
    m_titleLabel->setFont(ui::Font::boldSystemFont(18));
    m_titleLabel->setTextColor(Qt::white);
    m_titleLabel->setTextAlignment(ui::TextAlignment::Center);
    m_titleLabel->setBackgroundColor(Qt::transparent);
    // Shows the stored user name, which normalize makes at least an empty text. Selecting the home
    // tab reads it again, as the label is shared with the other tabs' titles.
    m_titleLabel->setText(defaults().stringForKey(QString::fromLatin1(LoginState::kUserName)));
    navigationItem()->setTitleView(m_titleLabel);
}

void MainViewController::initAddClassButton()
{
    auto* button = new ui::Button(ui::Rect(0, 0, 57, 24));
    // The pill is drawn behind the title, so the two share the button's width.
    button->setBackgroundImageNamed(QStringLiteral("addClassNew"));
    button->setTitle(QStringLiteral("加入班级"));
    button->setFont(ui::Font::systemFont(12));
    button->setTitleColor(Qt::white);
    button->addAction(ui::ControlEvent::TouchUpInside, [this] { pushAddClass(); });
    _addClassItem = ui::BarButtonItem::withCustomView(button);
    // The page owns the item because the bar drops it whenever another tab is chosen, and the home
    // tab puts the same one back later.
    _addClassItem->setParent(this);
    setRightItem(_addClassItem);
}

void MainViewController::initSearchButton()
{
    auto* button = new ui::Button(ui::Rect(0, 0, 26, 26));
    button->setImageNamed(QStringLiteral("head_search"));
    button->setAccessibilityLabel(QStringLiteral("搜索"));
    // The notices tab is looked up at the moment of the tap, so a placeholder or a vanished screen
    // simply makes the button do nothing.
    button->addAction(ui::ControlEvent::TouchUpInside, [this] {
        if (NoticesTab* notices = noticesTab())
            notices->searchxxtAction();
    });
    // The item is only prepared here; it appears when the notices tab is in front and has asked
    // for it with "show".
    _searchItem = ui::BarButtonItem::withCustomView(button);
    _searchItem->setParent(this);
}

void MainViewController::setRightItem(ui::BarButtonItem* item)
{
    // Null becomes an empty list, which clears the right side of the bar.
    navigationItem()->setRightBarButtonItems(item ? QList<ui::BarButtonItem*>{item} : QList<ui::BarButtonItem*>{});
}

void MainViewController::viewWillAppear(bool animated)
{
    TabBarController::viewWillAppear(animated);
    // The unread count is asked for whenever the page appears, so it is fresh after returning from
    // a screen pushed over the tabs.
    if (NoticesTab* notices = noticesTab())
        notices->sendRequestToGetUnreadSMSNumber();
}

void MainViewController::viewDidAppear(bool animated)
{
    TabBarController::viewDidAppear(animated);
    // The "--open <name>" launch option: the named screen, once, over the tabs.
    ShellScreens& screens = ShellScreens::shared();
    if (screens.launchScreen.isEmpty() || detached_)
        return;
    // The name is taken out and cleared before opening, so coming back to the tabs does not open
    // the screen again. A name that matches no screen is used up as well.
    const QString name = std::exchange(screens.launchScreen, QString());
    ui::ViewController* screen = navigationController() ? screens.open(name, this) : nullptr;
    if (!screen) {
        platform::log(QStringLiteral("--open: no screen named %1").arg(name));
        return;
    }
    // Remembered so that pushAddClassLater can tell whether this screen is still on the stack.
    launched_ = screen;
}

void MainViewController::refreshNoticeCount()
{
    if (NoticesTab* notices = noticesTab())
        notices->sendRequestToGetUnreadSMSNumber();
}

void MainViewController::tabBarDidSelectItem(int tag)
{
    // An unknown tag leaves the title and the bar as they were.
    switch (tag) {
    case 0:
        m_titleLabel->setText(defaults().stringForKey(QString::fromLatin1(LoginState::kUserName)));
        setRightItem(_addClassItem);
        break;
    case 1:
        m_titleLabel->setText(QStringLiteral("通知"));
        // Uses the last wish received by showBarBt, which may have come while another tab was in
        // front.
        setRightItem(m_showSearchView ? _searchItem : nullptr);
        if (NoticesTab* notices = noticesTab())
            notices->setupRefresh();
        break;
    case 2:
        m_titleLabel->setText(QStringLiteral("微门户"));
        setRightItem(nullptr);
        break;
    case 4:
        m_titleLabel->setText(QStringLiteral("系统设置"));
        setRightItem(nullptr);
        break;
    default:
        break;
    }
}

void MainViewController::showBarBt(const QString& object)
{
    // Only the exact text "show" asks for the button; other texts, the empty one included, hide
    // it.
    m_showSearchView = object == QLatin1String("show");
    // The notices tab asks for its own bar: a request that comes while another
    // tab shows (a notice arriving by push) is kept for when the tab is chosen.
    if (!_XxtVC || selectedViewController() != _XxtVC.data())
        return;
    m_titleLabel->setText(QStringLiteral("通知"));
    setRightItem(m_showSearchView ? _searchItem : nullptr);
}

ui::ViewController* MainViewController::makeAddClass()
{
    // Returns null when no factory is registered or it makes no screen, and then the page's back
    // item is left alone. Both ways of showing the join-class screen go through here, so they
    // share the textless back button.
    auto& make = ShellScreens::shared().addClass;
    ui::ViewController* screen = make ? make() : nullptr;
    if (screen)
        navigationItem()->setBackBarButtonItem(new ui::BarButtonItem(QString("")));
    return screen;
}

void MainViewController::pushAddClass()
{
    if (detached_)
        return;
    ui::ViewController* screen = makeAddClass();
    if (!screen)
        return;
    if (auto* nav = navigationController())
        nav->pushViewController(screen, true);
}

void MainViewController::pushAddClassLater()
{
    // The page can be destroyed or detached during the one-second wait, so the closure holds a
    // weak pointer and checks both before it touches anything.
    QPointer<MainViewController> self(this);
    platform::MainQueue::after(1.0, [self] {
        if (!self || self->detached_)
            return;
        // The screen a person asked for at launch stays in front; the
        // join-class screen goes under it, met on the way back to the tabs.
        ui::NavigationController* nav = self->navigationController();
        // If the launch screen has already been left, it is no longer on the stack and the
        // ordinary push below is used.
        if (nav && self->launched_ && nav->viewControllers().contains(self->launched_.data())) {
            ui::ViewController* screen = self->makeAddClass();
            if (!screen)
                return;
            QList<ui::ViewController*> stack = nav->viewControllers();
            // With the stack [tabs, launched] the page is at index 0, so the new screen goes in at
            // 1 and gives [tabs, join class, launched].
            stack.insert(stack.indexOf(self.data()) + 1, screen);
            nav->setViewControllers(stack, false);
            return;
        }
        self->pushAddClass();
    });
}

void MainViewController::showPasswordAlertView()
{
    // The weak-password alert comes first and alone; the join-class screen then waits for the
    // "下次再说" answer. With a strong password it is scheduled at once.
    if (!isStrongPassword(LoginState::savedPassword())) {
        // The cancel title is empty, so "修改密码" is button 0 and "下次再说" is button 1, as
        // alertViewClickedButtonAtIndex expects. Reordering the titles means changing the handler
        // too.
        auto* alert = new ui::AlertView(QStringLiteral("提示"), QStringLiteral("您的密码过于简单，请修改密码"), this,
                                        QString(), {QStringLiteral("修改密码"), QStringLiteral("下次再说")});
        alert->tag = kPasswordAlertTag;
        alert->show();
        passwordAlertView_ = alert;
        return;
    }
    if (isParentWithoutSchools())
        pushAddClassLater();
}

void MainViewController::closePasswordAlert()
{
    // The pointer is empty when no password alert was shown or a button has already answered it,
    // and then there is nothing to dismiss.
    if (passwordAlertView_)
        passwordAlertView_->dismissWithClickedButtonIndex(0, false);
    passwordAlertView_.clear();
}

void MainViewController::showSessionAlert(const QString& title, const QString& message, const QString& button,
                                          int tag)
{
    // A session alert replaces the password alert, so the two never stack.
    closePasswordAlert();
    auto* alert = new ui::AlertView(title, message, this, QString(), {button});
    alert->tag = tag;
    alert->show();
    // One flag serves both session alerts: while either waits for an answer, another notice of
    // either kind is dropped, not queued.
    isShowTakeOffAlert = true;
}

void MainViewController::NewVersionAction()
{
    if (isShowTakeOffAlert || detached_)
        return;
    showSessionAlert(QStringLiteral("新版本提示"), QStringLiteral("当前版本过低,请升级"), QStringLiteral("前往下载"),
                     kNewVersionAlertTag);
}

void MainViewController::TakeOffLineAction()
{
    AppDelegate* app = AppDelegate::appDelegate();
    // Unlike the version notice, this one also needs a logged-in app; a late message after logout
    // must not show the alert.
    if (isShowTakeOffAlert || detached_ || !app || !app->m_isLogin)
        return;
    showSessionAlert(QStringLiteral("提示"), QStringLiteral("同一账号已在其他设备登录"), QStringLiteral("确定"),
                     kTakeOffLineAlertTag);
}

void MainViewController::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex)
{
    switch (alert.tag) {
    case kPasswordAlertTag:
        passwordAlertView_.clear();
        if (buttonIndex == 0) {
            // The change-password screen is shown modally in a navigation controller of its own,
            // or not at all when no factory supplies it.
            auto& make = ShellScreens::shared().changePassword;
            if (ui::ViewController* screen = make ? make() : nullptr)
                presentViewController(new ui::NavigationController(screen), true);
        } else if (buttonIndex == 1 && isParentWithoutSchools() &&
                   defaults().integerForKey(QStringLiteral("schoolinfolist")) == 0) {
            pushAddClassLater();
        }
        break;
    case kTakeOffLineAlertTag:
        isShowTakeOffAlert = false;
        // The state is reset before the notification goes out, so whoever handles it and asks
        // isLoggedIn already gets false.
        LoginState::resetToLoggedOut();
        platform::NotificationCenter::defaultCenter().postNotificationName(QString::fromLatin1(kLoginStateChangeNotification), false);
        break;
    case kNewVersionAlertTag: {
        isShowTakeOffAlert = false;
        // The update address held in LoginCache wins; the configured default link is used when it
        // is empty. The flag was cleared above, so a later notice can show the alert again.
        QString url = LoginCache::shareInstance().updateUrl;
        if (url.isEmpty())
            url = ShellConfig::defaultInstallLink();
        if (AppDelegate* app = AppDelegate::appDelegate())
            app->openURL(url);
        break;
    }
    default:
        break;
    }
}

} // namespace shell

/*
 * Drives the settings tab and the contact page. The tab fills a table from a fixed grid of titles
 * and icons, and a tapped row opens a screen, opens a web page or raises an alert whose answer
 * comes back through the alert callback. Clearing the cache, measuring it and recreating its
 * folder work on one path, and the table is reloaded so the row shows the new size. Both pages log
 * out through one shared function, which resets the login state and announces it after a short
 * hold.
 */
#include "shell/SettingViewController.h"

#include "foundation/hud/UIViewControllerHUD.h"
#include "platform/core/AppHome.h"
#include "platform/core/Bundle.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Strings.h"
#include "platform/core/UserDefaults.h"
#include "platform/services/im/ImClient.h"
#include "platform/ui/core/Application.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/screens/NavigationItem.h"
#include "platform/ui/core/Window.h"
#include "shell/AppDelegate.h"
#include "shell/LoginState.h"
#include "shell/ShellConfig.h"
#include "shell/ShellNotifications.h"
#include "shell/ShellScreens.h"
#include "shell/SessionBridge.h"
#include "shell/VersionCheck.h"
#include "shell/XQNavigationController.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

namespace shell {

namespace {

platform::UserDefaults& defaults() { return platform::UserDefaults::standard(); }

// The one place that names the cache folder; measuring, clearing and recreating all take it from
// here, so they cannot drift apart.
QString cacheFolder() { return platform::AppHome::tmp() + QStringLiteral("/WebView"); }

double screenWidth() { return platform::Device::screenSize().width(); }

struct Row {
    const char* title;
    const char* icon;
};
// Indexed as [section][row], in the same order as the cases of didSelectRow(): moving a row here
// without moving its case makes it open the wrong page. The title at [2][0] is a placeholder,
// since cellForRow() shows cacheTitle() there.
const Row kRows[3][3] = {
    {{"个人设置", "set_grsz.png"}, {"我的班级", "join_class.png"}, {"子女管理", "set_zl.png"}},
    {{"我的收藏", "set_wdsc.png"}, {"推荐给好友", "set_cpjs.png"}, {"联系我们", "set_lxwm.png"}},
    {{"清除缓存", "set_delete.png"}, {"检查更新", "set_update.png"}, {"帮助", "help.png"}},
};

// Tries the registered web page factory first, then the portal. It returns null when neither is
// registered, which push() accepts.
ui::ViewController* webPage(const QString& path, const QString& title)
{
    const QString url = ShellConfig::webHost() + path;
    if (auto& make = ShellScreens::shared().webPage)
        return make(url, title);
    // Until a pushed web page is registered, the web-portal screen shows the page.
    if (auto& portal = ShellScreens::shared().portal)
        return portal(url, title);
    platform::log(QStringLiteral("settings: no web page screen for %1").arg(url));
    return nullptr;
}

} // namespace

// --- row cell ------------------------------------------------------------------

SettingViewTableViewCell::SettingViewTableViewCell(ui::CellStyle style, const QString& reuseIdentifier)
    : ui::TableViewCell(style, reuseIdentifier)
{
    const double w = screenWidth();
    // Laid out for a row 50 high: 15 above, 20 of picture and 15 below centre the icon, and the
    // arrow uses the same heights. The arrow ends 10 short of the screen's right edge.
    cellImg = new ui::ImageView(ui::Rect(15, 15, 20, 20), contentView());
    titleLabel = new ui::Label(ui::Rect(50, 0, w, 50), contentView());
    titleLabel->setFont(ui::Font::systemFont(16));
    titleLabel->setBackgroundColor(Qt::transparent);
    arrow_ = new ui::ImageView(ui::Rect(w - 30, 15, 20, 20), contentView());
    arrow_->setContentMode(ui::ContentMode::ScaleAspectFit);
    arrow_->setImageNamed(QStringLiteral("list_arrow.png"));
    setSelectionStyle(ui::CellSelectionStyle::None);
    setBackgroundColor(Qt::transparent);
    contentView()->setBackgroundColor(Qt::white);
}

// --- settings tab -----------------------------------------------------------------

SettingViewController::SettingViewController() = default;

// Builds the table and hangs the logout button in its footer, so the button scrolls with the rows.
void SettingViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    // The height comes from the device, not from the view: a screen 667 high leaves 667 - 64 - 49
    // = 554 for the table.
    const double w = view()->width();
    // The screen's height less the navigation bar (64) and the tab bar (49).
    const double h = platform::Device::screenSize().height() - 64 - 49;
    m_tableView = new ui::TableView(ui::Rect(0, 0, w, h), ui::TableViewStyle::Plain, view());
    m_tableView->setBackgroundColor(QColor(234, 234, 234));
    m_tableView->setSeparatorStyle(ui::CellSeparatorStyle::SingleLine);
    m_tableView->setDataSource(this);
    m_tableView->setDelegate(this);
    // The footer's 110 is 30 above the button, 50 for the button and 30 below.
    auto* footer = new ui::View(ui::Rect(0, 0, w, 110));
    footer->setBackgroundColor(Qt::transparent);
    logoutButton_ = new ui::Button(ui::Rect(10, 30, w - 20, 50), footer);
    logoutButton_->setTitle(QStringLiteral("注销"));
    logoutButton_->setBackgroundColor(QColor(231, 58, 14));
    logoutButton_->addAction(ui::ControlEvent::TouchUpInside, [this] { logout(); });
    m_tableView->setTableFooterView(footer);
}

void SettingViewController::viewWillAppear(bool animated)
{
    ViewController::viewWillAppear(animated);
    if (auto* nav = navigationController())
        nav->setNavigationBarHidden(false);
    // The cache row's size is measured again each time the tab shows.
    m_tableView->reloadData();
}

// Two decimals of a megabyte: 1572864 bytes are 1.5 times 1048576 and show as 1.50M. Each call
// walks the whole cache folder.
QString SettingViewController::cacheTitle()
{
    return QString::asprintf("清除缓存 （%.2fM）", double(getCacheSize()));
}

// Reuses a cell when the table has one. A reused cell still carries its last row's content, so
// icon and title are both set each time.
ui::TableViewCell* SettingViewController::cellForRow(ui::TableView& table, const ui::IndexPath& ip)
{
    // The cast gives null both when there is no cell to reuse and when it is of another class; a
    // new one is made in either case.
    auto* cell = qobject_cast<SettingViewTableViewCell*>(table.dequeueReusableCell(QStringLiteral("SettingViewTableViewCell")));
    if (!cell)
        cell = new SettingViewTableViewCell();
    // Guards the 3 by 3 array: an index outside 0 to 2 gets a cell whose content is not set,
    // instead of a read past the array.
    if (ip.section < 0 || ip.section > 2 || ip.row < 0 || ip.row > 2)
        return cell;
    const Row& row = kRows[ip.section][ip.row];
    cell->cellImg->setImageNamed(QString::fromLatin1(row.icon));
    // Titles are Chinese and must be decoded as UTF-8; the icon names are plain ASCII, for which
    // Latin-1 is enough.
    cell->titleLabel->setText(ip.section == 2 && ip.row == 0 ? cacheTitle() : QString::fromUtf8(row.title));
    return cell;
}

// Takes charge of the screen passed in: it is pushed, or deleted when there is no navigation
// controller. Null is ignored, so callers can hand over what a factory returned without testing
// it. The app's root navigation controller is preferred, and this screen's own is the fallback.
void SettingViewController::push(ui::ViewController* screen)
{
    if (!screen)
        return;
    AppDelegate* app = AppDelegate::appDelegate();
    ui::NavigationController* nav = app && app->rootNavigationConroller()
                                        ? static_cast<ui::NavigationController*>(app->rootNavigationConroller())
                                        : navigationController();
    if (nav)
        nav->pushViewController(screen, true);
    else
        delete screen;
}

void SettingViewController::didSelectRow(ui::TableView& table, const ui::IndexPath& ip)
{
    table.deselectRow(ip, true);
    ShellScreens& screens = ShellScreens::shared();
    // Section and row become one number: section 1, row 2 gives 12. With three rows to a section
    // no two rows share a value.
    switch (ip.section * 10 + ip.row) {
    case 0:
        push(screens.makeScreen(QStringLiteral("个人设置")));
        break;
    case 1:
        push(screens.makeScreen(QStringLiteral("我的班级")));
        break;
    case 2:
        push(screens.makeScreen(QStringLiteral("子女管理")));
        break;
    case 10:
        push(webPage(QStringLiteral("/mobile/myfavoritelist.htm"), QStringLiteral("我的收藏")));
        break;
    case 11:
        push(new ContactUS_NewViewController);
        break;
    case 12:
        push(new ContactUSViewController);
        break;
    case 20: {
        auto* alert = new ui::AlertView(QStringLiteral("确定清除缓存吗？"), QString(), this, QStringLiteral("确定"),
                                        {QStringLiteral("取消")});
        // This object is the delegate of several alerts; the tag is how the callback tells them
        // apart.
        alert->tag = kClearCacheAlertTag;
        alert->show();
        break;
    }
    case 21:
        versioncheck();
        break;
    case 22:
        push(webPage(QStringLiteral("/apphelp.jsp"), QStringLiteral("帮助")));
        break;
    default:
        break;
    }
}

// Compares the version saved under "serviceVersion" with the app's own; it asks no server itself,
// so the answer is as fresh as that saved value.
void SettingViewController::versioncheck()
{
    const QString server = defaults().stringForKey(QStringLiteral("serviceVersion"));
    const QString own = platform::Bundle::shortVersion();
    if (isNewerVersion(server, own)) {
        auto* alert = new ui::AlertView(
            QStringLiteral("新版本提示"),
            platform::stringWithFormat(QStringLiteral("当前版本：%@\n最新版本：%@"), {own, server}), this,
            QStringLiteral("前往下载"), {QStringLiteral("下次再说")});
        alert->tag = kNewVersionAlertTag;
        alert->show();
        return;
    }
    auto* alert = new ui::AlertView(QStringLiteral("更新"),
                                    platform::stringWithFormat(QStringLiteral("此版本为最新版本%@"), {own}), this,
                                    QStringLiteral("确定"));
    alert->tag = kUpToDateAlertTag;
    alert->show();
}

void SettingViewController::checkversion() { bridge::showContent(QStringLiteral("当前已为最新版本")); }

// Index 0 is the confirming button in both alerts handled here. Any other index, and the
// up-to-date alert with its own tag, simply closes.
void SettingViewController::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex)
{
    if (alert.tag == kClearCacheAlertTag && buttonIndex == 0) {
        clearCache();
    } else if (alert.tag == kNewVersionAlertTag && buttonIndex == 0) {
        const QString manifest = defaults().stringForKey(QStringLiteral("serviceUpdateUrl"));
        // The saved value is the manifest's address; installLink() turns it into the link that is
        // actually opened.
        const QString link = installLink(manifest);
        if (AppDelegate* app = AppDelegate::appDelegate())
            app->openURL(link);
    }
}

// removeRecursively() takes away the folder itself as well as its content, so it is created again
// straight after. The reload comes last, because it measures the folder anew for the row's title.
void SettingViewController::clearCache()
{
    QDir(cacheFolder()).removeRecursively();
    creatWebViewCacheFile();
    bridge::showContent(QStringLiteral("缓存清理完毕"));
    m_tableView->reloadData();
}

// Gives 0 for a missing path or a folder, so a file that disappears during the walk does not
// disturb the sum.
qint64 SettingViewController::fileSizeAtPath(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() && info.isFile() ? info.size() : 0;
}

// Size of the cache in units of 1048576 bytes, subfolders and hidden files included; 0 when the
// folder does not exist. Files of 524288 and 1048576 bytes give 1.5.
float SettingViewController::getCacheSize()
{
    const QString folder = cacheFolder();
    if (!QFileInfo(folder).isDir())
        return 0;
    // Summed as whole bytes in 64 bits and divided once at the end, so small files are not lost to
    // float rounding.
    qint64 total = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        total += fileSizeAtPath(it.next());
    return float(double(total) / 1048576.0);
}

// Does nothing when the folder is already there, so it can be called at any time.
void SettingViewController::creatWebViewCacheFile()
{
    const QString path = cacheFolder() + QLatin1Char('/');
    const QFileInfo info(path);
    if (!info.exists() || !info.isDir())
        platform::AppHome::ensureDir(path);
}

void SettingViewController::logout() { logoutSession(this); }

// --- logout -------------------------------------------------------------------------------

void logoutSession(ui::ViewController* screen)
{
    // The logoff answers later, when the screen may be gone; the QPointer turns null then, and the
    // rest of the logout goes on without it.
    QPointer<ui::ViewController> weak(screen);
    if (screen)
        UIViewControllerHUD::showHudInView(screen, screen->view(),
                                           platform::Strings::localized(QStringLiteral("setting.logoutOngoing")));
    platform::im::Client::shared().asyncLogoffWithUnbindDeviceToken(
        true, [weak](const platform::im::LoginInfo&, const platform::im::OptionalError&) {
            if (weak)
                UIViewControllerHUD::hideHud(weak);
            // Runs whatever the logoff reported: its result and error are not looked at, so a
            // failed logoff still ends the local session.
            LoginState::resetToLoggedOut();
            // The hold before the login page, on the run loop: the screen
            // keeps drawing, and the window takes no touches meanwhile.
            AppDelegate* app = AppDelegate::appDelegate();
            // Held weakly, as the window has to outlive neither the hold nor the app delegate
            // lookup; a missing window only skips the touch switching, and the notification is
            // still posted.
            QPointer<ui::Window> window = app ? app->window() : nullptr;
            if (window)
                window->setUserInteractionEnabled(false);
            platform::MainQueue::after(SettingViewController::kLogoutHold, [window] {
                // Touches come back before the notification goes out, so whatever screen it brings
                // up can be used at once. Every path that switches touches off must reach this
                // line.
                if (window)
                    window->setUserInteractionEnabled(true);
                platform::NotificationCenter::defaultCenter().postNotificationName(
                    QString::fromLatin1(kLoginStateChangeNotification), false);
            });
        });
}

// --- contact pages ----------------------------------------------------------------------------

ContactUSViewController::ContactUSViewController(Kind kind) : kind_(kind) {}

// One class serves two pages; the kind chooses the number here, the address in mailAddress() and
// the texts in viewDidLoad().
QString ContactUSViewController::phoneNumber() const
{
    return kind_ == Kind::Contact ? ShellConfig::contactPhone() : ShellConfig::recommendPhone();
}

QString ContactUSViewController::mailAddress() const
{
    return kind_ == Kind::Contact ? ShellConfig::contactMail() : ShellConfig::recommendMail();
}

void ContactUSViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    view()->setBackgroundColor(QColor(234, 234, 234));
    setTitle(kind_ == Kind::Contact ? QStringLiteral("联系我们") : QStringLiteral("推荐给好友"));
    auto* back = new ui::Button(ui::Rect(10, 0, 23, 23));
    back->setBackgroundImageNamed(QStringLiteral("back.png"));
    back->setAccessibilityLabel(QStringLiteral("返回"));
    back->addAction(ui::ControlEvent::TouchUpInside, [this] { backPage(); });
    navigationItem()->setLeftBarButtonItem(ui::BarButtonItem::withCustomView(back));

    const double w = view()->width();
    auto* intro = new ui::Label(kind_ == Kind::Contact ? QStringLiteral("有问题或建议？欢迎联系我们")
                                                       : QStringLiteral("把禾川学堂推荐给您的亲友"),
                                ui::Rect(20, 20, w - 40, 30), view());
    intro->setTextAlignment(ui::TextAlignment::Center);
    intro->setTextColor(QColor(90, 90, 90));
    // One entry per button, drawn from top to bottom. Adding an entry is enough to add a button.
    const struct {
        QString title;
        QString detail;
        QColor color;
        std::function<void()> action;
    } buttons[] = {
        {QStringLiteral("拨打电话"), phoneNumber(), QColor(74, 174, 204), [this] { checkversion(); }},
        {QStringLiteral("发送邮件"), mailAddress(), QColor(74, 174, 204), [this] { clean(); }},
        {QStringLiteral("注销登录"), QString(), QColor(231, 58, 14), [this] { logout(); }},
    };
    double y = 66;
    for (const auto& b : buttons) {
        auto* button = new ui::Button(ui::Rect(20, y, w - 40, 46), view());
        // An entry without detail, like the logout, shows its title alone; the others add two
        // spaces and the number or address.
        button->setTitle(b.detail.isEmpty() ? b.title : b.title + QStringLiteral("  ") + b.detail);
        // An address longer than the button is drawn smaller, never cut.
        button->titleLabel()->setAdjustsFontSizeToFitWidth(true);
        // Shrinking stops at half the normal size.
        button->titleLabel()->setMinimumScaleFactor(0.5);
        button->setBackgroundColor(b.color);
        button->setCornerRadius(5);
        button->addAction(ui::ControlEvent::TouchUpInside, b.action);
        // 46 for the button and 16 of gap: the three buttons start at 66, 128 and 190.
        y += 62;
    }
}

void ContactUSViewController::backPage()
{
    if (auto* nav = navigationController())
        nav->popViewController(true);
}

void ContactUSViewController::openLink(const QString& link, const QString& failureTitle)
{
    // "tel://<number>" as the phone writes it; a URL parser reads the number
    // as a host there, so the system gets the plain "tel:<number>" form.
    const QString plain = QString(link).replace(QStringLiteral("://"), QStringLiteral(":"));
    // A refusal by the system is reported to the user in the alert below, titled with the function
    // that failed; the log line is written in both cases and holds the link as it was passed in.
    const bool opened = ui::Application::openURL(QUrl(plain));
    platform::log(platform::stringWithFormat(QStringLiteral("lpCellDidmailClicked sms:%@"), {link}));
    if (!opened) {
        auto* alert = new ui::AlertView(failureTitle, QStringLiteral("此设备不支持"), this, QStringLiteral("确定"));
        alert->show();
    }
}

void ContactUSViewController::checkversion() { openLink(QStringLiteral("tel://") + phoneNumber(), QStringLiteral("拨打电话功能")); }

// Opens a mail to the address, by the same route as the call.
void ContactUSViewController::clean() { openLink(QStringLiteral("mailto://") + mailAddress(), QStringLiteral("发送邮件功能")); }

// Only asks. The logout itself happens in alertViewClickedButtonAtIndex() once the user confirms.
void ContactUSViewController::logout()
{
    auto* alert = new ui::AlertView(QStringLiteral("注销登录"), QStringLiteral("您确定要退出当前账号吗?"), this,
                                    QString(), {QStringLiteral("确定"), QStringLiteral("取消")});
    alert->show();
}

// The alert is recognized by its title, so the text here and the one in logout() must stay
// identical. The failure alerts of openLink() arrive here too and are ignored, as their titles
// differ. Index 0 is "确定", the first of the two listed buttons.
void ContactUSViewController::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex)
{
    // The same logout as the settings tab: clearing only the login name left
    // the session logged in underneath the login page.
    if (alert.title() == QStringLiteral("注销登录") && buttonIndex == 0)
        logoutSession(this);
}

} // namespace shell

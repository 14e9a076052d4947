/*
 * Connects the home folder to the shell. registerScreens() first sets up what web pages rely on
 * (schemes, offline page hooks, the share function) and then hands the shell factories for the
 * home tab, the portal tab, pushed web pages and the screens that open by name. Each factory is a
 * lambda that builds a new screen when called, so registration itself creates no screen. The two
 * small demonstration pages are used only by their factories here, and a static object ties the
 * shared WebPageStore to the application's reset.
 */
#include "home/HomeScreens.h"

#include "home/GridSharePanel.h"
#include "home/HomeConfig.h"
#include "home/HomeConversationList.h"
#include "home/HomeSupport.h"
#include "home/QKWebViewController.h"
#include "home/RZBaseNaviController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Label.h"
#include "platform/core/Log.h"

#include "home/IndexPageViewController.h"
#include "home/PageBridge.h"
#include "home/WebPageStore.h"
#include "home/WebScreens.h"
#include "platform/core/ResetRegistry.h"
#include "platform/ui/web/WebView.h"
#include "shell/AppDelegate.h"
#include "shell/ShellScreens.h"

namespace home {

namespace {

// Becomes PageBridge::shareEntry() in registerScreens(), so its parameters have to keep matching
// that entry. Without an application delegate the request ends in a log line and no sheet appears.
void sharePage(const QString& link, const QString& title, const QString& text, const QString& image)
{
    // The application delegate's page-sharing entry brings up the share sheet.
    if (shell::AppDelegate* app = shell::AppDelegate::appDelegate())
        app->shareActionClicked(link, title, text, image);
    else
        platform::log(QStringLiteral("page sharing: no application delegate"));
}

//! "网格分享面板": a plain page that brings up the grid share sheet each time it shows.
class GridShareDemo : public ui::ViewController, public GridSharePanelDelegate {
public:
    void viewDidAppear(bool animated) override
    {
        ui::ViewController::viewDidAppear(animated);
        QList<ui::Image> images;
        // The fallback is chosen per picture, so the list keeps four entries beside the four
        // titles below. Skipping a missing picture instead would leave fewer pictures than titles.
        for (const char* name : {"sns_icon_22", "sns_icon_23", "sns_icon_24", "sns_icon_6"}) {
            const ui::Image image = ui::Image::named(QString::fromLatin1(name));
            images << (image.isNull() ? ui::Image::named(QStringLiteral("icon")) : image);
        }
        auto* sheet = new GridSharePanel(QStringLiteral("分享到"), this, QStringLiteral("取消"),
                                         {QStringLiteral("微信"), QStringLiteral("朋友圈"), QStringLiteral("QQ"),
                                          QStringLiteral("QQ空间")},
                                         images);
        sheet->showInView(view());
    }
    void didClickOnImageIndex(int index) override { platform::log(QStringLiteral("grid share: target %1").arg(index)); }
    void didClickOnCancelButton() override { platform::log(QStringLiteral("grid share: cancelled")); }

protected:
    void viewDidLoad() override
    {
        ui::ViewController::viewDidLoad();
        setTitle(QStringLiteral("网格分享面板"));
        view()->setBackgroundColor(Qt::white);
    }
};

//! "第二导航控制器": presents the cyan navigation controller over a page of its own.
class SecondNavigationDemo : public ui::ViewController {
protected:
    void viewDidLoad() override
    {
        ui::ViewController::viewDidLoad();
        setTitle(QStringLiteral("第二导航控制器"));
        view()->setBackgroundColor(Qt::white);
    }
    void viewDidAppear(bool animated) override
    {
        ui::ViewController::viewDidAppear(animated);
        // This method can run again once the presented controller is dismissed. Without the flag
        // the page would then present it anew and the user could not get back.
        if (presented_)
            return;
        presented_ = true;
        auto* root = new ui::ViewController;
        root->view()->setBackgroundColor(Qt::white);
        auto* nav = new RZBaseNaviController(root);
        presentViewController(nav, true);
        // The button has a picture but an empty title, so the accessibility label gives it a name.
        // The result can be null, hence the test before the label is set.
        if (ui::Button* back =
                nav->leftButtonWithTitle(QString(), QStringLiteral("back"), QString(), [nav] { nav->dismissViewController(true); }))
            back->setAccessibilityLabel(QStringLiteral("返回"));
        nav->setupTitle(QStringLiteral("第二导航控制器"));
    }

private:
    bool presented_ = false;
};

// A static object, so the reset is registered during static initialisation and does not depend on
// registerScreens() being called. Running it replaces the shared store with null.
const platform::RegisteredReset resetRegistration(platform::ResetStage::Features, "WebPageStore",
                                                  [] { WebPageStore::setShared(nullptr); });
} // namespace

void registerScreens()
{
    // The page bridge's schemes and the offline copies' schemes.
    for (const char* scheme : {"getiosparam", "myweb", "webviewprogressproxy"})
        ui::WebView::registerScheme(QString::fromLatin1(scheme));
    WebPageStore::installWebHooks();
    PageBridge::shareEntry() = sharePage;

    shell::ShellScreens& screens = shell::ShellScreens::shared();
    screens.home = [] { return new IndexPageViewController_bak; };
    // Address and title are set before the tab is returned, so they are in place by the time the
    // shell shows it.
    screens.portal = [](const QString& url, const QString& title) {
        auto* tab = new AddNewTypeViewController;
        tab->requestUrl = url;
        tab->titleStr = title;
        return tab;
    };
    // A page of the platform's web host pushed from the settings tab.
    screens.webPage = [](const QString& url, const QString& title) {
        // Unlike the portal tab, this page gets its address through loadUrl() right here, before
        // the shell has the screen in hand.
        auto* page = new HtmlViewerController;
        page->titleStr = title;
        page->loadUrl(url, title);
        return page;
    };
    // Screens no tab reaches, for the "--open" launch option.
    screens.registerScreen(QStringLiteral("网格分享面板"), [] { return new GridShareDemo; });
    screens.registerScreen(QStringLiteral("首页会话列表"), [] { return new HomeConversationList; });
    screens.registerScreen(QStringLiteral("第二导航控制器"), [] { return new SecondNavigationDemo; });
    screens.registerScreen(QStringLiteral("完整网页"), [] {
        // The address is put together when the screen is opened, not when it is registered, so it
        // carries the user id stored at that moment. With no stored id it ends in "userid=".
        auto* page = new QKWebViewController(HomeConfig::webHost() + QStringLiteral("/mobile/news/list/news/1.htm?needshare=true&userid=") +
                                                 storedUserId(),
                                             QStringLiteral("新闻资讯"));
        page->allowLongPress = true;
        page->showParseTitle = true;
        return page;
    });
}

} // namespace home

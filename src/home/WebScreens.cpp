/*
 * Builds three web screens around one shared set of parts: a web view, a thin progress strip and
 * the page bridge. On view load each screen calls WebScreenParts::setUp and then hookUp, which
 * routes the web view's events to the bridge, the strip and the screen's own callbacks. The page
 * address reaches the bridge after a short delay, and the end of a load decides again which bar
 * buttons show. The strip sits on the navigation bar only while its screen is showing, so
 * appearing and disappearing must stay paired. Setting up a screen also makes its page store the
 * process-wide one.
 */
#include "home/WebScreens.h"

#include "foundation/Common.h"
#include "foundation/hud/LoadingClass.h"
#include "home/HomeSupport.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/screens/NavigationItem.h"
#include "shell/XQNavigationController.h"

namespace home {

namespace {
// Matched as plain, case-sensitive text anywhere in the encoded URL, not as a parsed query item:
// "?id=7&needshare=true" matches, "?needshare=True" does not.
const QString kNeedShare = QStringLiteral("needshare=true");

ui::Label* titleLabel(const QString& text, double width)
{
    auto* label = new ui::Label(ui::Rect(0, 0, width, 44));
    label->setText(text);
    label->setFont(ui::Font::boldSystemFont(18));
    label->setTextColor(Qt::white);
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setBackgroundColor(Qt::transparent);
    return label;
}

//! The web view of a screen, filling the area below the navigation bar.
void hookUp(ui::WebView* web, WebScreenParts& parts, std::function<void()> started, std::function<void()> finished,
            std::function<void()> failed)
{
    // The strip is held weakly because the screen may delete it before the web view goes. The
    // bridge is a raw pointer into the screen's parts, so these hooks may run only while that
    // screen lives.
    QPointer<ui::WebProgressView> progress = parts.progress;
    PageBridge* bridge = &parts.bridge;
    // The bridge sees each request before it loads, and its answer decides whether the web view
    // goes on.
    web->shouldStartLoad = [web, bridge](const ui::URLRequest& r, ui::WebNavigationType) {
        return bridge->shouldStartLoad(*web, r);
    };
    web->didStartLoad = [bridge, started] {
        platform::log(QStringLiteral("webViewDidStartLoad"));
        bridge->pageStarted();
        if (started)
            started();
    };
    web->didFinishLoad = [finished] {
        platform::log(QStringLiteral("webViewDidFinishLoad"));
        if (finished)
            finished();
    };
    // The error details are dropped here. A screen that passes no failure callback keeps its
    // buttons as they were, so a share button disabled before the load stays disabled.
    web->didFailLoad = [failed](const ui::WebError&) {
        platform::log(QStringLiteral("didFailLoadWithError"));
        if (failed)
            failed();
    };
    web->progressChanged = [progress](double p) {
        if (progress)
            progress->setProgress(p, true);
    };
}

//! Whether the URL text of the web view's page holds "needshare=true".
bool pageWantsShare(ui::WebView* web)
{
    // Offline, the page may be running from a "pagecache:" address, so the marker is looked for in
    // the http(s) URL it stands for. Without a web view the answer is false.
    return web && WebPageStore::originalURL(web->request().url).toString(QUrl::FullyEncoded).contains(kNeedShare);
}
} // namespace

// Shared parts ---------------------------------------------------------------------------

void WebScreenParts::setUp(ui::ViewController* screen, ui::View* in)
{
    // Below the navigation bar (the bar itself keeps its look for the screens under it).
    const double top = contentTop(screen);
    // The web view takes what is left below the bar: with a top of 64 in a view 568 high it starts
    // at 64 and is 504 high.
    web = new ui::WebView(ui::Rect(0, top, in->bounds().width(), in->bounds().height() - top), in);
    web->setAutoresizesWidth(true);
    web->setAutoresizesHeight(true);
    web->setDataDetectorTypes(0);
    web->setScalesPageToFit(false);
    // Made without a parent, so the screen has to delete it unless it is on a bar. This frame is
    // provisional; attachProgress computes the real one.
    progress = new ui::WebProgressView(ui::Rect(0, 42, 320, 2));
    progress->setProgress(0, false);
    progress->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleTopMargin);
    // The bridge and the process-wide hooks must use the same store. Each setUp replaces the
    // shared one, so offline lookups go to the store of the screen set up last.
    bridge.m_urlCache = WebPageStore::makeForWebScreen();
    WebPageStore::setShared(bridge.m_urlCache);
}

// Needs setUp to have run, and does nothing outside a navigation controller. The strip covers the
// bottom 2 points of the bar: on a bar 44 high it sits at y 42.
void WebScreenParts::attachProgress(ui::ViewController* screen)
{
    ui::NavigationController* nav = screen->navigationController();
    if (!nav || !progress)
        return;
    ui::NavigationBar* bar = nav->navigationBar();
    progress->setFrame(ui::Rect(0, bar->height() - 2, bar->width(), 2));
    bar->addSubview(progress);
    progress->show();
}

// The bar is shared by the screens of the stack, so the strip must come off before another screen
// shows. Afterwards it has no superview, which is what the screens' destructors test before
// deleting it.
void WebScreenParts::detachProgress()
{
    if (progress && progress->superview())
        progress->removeFromSuperview();
}

// Bridged web page -------------------------------------------------------------------------

JSBridgeHtmlViewController::JSBridgeHtmlViewController() { loadResources(); }

JSBridgeHtmlViewController::~JSBridgeHtmlViewController()
{
    // A strip still on the bar is left alone; only a detached one belongs to this screen.
    if (parts_.progress && !parts_.progress->superview())
        delete parts_.progress;
}

void JSBridgeHtmlViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    view()->setBackgroundColor(Qt::white);
    auto* back = barButton(23, 23, QStringLiteral("back.png"));
    back->addAction(ui::ControlEvent::TouchUpInside, [this] { backAction(); });
    back->setAccessibilityLabel(QStringLiteral("返回"));
    navigationItem()->setLeftBarButtonItem(ui::BarButtonItem::withCustomView(back));
    parts_.setUp(this, view());
    hookUp(parts_.web, parts_, {}, [this] { webViewDidFinishLoad(); }, {});
}

void JSBridgeHtmlViewController::viewWillAppear(bool animated)
{
    ui::ViewController::viewWillAppear(animated);
    parts_.attachProgress(this);
}

void JSBridgeHtmlViewController::viewWillDisappear(bool animated)
{
    ui::ViewController::viewWillDisappear(animated);
    parts_.detachProgress();
}

// Works in two steps: title and address are set after 0.2 s, and the load starts 0.3 s later,
// about 0.5 s after the call. Each step checks the weak pointer first, because the screen may be
// gone by then. doLoad reads uurl when it runs, so it loads the address set last.
void JSBridgeHtmlViewController::loadUrl(const QString& url, const QString& title)
{
    QPointer<JSBridgeHtmlViewController> self(this);
    platform::MainQueue::after(0.2, [self, url, title] {
        if (!self)
            return;
        self->setTitle(title);
        self->uurl = QUrl(url);
        platform::MainQueue::after(0.3, [self] {
            if (self)
                self->doLoad();
        });
    });
}

void JSBridgeHtmlViewController::setTitle(const QString& title)
{
    ui::ViewController::setTitle(title);
    navigationItem()->setTitleView(titleLabel(title, 100));
}

void JSBridgeHtmlViewController::doLoad()
{
    // Asking for the view makes sure it is built, and with it the web view that is dereferenced
    // below.
    view();
    if (uurl.isEmpty() || !uurl.isValid()) {
        LoadingClass::shared().showContent(QStringLiteral("数据读取失败"));
        return;
    }
    // The share button appears at once but stays disabled until the page has finished, since
    // sharing works on the loaded page.
    if (uurl.toString(QUrl::FullyEncoded).contains(kNeedShare)) {
        createShareButton(true);
        if (share_)
            share_->setEnabled(false);
    }
    parts_.bridge.load(*parts_.web, uurl);
}

void JSBridgeHtmlViewController::webViewDidFinishLoad()
{
    // Decided again from the page that actually loaded: after following a link to an address
    // without the marker, the button goes away.
    createShareButton(pageWantsShare(parts_.web));
    if (share_)
        share_->setEnabled(true);
}

// Keeps share_ in step with the bar's right item; null means no button. Each call with true builds
// a new item, so callers set its enabled state afterwards.
void JSBridgeHtmlViewController::createShareButton(bool on)
{
    if (!on) {
        share_ = nullptr;
        navigationItem()->setRightBarButtonItem(nullptr);
        return;
    }
    auto* button = barButton(23, 23, QStringLiteral("share.png"));
    button->setAccessibilityLabel(QStringLiteral("分享"));
    button->addAction(ui::ControlEvent::TouchUpInside, [this] { shareAction(); });
    share_ = ui::BarButtonItem::withCustomView(button);
    navigationItem()->setRightBarButtonItem(share_);
}

ui::BarButtonItem* JSBridgeHtmlViewController::shareItem() const { return share_; }

void JSBridgeHtmlViewController::shareAction()
{
    if (parts_.web)
        parts_.bridge.share(*parts_.web);
}

// Steps back through the page history first, but only with a network; offline it leaves the screen
// at once even if there is history.
void JSBridgeHtmlViewController::backAction()
{
    if (Common::isHasNetWork() != 0 && parts_.web && parts_.web->canGoBack()) {
        parts_.web->goBack();
        return;
    }
    ui::NavigationController* nav = navigationController();
    // When this screen is the root of a presented navigation controller, as when the portal tab
    // opens it, there is nothing to pop to, so the whole controller is dismissed.
    if (nav && nav->presentingViewController() && nav->viewControllers().value(0) == this) {
        nav->dismissViewController(true);
        return;
    }
    if (nav)
        nav->popViewController(true);
}

// Pushed web page ------------------------------------------------------------------------------

HtmlViewerController::HtmlViewerController()
{
    loadResources();
    // The handler captures this screen, so the destructor has to remove the observer.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, QStringLiteral("UIApplicationDidReceiveMemoryWarningNotification"),
        [this](const platform::Notification&) { didReceiveMemoryWarning(); });
}

HtmlViewerController::~HtmlViewerController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // These hooks capture the screen or its bridge, so they are cleared before the members go, in
    // case the web view still reports something during teardown. progressChanged can stay, as it
    // holds only a weak pointer to the strip.
    if (parts_.web) {
        parts_.web->shouldStartLoad = nullptr;
        parts_.web->didStartLoad = nullptr;
        parts_.web->didFinishLoad = nullptr;
        parts_.web->didFailLoad = nullptr;
    }
    if (parts_.progress && !parts_.progress->superview())
        delete parts_.progress;
}

void HtmlViewerController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    view()->setBackgroundColor(Qt::white);
    setTitle(titleStr);
    auto* back = barButton(66, 46, QStringLiteral("back.png"), true);
    // Read as top, left, bottom, right, the insets leave a 31 by 31 image area (66 - 5 - 30 by 46
    // - 5 - 10) near the left edge, while the button stays 66 by 46.
    back->setImageEdgeInsets(ui::EdgeInsets{5, 5, 10, 30});
    back->setAccessibilityLabel(QStringLiteral("返回"));
    back->addAction(ui::ControlEvent::TouchUpInside, [this] { backAction(); });
    navigationItem()->setLeftBarButtonItem(ui::BarButtonItem::withCustomView(back));
    // uurl may still be empty here, because loadUrl sets it only after 0.2 s; the home button then
    // shows until the first page finishes and the choice is made again.
    const bool share = uurl.toString(QUrl::FullyEncoded).contains(kNeedShare);
    setRightButton(share);
    if (share && rightItem())
        rightItem()->setEnabled(false);
    parts_.setUp(this, view());
    // The new page belongs to this function until it is pushed, so it is deleted when there is no
    // navigation controller. Its delayed load steps then find their weak pointer empty and do
    // nothing.
    parts_.bridge.openPopOut = [this](const QString& url, const QString& title) {
        auto* page = new JSBridgeHtmlViewController;
        page->loadUrl(url, title);
        if (ui::NavigationController* nav = rootNavigation(this))
            nav->pushViewController(page, true);
        else
            delete page;
    };
    // Exact comparison with these two titles, so titleStr must be set before the view loads.
    if (titleStr == QStringLiteral("新闻资讯") || titleStr == QStringLiteral("家庭教育"))
        parts_.bridge.popOutTitle = titleStr;
    hookUp(parts_.web, parts_, {}, [this] {
        setRightButton(pageWantsShare(parts_.web));
        if (rightItem())
            rightItem()->setEnabled(true);
    }, {});
}

void HtmlViewerController::viewWillAppear(bool animated)
{
    ui::ViewController::viewWillAppear(animated);
    parts_.attachProgress(this);
}

void HtmlViewerController::viewWillDisappear(bool animated)
{
    ui::ViewController::viewWillDisappear(animated);
    parts_.detachProgress();
}

void HtmlViewerController::setTitle(const QString& title)
{
    ui::ViewController::setTitle(title);
    navigationItem()->setTitleView(titleLabel(title, 320));
}

// The right side holds either share or home, each with its own action. The item is rebuilt on each
// call, so an enabled state set earlier is lost and must be set again.
void HtmlViewerController::setRightButton(bool share)
{
    shareShown_ = share;
    auto* button = barButton(66, 46, share ? QStringLiteral("share.png") : QStringLiteral("home_logo.png"), true);
    button->setImageEdgeInsets(ui::EdgeInsets{10, 30, 10, 10});
    button->setAccessibilityLabel(share ? QStringLiteral("分享") : QStringLiteral("主页"));
    if (share)
        button->addAction(ui::ControlEvent::TouchUpInside, [this] { shareBtnClicked(); });
    else
        button->addAction(ui::ControlEvent::TouchUpInside, [this] { closeBtnClicked(); });
    navigationItem()->setRightBarButtonItem(ui::BarButtonItem::withCustomView(button));
}

// Reads the item from the bar instead of keeping a pointer, so it follows each rebuild. The cast
// is needed because navigationItem() is not callable on a const screen.
ui::BarButtonItem* HtmlViewerController::rightItem() const
{
    return const_cast<HtmlViewerController*>(this)->navigationItem()->rightBarButtonItem();
}

// Same two-step timing as in the bridged screen, but the title argument is ignored: this screen
// takes its title from titleStr when the view loads.
void HtmlViewerController::loadUrl(const QString& url, const QString&)
{
    QPointer<HtmlViewerController> self(this);
    platform::MainQueue::after(0.2, [self, url] {
        if (!self)
            return;
        self->uurl = QUrl(url);
        platform::MainQueue::after(0.3, [self] {
            if (self)
                self->doLoad();
        });
    });
}

void HtmlViewerController::doLoad()
{
    view();
    if (uurl.isEmpty() || !uurl.isValid()) {
        LoadingClass::shared().showContent(QStringLiteral("数据读取失败,请检查网络后重试"));
        return;
    }
    parts_.bridge.load(*parts_.web, uurl);
}

void HtmlViewerController::shareBtnClicked()
{
    if (parts_.web)
        parts_.bridge.share(*parts_.web);
}

void HtmlViewerController::backAction()
{
    // Page history is used only if isPureHtml is exactly "YES"; with any other value, back leaves
    // the screen even when the web view could go back.
    if (Common::isHasNetWork() != 0 && isPureHtml == QLatin1String("YES") && parts_.web && parts_.web->canGoBack()) {
        parts_.web->goBack();
        return;
    }
    if (navigationController())
        navigationController()->popViewController(true);
}

void HtmlViewerController::closeBtnClicked()
{
    // Runs before the pop, while this screen and its members still exist. Leaving through
    // backAction does not call it.
    if (mRefreshDataBlock)
        mRefreshDataBlock();
    if (navigationController())
        navigationController()->popViewController(true);
}

// Acts on the shared store, which may belong to a screen set up later than this one.
void HtmlViewerController::didReceiveMemoryWarning()
{
    // What memory holds goes; the stored pages stay for the next offline visit.
    if (const std::shared_ptr<WebPageStore> store = WebPageStore::shared())
        store->purgeMemory();
}

// Web-portal tab -------------------------------------------------------------------------------

AddNewTypeViewController::AddNewTypeViewController() { loadResources(); }

AddNewTypeViewController::~AddNewTypeViewController()
{
    if (parts_.progress && !parts_.progress->superview())
        delete parts_.progress;
}

void AddNewTypeViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    view()->setBackgroundColor(Qt::white);
    navigationItem()->setTitle(titleStr);
    // The qualified call runs the ui::ViewController version directly and bypasses overrides in
    // classes derived from it.
    ui::ViewController::setTitle(titleStr);
    createLeftButton(false);
    parts_.setUp(this, view());
    // The page becomes the root of a new presented controller, which is the case its backAction
    // ends by dismissing.
    parts_.bridge.openPopOut = [this](const QString& url, const QString& title) {
        auto* page = new JSBridgeHtmlViewController;
        page->loadUrl(url, title);
        presentViewController(new shell::XQNavigationController(page), true);
    };
    // Passed for both finished and failed loads, because either can change whether there is
    // history to go back to. The share button is decided again only after a finished load.
    const auto updateBack = [this] { createLeftButton(parts_.web && parts_.web->canGoBack()); };
    hookUp(parts_.web, parts_, {}, [this, updateBack] {
        updateBack();
        creatRightButton(pageWantsShare(parts_.web));
        if (navigationItem()->rightBarButtonItem())
            navigationItem()->rightBarButtonItem()->setEnabled(true);
    }, updateBack);
    QPointer<AddNewTypeViewController> self(this);
    platform::MainQueue::after(0.2, [self] {
        if (self)
            self->loadWebView();
    });
}

void AddNewTypeViewController::viewWillAppear(bool animated)
{
    BaseViewController::viewWillAppear(animated);
    parts_.attachProgress(this);
}

void AddNewTypeViewController::viewDidAppear(bool animated)
{
    BaseViewController::viewDidAppear(animated);
    // On appearing, the depth of the navigation stack decides: a lone root screen gets no back
    // button. The next finished or failed load decides again from the page history.
    createLeftButton(navigationController() && navigationController()->count() > 1);
}

void AddNewTypeViewController::viewWillDisappear(bool animated)
{
    BaseViewController::viewWillDisappear(animated);
    parts_.detachProgress();
}

// Scheduled by viewDidLoad after setUp, so the web view exists by then. requestUrl has to be set
// before the 0.2 s delay ends; a null one shows the message and loads nothing.
void AddNewTypeViewController::loadWebView()
{
    if (requestUrl.isNull()) {
        LoadingClass::shared().showContent(QStringLiteral("数据读取失败,请检查网络后重试"));
        return;
    }
    parts_.bridge.load(*parts_.web, QUrl(requestUrl));
}

void AddNewTypeViewController::createLeftButton(bool on)
{
    if (!on) {
        navigationItem()->setLeftBarButtonItem(nullptr);
        return;
    }
    auto* back = barButton(23, 23, QStringLiteral("back.png"));
    back->setAccessibilityLabel(QStringLiteral("返回"));
    back->addAction(ui::ControlEvent::TouchUpInside, [this] { backAction(); });
    navigationItem()->setLeftBarButtonItem(ui::BarButtonItem::withCustomView(back));
}

// No pointer to the item is kept; the load callback looks it up on the navigation item and checks
// for null, since false removes it.
void AddNewTypeViewController::creatRightButton(bool on)
{
    if (!on) {
        navigationItem()->setRightBarButtonItem(nullptr);
        return;
    }
    auto* share = barButton(23, 23, QStringLiteral("share.png"));
    share->setAccessibilityLabel(QStringLiteral("分享"));
    share->addAction(ui::ControlEvent::TouchUpInside, [this] { shareAction(); });
    navigationItem()->setRightBarButtonItem(ui::BarButtonItem::withCustomView(share));
}

void AddNewTypeViewController::shareAction()
{
    if (parts_.web)
        parts_.bridge.share(*parts_.web);
}

void AddNewTypeViewController::backAction()
{
    // Without a network, or with no page history left, back means closing the screen.
    if (Common::isHasNetWork() != 0 && parts_.web && parts_.web->canGoBack()) {
        parts_.web->goBack();
        return;
    }
    closeBtnClicked();
}

void AddNewTypeViewController::closeBtnClicked()
{
    if (navigationController())
        navigationController()->popViewController(true);
}

} // namespace home

/*
 * Drives the web screens on a real engine against a local server: the portal, a stored page shown
 * offline, the share and home buttons, and links that open a screen of their own. A test typically
 * opens a controller, waits for the page title and then clicks page elements by script; links with
 * the getiosparam scheme reach the bridge, which answers the page or keeps its share data. What
 * the share button sends is caught through PageBridge::shareEntry(), a hook shared by all pages.
 * The engine works in real time while bar and transitions follow a virtual clock, so tests both
 * wait and advance.
 */
#include "HomeTest.h"
#include "support/SideDoor.h"

#include "platform/testing/TestDriver.h"

#include "home/PageBridge.h"
#include "home/WebPageStore.h"
#include "home/WebScreens.h"
#include "platform/core/Reachability.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/screens/NavigationItem.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/screens/ViewController.h"

#include <QJsonObject>

using namespace home;

namespace {

//! The web screens on the real engine (headless); waits are generous.
class WebScreensTest : public hometest::HomeTest {
protected:
    static constexpr int kEngineWait = 30000;
    QString url(const QString& path) const { return server().baseUrl().toString() + path; }
    // Turns the engine's callback into a plain return value by waiting for it. A separate flag
    // marks the end because a script may well yield an empty string. On a timeout the test is
    // marked as failed and an empty string comes back.
    QString eval(ui::WebView* web, const QString& script)
    {
        QString value;
        bool done = false;
        web->evaluateJavaScript(script, [&](const QString& v) {
            value = v;
            done = true;
        });
        EXPECT_TRUE(waitUntil([&] { return done; }, kEngineWait)) << script.toStdString();
        return value;
    }
    // The title is compared too, because a view that has not started yet, or still shows an
    // earlier page, is not loading either. A null view simply counts as not loaded.
    bool loaded(ui::WebView* web, const QString& title)
    {
        return until([&] { return web && !web->isLoading() && web->title() == title; }, kEngineWait);
    }
    //! Until the engine has drawn the page's text where the web view lies on
    //! screen: a finished load says nothing of the engine's first frame.
    bool drawn(ui::WebView* web)
    {
        return until(
            [&] {
                const ui::Rect frame = ui::TestDriver::screenFrame(web);
                const QImage shot = ui::PhoneWindow::shared().snapshot();
                const qreal ratio = shot.devicePixelRatio();
                // The frame is in points and the snapshot in device pixels: at a ratio of 2, a
                // frame 100 points wide covers 200 pixels. Clipping to the snapshot keeps pixel()
                // within the image; a view wholly off screen leaves an empty area, and the loops
                // find nothing.
                const QRect area = QRectF(frame.x() * ratio, frame.y() * ratio, frame.width() * ratio,
                                          frame.height() * ratio).toRect().intersected(shot.rect());
                // Looks at every second pixel in both directions, a quarter of the area. A grey
                // value below 96 of 255 counts as text, so a blank white page does not pass.
                for (int y = area.top(); y <= area.bottom(); y += 2)
                    for (int x = area.left(); x <= area.right(); x += 2)
                        if (qGray(shot.pixel(x, y)) < 96)
                            return true;
                return false;
            },
            kEngineWait);
    }
};

TEST_F(WebScreensTest, ThePortalAnswersTheBridgeAndSharesThePage)
{
    QStringList shared;
    // The lambda writes to a local list by reference, so the hook must be cleared before the test
    // returns.
    PageBridge::shareEntry() = [&](const QString& link, const QString& title, const QString& text, const QString& image) {
        shared << link << title << text << image;
    };
    // The portal, opened at `path`, once it has asked the bridge for the user.
    const auto portal = [&](const QString& path) -> AddNewTypeViewController* {
        // Gives null when the page does not load or never learns the user's id, so that the
        // caller's ASSERT_TRUE stops the test before the pointer is used.
        auto* tab = new AddNewTypeViewController;
        tab->requestUrl = url(path);
        tab->titleStr = QStringLiteral("微门户");
        open(tab);
        advance(0.2);
        if (!loaded(tab->mWebView(), QStringLiteral("微门户")))
            return nullptr;
        eval(tab->mWebView(), QStringLiteral("document.getElementById('uid').click()"));
        // The bridge's answer becomes visible as a new page title, which makes the title the
        // signal to wait for.
        return until([&] { return tab->mWebView()->title() == QStringLiteral("用户1001"); }, kEngineWait) ? tab : nullptr;
    };
    AddNewTypeViewController* tab = portal(QStringLiteral("mobile/channel/1001.htm"));
    ASSERT_TRUE(tab);
    // Asking the bridge is a navigation to a link, yet it must not replace the page's own address.
    EXPECT_EQ(tab->mWebView()->request().url, QUrl(tab->requestUrl));
    EXPECT_TRUE(ui::TestDriver::navigationBarButtonTitles(nav_).filter(QStringLiteral("分享")).isEmpty()); // no "needshare=true"

    // The same portal asked with "needshare=true" offers the button, and
    // shares what the page tells without share data of its own.
    AddNewTypeViewController* sharing = portal(QStringLiteral("mobile/channel/1001.htm?needshare=true"));
    ASSERT_TRUE(sharing);
    ASSERT_TRUE(ui::TestDriver::tapNavigationBarButton(nav_, QStringLiteral("分享")));
    ASSERT_TRUE(until([&] { return !shared.isEmpty(); }, kEngineWait));
    // The list holds link, title, text and image in the order the hook received them. The title is
    // the page's current one, not the titleStr set on the screen.
    EXPECT_EQ(shared.value(0), sharing->requestUrl);
    EXPECT_EQ(shared.value(1), QStringLiteral("用户1001"));
    EXPECT_TRUE(shared.value(2).contains(QStringLiteral("频道页面")));
    // Without an image the hook gets a null string, not merely an empty one.
    EXPECT_TRUE(shared.value(3).isNull());
    PageBridge::shareEntry() = nullptr;
}

TEST_F(WebScreensTest, AStoredPageShowsWhileTheServerCannotBeReached)
{
    // Online visit: the page is stored in the background.
    auto* first = new HtmlViewerController;
    first->titleStr = QStringLiteral("新闻资讯");
    first->isPureHtml = QStringLiteral("YES");
    const QString page = url(QStringLiteral("mobile/news/list/news/1.htm"));
    first->loadUrl(page, first->titleStr);
    open(first);
    advance(0.5);
    ASSERT_TRUE(loaded(first->web(), QStringLiteral("新闻资讯")));
    // The store fills its copy apart from the web view's load, so a finished page does not prove
    // that a copy exists. Going offline before this wait ends could leave nothing to show. The
    // store itself may still be null at first.
    ASSERT_TRUE(until([&] { return WebPageStore::shared() && WebPageStore::shared()->storedCopy(page).has_value(); },
                      kEngineWait));
    EXPECT_FALSE(first->showsShareButton());
    nav_->popViewController(false);
    settle();

    // Offline, the same page comes from the store.
    platform::Reachability::setOverride(false);
    // The override only tells the app that it is offline; clearing the fixtures also takes the
    // prepared replies away from the server.
    server().clearFixtures();
    auto* again = new HtmlViewerController;
    again->titleStr = QStringLiteral("新闻资讯");
    again->loadUrl(page, again->titleStr);
    open(again);
    advance(0.5);
    ASSERT_TRUE(loaded(again->web(), QStringLiteral("新闻资讯")));
    EXPECT_TRUE(eval(again->web(), QStringLiteral("document.body.innerText")).contains(QStringLiteral("本周校园新闻")));
    // The request's URL is mapped back with originalURL() before comparing, so the check concerns
    // the page's own address.
    EXPECT_EQ(WebPageStore::originalURL(again->web()->request().url), QUrl(page));
    ASSERT_TRUE(drawn(again->web())) << "the stored page was never drawn";
    // The progress bar's last growth and its fade run on the virtual clock.
    settle();
    screenshotForReview(QStringLiteral("offline-page"));
}

TEST_F(WebScreensTest, ANeedShareLinkTradesTheHomeButtonForShareOnTheBar)
{
    auto* page = new HtmlViewerController;
    page->titleStr = QStringLiteral("新闻资讯");
    page->isPureHtml = QStringLiteral("YES");
    page->loadUrl(url(QStringLiteral("mobile/news/list/news/1.htm?needshare=true")), page->titleStr);
    open(page);
    // Reads the titles anew on each call, since the buttons change once the page has loaded.
    auto bar = [this] { return ui::TestDriver::navigationBarButtonTitles(nav_); };
    EXPECT_EQ(ui::TestDriver::navigationTitle(nav_), QStringLiteral("新闻资讯"));
    // Before the load ends the home button is still there, even though the link already says
    // "needshare=true".
    EXPECT_TRUE(bar().contains(QStringLiteral("主页"))) << bar().join(' ').toStdString();
    advance(0.5);
    ASSERT_TRUE(loaded(page->web(), QStringLiteral("新闻资讯")));
    EXPECT_TRUE(bar().contains(QStringLiteral("分享"))) << bar().join(' ').toStdString();
    EXPECT_FALSE(bar().contains(QStringLiteral("主页")));
}

TEST_F(WebScreensTest, PopOutLinksOfAPushedPageArePushedAndPosterPagesCloseWholly)
{
    auto* page = new HtmlViewerController;
    page->titleStr = QStringLiteral("家庭教育");
    open(page);
    EXPECT_FALSE(page->showsShareButton()); // the home button until a "needshare=true" page finished
    // This page never loads anything, so scripts the bridge wants to run in it are swallowed.
    page->bridge().runScript = [](ui::WebView&, const QString&) {};
    ui::URLRequest link{QUrl(url(QStringLiteral("mobile/news/detail/9.htm?needpop=true&title=x")))};
    // Equal URLs mark the request as one for the main document rather than for a frame inside it.
    link.mainDocumentURL = link.url;
    // False keeps the web view from following the link itself; the bridge opens a new screen for
    // it instead.
    EXPECT_FALSE(testsupport::sideDoor("a link tapped inside the page, as the web view asks it: the driver does not reach into pages",
                                       [&] { return page->bridge().shouldStartLoad(*page->web(), link); }));
    settle();
    auto* popped = qobject_cast<JSBridgeHtmlViewController*>(top());
    ASSERT_TRUE(popped);
    advance(0.25);
    // The new screen takes its title from the page that pushed it, not from the "title=x" in the
    // link.
    EXPECT_EQ(ui::TestDriver::navigationTitle(nav_), QStringLiteral("家庭教育"));
    // The link already has a query, so the user's id is appended with an ampersand.
    EXPECT_TRUE(popped->uurl.toString().endsWith(QLatin1String("&userid=1001")));
    ASSERT_TRUE(ui::TestDriver::tapNavigationBarButton(nav_, QStringLiteral("返回"))); // pushed: pops back to the page
    settle();
    EXPECT_EQ(top(), page);

    auto* poster = new JSBridgeHtmlViewController;
    // As the root of its own navigation controller the poster has nothing to pop back to, so its
    // back button must dismiss the controller.
    auto* presented = new ui::NavigationController(poster);
    root_->presentViewController(presented, false);
    settle();
    ASSERT_TRUE(ui::TestDriver::tapNavigationBarButton(presented, QStringLiteral("返回"))); // presented: the whole navigation controller goes
    settle();
    EXPECT_FALSE(root_->presentedViewController());
}

TEST_F(WebScreensTest, SharedDataStaysWithThePageAndThePageKeepsItsAddress)
{
    // A platform page that hands over its share data, then asks for the user.
    server().setFixture(QStringLiteral("mobile/share/7.htm"),
                        QJsonObject{{"loopback",
                                     QJsonObject{{"contentType", "text/html; charset=utf-8"},
                                                 {"rawBody", QString::fromUtf8(R"(<!DOCTYPE html><html><head><meta charset="utf-8"><title>活动</title></head><body><p>活动页面</p>
<script>function setSessionUser(u){document.title='用户'+u;}</script>
<a id="share" href="getiosparam:share:http://img.example/p.png:%E6%B4%BB%E5%8A%A8%E4%BB%8B%E7%BB%8D">分享数据</a>
<a id="uid" href="getiosparam:getUserIdNoNewid">身份</a></body></html>)")}}}});
    QStringList shared;
    PageBridge::shareEntry() = [&](const QString& link, const QString& title, const QString& text, const QString& image) {
        shared << link << title << text << image;
    };
    auto* tab = new AddNewTypeViewController;
    tab->requestUrl = url(QStringLiteral("mobile/share/7.htm?needshare=true"));
    tab->titleStr = QStringLiteral("微门户");
    open(tab);
    advance(0.2);
    ui::WebView* web = tab->mWebView();
    ASSERT_TRUE(loaded(web, QStringLiteral("活动")));
    int finished = 0;
    const auto finishedBefore = web->didFinishLoad;
    // Wraps the handler already installed, so the screen still gets its own notice. Counting
    // starts after the first load has finished; any later count would mean that a click caused
    // another load.
    web->didFinishLoad = [&finished, finishedBefore] {
        ++finished;
        if (finishedBefore)
            finishedBefore();
    };

    eval(web, QStringLiteral("document.getElementById('share').click()"));
    // The text is null until the bridge has taken the link in, which makes it the sign of arrival.
    ASSERT_TRUE(until([&] { return !tab->bridge().contentStr.isNull(); }, kEngineWait));
    // Later turns: nothing may start a load of the bridge URL and wipe the
    // data (script round trips: what the engine had to tell has been told).
    for (int i = 0; i < 3; ++i)
        eval(web, QStringLiteral("0"));
    EXPECT_EQ(tab->bridge().contentStr, QStringLiteral("活动介绍"));
    EXPECT_EQ(tab->bridge().imagepath, QStringLiteral("http://img.example/p.png"));
    EXPECT_EQ(web->request().url, QUrl(tab->requestUrl));
    EXPECT_EQ(finished, 0);

    // The page is still the platform's: it gets the user's id.
    eval(web, QStringLiteral("document.getElementById('uid').click()"));
    ASSERT_TRUE(until([&] { return web->title() == QStringLiteral("用户1001"); }, kEngineWait));

    ASSERT_TRUE(ui::TestDriver::tapNavigationBarButton(nav_, QStringLiteral("分享")));
    ASSERT_TRUE(until([&] { return !shared.isEmpty(); }, kEngineWait));
    // Text and image come from the data the page handed over earlier, while the title is read at
    // the time of sharing: it is already the one set by setSessionUser().
    EXPECT_EQ(shared, (QStringList{tab->requestUrl, QStringLiteral("用户1001"), QStringLiteral("活动介绍"),
                                   QStringLiteral("http://img.example/p.png")}));
    // The hook outlives this test and still refers to the local list.
    PageBridge::shareEntry() = nullptr;
}

} // namespace

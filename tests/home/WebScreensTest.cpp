#include "HomeTest.h"

#include "platform/ui/TestDriver.h"

#include "home/PageBridge.h"
#include "home/WebPageStore.h"
#include "home/WebScreens.h"
#include "platform/core/Reachability.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/ViewController.h"

#include <QJsonObject>

using namespace home;

namespace {

//! The web screens on the real engine (headless); waits are generous.
class WebScreensTest : public hometest::HomeTest {
protected:
    static constexpr int kEngineWait = 30000;
    QString url(const QString& path) const { return server().baseUrl().toString() + path; }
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
    bool loaded(ui::WebView* web, const QString& title)
    {
        return until([&] { return web && !web->isLoading() && web->title() == title; }, kEngineWait);
    }
};

TEST_F(WebScreensTest, ThePortalAnswersTheBridgeAndSharesThePage)
{
    QStringList shared;
    PageBridge::shareEntry() = [&](const QString& link, const QString& title, const QString& text, const QString& image) {
        shared << link << title << text << image;
    };
    auto* tab = new AddNewTypeViewController;
    tab->requestUrl = url(QStringLiteral("mobile/channel/1001.htm"));
    tab->titleStr = QStringLiteral("微门户");
    open(tab);
    advance(0.2);
    ASSERT_TRUE(loaded(tab->mWebView(), QStringLiteral("微门户")));
    eval(tab->mWebView(), QStringLiteral("document.getElementById('uid').click()"));
    ASSERT_TRUE(until([&] { return tab->mWebView()->title() == QStringLiteral("用户1001"); }, kEngineWait));
    EXPECT_EQ(tab->mWebView()->request().url, QUrl(tab->requestUrl));
    EXPECT_TRUE(ui::TestDriver::navigationBarButtonTitles(nav_).filter(QStringLiteral("分享")).isEmpty()); // no "needshare=true"

    tab->shareAction();
    ASSERT_TRUE(until([&] { return !shared.isEmpty(); }, kEngineWait));
    EXPECT_EQ(shared.value(0), tab->requestUrl);
    EXPECT_EQ(shared.value(1), QStringLiteral("用户1001"));
    EXPECT_TRUE(shared.value(2).contains(QStringLiteral("频道页面")));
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
    ASSERT_TRUE(until([&] { return WebPageStore::shared() && WebPageStore::shared()->storedCopy(page).has_value(); },
                      kEngineWait));
    EXPECT_FALSE(first->showsShareButton());
    nav_->popViewController(false);
    settle();

    // Offline, the same page comes from the store.
    platform::Reachability::setOverride(false);
    server().clearFixtures();
    auto* again = new HtmlViewerController;
    again->titleStr = QStringLiteral("新闻资讯");
    again->loadUrl(page, again->titleStr);
    open(again);
    advance(0.5);
    ASSERT_TRUE(loaded(again->web(), QStringLiteral("新闻资讯")));
    EXPECT_TRUE(eval(again->web(), QStringLiteral("document.body.innerText")).contains(QStringLiteral("本周校园新闻")));
    EXPECT_EQ(WebPageStore::originalURL(again->web()->request().url), QUrl(page));
    screenshotForReview(QStringLiteral("offline-page"));
}

TEST_F(WebScreensTest, ANeedShareLinkTradesTheHomeButtonForShareOnTheBar)
{
    auto* page = new HtmlViewerController;
    page->titleStr = QStringLiteral("新闻资讯");
    page->isPureHtml = QStringLiteral("YES");
    page->loadUrl(url(QStringLiteral("mobile/news/list/news/1.htm?needshare=true")), page->titleStr);
    open(page);
    auto bar = [this] { return ui::TestDriver::navigationBarButtonTitles(nav_); };
    EXPECT_EQ(ui::TestDriver::navigationTitle(nav_), QStringLiteral("新闻资讯"));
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
    page->bridge().runScript = [](ui::WebView&, const QString&) {};
    ui::URLRequest link{QUrl(url(QStringLiteral("mobile/news/detail/9.htm?needpop=true&title=x")))};
    link.mainDocumentURL = link.url;
    EXPECT_FALSE(page->bridge().shouldStartLoad(*page->web(), link));
    settle();
    auto* popped = qobject_cast<JSBridgeHtmlViewController*>(top());
    ASSERT_TRUE(popped);
    advance(0.25);
    EXPECT_EQ(ui::TestDriver::navigationTitle(nav_), QStringLiteral("家庭教育"));
    EXPECT_TRUE(popped->uurl.toString().endsWith(QLatin1String("&userid=1001")));
    popped->backAction(); // pushed: pops back to the page
    settle();
    EXPECT_EQ(top(), page);

    auto* poster = new JSBridgeHtmlViewController;
    auto* presented = new ui::NavigationController(poster);
    root_->presentViewController(presented, false);
    settle();
    poster->backAction(); // presented: the whole navigation controller goes
    settle();
    EXPECT_FALSE(root_->presentedViewController());
}

} // namespace

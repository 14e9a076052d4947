#include "HomeTest.h"

#include "home/PageBridge.h"
#include "home/WebPageStore.h"
#include "home/WebScreens.h"
#include "platform/core/Reachability.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"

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
    EXPECT_FALSE(tab->navigationItem()->rightBarButtonItem()); // no "needshare=true"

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

} // namespace

/*
 * Drives home::PageBridge with the navigations a web page asks for, and checks what it refuses,
 * which script it sends back and what it loads or opens instead. The fixture swaps the bridge's
 * script runner and loader for recorders, so a test calls ask() and then reads scripts and loads.
 * The state set on the bridge beforehand, such as m_urlRequest, openPopOut or the store, decides
 * the answer to the same URL.
 */
#include "HomeTest.h"
#include "support/SideDoor.h"

#include "home/PageBridge.h"
#include "platform/core/Reachability.h"

#include <QDir>
#include <QFile>

using home::PageBridge;

namespace {

class PageBridgeTest : public hometest::HomeTest {
protected:
    void SetUp() override
    {
        HomeTest::SetUp();
        web = new ui::WebView(ui::Rect(0, 0, 320, 400));
        // Both hooks only record, so no script or load reaches the web view through them. They
        // capture the fixture, which owns the bridge and so outlives them.
        bridge.runScript = [this](ui::WebView&, const QString& script) { scripts << script; };
        bridge.loader = [this](ui::WebView&, const ui::URLRequest& r) { loads << r; };
        bridge.m_urlCache = home::WebPageStore::makeForWebScreen();
        // The current page lies on the test server; the host of this request decides whether the
        // page may learn the user id.
        bridge.m_urlRequest = ui::URLRequest(platformPage());
    }
    void TearDown() override
    {
        delete web;
        HomeTest::TearDown();
    }
    QUrl platformPage() const { return QUrl(server().baseUrl().toString() + QStringLiteral("mobile/news/list/news/1.htm")); }
    bool ask(const QString& url)
    {
        ui::URLRequest r{QUrl(url)};
        r.mainDocumentURL = r.url;
        return testsupport::sideDoor("a page's navigation as the web view asks it: the test server sends no such page",
                                     [&] { return bridge.shouldStartLoad(*web, r); });
    }

    ui::WebView* web = nullptr;
    PageBridge bridge;
    QStringList scripts;
    QList<ui::URLRequest> loads;
};

TEST_F(PageBridgeTest, UserIdCommandsRunScriptWithStringLiteralsAndRefuse)
{
    struct Case {
        const char* url;
        QString script;
    };
    // Parts are divided at colons and the third is percent-decoded into the first argument, which
    // is empty when there is no third part. For example 1%22);alert(%22x decodes to 1");alert("x,
    // and each inner quote then gets a backslash; in the last case the backslash is doubled and
    // the apostrophes stay.
    const Case cases[] = {
        {"getiosparam:getUserId:57", QStringLiteral("newsuserview(\"57\",\"1001\");")},
        {"getiosparam:getUserIdNoNewid", QStringLiteral("setSessionUser(\"1001\");")},
        {"getiosparam:getUserId", QStringLiteral("newsuserview(\"\",\"1001\");")},
        // Page-controlled text stays a string: no way out of the literal.
        {"getiosparam:getUserId:1%22);alert(%22x", QStringLiteral("newsuserview(\"1\\\");alert(\\\"x\",\"1001\");")},
        {"getiosparam:getUserId:%27%5C%27", QStringLiteral("newsuserview(\"'\\\\'\",\"1001\");")},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so that a size of one means this URL alone ran one script.
        scripts.clear();
        EXPECT_FALSE(ask(QString::fromUtf8(c.url))) << c.url;
        ASSERT_EQ(scripts.size(), 1) << c.url;
        EXPECT_EQ(scripts.first(), c.script) << c.url;
    }
    EXPECT_TRUE(loads.isEmpty());
}

TEST_F(PageBridgeTest, PagesOfOtherHostsGetNoUserId)
{
    // Only the current page's host differs from the case above that got an answer, so the silence
    // must come from the host.
    bridge.m_urlRequest = ui::URLRequest(QUrl(QStringLiteral("http://evil.example/page.htm")));
    EXPECT_FALSE(ask(QStringLiteral("getiosparam:getUserIdNoNewid")));
    EXPECT_TRUE(scripts.isEmpty());
}

TEST_F(PageBridgeTest, FivePartsCarryTheShareDataAndMoreDoNot)
{
    // Handled, then refused like every bridge URL: it is no page to load.
    EXPECT_FALSE(ask(QStringLiteral("getiosparam:share:http://img.example/p.png:%E5%88%86%E4%BA%AB%E5%86%85%E5%AE%B9")));
    // The five parts are getiosparam, share, http, //img.example/p.png and the text. The third and
    // fourth are joined by a colon again to give the image address, and the fifth is decoded.
    EXPECT_EQ(bridge.imagepath, QStringLiteral("http://img.example/p.png"));
    EXPECT_EQ(bridge.contentStr, QStringLiteral("分享内容"));
    // A port makes six parts: nothing recorded.
    bridge.pageStarted();
    EXPECT_FALSE(ask(QStringLiteral("getiosparam:share:http://img.example:8080/p.png:text")));
    EXPECT_TRUE(bridge.imagepath.isNull());
    EXPECT_TRUE(bridge.contentStr.isNull());
    EXPECT_FALSE(ask(QStringLiteral("getiosparam:anything")));
    EXPECT_TRUE(loads.isEmpty());
    EXPECT_TRUE(scripts.isEmpty());
}

TEST_F(PageBridgeTest, ShareDataOfAPageGoesWithTheNextPage)
{
    ask(QStringLiteral("getiosparam:share:http://img.example/p.png:abc"));
    // Without share data here, the null checks after pageStarted() would prove nothing.
    ASSERT_FALSE(bridge.contentStr.isNull());
    bridge.pageStarted();
    EXPECT_TRUE(bridge.contentStr.isNull());
    EXPECT_TRUE(bridge.imagepath.isNull());
}

TEST_F(PageBridgeTest, PopOutLinksOpenANewPageWithTheUserIdAndTitle)
{
    QStringList opened;
    bridge.openPopOut = [&](const QString& url, const QString& title) { opened << url << title; };
    const QString platformLink = server().baseUrl().toString() + QStringLiteral("detail.htm?needpop=true&title=%E8%AF%A6%E6%83%85&x=1");
    EXPECT_FALSE(ask(platformLink));
    // The title is decoded for the new page, while the link keeps its escapes and only gains the
    // user id at its end.
    EXPECT_EQ(opened, (QStringList{platformLink + QStringLiteral("&userid=1001"), QStringLiteral("详情")}));
    opened.clear();
    ask(QStringLiteral("http://h/a.htm?needpop=true"));
    EXPECT_EQ(opened.value(1), QStringLiteral("微门户"));
    opened.clear();
    // A title set on the bridge wins over the one in the link, here x.
    bridge.popOutTitle = QStringLiteral("新闻资讯");
    ask(QStringLiteral("http://h/a.htm?needpop=true&title=x"));
    EXPECT_EQ(opened.value(1), QStringLiteral("新闻资讯"));
    // Without a pop-out opener the link is an ordinary navigation.
    bridge.openPopOut = nullptr;
    EXPECT_TRUE(ask(QStringLiteral("http://h/a.htm?needpop=true")));
}

TEST_F(PageBridgeTest, PopOutLinksToOtherHostsGoWithoutTheUserId)
{
    QStringList opened;
    bridge.openPopOut = [&](const QString& url, const QString&) { opened << url; };
    const QString foreign = QStringLiteral("http://ads.example/detail.htm?needpop=true&title=x");
    EXPECT_FALSE(ask(foreign));
    EXPECT_EQ(opened, QStringList{foreign});
    // A host listed for the bridge may ask for the id, so its links carry it.
    qputenv("SCHOOLHOME_BRIDGE_HOSTS", "partner.example, ads.example");
    opened.clear();
    ask(foreign);
    qunsetenv("SCHOOLHOME_BRIDGE_HOSTS");
    EXPECT_EQ(opened, QStringList{foreign + QStringLiteral("&userid=1001")});
}

TEST_F(PageBridgeTest, OfflineAStoredPageOpensFromTheStoreAndAnUnstoredOneIsRefused)
{
    const QString stored = server().baseUrl().toString() + QStringLiteral("mobile/channel/1001.htm");
    // Asking the store for the page makes it fetch a copy; the wait lets that end before the
    // network is declared gone.
    bridge.m_urlCache->cachedResponseForRequest(ui::URLRequest(QUrl(stored)));
    ASSERT_TRUE(until([&] { return bridge.m_urlCache->inFlightCount() == 0; }));
    EXPECT_TRUE(ask(QStringLiteral("http://elsewhere.example/b.htm"))); // online: allowed

    platform::Reachability::setOverride(false);
    EXPECT_TRUE(ask(platformPage().toString())); // the current request, always
    // Refused as a navigation, then loaded by the bridge itself with a policy that reads the store
    // alone. This also makes it the current page, which the next refusal loads again.
    EXPECT_FALSE(ask(stored));
    ASSERT_EQ(loads.size(), 1);
    EXPECT_EQ(loads.last().url, QUrl(stored));
    EXPECT_EQ(loads.last().cachePolicy, ui::URLRequestCachePolicy::ReturnCacheDataDontLoad);
    EXPECT_FALSE(ask(QStringLiteral("http://elsewhere.example/never-stored.htm")));
    ASSERT_EQ(loads.size(), 2);
    EXPECT_EQ(loads.last().url, QUrl(stored)); // the current page loads again
}

TEST_F(PageBridgeTest, TitlesOfPopOutLinks)
{
    // The value ends at the next ampersand or at the end of the link.
    EXPECT_EQ(PageBridge::titleFromLink(QStringLiteral("a?title=%E6%A0%87%E9%A2%98&b=1")), QStringLiteral("标题"));
    EXPECT_EQ(PageBridge::titleFromLink(QStringLiteral("a?title=one")), QStringLiteral("one"));
    EXPECT_EQ(PageBridge::titleFromLink(QStringLiteral("a?x=1")), QStringLiteral("微门户"));
}

} // namespace

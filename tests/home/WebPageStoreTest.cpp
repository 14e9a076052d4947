/*
 * Exercises a page store that keeps web pages as files on disk and refills them in the background,
 * using a local test server. The fetching tests look a URL up, wait until the fetchEnded callback
 * has raised a counter, then compare the data file, the requests the server saw and the in-flight
 * count. That counter keeps running through a test, so the second wait asks for two. Reachability
 * decides the answer: offline a stored copy is handed out, while online a lookup returns nothing
 * even when a copy exists.
 */
#include "HomeTest.h"

#include "home/WebPageStore.h"
#include "platform/core/AppHome.h"
#include "platform/core/Reachability.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>

using home::CachedURLResponse;
using home::Util;
using home::WebPageStore;

namespace {

class WebPageStoreTest : public hometest::HomeTest {
protected:
    void SetUp() override
    {
        HomeTest::SetUp();
        server().setFixture(QStringLiteral("pages/a.htm"),
                            QJsonObject{{QStringLiteral("loopback"),
                                         QJsonObject{{QStringLiteral("contentType"), QStringLiteral("text/html; charset=utf-8")},
                                                     {QStringLiteral("rawBody"), QStringLiteral("<p>甲</p>")}}}});
        // The error reply has a body on purpose: only the status can be the reason that nothing
        // gets stored.
        server().setFixture(QStringLiteral("pages/missing.htm"),
                            QJsonObject{{QStringLiteral("loopback"),
                                         QJsonObject{{QStringLiteral("status"), 404},
                                                     {QStringLiteral("rawBody"), QStringLiteral("gone")}}}});
        store = WebPageStore::makeForWebScreen();
        // Counts failed fetches as well as good ones, since the flag is ignored. The callback
        // belongs to one store, so a test that replaces the store must set it again.
        store->fetchEnded = [this](const QString&, bool) { ++ended; };
    }
    QUrl page(const QString& path) const { return QUrl(server().baseUrl().toString() + path); }
    // Not a plain read: online, a GET lookup may also start a background fetch.
    std::optional<CachedURLResponse> lookup(const QUrl& url) { return store->cachedResponseForRequest(ui::URLRequest(url)); }
    // The count is the total since SetUp, not the number of fetches since the last wait.
    bool fetchEnds(int count) { return until([&] { return ended >= count; }); }
    // The file name is the MD5 of the fully encoded URL, query included, so the path here must be
    // built from the same form the store hashes.
    QString dataFile(const QUrl& url) const
    {
        return platform::AppHome::tmp() + QStringLiteral("/WebView/URLCACHE/") +
               Util::md5Hash(url.toString(QUrl::FullyEncoded));
    }

    std::shared_ptr<WebPageStore> store;
    int ended = 0;
};

TEST_F(WebPageStoreTest, DigestsCoverEveryUtf8Byte)
{
    // "中文" is six UTF-8 bytes.
    EXPECT_EQ(Util::md5Hash(QStringLiteral("中文")), QStringLiteral("a7bac2239fcdcb3a067903d8077c4a07"));
    EXPECT_EQ(Util::sha1(QStringLiteral("中文")), QStringLiteral("7be2d2d20c106eee0836c9bc2b939890a78e8fb3"));
    // The suffix is joined to the URL before hashing, so this name cannot be derived from the data
    // file's name.
    EXPECT_EQ(WebPageStore::cacheRequestOtherInfoFileName(QStringLiteral("http://a/")),
              Util::md5Hash(QStringLiteral("http://a/-otherInfo")));
}

TEST_F(WebPageStoreTest, AMissFetchesOnceInTheBackgroundAndTheCopyServesOffline)
{
    const QUrl url = page(QStringLiteral("pages/a.htm"));
    EXPECT_FALSE(lookup(url));
    // No event loop turn lies between the two calls, so the fetch must be registered before the
    // lookup returns.
    EXPECT_TRUE(store->isInFlight(url.toString()));
    EXPECT_FALSE(lookup(url)); // still in flight: no second fetch
    ASSERT_TRUE(fetchEnds(1));
    EXPECT_EQ(requestsTo(QStringLiteral("pages/a.htm")), 1);
    EXPECT_EQ(store->inFlightCount(), 0);
    ASSERT_TRUE(QFile::exists(dataFile(url)));

    platform::Reachability::setOverride(false);
    const std::optional<CachedURLResponse> copy = lookup(url);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->data, QStringLiteral("<p>甲</p>").toUtf8());
    EXPECT_EQ(copy->MIMEType, QStringLiteral("text/html"));
    EXPECT_EQ(copy->textEncodingName, QStringLiteral("utf-8"));
    // The length counts bytes, not characters: the body has 8 characters but 10 bytes, because 甲
    // takes three in UTF-8.
    EXPECT_EQ(copy->expectedContentLength, copy->data.size());
}

TEST_F(WebPageStoreTest, AFirstVisitFetchesOnceAndTheNextStoreRefreshesTheCopyOnce)
{
    const QUrl url = page(QStringLiteral("pages/a.htm"));
    lookup(url);
    ASSERT_TRUE(fetchEnds(1));
    // The page's own request and its links look it up again: the fresh copy is enough.
    EXPECT_FALSE(lookup(url));
    EXPECT_EQ(store->inFlightCount(), 0);
    drain();
    EXPECT_EQ(requestsTo(QStringLiteral("pages/a.htm")), 1);

    // The next web screen's store brings the copy of the earlier visit up to date, once.
    store = WebPageStore::makeForWebScreen();
    // The new store has no callback yet. The counter already stands at one, hence the wait for two
    // below.
    store->fetchEnded = [this](const QString&, bool) { ++ended; };
    EXPECT_FALSE(lookup(url)); // online: the network answers
    ASSERT_TRUE(fetchEnds(2));
    EXPECT_FALSE(lookup(url));
    EXPECT_EQ(store->inFlightCount(), 0);
    drain();
    EXPECT_EQ(requestsTo(QStringLiteral("pages/a.htm")), 2);
}

TEST_F(WebPageStoreTest, ACopyIsKeptUpToTheCapAndALargerReplyStoresNothing)
{
    // Each 'x' is one byte in UTF-8, so the body is exactly as long as the size asked for.
    const auto body = [](qint64 size) {
        return QJsonObject{{QStringLiteral("loopback"),
                            QJsonObject{{QStringLiteral("contentType"), QStringLiteral("text/html")},
                                        {QStringLiteral("rawBody"), QString(size, QLatin1Char('x'))}}}};
    };
    // The cap is inclusive: a body of exactly this size is stored, one byte more is not.
    server().setFixture(QStringLiteral("pages/cap.htm"), body(WebPageStore::kMaximumCopyBytes));
    server().setFixture(QStringLiteral("pages/huge.htm"), body(WebPageStore::kMaximumCopyBytes + 1));
    const QUrl cap = page(QStringLiteral("pages/cap.htm"));
    const QUrl huge = page(QStringLiteral("pages/huge.htm"));
    QStringList stored;
    // Replaces the fixture's callback, so it has to raise the counter itself or fetchEnds() would
    // never be satisfied.
    store->fetchEnded = [&](const QString& url, bool ok) {
        ++ended;
        if (ok)
            stored << url;
    };
    lookup(cap);
    lookup(huge);
    ASSERT_TRUE(fetchEnds(2));
    // Both fetches end, but the larger one reports false, so the order in which they finish does
    // not matter.
    EXPECT_EQ(stored, QStringList{cap.toString()});
    EXPECT_EQ(QFileInfo(dataFile(cap)).size(), WebPageStore::kMaximumCopyBytes);
    EXPECT_FALSE(QFile::exists(dataFile(huge)));
    EXPECT_EQ(store->inFlightCount(), 0);
}

TEST_F(WebPageStoreTest, FailedFetchesStoreNothingAndLeaveNothingInFlight)
{
    const QUrl missing = page(QStringLiteral("pages/missing.htm"));
    lookup(missing);
    ASSERT_TRUE(fetchEnds(1));
    EXPECT_FALSE(QFile::exists(dataFile(missing)));
    EXPECT_EQ(store->inFlightCount(), 0);
    // A failed URL left in the in-flight set would count as being fetched already, and this lookup
    // would start nothing.
    lookup(missing); // tried again, not stuck
    ASSERT_TRUE(fetchEnds(2));

    // Covers a failure without any HTTP status: the connection itself is refused.
    const QUrl closed(QStringLiteral("http://127.0.0.1:1/never.htm"));
    lookup(closed);
    ASSERT_TRUE(fetchEnds(3));
    EXPECT_EQ(store->inFlightCount(), 0);
}

TEST_F(WebPageStoreTest, OfflineAndOtherMethodsStartNothing)
{
    ui::URLRequest post(page(QStringLiteral("pages/a.htm")));
    post.httpMethod = QStringLiteral("POST");
    EXPECT_FALSE(store->cachedResponseForRequest(post));
    // The bridge's own scheme is not a page address, so it is neither answered nor fetched.
    EXPECT_FALSE(store->cachedResponseForRequest(ui::URLRequest(QUrl(QStringLiteral("getiosparam:getUserId:1")))));
    platform::Reachability::setOverride(false);
    EXPECT_FALSE(lookup(page(QStringLiteral("pages/a.htm"))));
    EXPECT_EQ(store->inFlightCount(), 0);
    drain();
    EXPECT_EQ(requestsTo(QStringLiteral("pages/a.htm")), 0);
}

TEST_F(WebPageStoreTest, QueriesMakeTheirOwnCopiesAndLogLinesHideTheirValues)
{
    const QUrl one = page(QStringLiteral("pages/a.htm?userid=1001&token=secret"));
    const QUrl two = page(QStringLiteral("pages/a.htm?userid=1002"));
    lookup(one);
    lookup(two);
    ASSERT_TRUE(fetchEnds(2));
    EXPECT_TRUE(QFile::exists(dataFile(one)));
    EXPECT_TRUE(QFile::exists(dataFile(two)));
    EXPECT_NE(dataFile(one), dataFile(two));
    for (const QString& line : logLines()) {
        EXPECT_FALSE(line.contains(QLatin1String("secret"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QLatin1String("1001"))) << line.toStdString();
    }
    // Parameter names stay readable; each value becomes three asterisks.
    EXPECT_EQ(home::redactedURL(one), page(QStringLiteral("pages/a.htm?userid=***&token=***")).toString());
}

TEST_F(WebPageStoreTest, ExpiredCopiesGoAndLowMemoryKeepsTheStore)
{
    const QUrl url = page(QStringLiteral("pages/a.htm"));
    lookup(url);
    ASSERT_TRUE(fetchEnds(1));
    store->purgeMemory();
    EXPECT_TRUE(QFile::exists(dataFile(url)));

    store->cacheTime = 60;
    // Offline, a lookup can return the copy at all, and no fetch can replace it once it has
    // expired.
    platform::Reachability::setOverride(false);
    advance(59);
    EXPECT_TRUE(lookup(url));
    // 59 and 3 make 62 seconds, past the limit of 60. The refused copy's file is gone as well.
    advance(3);
    EXPECT_FALSE(lookup(url));
    EXPECT_FALSE(QFile::exists(dataFile(url)));
    EXPECT_EQ(store->inFlightCount(), 0); // offline: nothing fetched

    store->removeAllCachedResponses();
    EXPECT_FALSE(QDir(platform::AppHome::tmp() + QStringLiteral("/WebView/URLCACHE")).exists());
}

} // namespace

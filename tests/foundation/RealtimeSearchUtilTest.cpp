/*
 * Exercises the shared search util, which filters a list on a background queue and hands the
 * matches to a callback, on that queue or on the main one. A Collector stores what each callback
 * delivers and on which thread. waitUntilIdle() has to come before background results are read,
 * and the main-queue form also needs drain() to run the posted delivery. Since a newer search or a
 * stop makes older ones drop their results, one test holds the queue with a blocking selector to
 * fix what is still pending.
 */
#include "foundation/RealtimeSearchUtil.h"
#include "support/AppTest.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>
#include <QVariantMap>

#include <condition_variable>

namespace {

class RealtimeSearchTest : public testsupport::AppTest {
protected:
    // The block captures this, so a Collector must outlive the searches it is given to; the tests
    // see to that with waitUntilIdle(). results and onMain grow together under the lock, so one
    // index refers to the same delivery in both.
    struct Collector {
        QMutex mutex;
        std::vector<QVariantList> results;
        std::vector<bool> onMain;
        RealtimeSearchUtil::ResultBlock block()
        {
            return [this](const QVariantList& list) {
                QMutexLocker lock(&mutex);
                results.push_back(list);
                onMain.push_back(QThread::currentThread() == qApp->thread());
            };
        }
    };
    RealtimeSearchUtil& util() { return RealtimeSearchUtil::currentUtil(); }
    // The util is one shared instance, so work left queued would run on into the next test.
    void TearDown() override
    {
        util().waitUntilIdle();
        AppTest::TearDown();
    }
};

QVariantList texts(std::initializer_list<const char*> items)
{
    QVariantList list;
    for (const char* item : items)
        list << QString::fromUtf8(item);
    return list;
}

TEST_F(RealtimeSearchTest, MatchesContiguousLowerCaseRunsOffTheMainThread)
{
    Collector c;
    // Case is ignored: xAbc becomes xabc, which contains ab. The dash breaks the run in a-b, and
    // the full-width letters are other characters than ASCII a and b.
    util().realtimeSearchWithSource(texts({"xAbc", "AB", "a-b", "ä", "ａｂ"}), QStringLiteral("ab"), {}, c.block());
    util().waitUntilIdle();
    ASSERT_EQ(c.results.size(), 1u);
    EXPECT_EQ(c.results[0], texts({"xAbc", "AB"}));
    EXPECT_FALSE(c.onMain[0]);
}

TEST_F(RealtimeSearchTest, EmptySearchTextReturnsTheSourceItself)
{
    Collector c;
    const QVariantList source{QStringLiteral("a"), 42, QVariantMap{}};
    util().realtimeSearchWithSource(source, QStringLiteral(""), {}, c.block());
    util().waitUntilIdle();
    ASSERT_EQ(c.results.size(), 1u);
    EXPECT_EQ(c.results[0], source);
}

TEST_F(RealtimeSearchTest, NonTextItemsAndMissingValuesNeverMatch)
{
    Collector c;
    util().realtimeSearchWithSource(QVariantList{1, 12, QStringLiteral("1a")}, QStringLiteral("1"), {}, c.block());
    util().waitUntilIdle();
    EXPECT_EQ(c.results.at(0), QVariantList{QStringLiteral("1a")});

    Collector k;
    const QVariantMap alice{{QStringLiteral("username"), QStringLiteral("Alice")}};
    const QVariantMap noName{{QStringLiteral("nick"), QStringLiteral("alice")}};
    const QVariantMap nullName{{QStringLiteral("username"), QVariant()}};
    // Only alice matches: one map lacks username, one holds an invalid QVariant there, and the
    // bare string has no key to read although its text contains ali.
    util().realtimeSearchWithSource(QVariantList{alice, noName, nullName, QStringLiteral("alice")},
                                    QStringLiteral("ali"), RealtimeSearchUtil::selectorForKey(QStringLiteral("username")),
                                    k.block());
    util().waitUntilIdle();
    EXPECT_EQ(k.results.at(0), QVariantList{alice});
}

TEST_F(RealtimeSearchTest, MissingSearchTextAnswersAtOnceAndMissingCallbackRunsNothing)
{
    Collector c;
    const QVariantList source = texts({"a", "b"});
    // A null search text is answered inside the call, which is why the result is checked with no
    // wait before it.
    util().realtimeSearchWithSource(source, QString(), {}, c.block());
    ASSERT_EQ(c.results.size(), 1u); // synchronously, on this thread
    EXPECT_EQ(c.results[0], source);
    EXPECT_TRUE(c.onMain[0]);
    util().realtimeSearchWithSource(source, QStringLiteral("a"), {}, {});
    util().waitUntilIdle();
    EXPECT_EQ(c.results.size(), 1u);
}

TEST_F(RealtimeSearchTest, StoppedAndSupersededSearchesDropTheirResults)
{
    // Hold the queue so that three searches wait behind a busy one.
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    const QVariantList source = texts({"abc", "abd", "xyz"});
    util().realtimeSearchWithSource(source, QStringLiteral("z"), [&](const QVariant& item) {
        std::unique_lock<std::mutex> lock(m);
        // The selector keeps the queue busy here until release is set, so the three searches below
        // are all pending when the newest one supersedes the others.
        cv.wait(lock, [&] { return release; });
        return item.toString();
    }, [](const QVariantList&) {});
    Collector typed;
    util().realtimeSearchWithSource(source, QStringLiteral("a"), {}, typed.block());
    util().realtimeSearchWithSource(source, QStringLiteral("ab"), {}, typed.block());
    util().realtimeSearchWithSource(source, QStringLiteral("abd"), {}, typed.block());
    {
        std::lock_guard<std::mutex> lock(m);
        // Set under the mutex, so the change can't slip in between the waiter's check and its
        // sleep and lose the wake-up.
        release = true;
    }
    cv.notify_all();
    util().waitUntilIdle();
    ASSERT_EQ(typed.results.size(), 1u); // only the newest search reports
    EXPECT_EQ(typed.results[0], texts({"abd"}));

    Collector stopped;
    release = false;
    util().realtimeSearchWithSource(source, QStringLiteral("z"), [&](const QVariant& item) {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return release; });
        return item.toString();
    }, stopped.block());
    // z would match xyz, so an empty Collector shows that the stop dropped the result, not that
    // nothing was found.
    util().realtimeSearchStop();
    {
        std::lock_guard<std::mutex> lock(m);
        release = true;
    }
    cv.notify_all();
    util().waitUntilIdle();
    EXPECT_TRUE(stopped.results.empty());
}

TEST_F(RealtimeSearchTest, MainQueueFormDeliversOnlyTheNewestOnTheMainThread)
{
    const QVariantList source = texts({"abc", "abd", "xyz"});
    Collector c;
    util().realtimeSearchOnMainQueue(source, QStringLiteral("a"), {}, c.block());
    util().realtimeSearchOnMainQueue(source, QStringLiteral("ab"), {}, c.block());
    util().waitUntilIdle();
    EXPECT_TRUE(c.results.empty()); // nothing before the main queue runs
    drain();
    ASSERT_EQ(c.results.size(), 1u);
    EXPECT_EQ(c.results[0], texts({"abc", "abd"}));
    EXPECT_TRUE(c.onMain[0]);

    // A result already on its way to the main queue is dropped by a stop.
    Collector stopped;
    util().realtimeSearchOnMainQueue(source, QStringLiteral("x"), {}, stopped.block());
    // The wait lets the search finish and post its result before the stop; drain() then gives the
    // delivery its chance to run, and it must find itself cancelled.
    util().waitUntilIdle();
    util().realtimeSearchStop();
    drain();
    EXPECT_TRUE(stopped.results.empty());
}

TEST_F(RealtimeSearchTest, ChangedSourceIsPreparedAgain)
{
    QVariantList source = texts({"abc", "xyz"});
    Collector c;
    util().realtimeSearchOnMainQueue(source, QStringLiteral("x"), {}, c.block());
    util().waitUntilIdle();
    drain();
    // The same list now has one more item, so a prepared copy kept from the first search would
    // miss XX, which matches as xx.
    source.append(QStringLiteral("XX"));
    util().realtimeSearchOnMainQueue(source, QStringLiteral("x"), {}, c.block());
    util().waitUntilIdle();
    drain();
    ASSERT_EQ(c.results.size(), 2u);
    EXPECT_EQ(c.results[0], texts({"xyz"}));
    EXPECT_EQ(c.results[1], texts({"xyz", "XX"}));
}

TEST(RealtimeSearchString, MatchRule)
{
    EXPECT_FALSE(RealtimeSearchUtil::realtimeSearchString(QString(), QStringLiteral("a")));
    EXPECT_FALSE(RealtimeSearchUtil::realtimeSearchString(QStringLiteral("a"), QString()));
    EXPECT_FALSE(RealtimeSearchUtil::realtimeSearchString(QStringLiteral("a"), QStringLiteral("")));
    EXPECT_TRUE(RealtimeSearchUtil::realtimeSearchString(QStringLiteral(""), QStringLiteral("")));
    // The search text comes first and the searched text second: AB, taken as ab, is found in xabc.
    EXPECT_TRUE(RealtimeSearchUtil::realtimeSearchString(QStringLiteral("AB"), QStringLiteral("xabc")));
    EXPECT_FALSE(RealtimeSearchUtil::realtimeSearchString(QStringLiteral("ab"), QStringLiteral("a-b")));
}

} // namespace

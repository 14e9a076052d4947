/*
 * Gives each test a world of its own and the means to move it on. SetUp() redirects process-wide
 * state (home, clock, log sink, notification tap) to this fixture, and TearDown() takes the sink
 * and the tap away again, as both hold a pointer to it. Time moves in separate ways: advance()
 * moves the virtual clock, while waitUntil() and quietFor() spend real time on the event loop and
 * the main queue.
 */
#include "support/AppTest.h"

#include "platform/core/AppHome.h"
#include "platform/core/Log.h"
#include "platform/core/Reachability.h"
#include "platform/core/ResetRegistry.h"
#include "platform/core/RunLoop.h"
#include "ProsodyServer.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QHash>
#include <QElapsedTimer>
#include <QThread>

namespace testsupport {

namespace {

//! Six hexadecimal digits of the running test's name ("r" and a count added
//! when the program runs the test again).
QString testTag()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    if (!info)
        return {};
    const QByteArray name = QByteArray(info->test_suite_name()) + '.' + info->name();
    // Lives as long as the process, so a repeated test gets a new tag: the first run has the bare
    // six digits, the second adds "r1", the third "r2".
    static QHash<QByteArray, int> runs;
    const int run = runs[name]++;
    QString tag = QString::fromLatin1(QCryptographicHash::hash(name, QCryptographicHash::Md5).toHex().left(6));
    if (run > 0)
        tag += u'r' + QString::number(run);
    return tag;
}

} // namespace

void AppTest::SetUp()
{
    dir_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(dir_->isValid());
    platform::AppHome::setRoot(dir_->path() + QStringLiteral("/home"));
    platform::Clock::useVirtualTime(QDateTime(QDate(2026, 12, 15), QTime(10, 0, 0)));
    platform::setLogSink([this](const QString& line) { logs_ << line; });
    platform::NotificationCenter::defaultCenter().setTap(
        [this](const platform::Notification& n) { notifications_.push_back(n); });
    // Comes after the home, clock, sink and tap are set, so whatever the resets log or post is
    // recorded for this test.
    platform::ResetRegistry::resetAll();
    platform::Reachability::setOverride(true);
    // The accounts a test makes on the chat server are named after the test,
    // so the names (and what is made of them) a screen shows stay the same.
    ProsodyServer::setNameScope(testTag());
}

void AppTest::TearDown()
{
    // Tasks still queued run first, while the home and the recorders exist; the directory goes
    // last.
    platform::MainQueue::drain();
    platform::ResetRegistry::resetAll();
    platform::NotificationCenter::defaultCenter().setTap({});
    platform::setLogSink({});
    dir_.reset();
}

void AppTest::advance(double seconds)
{
    platform::Clock::advance(seconds);
}

void AppTest::drain()
{
    platform::MainQueue::drain();
}

bool AppTest::waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    // The condition is asked before the time limit, so a result that arrives in the last pass
    // still counts, and one already true returns without running any events.
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        platform::MainQueue::drain();
        // processEvents() returns at once when nothing is pending; the short sleep keeps the loop
        // from using a whole core.
        QThread::usleep(200);
    }
    return true;
}

void AppTest::quietFor(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        platform::MainQueue::drain();
    }
}

QString AppTest::home() const
{
    return platform::AppHome::root();
}

bool AppTest::logged(const QString& needle) const
{
    for (const QString& l : logs_)
        if (l.contains(needle))
            return true;
    return false;
}

QStringList AppTest::postedNames() const
{
    // Keeps the posting order and duplicates, so a test can count how often a name was posted.
    QStringList names;
    for (const auto& n : notifications_)
        names << n.name;
    return names;
}

} // namespace testsupport

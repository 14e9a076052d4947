// Resident memory of the class circle's feed with a long first page, beside
// the same feed with 20 posts. The page comes from the loopback platform
// server in a process of its own; each side runs in a process of its own too
// (this program started again with --side), so neither inherits the other's
// heap. A side shows a plain screen, opens the feed over it, waits for every
// post and the first rows drawn, goes back, and does it all a second time;
// VmRSS is read at each rest, and beside it the bytes the C library has
// handed out (mallinfo2), which leave out the free pages its pools keep:
//
//   open     the feed on screen with its posts;
//   left     back on the plain screen (the feed screen gone);
//   again    the feed opened a second time.
//
// The posts are of an ordinary class (tests/classcircle/LongFeed.h): a text
// of 30 to 90 characters, up to four pictures, up to five likers and three
// comments, 40 members writing.
//
// Goals: at most 2 KB per post held while the feed is open, at most +10 MB
// over the 20-post feed once the person has left it, and the second opening
// no higher than the first.
#include "../LoopbackProcess.h"
#include "../../tests/classcircle/LongFeed.h"

#include "classcircle/ClassCircleListViewController.h"
#include "classcircle/ClassCircleScreens.h"
#include "platform/core/AppHome.h"
#include "platform/core/FreeMemory.h"
#include "platform/core/Log.h"
#include "platform/core/Reachability.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"
#include "platform/testing/TestDriver.h"
#include "platform/ui/screens/ViewController.h"
#include "platform/ui/core/Window.h"
#include "platform/ui/navigation/NavigationController.h"
#include "serverclient/http/JSONReplyOperation.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

bool spin(const std::function<bool()>& done, int timeoutMs = 120000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        platform::Clock::advance(0);
    }
    return true;
}

//! Turns the loops for a while of real time: the reading queue lets the
//! reply go, pictures of the rows on screen arrive.
void rest(int ms = 700)
{
    QElapsedTimer t;
    t.start();
    spin([&] { return t.elapsed() >= ms; });
    ui::TestDriver::settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // screens popped
    spin([&] { return t.elapsed() >= ms + 100; });
}

//! Bytes the C library has handed out and not had back, in every pool:
//! what the program holds, without the free pages the pools keep.
qint64 heapKb()
{
#if defined(__GLIBC__)
    const struct mallinfo2 m = mallinfo2();
    return qint64((m.uordblks + m.hblkhd) / 1024);
#else
    return -1;
#endif
}

struct Opening {
    qint64 openKb = -1, leftKb = -1, openHeapKb = -1, leftHeapKb = -1;
    double openMs = 0;
};

//! Opens the feed over `nav`, waits for its posts, reads the memory, goes back.
Opening openFeed(ui::NavigationController* nav, ui::Window* window, int count)
{
    Opening o;
    QElapsedTimer t;
    t.start();
    QPointer<classcircle::ClassCircleListViewController> feed = new classcircle::ClassCircleListViewController;
    nav->pushViewController(feed, true);
    if (!spin([&] {
            return feed && feed->mDataArray.size() >= count && serverclient::JSONReplyOperation::outstanding() == 0;
        })) {
        std::fprintf(stderr, "the feed shows %d posts\n", feed ? int(feed->mDataArray.size()) : -1);
        return o;
    }
    window->repaint();
    o.openMs = double(t.nsecsElapsed()) / 1e6;
    rest();
    window->repaint();
    o.openKb = bench::statusKb("VmRSS");
    o.openHeapKb = heapKb();
    nav->popViewController(true);
    ui::TestDriver::settle();
    rest();
    if (feed)
        std::fprintf(stderr, "the feed screen stays after going back\n");
    o.leftKb = feed ? -1 : bench::statusKb("VmRSS");
    o.leftHeapKb = heapKb();
    return o;
}

int runSide(int count)
{
    QTemporaryDir home;
    platform::AppHome::setRoot(home.path());
    auto& d = platform::UserDefaults::standard();
    d.setString(QStringLiteral("2001"), QStringLiteral("userid"));
    d.setString(QStringLiteral("tok"), QStringLiteral("accessToken"));
    d.setString(QStringLiteral("李老师"), QStringLiteral("userName"));
    d.setInteger(1, QStringLiteral("schoolinfolist"));
    platform::Reachability::setOverride(true);
    classcircle::loadResources();

    bench::LoopbackProcess server;
    server.copyFrom(QStringLiteral(CLASSCIRCLE_FIXTURES));
    server.write(QStringLiteral("getblogslist.json"),
                 QJsonDocument(classcircletest::longFeed(count)).toJson(QJsonDocument::Compact));
    server.start(QStringLiteral(LOOPBACKSERVER_PATH));
    platform::returnFreeMemory(); // what making the fixture took

    auto* nav = new ui::NavigationController(new ui::ViewController);
    ui::Window* window = ui::TestDriver::showInWindow(nav);
    ui::TestDriver::settle();
    rest();
    const qint64 baseKb = bench::statusKb("VmRSS");
    const qint64 baseHeapKb = heapKb();
    const Opening first = openFeed(nav, window, count);
    const Opening second = openFeed(nav, window, count);
    if (first.leftKb < 0 || second.leftKb < 0) {
        std::printf("the feed did not open with its %d posts\n", count);
        return 1;
    }
    std::printf("base %lld open %lld left %lld again %lld left2 %lld hwm %lld ms %.0f heap %lld %lld %lld %lld %lld\n",
                (long long)baseKb, (long long)first.openKb, (long long)first.leftKb, (long long)second.openKb,
                (long long)second.leftKb, (long long)bench::statusKb("VmHWM"), first.openMs, (long long)baseHeapKb,
                (long long)first.openHeapKb, (long long)second.openHeapKb, (long long)first.leftHeapKb,
                (long long)second.leftHeapKb);
    return 0;
}

struct Side {
    qint64 base = -1, open = -1, left = -1, again = -1, left2 = -1, hwm = -1;
    double ms = 0;
    qint64 heapBase = -1, heapOpen = -1, heapAgain = -1, heapLeft = -1, heapLeft2 = -1;
};

Side runChild(const QString& program, int count)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, {QStringLiteral("--side"), QString::number(count)});
    p.waitForFinished(600000);
    const QString out = QString::fromLatin1(p.readAllStandardOutput());
    const auto m = QRegularExpression(QStringLiteral(
                                          "base (\\d+) open (\\d+) left (\\d+) again (\\d+) left2 (\\d+) hwm (\\d+) ms (\\d+) "
                                          "heap (-?\\d+) (-?\\d+) (-?\\d+) (-?\\d+) (-?\\d+)"))
                       .match(out);
    if (!m.hasMatch()) {
        std::printf("%s", qPrintable(out));
        return {};
    }
    return {m.captured(1).toLongLong(), m.captured(2).toLongLong(), m.captured(3).toLongLong(),
            m.captured(4).toLongLong(), m.captured(5).toLongLong(), m.captured(6).toLongLong(),
            m.captured(7).toDouble(), m.captured(8).toLongLong(), m.captured(9).toLongLong(),
            m.captured(10).toLongLong(), m.captured(11).toLongLong(), m.captured(12).toLongLong()};
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("SCHOOLHOME_CREDENTIALS", "file");
    if (argc > 2 && QByteArray(argv[1]) == "--side") {
        platform::keepLargeBlocksMapped(); // as the app starts

        QApplication app(argc, argv);
        platform::setLogSink([](const QString&) {});
        // Slides and delays on the virtual clock; the server in real time.
        platform::Clock::useVirtualTime();
        return runSide(qBound(1, atoi(argv[2]), 100000));
    }
    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? qBound(100, atoi(argv[1]), 100000) : 5000;
    const QString self = QCoreApplication::applicationFilePath();
    const Side small = runChild(self, 20);
    const Side large = runChild(self, count);
    if (small.open < 0 || large.open < 0) {
        std::printf("a side failed\n");
        return 1;
    }
    const auto mb = [](qint64 kb) { return double(kb) / 1024.0; };
    std::printf("20 posts: base %.1f MB, open %.1f, left %.1f, again %.1f, left %.1f, peak %.1f; opened in %.0f ms\n",
                mb(small.base), mb(small.open), mb(small.left), mb(small.again), mb(small.left2), mb(small.hwm), small.ms);
    std::printf("%d posts: base %.1f MB, open %.1f, left %.1f, again %.1f, left %.1f, peak %.1f; opened in %.0f ms\n",
                count, mb(large.base), mb(large.open), mb(large.left), mb(large.again), mb(large.left2), mb(large.hwm),
                large.ms);
    const double perPost = double((large.open - large.base) - (small.open - small.base)) * 1024.0 / double(count - 20);
    std::printf("held per post while open: %.0f bytes (goal <= 2048)\n", perPost);
    const double heapPerPost =
        double((large.heapOpen - large.heapBase) - (small.heapOpen - small.heapBase)) * 1024.0 / double(count - 20);
    std::printf("of it in the C library's use (mallinfo2): %.0f bytes; the second opening %.0f\n", heapPerPost,
                double((large.heapAgain - large.heapBase) - (small.heapAgain - small.heapBase)) * 1024.0 /
                    double(count - 20));
    std::printf("in use after leaving: %+.1f MB over the 20-post feed; the second time %+.1f MB\n",
                mb((large.heapLeft - large.heapBase) - (small.heapLeft - small.heapBase)),
                mb((large.heapLeft2 - large.heapBase) - (small.heapLeft2 - small.heapBase)));
    std::printf("after leaving: %+.1f MB over the 20-post feed (goal <= +10 MB); the second time %+.1f MB\n",
                mb((large.left - large.base) - (small.left - small.base)),
                mb((large.left2 - large.base) - (small.left2 - small.base)));
    std::printf("second opening %.1f MB against the first %.1f MB (goal: no higher); ratio %.2f\n", mb(large.again),
                mb(large.open), double(large.again) / double(large.open));
    std::printf("opening time %d posts / 20 posts: ratio %.2f\n", count, large.ms / std::max(1.0, small.ms));
    return 0;
}

// A large inbox: a first page of 13,103 notices (5.3 MB) from the loopback
// platform server (its own process, so serving the reply costs the app
// nothing), from the notices tab coming on screen to the list drawn with its
// rows, beside the bare JSON parse (QJsonDocument::fromJson) of the same
// reply. The tab shows as on its first showing: the view's load, its pull-down
// refresh and the inbox button each ask for the first page.
#include "notices/XxtPageViewController.h"

#include "foundation/hud/LoadingClass.h"
#include "platform/core/AppHome.h"
#include "platform/core/Log.h"
#include "platform/core/Reachability.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/overlays/ProgressOverlay.h"
#include "platform/ui/lists/TableView.h"
#include "platform/testing/TestDriver.h"
#include "platform/ui/core/Window.h"
#include "serverclient/http/JSONReplyOperation.h"

#include "../LoopbackProcess.h"
#include "../../tests/notices/LargeInbox.h"
#include "../Ratio.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTemporaryDir>

namespace {

constexpr int kNotices = 13103;

struct Fixture {
    Fixture()
    {
        platform::AppHome::setRoot(home.path());
        auto& d = platform::UserDefaults::standard();
        d.setString(QStringLiteral("2001"), QStringLiteral("userid"));
        d.setString(QStringLiteral("tok"), QStringLiteral("accessToken"));
        d.setString(QStringLiteral("P_TEACHER"), QStringLiteral("roleid"));
        platform::setLogSink([](const QString&) {});
        platform::Reachability::setOverride(true);
        body = QJsonDocument(noticestest::largeInbox(kNotices)).toJson(QJsonDocument::Compact);
        server.write(QStringLiteral("getsmsreceivelist.json"), body);
        server.write(QStringLiteral("getunreadcount.json"), R"({"code":"0","msg":"","count":"3"})");
        server.write(QStringLiteral("getsmsfunction.json"),
                     R"({"code":"0","msg":"","smsfunction":["1","1","1","1","1","1","0"]})");
        server.start(QStringLiteral(LOOPBACKSERVER_PATH));
    }
    QTemporaryDir home;
    bench::LoopbackProcess server;
    QByteArray body;
};

Fixture& fixture()
{
    static Fixture f;
    return f;
}

void turn()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    platform::Clock::advance(0);
}

void BM_LargeInboxShown(benchmark::State& state)
{
    fixture();
    double overlayShownMs = 0;
    int rows = 0;
    for (auto _ : state) {
        ui::TestDriver::resetKit();
        auto* tab = new notices::XxtPageViewController;
        auto* nav = new ui::NavigationController(tab);
        QElapsedTimer t;
        t.start();
        ui::Window* window = ui::TestDriver::showInWindow(nav);
        ui::TestDriver::settle();
        bool overlaySeen = false;
        while (t.elapsed() < 120000 && (tab->boxes().rowCount() < kNotices || serverclient::JSONReplyOperation::outstanding() > 0)) {
            turn();
            const ui::ProgressOverlay* hud = LoadingClass::shared().HUD();
            overlaySeen = overlaySeen || (hud && hud->isShowing());
        }
        window->repaint(); // the list drawn
        rows = tab->boxes().rowCount();
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
        overlayShownMs += overlaySeen ? 1 : 0;
        ui::TestDriver::resetKit();
    }
    if (rows != kNotices)
        state.SkipWithError("the rows did not all come");
    state.counters["rows"] = rows;
    state.counters["overlay_seen"] = overlayShownMs / double(state.iterations());
}
BENCHMARK(BM_LargeInboxShown)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_BareJsonParse(benchmark::State& state)
{
    const QByteArray& body = fixture().body;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        const QJsonDocument doc = QJsonDocument::fromJson(body);
        benchmark::DoNotOptimize(doc.object().size());
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
    }
    state.counters["bytes"] = double(body.size());
}
BENCHMARK(BM_BareJsonParse)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Animations and delays run on the virtual clock; the network in real time.
    platform::Clock::useVirtualTime();
    return benchratio::run(argc, argv,
                           {{"BM_LargeInboxShown/iterations:3/manual_time", "BM_BareJsonParse/iterations:10/manual_time", 0}});
}

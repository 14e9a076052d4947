// Login press -> main tabs painted, in process: the login page of a launched
// app, the platform login answered by the loopback server, the session
// stored, the instant-messaging login (its stand-in answering at once), the
// root screen switched and the tabs' first paint. The loopback request is
// inside the measured time, so the figure is an upper bound of "login reply
// -> main tabs painted".
#include "ProsodyServer.h"
#include "core/LoopbackServer.h"

#include "platform/core/AppHome.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"
#include "platform/services/ServiceSettings.h"
#include "platform/services/im/ImClient.h"
#include "platform/services/im/LocalClient.h"
#include "platform/services/objectstore/ObjectStore.h"
#include "platform/services/push/PushService.h"
#include "platform/services/push/RemoteNotifications.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/testing/TestDriver.h"
#include "platform/ui/text/TextField.h"
#include "serverclient/http/ServerConfig.h"
#include "shell/AppDelegate.h"
#include "shell/LoginPageViewController.h"
#include "shell/MainViewController.h"
#include "shell/XQNavigationController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

namespace {

constexpr int kTimeoutMs = 10000;

// Makes the server on the first call and keeps it for the life of the process; it is never
// deleted, so no destructor runs after the QApplication has gone. The same call points the app at
// the server and sets the login reply, so it has to come before the first app is launched.
loopback::LoopbackServer& server()
{
    static loopback::LoopbackServer* s = [] {
        auto* created = new loopback::LoopbackServer;
        if (!created->listen())
            qFatal("loopback server did not start");
        serverclient::ServerConfig::setBaseUrl(created->baseUrl());
        QJsonArray schools;
        // Schools 100, 101 and 102. The first has the same id as the user's own schoolid in the
        // reply below.
        for (int i = 0; i < 3; ++i)
            schools.append(QJsonObject{{"schoolid", QString::number(100 + i)},
                                       {"schoolname", QStringLiteral("第%1小学").arg(i + 1)},
                                       {"membertype", "1"}});
        created->setReply(QStringLiteral("login"),
                          QJsonObject{{"code", "0"},
                                      {"msg", "ok"},
                                      {"userinfo", QJsonObject{{"access_token", "tok-1001"},
                                                               {"userid", "1001"},
                                                               {"schoolid", "100"},
                                                               {"name", QStringLiteral("张老师")},
                                                               {"mobile", "13800000000"},
                                                               {"roleid", "P_TEACHER"},
                                                               {"username", "u1001"},
                                                               {"schoolname", QStringLiteral("实验小学")},
                                                               {"headurl", "http://127.0.0.1:9/h.png"},
                                                               {"usercode", "C1001"},
                                                               {"schoolinfolist", schools}}}});
        return created;
    }();
    return *s;
}

//! Runs the event loop and the main queue until `done` (bounded in time).
bool spin(const std::function<bool()>& done)
{
    QElapsedTimer t;
    t.start();
    // The condition is tested before the first turn, between turns and once more after a timeout.
    // Callers give it side effects, such as storing a page pointer, so it must bear being called
    // many times.
    while (!done() && t.elapsed() < kTimeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        platform::Clock::advance(0);
    }
    return done();
}

// Returns null while there is no navigation controller or it has no screens yet. Callers poll this
// during launch and login and pass the result to qobject_cast, which turns null into null.
QObject* rootScreen(shell::AppDelegate& app)
{
    if (!app.rootNavigationConroller())
        return nullptr;
    const auto screens = app.rootNavigationConroller()->viewControllers();
    return screens.isEmpty() ? nullptr : screens.first();
}

//! Notes the first paint of a widget.
class PaintWatch : public QObject {
public:
    bool painted = false;

protected:
    // The filter sees the event before the widget does, and returning false lets the painting go
    // on. The flag is tested only between turns of spin(), after the event has been handled, so
    // the paint itself falls inside the measured time.
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            painted = true;
        return false;
    }
};

//! Points the instant-messaging client at the private Prosody.
bool useProsody(benchmark::State& state)
{
    // Has to run after ServiceSettings::reset(), since it fills in the settings anew for every
    // round. If the server cannot be started, the benchmark is marked as skipped with the server's
    // error and the caller must return.
    auto& prosody = testsupport::ProsodyServer::shared();
    if (!prosody.ensureRunning()) {
        state.SkipWithError(qPrintable(prosody.error()));
        return false;
    }
    platform::ServiceSettings::set("im.host", "127.0.0.1");
    platform::ServiceSettings::set("im.port", QString::number(prosody.c2sPort()));
    platform::ServiceSettings::set("im.chatDomain", prosody.domain());
    platform::ServiceSettings::set("im.groupDomain", prosody.groupDomain());
    return true;
}

//! `xmpp`: the real IM engine on a private Prosody (the first round makes
//! the chat account, the others log in to it), else the stand-in answering
//! at once.
void loginPressToMainTabsPainted(benchmark::State& state, bool xmpp)
{
    // Called for its side effects only: the base URL and the login reply must be in place before
    // the first launch, and starting the server stays out of the timing.
    server();
    for (auto _ : state) {
        // Every round gets an empty home and fresh shared services, so a session stored by the
        // round before cannot take the app past the login page, which the code below waits for.
        QTemporaryDir home;
        platform::AppHome::setRoot(home.path());
        platform::ServiceSettings::reset();
        if (xmpp && !useProsody(state))
            return;
        platform::im::Client::resetShared();
        platform::push::PushService::resetShared();
        platform::push::RemoteNotifications::resetShared();
        platform::ObjectStore::cleanUp();
        ui::TestDriver::resetKit();
        if (auto* im = platform::im::LocalClient::current())
            im->setLatency(0);
        if (auto* push = platform::push::LocalPushService::current())
            push->setLatency(0);
        platform::push::RemoteNotifications::shared().setLatency(0);

        auto app = std::make_unique<shell::AppDelegate>();
        app->didFinishLaunchingWithOptions();
        ui::PhoneWindow::shared().show();
        shell::LoginPageViewController* page = nullptr;
        // The condition stores the page and tests it in one step, so page is not null whenever
        // spin() returns true.
        if (!spin([&] { return (page = qobject_cast<shell::LoginPageViewController*>(rootScreen(*app))) != nullptr; })) {
            state.SkipWithError("no login page");
            return;
        }
        page->userName()->setText(QStringLiteral("teacher01"));
        page->pwd()->setText(QStringLiteral("abc12345"));
        // Up to twenty short turns finish the work left over from launching and showing the page,
        // which would otherwise be counted as part of the login.
        for (int i = 0; i < 20; ++i) { // let the page settle
            QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
            platform::Clock::advance(0);
        }

        PaintWatch watch;
        const auto start = std::chrono::steady_clock::now();
        page->login();
        shell::MainViewController* tabs = nullptr;
        // The wait is for the paint, not for the switch of screens. The filter goes onto the view
        // in the first turn that finds the main tabs as root screen, and the test of tabs keeps it
        // from being installed again on later turns.
        const bool ok = spin([&] {
            if (!tabs && (tabs = qobject_cast<shell::MainViewController*>(rootScreen(*app))))
                tabs->view()->installEventFilter(&watch);
            return watch.painted;
        });
        // Read before the result is checked, so that neither the check nor the clean-up counts.
        const auto end = std::chrono::steady_clock::now();
        if (!ok) {
            state.SkipWithError("main tabs were not painted");
            return;
        }
        // Takes seconds: 0.085 here is reported as 85 ms. It stands in for the library's own
        // clock, which would also cover launch and clean-up.
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        // The view must let go of the filter while both still exist: the app goes a few lines
        // below, the watch at the end of the round.
        if (tabs)
            tabs->view()->removeEventFilter(&watch);
        ui::AlertView::dismissAll();
        // The app is destroyed while the kit and the object store are still as it left them; only
        // then are those two cleared for the next round.
        app.reset();
        ui::TestDriver::resetKit();
        platform::ObjectStore::cleanUp();
    }
}
void BM_LoginPressToMainTabsPainted(benchmark::State& state) { loginPressToMainTabsPainted(state, false); }
void BM_LoginPressToMainTabsPaintedOnProsody(benchmark::State& state) { loginPressToMainTabsPainted(state, true); }
// UseManualTime makes the report use the value given to SetIterationTime. Every iteration launches
// a whole app, so the count is fixed at 15 and not left to the library.
BENCHMARK(BM_LoginPressToMainTabsPainted)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);
BENCHMARK(BM_LoginPressToMainTabsPaintedOnProsody)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(15);

} // namespace

int main(int argc, char** argv)
{
    // Environment values are set before QApplication is made, because Qt picks its platform plugin
    // in that constructor. A platform chosen by the caller is kept; offscreen is only the default.
    qputenv("SCHOOLHOME_CREDENTIALS", "file");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::setLogSink([](const QString&) {});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The goal is printed for the reader and not checked: the exit code is 0 whatever the figures
    // are.
    std::printf("goal: login press -> main tabs painted <= 100 ms\n");
    return 0;
}

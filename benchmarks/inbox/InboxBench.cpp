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
#include "serverclient/http/ServerConfig.h"

#include "../Ratio.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

namespace {

constexpr int kNotices = 13103;

//! The reply: notices as the server writes them, about 400 bytes each.
QByteArray largeInbox()
{
    QJsonArray rows;
    for (int i = 0; i < kNotices; ++i)
        rows.append(QJsonObject{
            {"id", QString::number(200000 - i)},
            {"content", QStringLiteral("明天上午八点在操场举行升旗仪式，请同学们穿校服准时到校，带齐文具。第%1条").arg(i)},
            {"requestDate", QStringLiteral("2026-12-%1 09:30:00").arg(1 + i % 28, 2, 10, QLatin1Char('0'))},
            {"fromuid", QString::number(3000 + i % 50)},
            {"fromuname", "张老师"},
            {"pushmsgtype", "CLASSES_PUSHMSG"},
            {"pushmsgtypename", "班级通知"},
            {"returnstatus", i % 3 ? "" : "0"},
            {"schoolname", "实验小学"},
            {"gradename", "三年级"},
            {"usergroupname", "2班"},
            {"needreply", i % 5 ? "0" : "1"},
            {"usergroupid", QString::number(40 + i % 7)}});
    return QJsonDocument(QJsonObject{{"code", "0"}, {"msg", ""}, {"smslist", rows}}).toJson(QJsonDocument::Compact);
}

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
        body = largeInbox();
        QDir dir(fixtures.path());
        const auto write = [&](const QString& name, const QByteArray& data) {
            QFile f(dir.filePath(name));
            if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size())
                qFatal("cannot write a fixture");
        };
        write(QStringLiteral("getsmsreceivelist.json"), body);
        write(QStringLiteral("getunreadcount.json"), R"({"code":"0","msg":"","count":"3"})");
        write(QStringLiteral("getsmsfunction.json"),
              R"({"code":"0","msg":"","smsfunction":["1","1","1","1","1","1","0"]})");
        server.setProcessChannelMode(QProcess::MergedChannels);
        server.start(QStringLiteral(LOOPBACKSERVER_PATH), {"--fixtures", fixtures.path(), "--port", "0"});
        QByteArray line;
        QElapsedTimer t;
        t.start();
        while (!line.contains("listening on") && t.elapsed() < 10000) {
            server.waitForReadyRead(100);
            line += server.readAll();
        }
        const int at = line.indexOf("http://");
        if (at < 0)
            qFatal("the loopback server did not start");
        serverclient::ServerConfig::setBaseUrl(QUrl(QString::fromUtf8(line.mid(at).trimmed())));
    }
    ~Fixture()
    {
        server.terminate();
        server.waitForFinished(5000);
    }
    QTemporaryDir home, fixtures;
    QProcess server;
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
        while (t.elapsed() < 120000 && (tab->rowCount() < kNotices || serverclient::JSONReplyOperation::outstanding() > 0)) {
            turn();
            const ui::ProgressOverlay* hud = LoadingClass::shared().HUD();
            overlaySeen = overlaySeen || (hud && hud->isShowing());
        }
        window->repaint(); // the list drawn
        rows = tab->rowCount();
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

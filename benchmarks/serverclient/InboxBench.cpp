// 1,000 sequential inbox requests (a 20-row reply) through OAuthClient against
// the loopback server, beside the same raw POSTs made by a bare Qt Network
// loop. The ratio of the two is the client's own cost per request.
#include "core/LoopbackServer.h"
#include "serverclient/OAuthClient.h"
#include "serverclient/http/FormParams.h"

#include "platform/core/AppHome.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"

#include "../Ratio.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRequests = 1000;
constexpr int kTimeoutMs = 10000;

// What both benchmarks share: a temporary home, a stored user and a running server. Both members
// exist before the constructor's body runs, and the root is moved to the temporary directory
// before UserDefaults is first written.
struct Fixture {
    Fixture()
    {
        platform::AppHome::setRoot(home.path());
        platform::UserDefaults::standard().setString(QStringLiteral("815"), QStringLiteral("userid"));
        platform::UserDefaults::standard().setString(QStringLiteral("tok"), QStringLiteral("accessToken"));
        // The "result = %@" lines are made as in the app, then dropped: their
        // cost on the request path counts, the terminal's does not.
        platform::setLogSink([](const QString&) {});
        // Twenty rows with ids from 1000 down to 981. BM_OAuthClientInbox checks for exactly this
        // number, so the two must change together.
        QJsonArray rows;
        for (int i = 0; i < 20; ++i)
            rows.append(QJsonObject{{"id", QString::number(1000 - i)},
                                    {"content", QStringLiteral("明天上午九点开家长会，请准时参加。第%1条").arg(i)},
                                    {"requestDate", "2026-12-15 10:00:00"},
                                    {"sendername", "王老师"},
                                    {"readflag", "0"}});
        // The reply is keyed by the request name, the same text that the raw loop appends to the
        // base URL, so both sides receive the same body.
        server.setReply(QStringLiteral("getsmsreceivelist"), QJsonObject{{"code", "0"}, {"msg", ""}, {"smslist", rows}});
        if (!server.listen())
            qFatal("loopback server did not start");
    }
    QTemporaryDir home;
    loopback::LoopbackServer server;
};

// Built on the first call, which comes from a benchmark and so after main has made its
// QCoreApplication. Later calls return the same server.
Fixture& fixture()
{
    static Fixture f;
    return f;
}

//! Spins the event loop until `done` (bounded in time).
bool spin(const bool& done)
{
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < kTimeoutMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    // Reads the flag again instead of reporting the timeout, so an answer that arrives in the very
    // last turn still counts.
    return done;
}

void BM_OAuthClientInbox(benchmark::State& state)
{
    // The client is made before the timed loop, as the raw loop's manager is, so neither side's
    // set-up is in the figures.
    serverclient::OAuthClient client(fixture().server.baseUrl());
    int rows = 0;
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) {
            bool done = false;
            // Both callbacks set done, so a failed request ends the wait at once and not after ten
            // seconds. The one for success also notes the row count, which stays 0 if no request
            // ever succeeds and is then caught after the loop.
            client.getNoticeBoxList<serverclient::NoticeBox::Inbox>(
                {QStringLiteral("815"), QStringLiteral("0"), QString(), QStringLiteral("20")},
                [&](const RecevieSMSList& l) {
                    rows = int(l.list.size());
                    done = true;
                },
                [&](auto, auto) { done = true; });
            // The next request starts only when this one has been answered, so requests never
            // overlap and the time is the sum of 1,000 round trips.
            if (!spin(done)) {
                state.SkipWithError("request timed out");
                return;
            }
        }
    }
    if (rows != 20)
        state.SkipWithError("unexpected reply");
    state.SetItemsProcessed(state.iterations() * kRequests);
}

void BM_RawQtNetworkInbox(benchmark::State& state)
{
    QNetworkAccessManager nam;
    const QUrl url(fixture().server.baseUrl().toString() + QStringLiteral("getsmsreceivelist"));
    serverclient::FormParams form{{"userid", "815"}, {"smsid", "0"}, {"dtype", ""}, {"size", "20"},
                                  {"token", serverclient::OAuthClient::currentToken()}};
    // The body is encoded once, outside the timing. Form encoding on each request therefore falls
    // under the client's own cost and not the baseline's.
    const QByteArray body = serverclient::encodeForm(form);
    qint64 bytes = 0;
    for (auto _ : state) {
        for (int i = 0; i < kRequests; ++i) {
            QNetworkRequest request(url);
            request.setRawHeader("Content-Type", "application/x-www-form-urlencoded; charset=utf-8");
            request.setRawHeader("Accept", "application/json");
            QNetworkReply* reply = nam.post(request, body);
            bool done = false;
            // The lambda uses reply and done by reference. Both stay valid because spin() runs the
            // loop in this same scope and the reply is released only afterwards.
            QObject::connect(reply, &QNetworkReply::finished, [&] {
                bytes = reply->readAll().size();
                done = true;
            });
            const bool ok = spin(done);
            // Comes before the check of ok so that a reply that timed out is released too.
            reply->deleteLater();
            if (!ok) {
                state.SkipWithError("request timed out");
                return;
            }
        }
    }
    if (bytes == 0)
        state.SkipWithError("empty reply");
    state.SetItemsProcessed(state.iterations() * kRequests);
}

// The fixed count becomes part of the benchmark's name as "/iterations:3", and main looks the pair
// up by those full names. Changing the count means changing the two strings there.
BENCHMARK(BM_RawQtNetworkInbox)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OAuthClientInbox)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return benchratio::run(argc, argv, {{"BM_OAuthClientInbox/iterations:3", "BM_RawQtNetworkInbox/iterations:3", 1.10}});
}

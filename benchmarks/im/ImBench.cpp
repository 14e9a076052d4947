// The chat engine against a private Prosody on loopback: login, the two-client
// round trip (send -> received event) beside the same round trip of two bare
// library connections (with and without the acknowledgement and receipt the
// client's exchange has, each alone and all three in turns), a burst of 1,000 in order, a 1 MB picture to the
// peer's download beside a bare Qt Network PUT and GET of the same file,
// catch-up of 1,000 archived messages into an empty store beside a bare
// library connection paging through the same archive,
// and 20 messages before a time among 10,000 stored; the user's own texts
// under a flood of incoming ones beside the same texts without it.
#include "../ProsodyBench.h"
#include "ProsodyServer.h"

#include "platform/core/AppHome.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/services/im/xmpp/XmppClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>

using namespace platform::im;
using platform::im::xmpp::Connection;
using platform::im::xmpp::ServerConfig;
using platform::im::xmpp::Stanza;
using platform::im::xmpp::XmppClient;

namespace {

constexpr int kMessages = 1000;
// Round trips before the measured ones: the first second or so of traffic
// after a start runs several times slower (the first benchmark of a run paid
// for it alone).
constexpr int kWarmUp = 300;

struct App {
    App()
    {
        static int argc = 1;
        static char name[] = "im_bench";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QCoreApplication>(argc, argv);
        platform::AppHome::setRoot(home.path());
        platform::setLogSink([](const QString&) {});
        if (!testsupport::ProsodyServer::shared().ensureRunning())
            qFatal("prosody: %s", qPrintable(testsupport::ProsodyServer::shared().error()));
    }
    std::unique_ptr<QCoreApplication> app;
    QTemporaryDir home;
};

App& app()
{
    static App a;
    return a;
}

ServerConfig config() { return bench::prosodyConfig(); }

using bench::spin;

struct Counting : Delegate {
    int received = 0;
    int sent = 0;
    int offline = 0;
    int offlineCount = 0;
    int attachments = 0;
    QStringList texts;
    void didReceiveMessage(const MessagePtr& m) override
    {
        ++received;
        if (!m->messageBodies.isEmpty())
            texts << m->messageBodies[0].text;
    }
    void didSendMessage(const MessagePtr&, const OptionalError&) override { ++sent; }
    void didFinishedReceiveOfflineMessages(const QList<MessagePtr>& l) override
    {
        ++offline;
        offlineCount += int(l.size());
    }
    void didMessageAttachmentsStatusChanged(const MessagePtr& m, const OptionalError&) override
    {
        if (m->messageBodies[0].attachmentDownloadStatus == AttachmentDownloadState::Successed)
            ++attachments;
    }
};

struct Peer {
    QTemporaryDir dir;
    std::unique_ptr<XmppClient> client;
    Counting events;
    QString name;
    explicit Peer(const QString& prefix, bool doLogin = true)
    {
        name = testsupport::ProsodyServer::freshName(prefix);
        client = std::make_unique<XmppClient>(config(), dir.path());
        client->registerSDKWithAppKey("schoolhome#home", "bench");
        client->addDelegate(&events);
        bool done = false;
        client->asyncRegisterNewAccount(name, "secret1", [&](const OptionalError&) { done = true; });
        spin([&] { return done; });
        if (doLogin)
            login();
    }
    void login()
    {
        bool done = false;
        client->asyncLoginWithUsername(name, "secret1", [&](const LoginInfo&, const OptionalError&) { done = true; });
        spin([&] { return done && events.offline > 0; });
    }
};

void report(benchmark::State& state, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.99))];
}

void BM_Login(benchmark::State& state)
{
    app();
    Peer p("login", false);
    std::vector<double> ms;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        bool done = false;
        p.client->asyncLoginWithUsername(p.name, "secret1", [&](const LoginInfo&, const OptionalError&) { done = true; });
        spin([&] { return done && p.client->isConnected(); });
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        state.SetIterationTime(ms.back() / 1000);
        bool off = false;
        p.client->asyncLogoffWithUnbindDeviceToken(false, [&](const LoginInfo&, const OptionalError&) { off = true; });
        spin([&] { return off; });
    }
    report(state, ms);
}
BENCHMARK(BM_Login)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

//! Waits as the benchmark's argument says: 0 polls the event loop (spin), 1
//! sleeps in it until something comes (wait), as the app's own loop does.
bool until(const benchmark::State& state, const std::function<bool()>& done)
{
    return state.range(0) ? bench::wait(done) : bench::spin(done);
}

//! Two logged-in clients; a trip is one text from a to b, from its handing
//! over to b's received event.
struct ClientPair {
    Peer a{"rta"}, b{"rtb"};
    double trip(const benchmark::State& state, int i)
    {
        QElapsedTimer t;
        t.start();
        const int before = b.events.received;
        a.client->asyncSendMessage(makeTextMessage(b.name, QString::number(i)), {});
        until(state, [&] { return b.events.received > before; });
        return double(t.nsecsElapsed()) / 1e6;
    }
};

//! Two bare library connections; a trip is one message stanza from a to b.
//! `protocol` makes the exchange the client must make on the wire: each
//! message waits for the server's acknowledgement of the one before it (the
//! clock runs from the moment it is handed over, as the client's does), and
//! the receiver answers every message with a receipt at once. Without it,
//! the first baseline: messages one after another, nothing answered.
struct LibraryPair {
    explicit LibraryPair(bool protocol) : protocol(protocol)
    {
        ca.onEvent = [this](Connection::Event e, const Connection::Failure&) {
            upA = e == Connection::Event::Connected;
            if (upA)
                ca.send(ca.newStanza("presence"));
        };
        cb.onEvent = [this](Connection::Event e, const Connection::Failure&) {
            upB = e == Connection::Event::Connected;
            if (upB)
                cb.send(cb.newStanza("presence"));
        };
        ca.onStanza = [this](const Stanza& s) {
            if (s.name() == "message" && s.attr("from") == config().chatDomain
                && !s.child("received", "urn:xmpp:receipts").isNull())
                ++acked;
        };
        cb.onStanza = [this](const Stanza& s) {
            if (s.name() != "message" || s.child("body").isNull())
                return;
            ++got;
            if (!this->protocol)
                return;
            Stanza r = cb.newStanza("message");
            r.setAttr("to", s.attr("from")).setAttr("id", s.attr("id"));
            r.addChild("received", "urn:xmpp:receipts").setAttr("id", s.attr("id"));
            r.addChild("no-store", "urn:xmpp:hints");
            cb.send(r);
        };
        ca.connectClient(addr.userJid(a.name) + "/x", "secret1", "127.0.0.1", config().port);
        cb.connectClient(addr.userJid(b.name) + "/x", "secret1", "127.0.0.1", config().port);
        spin([&] { return upA && upB; });
    }
    double trip(const benchmark::State& state, int)
    {
        QElapsedTimer t;
        t.start();
        const int before = got;
        if (protocol)
            until(state, [&] { return acked >= sent; });
        Stanza m = ca.newStanza("message");
        m.setAttr("to", addr.userJid(b.name)).setAttr("type", "chat").setAttr("id", QString::number(++sent));
        m.addChild("body").setText(R"({"bodies":[{"type":"txt","msg":"x"}]})");
        ca.send(m);
        until(state, [&] { return got > before; });
        return double(t.nsecsElapsed()) / 1e6;
    }
    bool protocol;
    Peer a{"rla", false}, b{"rlb", false};
    Addressing addr{"schoolhome#home", config().chatDomain, config().groupDomain};
    Connection ca, cb;
    bool upA = false, upB = false;
    int got = 0, acked = 0, sent = 0;
};

//! `kMessages` measured trips after `kWarmUp` unmeasured ones.
template <typename Pair>
void roundTrips(benchmark::State& state, Pair& pair)
{
    std::vector<double> ms;
    for (auto _ : state)
        for (int i = -kWarmUp; i < kMessages; ++i) {
            const double trip = pair.trip(state, i);
            if (i >= 0)
                ms.push_back(trip);
        }
    report(state, ms);
}

void BM_RoundTrip(benchmark::State& state)
{
    app();
    ClientPair pair;
    roundTrips(state, pair);
}
BENCHMARK(BM_RoundTrip)->ArgName("waits")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

//! The first baseline: two bare library connections, one message stanza each way round.
void BM_RoundTripLibraryAlone(benchmark::State& state)
{
    app();
    LibraryPair pair(false);
    roundTrips(state, pair);
}
BENCHMARK(BM_RoundTripLibraryAlone)->ArgName("waits")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

//! The baseline with the client's exchange on the wire (acknowledgement, receipt).
void BM_RoundTripLibraryProtocol(benchmark::State& state)
{
    app();
    LibraryPair pair(true);
    roundTrips(state, pair);
}
BENCHMARK(BM_RoundTripLibraryProtocol)->ArgName("waits")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

//! The three above in one run, in turns of 50 trips each, so that the
//! machine's load, which changes from second to second on a shared machine,
//! weighs on each alike: the medians, the 99th percentiles and their ratios.
void BM_RoundTripSideBySide(benchmark::State& state)
{
    app();
    ClientPair client;
    LibraryPair alone(false), protocol(true);
    constexpr int kTurn = 50;
    std::vector<double> ours, bare, wire;
    for (auto _ : state)
        for (int i = -kWarmUp; i < kMessages; i += kTurn)
            for (auto* out : {&ours, &bare, &wire})
                for (int j = i; j < i + kTurn; ++j) {
                    const double trip = out == &ours ? client.trip(state, j)
                                      : out == &bare ? alone.trip(state, j)
                                                     : protocol.trip(state, j);
                    if (j >= 0)
                        out->push_back(trip);
                }
    const auto at = [](std::vector<double> v, double q) {
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, size_t(double(v.size()) * q))];
    };
    state.counters["median_ms"] = at(ours, 0.5);
    state.counters["p99_ms"] = at(ours, 0.99);
    state.counters["alone_median_ms"] = at(bare, 0.5);
    state.counters["alone_p99_ms"] = at(bare, 0.99);
    state.counters["protocol_median_ms"] = at(wire, 0.5);
    state.counters["protocol_p99_ms"] = at(wire, 0.99);
    state.counters["x_alone_median"] = at(ours, 0.5) / at(bare, 0.5);
    state.counters["x_alone_p99"] = at(ours, 0.99) / at(bare, 0.99);
    state.counters["x_protocol_median"] = at(ours, 0.5) / at(wire, 0.5);
    state.counters["x_protocol_p99"] = at(ours, 0.99) / at(wire, 0.99);
}
BENCHMARK(BM_RoundTripSideBySide)->ArgName("waits")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Burst(benchmark::State& state)
{
    app();
    Peer a("ba"), b("bb");
    for (auto _ : state) {
        b.events.texts.clear();
        const int before = b.events.received;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kMessages; ++i)
            a.client->asyncSendMessage(makeTextMessage(b.name, QString::number(i)), {});
        spin([&] { return b.events.received >= before + kMessages; }, 120000);
        const double s = double(t.nsecsElapsed()) / 1e9;
        state.counters["msgs_per_s"] = kMessages / s;
        bool ordered = b.events.texts.size() == kMessages;
        for (int i = 0; ordered && i < kMessages; ++i)
            ordered = b.events.texts[i] == QString::number(i);
        state.counters["in_order"] = ordered ? 1 : 0;
    }
}
BENCHMARK(BM_Burst)->Iterations(1)->Unit(benchmark::kMillisecond);

//! The user's own texts, queued at once, while texts come in at
//! `state.range(0)` a second from a third account (a bare library connection,
//! paced by a timer): the rate at which the user's texts are acknowledged,
//! beside the same run without incoming texts (range 0). The user's side
//! reads as a chat screen does at each incoming text (its newest 20 and the
//! unread count).
void BM_SendsUnderIncomingFlood(benchmark::State& state)
{
    app();
    constexpr int kOwn = 300;
    Peer a("fa"), b("fb");
    Peer flooder("ff", false);
    struct Reading : Delegate {
        XmppClient* client = nullptr;
        void didReceiveMessage(const MessagePtr& m) override
        {
            benchmark::DoNotOptimize(client->messagesOf(m->conversationChatter, 20, std::numeric_limits<qint64>::max()));
            benchmark::DoNotOptimize(client->loadTotalUnreadMessagesCount());
        }
    } reading;
    reading.client = a.client.get();
    a.client->addDelegate(&reading);
    Addressing addr{"schoolhome#home", config().chatDomain, config().groupDomain};
    Connection f;
    bool up = false;
    f.onEvent = [&](Connection::Event e, const Connection::Failure&) { up = e == Connection::Event::Connected; };
    f.connectClient(addr.userJid(flooder.name) + "/x", "secret1", "127.0.0.1", config().port);
    spin([&] { return up; });
    const int perSecond = int(state.range(0));
    int flooded = 0;
    QTimer pace;
    pace.setTimerType(Qt::PreciseTimer);
    QObject::connect(&pace, &QTimer::timeout, [&] {
        Stanza m = f.newStanza("message");
        m.setAttr("to", addr.userJid(a.name)).setAttr("type", "chat").setAttr("id", QString("flood%1").arg(++flooded));
        m.addChild("body").setText(R"({"bodies":[{"type":"txt","msg":"incoming"}]})");
        f.send(m);
    });
    for (auto _ : state) {
        if (perSecond > 0)
            pace.start(1000 / perSecond);
        // Up to speed before the user's texts go.
        const int received0 = a.events.received;
        spin([&] { return perSecond == 0 || a.events.received >= received0 + perSecond / 2; }, 10000);
        const int sent0 = a.events.sent, in0 = a.events.received;
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < kOwn; ++i)
            a.client->asyncSendMessage(makeTextMessage(b.name, QString::number(i)), {});
        spin([&] { return a.events.sent >= sent0 + kOwn; }, 300000);
        const double s = double(t.nsecsElapsed()) / 1e9;
        pace.stop();
        state.counters["sends_per_s"] = (a.events.sent - sent0) / s;
        state.counters["incoming_per_s"] = (a.events.received - in0) / s;
    }
    a.client->removeDelegate(&reading);
}
BENCHMARK(BM_SendsUnderIncomingFlood)->Arg(0)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Picture1MB(benchmark::State& state)
{
    app();
    Peer a("pa"), b("pb");
    QTemporaryDir dir;
    const QString path = dir.path() + "/photo.jpg";
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(1024 * 1024, 'p'));
    }
    std::vector<double> ms;
    for (auto _ : state) {
        const int before = b.events.attachments;
        QElapsedTimer t;
        t.start();
        auto m = std::make_shared<Message>();
        m->to = b.name;
        MessageBody img;
        img.type = MessageBodyType::Image;
        img.localPath = path;
        m->messageBodies = {img};
        a.client->asyncSendMessage(m, {});
        spin([&] { return b.events.attachments > before; });
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        state.SetIterationTime(ms.back() / 1000);
    }
    report(state, ms);
}
BENCHMARK(BM_Picture1MB)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

//! The baseline: a bare library connection asks for the upload slot, then a
//! bare Qt Network PUT of the same file and a GET saved to disk.
void BM_Picture1MBQtNetworkAlone(benchmark::State& state)
{
    app();
    Peer a("qa", false);
    Addressing addr{"schoolhome#home", config().chatDomain, config().groupDomain};
    QTemporaryDir dir;
    const QString path = dir.path() + "/photo.jpg";
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(QByteArray(1024 * 1024, 'p'));
    }
    Connection c;
    bool up = false;
    Stanza slot;
    c.onEvent = [&](Connection::Event e, const Connection::Failure&) { up = e == Connection::Event::Connected; };
    c.onStanza = [&](const Stanza& s) {
        if (s.name() == "iq")
            slot = s.child("slot", "urn:xmpp:http:upload:0");
    };
    c.connectClient(addr.userJid(a.name) + "/x", "secret1", "127.0.0.1", config().port);
    spin([&] { return up; });
    QNetworkAccessManager network;
    std::vector<double> ms;
    int n = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        slot = Stanza();
        Stanza iq = c.newStanza("iq");
        iq.setAttr("type", "get").setAttr("id", c.newId()).setAttr("to", config().upload());
        Stanza request = iq.addChild("request", "urn:xmpp:http:upload:0");
        request.setAttr("filename", QString("photo%1.jpg").arg(++n)).setAttr("size", QString::number(1024 * 1024));
        request.setAttr("content-type", "image/jpeg");
        c.send(iq);
        spin([&] { return !slot.isNull(); });
        const Stanza put = slot.child("put");
        QNetworkRequest req{QUrl(put.attr("url"))};
        req.setHeader(QNetworkRequest::ContentTypeHeader, "image/jpeg");
        req.setRawHeader("Authorization", put.child("header").text().toUtf8());
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        QNetworkReply* r = network.put(req, &file);
        spin([&] { return r->isFinished(); });
        if (r->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() / 100 != 2)
            state.SkipWithError("upload refused");
        delete r;
        QNetworkReply* g = network.get(QNetworkRequest(QUrl(slot.child("get").attr("url"))));
        spin([&] { return g->isFinished(); });
        QFile out(dir.path() + "/got.jpg");
        out.open(QIODevice::WriteOnly);
        if (out.write(g->readAll()) != 1024 * 1024)
            state.SkipWithError("download short");
        delete g;
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
        state.SetIterationTime(ms.back() / 1000);
    }
    report(state, ms);
}
BENCHMARK(BM_Picture1MBQtNetworkAlone)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void BM_CatchUp1000(benchmark::State& state)
{
    app();
    Peer a("ca");
    Peer b("cb", false);
    for (int i = 0; i < kMessages; ++i)
        a.client->asyncSendMessage(makeTextMessage(b.name, QString::number(i)), {});
    spin([&] { return a.events.sent >= kMessages; }, 120000);
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        b.login();
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
        state.counters["caught_up"] = b.events.offlineCount;
    }
    // The baseline, side by side: a bare library connection of the same
    // account logs in and pages through the same archive (pages of 250).
    Addressing addr{"schoolhome#home", config().chatDomain, config().groupDomain};
    Connection c;
    bool up = false;
    int items = 0;
    QString last;
    bool complete = false, answered = false;
    c.onEvent = [&](Connection::Event e, const Connection::Failure&) { up = e == Connection::Event::Connected; };
    c.onStanza = [&](const Stanza& s) {
        if (s.name() == "message" && !s.child("result", "urn:xmpp:mam:2").isNull())
            ++items;
        if (s.name() == "iq") {
            const Stanza fin = s.child("fin", "urn:xmpp:mam:2");
            complete = fin.isNull() || fin.attr("complete") == "true";
            last = fin.child("set", "http://jabber.org/protocol/rsm").child("last").text();
            answered = true;
        }
    };
    QElapsedTimer t;
    t.start();
    c.connectClient(addr.userJid(b.name) + "/bare", "secret1", "127.0.0.1", config().port);
    spin([&] { return up; });
    do {
        answered = false;
        Stanza iq = c.newStanza("iq");
        iq.setAttr("type", "set").setAttr("id", c.newId());
        Stanza set = iq.addChild("query", "urn:xmpp:mam:2").addChild("set", "http://jabber.org/protocol/rsm");
        set.addChild("max").setText("250");
        if (!last.isEmpty())
            set.addChild("after").setText(last);
        c.send(iq);
        spin([&] { return answered; });
    } while (!complete && !last.isEmpty());
    state.counters["library_alone_ms"] = double(t.nsecsElapsed()) / 1e6;
    state.counters["library_alone_items"] = items;
}
BENCHMARK(BM_CatchUp1000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_Page20Of10000(benchmark::State& state)
{
    app();
    Peer a("ha");
    ConversationPtr c = a.client->conversationForChatter("someone", ConversationType::Chat);
    for (int i = 0; i < 10000; ++i) {
        auto m = makeTextMessage("someone", QString::number(i));
        m->from = "someone";
        m->timestamp = 1000000 + i;
        m->messageId = QString("h%1").arg(i);
        a.client->insertMessageToDB(m);
    }
    qint64 before = 1000000 + 5000;
    for (auto _ : state) {
        auto page = c->loadNumbersOfMessages(20, before);
        benchmark::DoNotOptimize(page);
        before = page.isEmpty() ? 1000000 + 9000 : page.first()->timestamp;
        if (before < 1000100)
            before = 1000000 + 9000;
    }
}
BENCHMARK(BM_Page20Of10000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

// A chat process killed outright (SIGKILL) while it sends and receives: what
// it told as acknowledged is in its store as delivered, and after the next
// login nothing that was told or acknowledged to it is missing.
#include "ImServerTest.h"

#include "platform/core/AppHome.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/services/im/xmpp/ImStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include <csignal>
#include <cstdio>

namespace {

using namespace imtest;
using platform::im::xmpp::ImStore;

// ---- The child: one chat client that sends and receives until it is killed.

//! Lines on standard output, each written whole at once: "acked <id>" when a
//! send is told acknowledged, "told <id>" when a received message is told.
//! With SCHOOLHOME_IM_KILL_AT "acked <n>" or "told <n>", the child kills
//! itself right after the n-th such line: at the very moment of the telling.
struct Printer : Delegate {
    bool caughtUp = false;
    QByteArray killAt = qgetenv("SCHOOLHOME_IM_KILL_AT");
    int counts[2] = {0, 0};
    void line(const char* what, const QString& id, int kind = -1)
    {
        const QByteArray l = QByteArray(what) + ' ' + id.toUtf8() + '\n';
        std::fwrite(l.constData(), 1, size_t(l.size()), stdout);
        std::fflush(stdout);
        if (kind >= 0 && killAt == QByteArray(what) + ' ' + QByteArray::number(++counts[kind]))
            ::raise(SIGKILL);
    }
    void didSendMessage(const MessagePtr& m, const OptionalError& e) override
    {
        if (!e)
            line("acked", m->messageId, 0);
    }
    void didReceiveMessage(const MessagePtr& m) override { line("told", m->messageId, 1); }
    void didFinishedReceiveOfflineMessages(const QList<MessagePtr>& list) override
    {
        for (const MessagePtr& m : list)
            line("told", m->messageId);
        caughtUp = true;
    }
};

void turn()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    platform::MainQueue::drain();
}

TEST(ImKillChild, SendsAndReceivesUntilKilled)
{
    const QString port = qEnvironmentVariable("SCHOOLHOME_IM_KILL_CHILD");
    if (port.isEmpty())
        GTEST_SKIP() << "the child of ImKillTest";
    const QString folder = qEnvironmentVariable("SCHOOLHOME_IM_KILL_FOLDER");
    platform::AppHome::setRoot(folder + QStringLiteral("/home"));
    platform::setLogSink([](const QString&) {});
    ServerConfig c;
    c.port = port.toInt();
    c.chatDomain = testsupport::ProsodyServer::shared().domain();
    c.groupDomain = testsupport::ProsodyServer::shared().groupDomain();
    XmppClient client(c, folder);
    client.registerSDKWithAppKey(QStringLiteral("schoolhome#home"), QStringLiteral("cert"));
    Printer printer;
    client.addDelegate(&printer);
    bool loggedIn = false;
    client.asyncLoginWithUsername(qEnvironmentVariable("SCHOOLHOME_IM_KILL_USER"), QStringLiteral("secret1"),
                                  [&](const LoginInfo&, const OptionalError& e) { loggedIn = !e; });
    QElapsedTimer t;
    t.start();
    while (!(loggedIn && printer.caughtUp) && t.elapsed() < 60000)
        turn();
    ASSERT_TRUE(loggedIn && printer.caughtUp);
    printer.line("ready", QString());
    const QString peer = qEnvironmentVariable("SCHOOLHOME_IM_KILL_PEER");
    for (int n = 0; t.elapsed() < 120000; turn())
        while (client.pendingSends() < 20)
            client.asyncSendMessage(makeTextMessage(peer, QStringLiteral("kill %1").arg(++n)), {});
}

// ---- The parent.

class ImKillTest : public ImServerTest {
protected:
    struct Trial {
        QStringList acked;
        QStringList told;
    };

    //! Runs the child on `folder` as `user` while `peer` sends to it, until
    //! it has told `acks` acknowledgements; then it is killed, by itself at
    //! the telling of `killAt` when one is given.
    Trial killAfter(const QString& folder, const QString& user, XmppClient& peer, const QString& peerName, int acks,
                    const QString& killAt = QString())
    {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("SCHOOLHOME_IM_KILL_CHILD", QString::number(testsupport::ProsodyServer::shared().c2sPort()));
        env.insert("SCHOOLHOME_IM_KILL_FOLDER", folder);
        env.insert("SCHOOLHOME_IM_KILL_USER", user);
        env.insert("SCHOOLHOME_IM_KILL_PEER", peerName);
        if (!killAt.isEmpty())
            env.insert("SCHOOLHOME_IM_KILL_AT", killAt);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=ImKillChild.*"});
        EXPECT_TRUE(child.waitForStarted(30000));
        QByteArray out;
        const auto count = [&](const QByteArray& what) { return out.count("\n" + what + ' '); };
        int n = 0;
        const bool killed = waitUntil(
            [&] {
                out += child.readAllStandardOutput();
                if (child.state() != QProcess::Running)
                    return true;
                // The peer's messages flow in while the child sends.
                if (out.contains("\nready") || out.startsWith("ready"))
                    while (peer.pendingSends() < 5)
                        peer.asyncSendMessage(makeTextMessage(user, QStringLiteral("to the child %1").arg(++n)), {});
                if (count("acked") < acks)
                    return false;
                ::kill(pid_t(child.processId()), SIGKILL);
                return true;
            },
            90000);
        EXPECT_TRUE(killed) << out.right(2000).toStdString();
        child.waitForFinished(30000);
        EXPECT_EQ(child.exitStatus(), QProcess::CrashExit) << "killed, not ended: " << out.right(2000).toStdString();
        out += child.readAllStandardOutput();
        Trial trial;
        for (const QByteArray& l : out.split('\n')) {
            if (l.startsWith("acked "))
                trial.acked << QString::fromUtf8(l.mid(6));
            else if (l.startsWith("told "))
                trial.told << QString::fromUtf8(l.mid(5));
        }
        return trial;
    }
};

TEST_F(ImKillTest, AKilledProcessLosesNoMessageItToldOrHadAcknowledged)
{
    // More trials by hand: SCHOOLHOME_IM_KILL_TRIALS=180.
    const int trials = qEnvironmentVariableIsSet("SCHOOLHOME_IM_KILL_TRIALS")
                           ? qEnvironmentVariableIntValue("SCHOOLHOME_IM_KILL_TRIALS")
                           : 6;
    QString bobName;
    XmppClient& bob = loggedIn("bob", &bobName);
    const QString alice = testsupport::ProsodyServer::freshName("alice");
    {
        XmppClient& setup = client();
        ASSERT_FALSE(registerAccount(setup, alice));
    }
    QTemporaryDir folder;
    const QString storePath = folder.path() + "/accounts/" + alice + "/store.sqlite";
    QStringList acked, told;
    for (int i = 0; i < trials; ++i) {
        // Killed after a varying number of acknowledgements: from outside,
        // wherever the kill lands, and by itself just as it tells an
        // acknowledgement or a received message.
        const int n = 5 + (i * 37) % 60;
        const QString at = i % 3 == 1 ? QString("acked %1").arg(n) : i % 3 == 2 ? QString("told %1").arg(n % 20 + 1) : QString();
        const Trial trial = killAfter(folder.path(), alice, bob, bobName, at.isEmpty() ? n : 1000000, at);
        ASSERT_FALSE(trial.acked.isEmpty() && trial.told.isEmpty()) << "trial " << i;
        acked += trial.acked;
        told += trial.told;
        // What was told acknowledged was written before it was told.
        ImStore store;
        ASSERT_TRUE(store.open(storePath));
        int missing = 0;
        for (const QString& id : trial.acked) {
            const auto m = store.message(id);
            if (!m || m->deliveryState != MessageDeliveryState::Delivered)
                ++missing;
        }
        EXPECT_EQ(missing, 0) << "trial " << i << ": of " << trial.acked.size() << " acknowledged";
    }

    // The next login catches up: everything the child was told, and
    // everything the peer had acknowledged to it, is in the store.
    ASSERT_TRUE(waitUntil([&] { return bob.pendingSends() == 0; }));
    XmppClient& again = client(config(), folder.path());
    ASSERT_FALSE(login(again, alice));
    ASSERT_TRUE(waitUntil([&] { return !events(again).offline.empty(); }));
    drain();
    int lostTold = 0, lostAcked = 0, lostFromBob = 0, fromBob = 0;
    for (const QString& id : told)
        lostTold += again.messageWithId(bobName, id) ? 0 : 1;
    for (const QString& id : acked) {
        const MessagePtr m = again.messageWithId(bobName, id);
        lostAcked += m && m->deliveryState == MessageDeliveryState::Delivered ? 0 : 1;
    }
    for (const auto& [m, e] : events(bob).sent)
        if (!e) {
            ++fromBob;
            lostFromBob += again.messageWithId(bobName, m->messageId) ? 0 : 1;
        }
    RecordProperty("told", int(told.size()));
    RecordProperty("acknowledged", int(acked.size()));
    RecordProperty("peer_acknowledged", fromBob);
    EXPECT_EQ(lostTold, 0) << "of " << told.size() << " told";
    EXPECT_EQ(lostAcked, 0) << "of " << acked.size() << " acknowledged";
    EXPECT_EQ(lostFromBob, 0) << "of " << fromBob << " the peer had acknowledged";
}

} // namespace

/*
 * Fixtures for chat tests that talk to a real Prosody server on this machine. ImServerTest makes
 * clients and pairs each one with a Recorder of what it reports, and its helpers turn asynchronous
 * calls into blocking ones by waiting for the callback. RawPeer is the other side of a
 * conversation: a plain connection whose stanzas a PeerTest reads and writes directly. A test
 * usually gets its accounts from loggedIn() or rawPeer(), acts, and then waits on events() or on
 * the peer's stanzas.
 */
#pragma once

#include "platform/services/im/xmpp/XmppClient.h"
#include "support/AppTest.h"
#include "ProsodyServer.h"
#include "TcpProxy.h"

#include <QTemporaryDir>

#include <memory>
#include <vector>

namespace imtest {

using namespace platform::im;
using platform::im::xmpp::ServerConfig;
using platform::im::xmpp::XmppClient;

//! Records what a client reports.
struct Recorder : Delegate {
    std::vector<ConnectionState> states;
    int otherDevice = 0;
    // The will and did callbacks share one list, so their order can be checked; false marks a
    // will.
    std::vector<std::pair<bool, OptionalError>> autoLogins; // (did, error)
    // Failed sends are listed too; an entry without an error is one that succeeded.
    std::vector<std::pair<MessagePtr, OptionalError>> sent;
    std::vector<MessagePtr> received;
    std::vector<MessagePtr> commands;
    // One entry for each finished catch-up, even when its list of messages is empty, so a
    // non-empty vector means the catch-up is done.
    std::vector<QList<MessagePtr>> offline;
    std::vector<QString> requests;
    std::vector<QString> accepted, rejected, removed;
    int buddyUpdates = 0;
    // Holds the latest list only, while the vectors above keep every report.
    QStringList blocked;
    int unreadChanges = 0;

    void willAutoLoginWithInfo(const LoginInfo&, const OptionalError& e) override { autoLogins.push_back({false, e}); }
    void didAutoLoginWithInfo(const LoginInfo&, const OptionalError& e) override { autoLogins.push_back({true, e}); }
    void didConnectionStateChanged(ConnectionState s) override { states.push_back(s); }
    void didLoginFromOtherDevice() override { ++otherDevice; }
    void didSendMessage(const MessagePtr& m, const OptionalError& e) override { sent.push_back({m, e}); }
    void didReceiveMessage(const MessagePtr& m) override { received.push_back(m); }
    void didReceiveCmdMessage(const MessagePtr& m) override { commands.push_back(m); }
    void didFinishedReceiveOfflineMessages(const QList<MessagePtr>& list) override { offline.push_back(list); }
    void didReceiveBuddyRequest(const QString& u, const QString& message) override { requests.push_back(u + "|" + message); }
    void didAcceptedByBuddy(const QString& u) override { accepted.push_back(u); }
    void didRejectedByBuddy(const QString& u) override { rejected.push_back(u); }
    void didRemovedByBuddy(const QString& u) override { removed.push_back(u); }
    void didUpdateBuddyList(const QList<Buddy>&, bool, bool) override { ++buddyUpdates; }
    void didUpdateBlockedList(const QStringList& list) override { blocked = list; }
    void didUnreadMessagesCountChanged() override { ++unreadChanges; }
};

//! A test against the program's private Prosody: clients made here have
//! their own folders, share the server and are gone after the test.
class ImServerTest : public testsupport::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        auto& server = testsupport::ProsodyServer::shared();
        // The server is shared between tests. When it cannot run, the set-up ends here and the
        // test body is skipped.
        ASSERT_TRUE(server.ensureRunning()) << server.error().toStdString();
    }
    void TearDown() override
    {
        // Clients go first, because they hold plain pointers to their recorders and may be
        // connected through the proxies. The drain then runs what they left in the queue. The
        // folders stay until the fixture itself is destroyed.
        clients_.clear();
        recorders_.clear();
        proxies_.clear();
        drain();
        AppTest::TearDown();
    }

    static ServerConfig config(int port = 0)
    {
        auto& server = testsupport::ProsodyServer::shared();
        ServerConfig c;
        c.host = QStringLiteral("127.0.0.1");
        // Port 0 means the server's own port. Another one, such as a proxy's, changes only the
        // route: the domains stay those of the server.
        c.port = port ? port : server.c2sPort();
        c.chatDomain = server.domain();
        c.groupDomain = server.groupDomain();
        return c;
    }
    testsupport::TcpProxy& proxy()
    {
        // Held by pointer, so the returned reference stays valid when more proxies are added.
        proxies_.push_back(std::make_unique<testsupport::TcpProxy>(testsupport::ProsodyServer::shared().c2sPort()));
        return *proxies_.back();
    }
    //! A client with its own folder (or `folder`), registered with the app key.
    XmppClient& client(const ServerConfig& c = config(), const QString& folder = QString())
    {
        // Made even when a folder is given, so that folders_ gains one entry for each client. A
        // given folder belongs to the caller and must outlive the client.
        auto dir = std::make_unique<QTemporaryDir>();
        const QString path = folder.isEmpty() ? dir->path() : folder;
        folders_.push_back(std::move(dir));
        clients_.push_back(std::make_unique<XmppClient>(c, path));
        // Has the same index as its client; events() and dropClient() find it that way.
        recorders_.push_back(std::make_unique<Recorder>());
        clients_.back()->registerSDKWithAppKey(QStringLiteral("schoolhome#home"), QStringLiteral("cert"));
        clients_.back()->addDelegate(recorders_.back().get());
        return *clients_.back();
    }
    Recorder& events(const XmppClient& c)
    {
        for (size_t i = 0; i < clients_.size(); ++i)
            if (clients_[i].get() == &c)
                return *recorders_[i];
        // Reached for a client that was not made by client() or has already been dropped.
        throw std::logic_error("unknown client");
    }
    void dropClient(XmppClient& c)
    {
        for (size_t i = 0; i < clients_.size(); ++i)
            if (clients_[i].get() == &c) {
                // The client goes before the recorder it points to, and both lists lose the same
                // index, so the remaining pairs still match.
                clients_.erase(clients_.begin() + long(i));
                recorders_.erase(recorders_.begin() + long(i));
                return;
            }
    }
    // Counts clients in the order they were made, dropped ones included. After three are made and
    // the first is dropped, the second one's folder is still folderOf(1).
    QString folderOf(size_t index) const { return folders_[index]->path(); }

    OptionalError registerAccount(XmppClient& c, const QString& name, const QString& password = "secret1")
    {
        // A flag of its own, because an empty result also means success. After a timeout the
        // expectation fails the test, although the value returned reads as no error.
        bool done = false;
        OptionalError result;
        c.asyncRegisterNewAccount(name, password, [&](const OptionalError& e) {
            result = e;
            done = true;
        });
        EXPECT_TRUE(waitUntil([&] { return done; })) << "registration of " << name.toStdString();
        return result;
    }
    OptionalError login(XmppClient& c, const QString& name, const QString& password = "secret1")
    {
        bool done = false;
        OptionalError result;
        c.asyncLoginWithUsername(name, password, [&](const LoginInfo&, const OptionalError& e) {
            result = e;
            done = true;
        });
        EXPECT_TRUE(waitUntil([&] { return done; })) << "login of " << name.toStdString();
        return result;
    }
    //! A fresh account, logged in on a new client (of the server `at`), with its
    //! archive catch-up done.
    XmppClient& loggedIn(const QString& prefix, QString* name = nullptr, const ServerConfig& at = config())
    {
        // The server keeps its accounts from test to test, so a fixed name could already be taken.
        const QString n = testsupport::ProsodyServer::freshName(prefix);
        XmppClient& c = client(at);
        EXPECT_FALSE(registerAccount(c, n));
        EXPECT_FALSE(login(c, n));
        // Waits for the catch-up so that its messages do not mix with those the test is about to
        // cause.
        EXPECT_TRUE(waitUntil([&] { return !events(c).offline.empty(); }));
        if (name)
            *name = n;
        return c;
    }
    static int code(const OptionalError& e) { return e ? e->errorCode : 0; }

private:
    // Declared first and so destroyed last, after the clients that use these folders.
    std::vector<std::unique_ptr<QTemporaryDir>> folders_;
    std::vector<std::unique_ptr<XmppClient>> clients_;
    std::vector<std::unique_ptr<Recorder>> recorders_;
    std::vector<std::unique_ptr<testsupport::TcpProxy>> proxies_;
};

using platform::im::xmpp::Connection;
using platform::im::xmpp::Stanza;

//! A bare XMPP connection acting as the other side, without our client.
struct RawPeer {
    Connection connection;
    std::vector<Stanza> stanzas;
    bool online = false;
    QString username;
    RawPeer(const ServerConfig& c, const QString& name) : username(name)
    {
        // Online once the server has the presence: it answers the ping sent
        // after it only then (one session's stanzas are handled in order).
        connection.onEvent = [this, domain = c.chatDomain](Connection::Event e, const Connection::Failure&) {
            // Every event takes the peer offline, a new connection included, until the ping is
            // answered again.
            online = false;
            if (e != Connection::Event::Connected)
                return;
            connection.send(connection.newStanza("presence"));
            connection.sendRaw(QString(R"(<iq type="get" id="online" to="%1"><ping xmlns="urn:xmpp:ping"/></iq>)")
                                   .arg(domain)
                                   .toUtf8());
        };
        connection.onStanza = [this](const Stanza& s) {
            // The type is not checked: an error reply to the ping also proves that the presence
            // before it was handled.
            if (s.name() == "iq" && s.attr("id") == "online")
                online = true;
            stanzas.push_back(s);
        };
        Addressing a{"schoolhome#home", c.chatDomain, c.groupDomain};
        // Started last, with both callbacks in place, so no event is missed. The account must
        // already exist with the default password of registerAccount().
        connection.connectClient(a.userJid(name) + "/raw", "secret1", c.host, c.port);
    }
    std::vector<Stanza> messages() const
    {
        // Filters the full list, which also holds presence and iq stanzas, the reply to the ping
        // among them.
        std::vector<Stanza> out;
        for (const Stanza& s : stanzas)
            if (s.name() == "message")
                out.push_back(s);
        return out;
    }
    void sendXml(const QString& xml) { connection.sendRaw(xml.toUtf8()); }
};

//! A test with bare connections of fresh accounts as the other side.
class PeerTest : public ImServerTest {
protected:
    //! A bare connection of a fresh account, online; null when it is not.
    std::unique_ptr<RawPeer> rawPeer()
    {
        const QString name = testsupport::ProsodyServer::freshName("peer");
        // The extra client serves only to register the account. It is never logged in, but it
        // stays until the end of the test and takes up an index in folderOf().
        if (registerAccount(client(), name))
            return nullptr;
        auto peer = std::make_unique<RawPeer>(config(), name);
        if (!waitUntil([&] { return peer->online; }))
            return nullptr;
        return peer;
    }
    QString jid(const QString& name) const
    {
        // The user part is the app key, an underscore and the name: "peer1" becomes
        // schoolhome#home_peer1 at the server's domain. The key must be the one client() registers
        // with.
        return "schoolhome#home_" + name + "@" + testsupport::ProsodyServer::shared().domain();
    }
};

} // namespace imtest

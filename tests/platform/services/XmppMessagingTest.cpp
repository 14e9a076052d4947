// One-to-one messages of the XMPP client against the private Prosody.
#include "ImServerTest.h"

#include "platform/services/im/MessageDocument.h"
#include "support/FileServer.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <QFile>
#include <QTemporaryDir>

using namespace imtest;
using platform::im::xmpp::Connection;
using platform::im::xmpp::Stanza;

namespace {

// Checks one-to-one messages from the call that sends them to the stored conversation on the other
// side, including how they end when the receiver, the login or the connection is missing. Tests
// with two clients compare the sender's message object with the receiver's events and store. Where
// the exact XML counts, a raw peer writes and reads stanzas itself, and where the line has to fail
// at a given moment, the client connects through a proxy that drops, holds, stalls or cuts.
// Reconnects and timeouts run on a test clock, which the tests move with advance.
class XmppMessagingTest : public PeerTest {};


TEST_F(XmppMessagingTest, EachBodyKindTravelsAndIsDelivered)
{
    QString alice, bob;
    XmppClient& a = loggedIn("alice", &alice);
    XmppClient& b = loggedIn("bob", &bob);

    QList<MessageBody> kinds;
    MessageBody txt;
    txt.text = QString::fromUtf8("你好[):]");
    MessageBody img;
    img.type = MessageBodyType::Image;
    img.remotePath = "http://127.0.0.1:9/1";
    img.displayName = "image.jpg";
    img.width = 4;
    img.height = 3;
    img.fileLength = 10;
    // Copied from the picture, as audio and file are below, so these kinds share its address, size
    // and length and set only what differs.
    MessageBody video = img;
    video.type = MessageBodyType::Video;
    video.displayName = "video.mp4";
    video.duration = 5;
    video.thumbnailRemotePath = "http://127.0.0.1:9/1t";
    MessageBody loc;
    loc.type = MessageBodyType::Location;
    loc.address = "学校";
    loc.latitude = 31.2;
    loc.longitude = 121.5;
    MessageBody audio = img;
    audio.type = MessageBodyType::Voice;
    audio.displayName = "audio";
    audio.duration = 2;
    MessageBody file = img;
    file.type = MessageBodyType::File;
    file.displayName = "notes.pdf";
    // The order is used later by index: 1 is the picture and 2 the video.
    kinds << txt << img << video << loc << audio << file;

    std::vector<MessagePtr> outgoing;
    for (const MessageBody& body : kinds) {
        auto m = std::make_shared<Message>();
        // Upper case on purpose, to see the name normalised on the message object.
        m->to = bob.toUpper();
        m->messageBodies = {body};
        MessagePtr same = a.asyncSendMessage(m, {});
        // The call returns the very object it was given, so later changes of state can be read
        // from the test's own pointer.
        EXPECT_EQ(same, m);
        EXPECT_EQ(m->deliveryState, MessageDeliveryState::Delivering);
        EXPECT_EQ(m->to, bob) << "the receiver is lower-cased";
        outgoing.push_back(m);
    }
    // The answers are only counted here; the loop below then looks at each one.
    ASSERT_TRUE(waitUntil([&] { return events(a).sent.size() == size_t(kinds.size()); }));
    for (const auto& [m, error] : events(a).sent) {
        EXPECT_FALSE(error);
        EXPECT_EQ(m->deliveryState, MessageDeliveryState::Delivered);
    }
    ASSERT_TRUE(waitUntil([&] { return events(b).received.size() == size_t(kinds.size()); }));
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        // Index i on both sides: the messages have to arrive in the order they were sent.
        const MessagePtr& in = events(b).received[size_t(i)];
        EXPECT_EQ(in->messageId, outgoing[size_t(i)]->messageId);
        EXPECT_EQ(in->from, alice);
        EXPECT_EQ(in->conversationChatter, alice);
        ASSERT_EQ(in->messageBodies.size(), 1);
        const MessageBody& got = in->messageBodies[0];
        EXPECT_EQ(got.type, kinds[i].type);
        EXPECT_EQ(got.text, kinds[i].text);
        EXPECT_EQ(got.remotePath, kinds[i].remotePath);
        EXPECT_EQ(got.address, kinds[i].address);
        EXPECT_EQ(got.duration, kinds[i].duration);
    }
    // The video came with its own thumbnail, the picture sent in the clear with none.
    EXPECT_EQ(events(b).received[2]->messageBodies[0].thumbnailRemotePath, "http://127.0.0.1:9/1t");
    // A picture without a thumbnail of its own gets its remotePath as one.
    EXPECT_EQ(events(b).received[1]->messageBodies[0].thumbnailRemotePath, "http://127.0.0.1:9/1");

    ConversationPtr withAlice = b.conversationForChatter(alice, ConversationType::Chat);
    ASSERT_TRUE(withAlice);
    EXPECT_EQ(withAlice->unreadMessagesCount(), int(kinds.size()));
    EXPECT_EQ(b.loadTotalUnreadMessagesCount(), int(kinds.size()));
    // The latest is the newest by time; of equal times (the test clock stands
    // still) the one that came last, also after an earlier one is changed.
    EXPECT_EQ(withAlice->latestMessage(), events(b).received.back()) << "one object per message";
    events(b).received.front()->ext = {{"note", "changed"}};
    ASSERT_TRUE(b.updateMessageExtToDB(events(b).received.front()));
    EXPECT_EQ(withAlice->latestMessage(), events(b).received.back());
    // The largest possible time as the upper bound asks for the newest page, and 20 is more than
    // the six stored.
    const QList<MessagePtr> stored = withAlice->loadNumbersOfMessages(20, std::numeric_limits<qint64>::max());
    ASSERT_EQ(stored.size(), kinds.size());
    EXPECT_EQ(stored.front()->messageId, outgoing.front()->messageId) << "the changed message keeps its place";
    EXPECT_EQ(stored.front()->ext.value("note").toString(), "changed");
    withAlice->markAllMessagesAsRead(true);
    EXPECT_EQ(withAlice->unreadMessagesCount(), 0);
    // Seen on the object received earlier, so marking as read reaches the objects already handed
    // out and not just the store.
    EXPECT_TRUE(events(b).received.front()->isRead);
    ConversationPtr withBob = a.conversationForChatter(bob, ConversationType::Chat);
    EXPECT_EQ(withBob->loadNumbersOfMessages(20, std::numeric_limits<qint64>::max()).size(), kinds.size());
    EXPECT_EQ(withBob->unreadMessagesCount(), 0) << "the user's own messages are never unread";
}

TEST_F(XmppMessagingTest, APeerGetsTheExactStanzaAndSendsItsOwn)
{
    QString alice, bob;
    XmppClient& a = loggedIn("alice", &alice);
    // Accounts stay on the shared server, so a new name keeps this test apart from others.
    const QString peerName = testsupport::ProsodyServer::freshName("peer");
    {
        // This client only registers the account; the raw peer then logs in under that name by
        // itself.
        XmppClient& setup = client();
        ASSERT_FALSE(registerAccount(setup, peerName));
    }
    RawPeer peer(config(), peerName);
    ASSERT_TRUE(waitUntil([&] { return peer.online; }));

    MessagePtr m = a.asyncSendMessage(makeTextMessage(peerName, "hi"), {});
    ASSERT_TRUE(waitUntil([&] { return !peer.messages().empty(); }));
    const Stanza s = peer.messages().front();
    EXPECT_EQ(s.attr("type"), "chat");
    EXPECT_EQ(s.attr("id"), m->messageId);
    EXPECT_EQ(s.attr("to"), jid(peerName));
    EXPECT_EQ(s.attr("from"), jid(alice) + "/schoolhome") << "the server sets the sender";
    // Compared as text, so the order of the keys and the lack of spaces count as well as the
    // values.
    EXPECT_EQ(s.child("body").text(), QString(R"({"bodies":[{"msg":"hi","type":"txt"}],"from":"%1","to":"%2"})").arg(alice, peerName));
    EXPECT_TRUE(s.child("encrypt").isNull());

    // The peer's own stanzas: a forged sender is dropped, a repeat shown once,
    // a delay stamp gives the time, and each gets a receipt response.
    auto stanza = [&](const QString& id, const QString& docFrom, const QString& extra = QString()) {
        // All five values are filled in by one arg call, so a percent sign inside a value is not
        // mistaken for another place. The id is used twice, in the attribute and in the text.
        return QString(R"(<message type="chat" to="%1" id="%2"><body>{"from":"%3","to":"%4","bodies":[{"type":"txt","msg":"m %2"}]}</body>%5</message>)")
            .arg(jid(alice), id, docFrom, alice, extra);
    };
    // The stanza really comes from the peer, but the document inside names someone else as its
    // sender.
    peer.sendXml(stanza("f1", "principal"));
    peer.sendXml(stanza("p1", peerName));
    peer.sendXml(stanza("p1", peerName));
    peer.sendXml(stanza("p2", peerName, R"(<delay xmlns="urn:xmpp:delay" stamp="2026-01-02T03:04:05.500Z"/>)"));
    peer.sendXml(R"(<message type="chat" to=")" + jid(alice) + R"(" id="bad"><body>not json</body></message>)");
    peer.sendXml(stanza("p3", peerName));
    // Six stanzas go out and three are shown: p1, p2 and p3. The forged one, the second p1 and the
    // one that is not JSON fall away. As p3 is sent last, the others have been dealt with once it
    // is in.
    ASSERT_TRUE(waitUntil([&] { return events(a).received.size() == 3; }));
    const auto& got = events(a).received;
    EXPECT_EQ(got[0]->messageId, "p1");
    EXPECT_EQ(got[0]->from, peerName);
    EXPECT_EQ(got[1]->messageId, "p2");
    EXPECT_EQ(got[1]->timestamp, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 500), QTimeZone::utc()).toMSecsSinceEpoch());
    EXPECT_EQ(got[2]->messageId, "p3");
    EXPECT_TRUE(logged("claims to come from principal"));
    ASSERT_TRUE(waitUntil([&] {
        int receipts = 0;
        for (const Stanza& r : peer.messages())
            if (!r.child("received", "urn:xmpp:receipts").isNull())
                ++receipts;
        // Six receipts for six stanzas, so the three that are not shown are answered too.
        return receipts >= 6;
    }));
}

TEST_F(XmppMessagingTest, WhatArrivesDuringTheArchiveCatchUpIsLive)
{
    // Bob is registered but not logged in until the archive has been filled, so everything sent
    // before then waits for him.
    const QString bob = testsupport::ProsodyServer::freshName("bob");
    const QString peerName = testsupport::ProsodyServer::freshName("peer");
    {
        XmppClient& setup = client();
        ASSERT_FALSE(registerAccount(setup, bob));
        ASSERT_FALSE(registerAccount(setup, peerName));
    }
    RawPeer peer(config(), peerName);
    ASSERT_TRUE(waitUntil([&] { return peer.online; }));
    auto stanza = [&](const QString& id) {
        return QString(R"(<message type="chat" to="%1" id="%2"><body>{"from":"%3","to":"%4","bodies":[{"type":"txt","msg":"m %2"}]}</body></message>)")
            .arg(jid(bob), id, peerName, bob);
    };
    // More than one page of the archive waits for bob, so that his catch-up
    // takes a round trip after the first page.
    constexpr int kWaiting = 300;
    for (int i = 0; i < kWaiting; ++i)
        peer.sendXml(stanza(QString("old%1").arg(i)));
    // A server handles the stanzas of one stream in order, so the answer to this ping shows that
    // all 300 messages before it have been taken in.
    peer.sendXml(R"(<iq type="get" id="seeded" to=")" + testsupport::ProsodyServer::shared().domain()
                 + R"("><ping xmlns="urn:xmpp:ping"/></iq>)");
    ASSERT_TRUE(waitUntil([&] {
        return std::any_of(peer.stanzas.begin(), peer.stanzas.end(), [](const Stanza& s) { return s.attr("id") == "seeded"; });
    }, 30000));

    struct Calls : Delegate {
        std::vector<int> statuses;
        void callSessionStatusChanged(const CallSession&, int status, int, const OptionalError&) override { statuses.push_back(status); }
    } calls;
    XmppClient& b = client();
    // Attached before the login, since the call may ring while the login's catch-up is still
    // running.
    b.addDelegate(&calls);
    // The peer writes as soon as bob is logged in, while his catch-up runs.
    bool loggedIn = false;
    // The peer writes from inside the login callback, which puts both stanzas into the time of the
    // catch-up; sent after a wait in the test, they could come too late for that.
    b.asyncLoginWithUsername(bob, "secret1", [&](const LoginInfo&, const OptionalError& e) {
        loggedIn = !e;
        peer.sendXml(stanza("live1"));
        peer.sendXml(R"(<message type="chat" to=")" + jid(bob) + R"(" id="c1"><propose xmlns="urn:xmpp:jingle-message:0" id="call1">)"
                     R"(<description xmlns="urn:xmpp:jingle:apps:rtp:1" media="audio"/></propose><store xmlns="urn:xmpp:hints"/></message>)");
    });
    // Both are awaited together, since the order in which the catch-up and the ringing are told is
    // not fixed here.
    ASSERT_TRUE(waitUntil([&] { return !events(b).offline.empty() && !calls.statuses.empty(); }, 30000));
    ASSERT_TRUE(waitUntil([&] { return !events(b).received.empty(); }, 10000)) << "the live message after the catch-up";
    b.removeDelegate(&calls);
    EXPECT_TRUE(loggedIn);
    // The first batch alone has to hold all 300, so the pages of the archive are told as one.
    EXPECT_EQ(events(b).offline.front().size(), kWaiting) << "what waited, and only that, comes as the catch-up";
    ASSERT_EQ(events(b).received.size(), 1u);
    EXPECT_EQ(events(b).received[0]->messageId, "live1") << "a live message is told as it comes";
    EXPECT_EQ(calls.statuses[0], CallStatus::Ringing);
    // 300 that waited and one live message give 301; the call proposal does not count as unread.
    EXPECT_EQ(b.conversationForChatter(peerName, ConversationType::Chat)->unreadMessagesCount(), kWaiting + 1);
}

TEST_F(XmppMessagingTest, UnknownReceiverAndNoLoginFail)
{
    XmppClient& a = loggedIn("alice");
    // The name is made up and never registered, so the refusal has to come from the server.
    MessagePtr m = a.asyncSendMessage(makeTextMessage(testsupport::ProsodyServer::freshName("ghost"), "anyone?"), {});
    ASSERT_TRUE(waitUntil([&] { return !events(a).sent.empty(); }));
    EXPECT_EQ(code(events(a).sent[0].second), ErrorCode::UserNotFound);
    EXPECT_EQ(m->deliveryState, MessageDeliveryState::Failed);
    EXPECT_EQ(a.conversationForChatter(m->to, ConversationType::Chat)->latestMessage()->deliveryState,
              MessageDeliveryState::Failed)
        << "a failed message stays in its conversation";

    XmppClient& nobody = client();
    MessagePtr n = nobody.asyncSendMessage(makeTextMessage("someone", "x"), {});
    // Without a login the message has failed by the time the call returns, while the delegate is
    // told later, hence the wait that follows.
    EXPECT_EQ(n->deliveryState, MessageDeliveryState::Failed);
    ASSERT_TRUE(waitUntil([&] { return !events(nobody).sent.empty(); }));
    EXPECT_EQ(code(events(nobody).sent[0].second), ErrorCode::NotLoggedIn);
}

TEST_F(XmppMessagingTest, ACutBeforeTheAcknowledgementSendsOnceMore)
{
    QString bob;
    XmppClient& b = loggedIn("bob", &bob);
    testsupport::TcpProxy& link = proxy();
    XmppClient& a = loggedIn("alice", nullptr, config(link.port()));

    // The stanza is lost on the way, then the connection drops: once back,
    // the same stanza goes once more and is delivered once.
    link.setDropping(true);
    MessagePtr m = a.asyncSendMessage(makeTextMessage(bob, "after the cut"), {});
    // Cutting only after bytes were dropped makes sure that the stanza had left the client; an
    // earlier cut would test a message that was never written.
    ASSERT_TRUE(waitUntil([&] { return link.droppedBytes() > 0; }));
    link.cut();
    link.setDropping(false);
    ASSERT_TRUE(waitUntil([&] { return !a.isConnected(); }));
    // A lost connection alone does not fail the message; it stays on its way until it is sent
    // again or the wait runs out.
    EXPECT_EQ(m->deliveryState, MessageDeliveryState::Delivering);
    advance(1);
    ASSERT_TRUE(waitUntil([&] { return !events(a).sent.empty(); }));
    EXPECT_FALSE(events(a).sent[0].second);
    EXPECT_EQ(m->deliveryState, MessageDeliveryState::Delivered);
    // Sent as a marker: a second copy of the first text would reach bob before this one, and the
    // count of exactly two would not hold.
    a.asyncSendMessage(makeTextMessage(bob, "and the next"), {});
    ASSERT_TRUE(waitUntil([&] { return events(b).received.size() >= 2; }));
    EXPECT_EQ(events(b).received.size(), 2u);
    EXPECT_EQ(events(b).received[1]->messageBodies[0].text, "and the next");
    ASSERT_TRUE(waitUntil([&] { return events(a).sent.size() == 2; }));

    // No connection within the wait: the message fails as unreachable.
    link.setRefusing(true);
    // Refusing is switched on before the cut, so no attempt to reconnect can succeed in between.
    link.cut();
    ASSERT_TRUE(waitUntil([&] { return !a.isConnected(); }));
    MessagePtr lost = a.asyncSendMessage(makeTextMessage(bob, "nobody hears"), {});
    drain();
    // One step past the configured wait, counted from the send above; the clock does not have to
    // be waited for in real time.
    advance(a.config().connectWait + 1);
    ASSERT_TRUE(waitUntil([&] { return events(a).sent.size() == 3; }));
    // Index 2 because the two messages delivered before are still in the list.
    EXPECT_EQ(code(events(a).sent[2].second), ErrorCode::ServerNotReachable);
    EXPECT_EQ(lost->deliveryState, MessageDeliveryState::Failed);
}

TEST_F(XmppMessagingTest, AnAcknowledgementBehindIncomingTextsSendsTheNextBeforeTheyAreTold)
{
    QString bob, carol;
    XmppClient& b = loggedIn("bob", &bob);
    XmppClient& c = loggedIn("carol", &carol);
    testsupport::TcpProxy& link = proxy();
    QString alice;
    XmppClient& a = loggedIn("alice", &alice, config(link.port()));
    // Carol's texts wait in the proxy, and behind them the acknowledgement
    // of alice's first text: all come to alice at once.
    link.setHoldingReplies(true);
    constexpr int kIncoming = 12;
    for (int i = 0; i < kIncoming; ++i)
        c.asyncSendMessage(makeTextMessage(alice, QString("incoming %1").arg(i)), {});
    // Carol's texts have to be with the server before alice sends, so that they lie in front of
    // the acknowledgement in the held bytes.
    ASSERT_TRUE(waitUntil([&] { return events(c).sent.size() == size_t(kIncoming); }));
    MessagePtr first = a.asyncSendMessage(makeTextMessage(bob, "first"), {});
    // Handed over right after the first, but it goes out only once the first is acknowledged.
    MessagePtr second = a.asyncSendMessage(makeTextMessage(bob, "second"), {});
    ASSERT_TRUE(waitUntil([&] {
        const QByteArray held = link.heldReplies();
        // Both conditions together prove the setting: all 12 texts are held, and so is the
        // acknowledgement, recognised by the first message's id with its ending.
        return held.count("incoming ") == kIncoming && held.contains((first->messageId + "_ack").toUtf8());
    }));
    // When alice's screen hears of the first incoming text, the second of
    // her own has gone out already: it did not wait behind their telling.
    struct FirstTold : Delegate {
        testsupport::TcpProxy* link = nullptr;
        QString secondId;
        // Empty until the first text is told and then never changed, so the later eleven cannot
        // turn a late send into a pass.
        std::optional<bool> secondWasOut;
        void didReceiveMessage(const MessagePtr&) override
        {
            if (!secondWasOut)
                secondWasOut = link->writtenByClients().contains(secondId.toUtf8());
        }
    } told;
    // The fields are filled before the delegate is attached, because its callback uses the link
    // without checking it.
    told.link = &link;
    told.secondId = second->messageId;
    a.addDelegate(&told);
    link.setHoldingReplies(false);
    ASSERT_TRUE(waitUntil([&] { return events(a).received.size() == size_t(kIncoming) && events(a).sent.size() == 2; }));
    a.removeDelegate(&told);
    ASSERT_TRUE(told.secondWasOut.has_value());
    EXPECT_TRUE(*told.secondWasOut);
    EXPECT_EQ(second->deliveryState, MessageDeliveryState::Delivered);
    ASSERT_TRUE(waitUntil([&] { return events(b).received.size() == 2; }));
    EXPECT_EQ(events(b).received[1]->messageBodies[0].text, "second");
}

TEST_F(XmppMessagingTest, NoAcknowledgementMeansTimeout)
{
    QString bob;
    loggedIn("bob", &bob);
    testsupport::TcpProxy& link = proxy();
    XmppClient& a = loggedIn("alice", nullptr, config(link.port()));
    link.setStalled(true); // new connections hang; the open one is cut below
    MessagePtr m = a.asyncSendMessage(makeTextMessage(bob, "into the void"), {});
    link.cut();
    drain();
    // Moves past both waits at once, the one for a connection and the one for an acknowledgement.
    advance(a.config().ackWait + a.config().connectWait + 1);
    ASSERT_TRUE(waitUntil([&] { return !events(a).sent.empty(); }));
    EXPECT_EQ(m->deliveryState, MessageDeliveryState::Failed);
    // Either wait may be the one that ends the message, so both codes are accepted; the state must
    // be failed in either case.
    EXPECT_TRUE(code(events(a).sent[0].second) == ErrorCode::ServerTimeout
                || code(events(a).sent[0].second) == ErrorCode::ServerNotReachable);
}

TEST_F(XmppMessagingTest, SendsCutShortByTheProcessEndingEndFailedAtTheNextLogin)
{
    QString bob;
    XmppClient& b = loggedIn("bob", &bob);
    QString alice;
    XmppClient& a = loggedIn("alice", &alice);
    // Bob's client was made first and has index 0, so 1 is alice's. The folder is noted now
    // because her client is gone when it is needed.
    const QString folder = folderOf(1);
    // Handed over and stored as on their way, then the process ends before
    // any goes out: what the store keeps is what a kill leaves.
    for (int i = 0; i < 3; ++i)
        a.asyncSendMessage(makeTextMessage(bob, QString("cut short %1").arg(i)), {});
    // No events are processed between the sends and this line, so the messages have no chance to
    // leave.
    dropClient(a);

    // The same folder gives the new client the old one's store, where the three messages are still
    // marked as on their way.
    XmppClient& again = client(config(), folder);
    ASSERT_FALSE(login(again, alice));
    EXPECT_TRUE(logged("im: 3 message(s) still on their way when the app last ended are marked failed"));
    const QList<MessagePtr> kept =
        again.conversationForChatter(bob, ConversationType::Chat)->loadNumbersOfMessages(10, std::numeric_limits<qint64>::max());
    ASSERT_EQ(kept.size(), 3);
    for (const MessagePtr& m : kept) {
        EXPECT_EQ(m->deliveryState, MessageDeliveryState::Failed) << m->messageBodies[0].text.toStdString();
        EXPECT_EQ(m->errorCode, ErrorCode::ServerTimeout);
    }

    // The chat screen's resend takes one, and only that one reaches the peer.
    again.asyncResendMessage(kept[1], {});
    ASSERT_TRUE(waitUntil([&] { return !events(again).sent.empty(); }));
    EXPECT_FALSE(events(again).sent[0].second);
    EXPECT_EQ(kept[1]->deliveryState, MessageDeliveryState::Delivered);
    ASSERT_TRUE(waitUntil([&] { return !events(b).received.empty(); }));
    drain();
    // The drain before this gives the other two a chance to turn up, so a count of one shows that
    // they were not sent along.
    ASSERT_EQ(events(b).received.size(), 1u);
    EXPECT_EQ(events(b).received[0]->messageBodies[0].text, "cut short 1");
}

TEST_F(XmppMessagingTest, OfflineMessagesAndCatchUpIntoAnEmptyStore)
{
    QString alice;
    XmppClient& a = loggedIn("alice", &alice);
    const QString bob = testsupport::ProsodyServer::freshName("bob");
    {
        XmppClient& setup = client();
        ASSERT_FALSE(registerAccount(setup, bob));
    }
    for (int i = 0; i < 3; ++i)
        a.asyncSendMessage(makeTextMessage(bob, QString("while away %1").arg(i)), {});
    // The sends are answered although bob is offline: delivered means taken by the server, not
    // read by the receiver.
    ASSERT_TRUE(waitUntil([&] { return events(a).sent.size() == 3; }));

    XmppClient& b = client();
    ASSERT_FALSE(login(b, bob));
    ASSERT_TRUE(waitUntil([&] { return !events(b).offline.empty(); }));
    const QList<MessagePtr> offline = events(b).offline[0];
    // All three come in a single batch, in the order they were sent.
    ASSERT_EQ(offline.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(offline[i]->messageBodies[0].text, QString("while away %1").arg(i));
    EXPECT_EQ(b.conversationForChatter(alice, ConversationType::Chat)->unreadMessagesCount(), 3);

    // A new device of alice's gets her history from the archive, her own
    // messages as hers.
    bool done = false;
    a.asyncLogoffWithUnbindDeviceToken(false, [&](const LoginInfo&, const OptionalError&) { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    // A new client starts with an empty store, so what it shows of the conversation has to come
    // from the server.
    XmppClient& fresh = client();
    ASSERT_FALSE(login(fresh, alice));
    ASSERT_TRUE(waitUntil([&] { return !events(fresh).offline.empty(); }));
    const QList<MessagePtr> history =
        fresh.conversationForChatter(bob, ConversationType::Chat)->loadNumbersOfMessages(10, std::numeric_limits<qint64>::max());
    ASSERT_EQ(history.size(), 3);
    // Nothing in the new store says who wrote these, so the client has to work it out from the
    // archived messages.
    EXPECT_TRUE(history[0]->isOutgoing);
    EXPECT_EQ(history[0]->from, alice);
    EXPECT_EQ(history[0]->deliveryState, MessageDeliveryState::Delivered);
}

TEST_F(XmppMessagingTest, PagesBeforeATimeComeOldestFirst)
{
    QString alice;
    XmppClient& a = loggedIn("alice", &alice);
    ConversationPtr c = a.conversationForChatter("bob", ConversationType::Chat);
    // Nothing is sent here: 30 messages are put straight into the store with times 1000 to 1029,
    // where message i has text i and id m followed by i.
    for (int i = 0; i < 30; ++i) {
        auto m = makeTextMessage("bob", QString::number(i));
        m->from = "bob";
        m->timestamp = 1000 + i;
        m->messageId = QString("m%1").arg(i);
        ASSERT_TRUE(a.insertMessageToDB(m));
    }
    auto m = makeTextMessage("bob", "dup");
    m->messageId = "m3";
    EXPECT_FALSE(a.insertMessageToDB(m)) << "an id is stored once";
    // The bound itself is left out: the 20 newest before 1025 have the times 1005 to 1024, that is
    // the texts 5 to 24, and they come oldest first.
    const QList<MessagePtr> page = c->loadNumbersOfMessages(20, 1025);
    ASSERT_EQ(page.size(), 20);
    EXPECT_EQ(page.front()->messageBodies[0].text, "5");
    EXPECT_EQ(page.back()->messageBodies[0].text, "24");
    EXPECT_TRUE(c->removeMessageWithId("m24"));
    // With m24 gone, the newest message before 1025 is the one at 1023.
    EXPECT_EQ(c->loadNumbersOfMessages(1, 1025).front()->messageId, "m23");
    EXPECT_TRUE(a.removeConversationByChatter("bob", true, false));
    for (const ConversationPtr& left : a.conversations())
        EXPECT_NE(left->chatter(), "bob");
}

// A peer's documents that cannot be shown (a location off the globe, no
// bodies, a text without its text) are dropped with a log line; the rest comes.
TEST_F(XmppMessagingTest, UnreadableDocumentsOfAPeerAreDropped)
{
    QString alice;
    XmppClient& a = loggedIn("alice", &alice);
    std::unique_ptr<RawPeer> raw = rawPeer();
    ASSERT_TRUE(raw);
    RawPeer& peer = *raw;
    // The last document is a valid one and serves as the marker: once it has been told, the four
    // before it have been handled.
    const char* documents[] = {
        R"({"bodies":[{"type":"loc","lat":39.9,"lng":1e15,"addr":"x"}]})",
        R"({"bodies":[]})",
        R"({"bodies":[{"type":"txt"}]})",
        R"({"bodies":[{"type":"txt","msg":12}]})",
        R"({"bodies":[{"type":"txt","msg":"last"}]})",
    };
    int n = 0;
    // The document is escaped, since its quotes and signs stand inside XML, and it is filled in
    // last, so that nothing in it is taken for a place still to be filled. The ids run from h0 to
    // h4.
    for (const char* doc : documents)
        peer.sendXml(QString(R"(<message type="chat" to="%1" id="h%2"><body>%3</body></message>)")
                         .arg(jid(alice))
                         .arg(n++)
                         .arg(QString::fromUtf8(doc).toHtmlEscaped()));
    ASSERT_TRUE(waitUntil([&] { return !events(a).received.empty(); }));
    drain();
    ASSERT_EQ(events(a).received.size(), 1u);
    EXPECT_EQ(events(a).received[0]->messageBodies[0].text, "last");
    EXPECT_TRUE(logged("cannot be read"));
    // The dropped documents must not be in the store either, not merely left untold.
    EXPECT_EQ(a.conversationForChatter(peer.username, ConversationType::Chat)->loadNumbersOfMessages(10, std::numeric_limits<qint64>::max()).size(), 1);
}

// Attachments go to their file as they arrive, within a limit per kind, only
// from web addresses; a picture sent in the clear is fetched once.
} // namespace

namespace {

} // namespace

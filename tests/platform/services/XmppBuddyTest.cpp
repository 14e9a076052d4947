// Friends and blocking of the XMPP client against the private Prosody.
#include "ImServerTest.h"

using namespace imtest;

namespace {

// Plays friend requests, refusals, removals and blocking between clients logged in to one test
// server, and checks what each client's delegate heard as well as what its own lists hold. A test
// acts through one client and then waits with waitUntil for the other side, since the effect has
// to travel over the server. The buddy helper looks a name up in the current list at each call,
// and accept turns the callback of an acceptance into a plain return value, so both can be used
// inside conditions and assertions.
class XmppBuddyTest : public ImServerTest {
protected:
    static std::optional<Buddy> buddy(const XmppClient& c, const QString& name)
    {
        for (const Buddy& b : c.buddyList())
            if (b.username == name)
                return b;
        return std::nullopt;
    }
    //! The chat server's answer to accepting `name`'s request.
    OptionalError accept(XmppClient& c, const QString& name)
    {
        // Two levels of optional: the outer one says whether an answer came at all, the inner one
        // whether that answer is an error. Success is therefore a filled outer optional around an
        // empty inner one.
        std::optional<OptionalError> answer;
        c.asyncAcceptBuddyRequest(name, [&](const OptionalError& e) { answer = e; });
        EXPECT_TRUE(waitUntil([&] { return answer.has_value(); })) << "no answer to accepting " << name.toStdString();
        // After a timeout the test is already marked failed above; the empty error only lets the
        // caller go on without reading an unset answer.
        return answer.value_or(OptionalError());
    }
};

TEST_F(XmppBuddyTest, AnAcceptedRequestMakesBothSidesFriends)
{
    QString alice, bob;
    XmppClient& a = loggedIn("alice", &alice);
    XmppClient& b = loggedIn("bob", &bob);
    EXPECT_EQ(code(a.addBuddy("", "x")), ErrorCode::InvalidArgument);
    ASSERT_FALSE(a.addBuddy(bob, QString::fromUtf8("爱丽丝,请求添加您为好友")));
    ASSERT_TRUE(waitUntil([&] { return !events(b).requests.empty(); }));
    EXPECT_EQ(events(b).requests[0], alice + QString::fromUtf8("|爱丽丝,请求添加您为好友"));
    ASSERT_TRUE(waitUntil([&] { return buddy(a, bob) && buddy(a, bob)->isPendingApproval; }));
    // State 0 with the pending flag is a request still open; once both are friends the test
    // expects 3 and no flag.
    EXPECT_EQ(buddy(a, bob)->followState, 0);

    struct Accepted : Delegate {
        QStringList names;
        void didAcceptBuddySucceed(const QString& u) override { names << u; }
    } told;
    b.addDelegate(&told);
    ASSERT_FALSE(accept(b, alice));
    // There is no wait between accept returning and this check, so the delegate has to be told no
    // later than the completion runs.
    EXPECT_EQ(told.names, QStringList{alice}) << "told once the server recorded it";
    EXPECT_TRUE(buddy(b, alice) && buddy(b, alice)->followState >= 2) << "the approval is in the roster by then";
    // Who never asked cannot be accepted: the server records nothing.
    QString carol;
    loggedIn("carol", &carol);
    EXPECT_EQ(code(accept(b, carol)), ErrorCode::UserNotFound);
    EXPECT_FALSE(buddy(b, carol) && buddy(b, carol)->followState >= 2);
    EXPECT_EQ(told.names, QStringList{alice});
    // The recorder lives on this test's stack, so it is detached once its last check is done.
    b.removeDelegate(&told);
    // The two lists change by separate pushes, so one wait covers both; the name is looked up
    // before its state is read because an entry may be absent.
    ASSERT_TRUE(waitUntil([&] {
        return buddy(a, bob) && buddy(a, bob)->followState == 3 && buddy(b, alice) && buddy(b, alice)->followState == 3;
    }));
    EXPECT_FALSE(buddy(a, bob)->isPendingApproval);
    EXPECT_EQ(events(a).accepted, std::vector<QString>{bob});
    EXPECT_TRUE(events(a).requests.empty()) << "the other half of the request is approved by itself";
    // Alice's client approving bob's asking back is no acceptance of a request of bob's.
    quietFor(300);
    EXPECT_TRUE(events(b).accepted.empty()) << "the accepter is told an acceptance";

    // The fetched list is the same as the one followed by pushes.
    bool fetched = false;
    a.asyncFetchBuddyList([&](const QList<Buddy>& list, const OptionalError& e) {
        EXPECT_FALSE(e);
        // This compares whole entries and their order, not just the names.
        EXPECT_EQ(list, a.buddyList());
        fetched = true;
    });
    ASSERT_TRUE(waitUntil([&] { return fetched; }));

    // Removing ends it on both sides.
    ASSERT_FALSE(a.removeBuddy(bob, true));
    // Checked without waiting: the remover's own list has to be changed by the time removeBuddy
    // returns.
    EXPECT_FALSE(buddy(a, bob));
    ASSERT_TRUE(waitUntil([&] { return !events(b).removed.empty(); }));
    EXPECT_EQ(events(b).removed[0], alice);
    // Bob's list may drop the entry or keep it at state 0; either counts as ended.
    ASSERT_TRUE(waitUntil([&] { return !buddy(b, alice) || buddy(b, alice)->followState == 0; }));
}

TEST_F(XmppBuddyTest, ARefusedRequestLeavesNoFriendship)
{
    QString alice, bob;
    XmppClient& a = loggedIn("alice", &alice);
    XmppClient& b = loggedIn("bob", &bob);
    ASSERT_FALSE(a.addBuddy(bob, "hello"));
    ASSERT_TRUE(waitUntil([&] { return !events(b).requests.empty(); }));
    ASSERT_FALSE(b.rejectBuddyRequest(alice, ""));
    ASSERT_TRUE(waitUntil([&] { return !events(a).rejected.empty(); }));
    EXPECT_EQ(events(a).rejected[0], bob);
    ASSERT_TRUE(waitUntil([&] { return !buddy(a, bob) || (buddy(a, bob)->followState == 0 && !buddy(a, bob)->isPendingApproval); }));

    XmppClient& nobody = client();
    EXPECT_EQ(code(nobody.addBuddy(bob, "x")), ErrorCode::NotLoggedIn);
    EXPECT_EQ(code(accept(nobody, bob)), ErrorCode::NotLoggedIn);
}

TEST_F(XmppBuddyTest, BlockingKeepsTheBlockedOut)
{
    QString alice, bob;
    XmppClient& a = loggedIn("alice", &alice);
    XmppClient& b = loggedIn("bob", &bob);
    ASSERT_FALSE(a.blockBuddy(bob));
    ASSERT_TRUE(waitUntil([&] { return a.blockedList().contains(bob); }));
    EXPECT_EQ(events(a).blocked, QStringList{bob});
    EXPECT_EQ(code(a.blockBuddy(bob)), ErrorCode::AlreadyDone);

    b.asyncSendMessage(makeTextMessage(alice, "let me in"), {});
    a.asyncSendMessage(makeTextMessage(bob, "to the blocked"), {});
    // Waiting for both answers makes the empty inbox below mean something: by then the server has
    // already refused bob's message.
    ASSERT_TRUE(waitUntil([&] { return !events(b).sent.empty() && !events(a).sent.empty(); }));
    EXPECT_TRUE(events(b).sent[0].second) << "a message to whoever blocks the sender fails";
    EXPECT_EQ(code(events(a).sent[0].second), 406);
    EXPECT_TRUE(events(a).received.empty());

    ASSERT_FALSE(a.unblockBuddy(bob));
    ASSERT_TRUE(waitUntil([&] { return a.blockedList().isEmpty(); }));
    b.asyncSendMessage(makeTextMessage(alice, "now?"), {});
    ASSERT_TRUE(waitUntil([&] { return !events(a).received.empty(); }));
}

} // namespace

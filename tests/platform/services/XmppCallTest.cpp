// Voice-call signalling of the XMPP client against the private Prosody.
#include "ImServerTest.h"

using namespace imtest;

namespace {

// Follows voice calls from ringing to their end on both sides and checks the status and reason
// each side is told. CallEvents appends every status change to calls and the matching session to
// sessions, so equal indexes belong together. The fixture's member logs a user in and attaches
// such a recorder, which heard returns by the order of the member calls: 0 is the caller, 1 the
// callee.
struct CallEvents : Delegate {
    std::vector<std::pair<int, int>> calls; // status, reason
    std::vector<CallSession> sessions;
    void callSessionStatusChanged(const CallSession& s, int status, int reason, const OptionalError&) override
    {
        calls.emplace_back(status, reason);
        sessions.push_back(s);
    }
};

class XmppCallTest : public ImServerTest {
protected:
    XmppClient& member(const char* prefix, QString* name)
    {
        XmppClient& c = loggedIn(prefix, name);
        listeners_.push_back(std::make_unique<CallEvents>());
        c.addDelegate(listeners_.back().get());
        return c;
    }
    CallEvents& heard(size_t i) { return *listeners_[i]; }
    std::vector<std::unique_ptr<CallEvents>> listeners_;
};

TEST_F(XmppCallTest, CallStatesOnBothSides)
{
    QString caller, callee;
    XmppClient& a = member("caller", &caller);
    XmppClient& b = member("callee", &callee);
    auto call1 = a.makeVoiceCall(callee);
    ASSERT_TRUE(call1);
    ASSERT_TRUE(waitUntil([&] { return !heard(1).calls.empty(); }));
    EXPECT_EQ(heard(1).calls[0].first, CallStatus::Ringing);
    EXPECT_TRUE(heard(1).sessions[0].isIncoming);
    ASSERT_FALSE(b.acceptCallSession(call1->sessionId));
    // The caller's first entry belongs to placing the call, so the acceptance is the second, at
    // index 1.
    ASSERT_TRUE(waitUntil([&] { return heard(0).calls.size() == 2; }));
    EXPECT_EQ(heard(0).calls[1].first, CallStatus::Accepted);
    ASSERT_FALSE(a.endCallSession(call1->sessionId, CallReason::Hangup));
    ASSERT_TRUE(waitUntil([&] { return heard(1).calls.size() == 3; }));
    EXPECT_EQ(heard(1).calls[2], std::make_pair(CallStatus::Disconnected, CallReason::Hangup));

    // Refused before it connects.
    auto call2 = a.makeVoiceCall(callee);
    // The lists run on across calls: the callee has three entries from the first, so the new
    // ringing is the fourth.
    ASSERT_TRUE(waitUntil([&] { return heard(1).calls.size() == 4; }));
    ASSERT_FALSE(b.endCallSession(call2->sessionId, CallReason::Reject));
    ASSERT_TRUE(waitUntil([&] { return heard(0).calls.size() == 5; }));
    EXPECT_EQ(heard(0).calls[4], std::make_pair(CallStatus::Disconnected, CallReason::Reject));
    EXPECT_EQ(code(b.acceptCallSession("nosuchcall")), ErrorCode::UserNotFound);
}

} // namespace

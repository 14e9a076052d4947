/*
 * Plays a voice call between the app's client and a peer client over the test server while the
 * call screen is read and tapped. A Ring delegate on the called side captures the incoming
 * session; the screen is built from the session of the app's side, and the peer ends the call with
 * the id it holds itself. The outcome comes back as the text of an insertCallMessage notification,
 * so watch() has to run before a call can end.
 */
#include "ChatServerTest.h"

#include "chat/CallSessionViewController.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Label.h"
#include "platform/testing/TestDriver.h"

#include <gtest/gtest.h>

using namespace chattest;
using chat::CallSessionViewController;

namespace {

TEST(CallTimeTextTest, Unpadded)
{
    // Below a minute the prefix is a fixed "00:"; above it each unit is printed without padding.
    // 3725 s is 1 h, 2 min and 5 s, so "1:2:5".
    struct Case {
        qint64 seconds;
        QString text;
    } cases[] = {{0, "00:0"}, {59, "00:59"}, {65, "1:5"}, {3725, "1:2:5"}};
    for (const Case& c : cases)
        EXPECT_EQ(CallSessionViewController::timeText(c.seconds), c.text);
}

//! Catches the ringing of an incoming call.
struct Ring : Delegate {
    std::optional<CallSession> incoming;
    void callSessionStatusChanged(const CallSession& s, int status, int, const OptionalError&) override
    {
        // Status changes of outgoing sessions and later stages of the call are ignored, so the
        // stored copy stays the one taken at ringing.
        if (s.isIncoming && status == CallStatus::Ringing)
            incoming = s;
    }
};

class CallScreenTest : public ChatServerTest {
protected:
    //! Posted outcome texts.
    QStringList outcomes()
    {
        return outcomes_;
    }
    void watch()
    {
        // The observer is registered under `this`, the key TearDown() removes it by.
        platform::NotificationCenter::defaultCenter().addObserver(this, "insertCallMessage", [this](const platform::Notification& n) {
            outcomes_ << n.object.value<MessagePtr>()->messageBodies[0].text;
        });
    }
    void TearDown() override
    {
        // The callback appends to this fixture's list, so it has to go before the fixture does.
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        ChatServerTest::TearDown();
    }
    QStringList outcomes_;
};

TEST_F(CallScreenTest, IncomingCallAnsweredTimedAndEnded)
{
    me();
    QString peerName;
    XmppClient& p = peer(&peerName);
    watch();
    Ring ring;
    // Registered before the peer calls, so the ringing cannot be missed.
    Client::shared().addDelegate(&ring);
    auto out = p.makeVoiceCall(myName_);
    ASSERT_TRUE(out);
    ASSERT_TRUE(waitUntil([&] { return ring.incoming.has_value(); }, 15000));
    Client::shared().removeDelegate(&ring);

    auto* root = new ui::ViewController();
    show(root);
    auto* call = CallSessionViewController::initCallInWithSession(*ring.incoming);
    root->presentViewController(call, false);
    EXPECT_EQ(call->statusLabel()->text(), "等待接听...");
    EXPECT_TRUE(call->answerButton()->isVisible());
    EXPECT_FALSE(call->silenceButton()->isVisible());
    screenshotForReview("chat_incoming_call");
    ui::TestDriver::tap(call->answerButton());
    ASSERT_TRUE(waitUntil([&] { return call->statusLabel()->text() == "可以通话了..."; }, 15000));
    EXPECT_FALSE(call->answerButton()->isVisible());
    EXPECT_TRUE(call->silenceButton()->isVisible());
    // 65 s are 1 min and 5 s, shown as "1:5".
    advance(65);
    EXPECT_EQ(call->timeLabel()->text(), "1:5");
    // Mute only changes its button.
    ui::TestDriver::tap(call->silenceButton());
    EXPECT_TRUE(call->silenceButton()->isSelected());

    // Becomes null if the screen is deleted when the call ends, so the timer is checked only on a
    // living screen.
    QPointer<CallSessionViewController> alive(call);
    p.endCallSession(out->sessionId, CallReason::Hangup);
    ASSERT_TRUE(waitUntil([&] { return !outcomes().isEmpty(); }, 15000));
    EXPECT_EQ(outcomes(), QStringList{"语音通话结束"});
    // The timer went with the call.
    if (alive) {
        EXPECT_FALSE(alive->isTimerRunning());
    }
}

TEST_F(CallScreenTest, OutgoingCallRefusedOrCancelled)
{
    me();
    QString peerName;
    XmppClient& p = peer(&peerName);
    watch();
    Ring ring;
    // Here the peer is called, so the delegate listens on its client.
    p.addDelegate(&ring);
    auto session = Client::shared().makeVoiceCall(peerName);
    ASSERT_TRUE(session);
    auto* root = new ui::ViewController();
    show(root);
    auto* call = CallSessionViewController::initCallOutWithSession(*session);
    root->presentViewController(call, false);
    EXPECT_EQ(call->statusLabel()->text(), "正在建立连接...");
    EXPECT_FALSE(call->answerButton()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return ring.incoming.has_value(); }, 15000));
    // The peer refuses with the id of the session that rang on its side.
    p.endCallSession(ring.incoming->sessionId, CallReason::Reject);
    ASSERT_TRUE(waitUntil([&] { return !outcomes().isEmpty(); }, 15000));
    EXPECT_EQ(outcomes(), QStringList{"对方拒接语音通话"});
    p.removeDelegate(&ring);
}

} // namespace

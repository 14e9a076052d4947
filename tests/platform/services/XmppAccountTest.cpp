// Accounts of the XMPP client against the test program's private Prosody.
#include "ImServerTest.h"

#include "platform/core/Reachability.h"

#include <QTcpServer>

using namespace imtest;

namespace {

class XmppAccountTest : public ImServerTest {};

TEST_F(XmppAccountTest, RegistrationAndLoginAnswerEachCode)
{
    // A fresh name is needed because the first registration must succeed and the second must then
    // find the name taken.
    const QString name = testsupport::ProsodyServer::freshName("acct");
    XmppClient& c = client();
    EXPECT_EQ(code(registerAccount(c, name)), 0);
    EXPECT_EQ(code(registerAccount(c, name)), ErrorCode::UserAlreadyExists);
    EXPECT_EQ(code(login(c, name, "wrong-password")), ErrorCode::AuthenticationFailure);
    EXPECT_FALSE(c.isLoggedIn());
    // An unknown account gets the same code as a wrong password, so a caller cannot tell the two
    // apart.
    EXPECT_EQ(code(login(c, testsupport::ProsodyServer::freshName("nobody"))), ErrorCode::AuthenticationFailure);

    LoginInfo info;
    bool done = false;
    c.asyncLoginWithUsername(name, "secret1", [&](const LoginInfo& i, const OptionalError& e) {
        EXPECT_FALSE(e);
        info = i;
        done = true;
    });
    // The completion needs the event loop, which runs only in waitUntil(). A caller can therefore
    // finish its own set-up after the call before any answer arrives.
    EXPECT_FALSE(done) << "the completion never runs inside the call";
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(info.value("username").toString(), name);
    EXPECT_TRUE(c.isLoggedIn());
    EXPECT_TRUE(c.isConnected());
    // A login while logged in is answered with a code of its own and leaves the session as it is.
    EXPECT_EQ(code(login(c, name)), ErrorCode::AlreadyDone);
    // The connection state is reported apart from the login's completion, so it is waited for. The
    // later calls of back() also rely on the list not being empty.
    ASSERT_TRUE(waitUntil([&] { return !events(c).states.empty(); }));
    EXPECT_EQ(events(c).states.back(), ConnectionState::Connected);

    LoginInfo last;
    done = false;
    c.asyncLogoffWithUnbindDeviceToken(false, [&](const LoginInfo& i, const OptionalError& e) {
        EXPECT_FALSE(e);
        last = i;
        done = true;
    });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    // The log-off hands over the login data it ends, while loginInfo() of the client is already
    // empty.
    EXPECT_EQ(last.value("username").toString(), name);
    EXPECT_FALSE(c.isLoggedIn());
    EXPECT_TRUE(c.loginInfo().isEmpty());
    ASSERT_TRUE(waitUntil([&] { return events(c).states.back() == ConnectionState::Disconnected; }));
}

TEST_F(XmppAccountTest, LocalChecksAndAnUnreachableServer)
{
    // Nothing listens on the port of a closed listener.
    QTcpServer probe;
    // Port 0 lets the system choose a free port; once the listener is closed, a connection to it
    // is refused at once.
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const int closed = probe.serverPort();
    probe.close();
    XmppClient& offline = client(config(closed));
    EXPECT_EQ(code(login(offline, "someone")), ErrorCode::ServerNotReachable);
    EXPECT_EQ(code(registerAccount(offline, "someone")), ErrorCode::ServerNotReachable);

    XmppClient& c = client();
    const struct {
        const char* name;
        const char* password;
    } invalid[] = {{"", "secret1"}, {"with space", "secret1"}, {"a@b", "secret1"}, {"fine", ""}};
    // Empty names, spaces and an "@", which separates name and domain in an XMPP address, are
    // refused, as is an empty password. Both calls must give the same answer.
    for (const auto& i : invalid) {
        EXPECT_EQ(code(registerAccount(c, i.name, i.password)), ErrorCode::InvalidArgument) << i.name;
        EXPECT_EQ(code(login(c, i.name, i.password)), ErrorCode::InvalidArgument) << i.name;
    }
    // The server is still running here, so the code comes from the reported lack of a network
    // alone.
    platform::Reachability::setOverride(false);
    EXPECT_EQ(code(login(c, "someone")), ErrorCode::ServerNotReachable);
}

TEST_F(XmppAccountTest, ASilentServerTimesOut)
{
    testsupport::TcpProxy& silent = proxy();
    // The proxy accepts the connection but passes no answer on, so only the client's own time
    // limit can end the login.
    silent.setStalled(true);
    XmppClient& c = client(config(silent.port()));
    bool done = false;
    OptionalError error;
    c.asyncLoginWithUsername("someone", "secret1", [&](const LoginInfo&, const OptionalError& e) {
        error = e;
        done = true;
    });
    // The clock may move only after the login has reached the proxy; before that the time-out
    // might not be running yet.
    ASSERT_TRUE(waitUntil([&] { return silent.connectionCount() > 0; }));
    EXPECT_FALSE(done);
    // One second more than the limit is enough, and the test does not have to wait for it in real
    // time.
    advance(c.config().loginTimeout + 1);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(code(error), ErrorCode::ServerTimeout);

    // A registration times out alike; its time-out goes with a client that
    // is gone before it.
    OptionalError registration;
    done = false;
    c.asyncRegisterNewAccount("someone", "secret1", [&](const OptionalError& e) {
        registration = e;
        done = true;
    });
    XmppClient& gone = client(config(silent.port()));
    bool answered = false;
    gone.asyncRegisterNewAccount("nobody", "secret1", [&](const OptionalError&) { answered = true; });
    // Three connections are the login's, this registration's and the one of the client about to
    // go. Both requests are then under way when that client is dropped.
    ASSERT_TRUE(waitUntil([&] { return silent.connectionCount() >= 3; }));
    dropClient(gone);
    advance(c.config().loginTimeout + 1);
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(code(registration), ErrorCode::ServerTimeout);
    // The dropped client's completion must not run, although the time passed its limit as well.
    EXPECT_FALSE(answered);
}

TEST_F(XmppAccountTest, AutomaticLoginRunsAtTheNextLaunch)
{
    const QString name = testsupport::ProsodyServer::freshName("auto");
    QTemporaryDir folder;
    {
        XmppClient& first = client(config(), folder.path());
        // An empty error means success, hence ASSERT_FALSE here and at the other logins.
        ASSERT_FALSE(registerAccount(first, name));
        ASSERT_FALSE(login(first, name));
        first.setIsAutoLoginEnabled(true);
        // Dropping the client ends the first "launch"; what the next one knows can come only from
        // the shared folder.
        dropClient(first);
    }
    XmppClient& again = client(config(), folder.path());
    EXPECT_TRUE(again.isAutoLoginEnabled());
    EXPECT_EQ(again.loginInfo().value("username").toString(), name) << "known before the login ran";
    again.applicationDidFinishLaunching({});
    // Automatic login reports twice: at the start with false, then at the end with true and the
    // error, which is empty here.
    ASSERT_TRUE(waitUntil([&] { return events(again).autoLogins.size() == 2; }));
    EXPECT_FALSE(events(again).autoLogins[0].first);
    EXPECT_TRUE(events(again).autoLogins[1].first);
    EXPECT_FALSE(events(again).autoLogins[1].second);
    EXPECT_TRUE(again.isLoggedIn());
    EXPECT_EQ(again.currentUsername(), name);

    // Log-off ends automatic login for the launch after.
    bool done = false;
    again.asyncLogoffWithUnbindDeviceToken(true, [&](const LoginInfo&, const OptionalError&) { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    XmppClient& third = client(config(), folder.path());
    EXPECT_FALSE(third.isAutoLoginEnabled());
    third.applicationDidFinishLaunching({});
    // Pending events are run first, since an automatic login begun by mistake would report only
    // then.
    drain();
    EXPECT_TRUE(events(third).autoLogins.empty());
}

TEST_F(XmppAccountTest, ASecondDeviceEndsTheFirstSession)
{
    QString name;
    XmppClient& phone = loggedIn("twice", &name);
    phone.setIsAutoLoginEnabled(true);
    XmppClient& tablet = client();
    ASSERT_FALSE(login(tablet, name));
    // The phone is told exactly once that another device took over.
    ASSERT_TRUE(waitUntil([&] { return events(phone).otherDevice == 1; }));
    EXPECT_FALSE(phone.isLoggedIn());
    // Automatic login is switched off as well; otherwise the phone would end the tablet's session
    // in turn at its next launch.
    EXPECT_FALSE(phone.isAutoLoginEnabled());
    EXPECT_TRUE(tablet.isLoggedIn());
    EXPECT_EQ(events(phone).states.back(), ConnectionState::Disconnected);
}

TEST_F(XmppAccountTest, LoggingInAsAnotherAccountEndsTheFirst)
{
    QString first;
    XmppClient& c = loggedIn("first", &first);
    const QString second = testsupport::ProsodyServer::freshName("second");
    ASSERT_FALSE(registerAccount(c, second));
    // No log-off comes before this: the login itself replaces the session, unlike a login under
    // the same name, which gives AlreadyDone.
    ASSERT_FALSE(login(c, second));
    EXPECT_EQ(c.currentUsername(), second);
    EXPECT_TRUE(c.isConnected());
    ASSERT_TRUE(c.conversationForChatter("x", ConversationType::Chat));
}

TEST_F(XmppAccountTest, ACutConnectionComesBackByItself)
{
    // The client connects through the proxy so that the test can break its link while the server
    // keeps running.
    testsupport::TcpProxy& link = proxy();
    const QString name = testsupport::ProsodyServer::freshName("cut");
    XmppClient& c = client(config(link.port()));
    ASSERT_FALSE(registerAccount(c, name));
    ASSERT_FALSE(login(c, name));
    // The first Connected must be recorded before the cut, as the whole sequence is compared at
    // the end.
    ASSERT_TRUE(waitUntil([&] { return !events(c).states.empty(); }));
    link.cut();
    ASSERT_TRUE(waitUntil([&] { return events(c).states.back() == ConnectionState::Disconnected; }));
    EXPECT_TRUE(c.isLoggedIn()) << "still the account's session while it reconnects";
    // Reconnecting waits for a delay, which this one second covers.
    advance(1);
    ASSERT_TRUE(waitUntil([&] { return events(c).states.back() == ConnectionState::Connected; }));
    // The exact list also shows that no state was reported twice and no failed attempt came in
    // between.
    EXPECT_EQ(events(c).states, (std::vector<ConnectionState>{ConnectionState::Connected, ConnectionState::Disconnected,
                                                               ConnectionState::Connected}));
}

TEST_F(XmppAccountTest, PushOptionsAndTokenFollowTheAccount)
{
    QString name;
    XmppClient& phone = loggedIn("push", &name);
    EXPECT_TRUE(phone.setApnsNickname("张老师"));
    // Read after the nickname was set, so the options carry it and the later comparison covers it
    // too.
    PushOptions options = phone.pushOptions();
    options.displayStyle = 1;
    options.noDisturbing = true;
    // From 22 to 7 the quiet hours pass midnight, so the start is larger than the end and must not
    // be rejected or swapped.
    options.noDisturbingStartH = 22;
    options.noDisturbingEndH = 7;
    phone.asyncUpdatePushOptions(options);
    phone.didRegisterForRemoteNotificationsWithDeviceToken(QByteArray::fromHex("a1b2"));
    bool done = false;
    phone.asyncLogoffWithUnbindDeviceToken(false, [&](const LoginInfo&, const OptionalError&) { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));

    XmppClient& other = client();
    ASSERT_FALSE(login(other, name));
    // The options come from the server to another client and may arrive after the login is
    // answered, so they are waited for.
    ASSERT_TRUE(waitUntil([&] { return other.pushOptions() == options; }));
    EXPECT_EQ(other.pushOptions().nickname, "张老师");
}

} // namespace

/*
 * Connects a screen test to two servers: the loopback platform server, which answers from `state`,
 * and the private Prosody, which carries the chat traffic. SetUp comes first, then loginApp, since
 * the peer helpers use the app's client and user name. Every account goes through registerAndLogin
 * and is then added to `state`, so both servers know the same user. The asynchronous helpers wait
 * for their callback or for the client's own lists before they return, which lets a test use the
 * result at once.
 */
#include "ContactsTest.h"

#include "models/session/LoginCache.h"
#include "models/store/ChatDB.h"
#include "models/store/NoticeCommand.h"
#include "platform/core/UserDefaults.h"
#include "shell/ShellScreens.h"

#include <optional>

namespace contactstest {

// The name is the part of the message before the first comma: "赵家长,请求添加您为好友" stores 赵家长, and a
// message without a comma is stored whole. The lookup before the save keeps a request that is
// already stored from getting a second row.
void RequestGlue::didReceiveBuddyRequest(const QString& username, const QString& message)
{
    IMInfo n = NoticeCommand::make(NoticeCommand::Event::FriendRequest);
    n.infouserid = username;
    n.groupname = message.section(QLatin1Char(','), 0, 0);
    ChatDB db;
    db.createDataBase();
    if (!db.selectIMInfobyfriend(n))
        db.saveIMInfo(n);
}

namespace {
// Port 0 means Prosody's own port; any other value, such as a proxy's, replaces only the port,
// while the domains stay the server's.
platform::im::xmpp::ServerConfig configFor(int port)
{
    auto& server = testsupport::ProsodyServer::shared();
    platform::im::xmpp::ServerConfig c;
    c.host = QStringLiteral("127.0.0.1");
    c.port = port ? port : server.c2sPort();
    c.chatDomain = server.domain();
    c.groupDomain = server.groupDomain();
    return c;
}

// The registration's error is ignored, so an account that could not be made shows up as a failed
// login. The result is true only if both callbacks came in time and the login reported no error.
bool registerAndLogin(testsupport::AppTest& test, XmppClient& c, const QString& name,
                      const std::function<bool(const std::function<bool()>&, int)>& wait)
{
    bool done = false;
    c.registerSDKWithAppKey(QStringLiteral("schoolhome#home"), QStringLiteral("cert"));
    c.asyncRegisterNewAccount(name, QStringLiteral("secret1"), [&](const platform::im::OptionalError&) { done = true; });
    if (!wait([&] { return done; }, 15000))
        return false;
    // Reset, or the second wait would end at once on the registration's flag.
    done = false;
    platform::im::OptionalError error;
    c.asyncLoginWithUsername(name, QStringLiteral("secret1"), [&](const platform::im::LoginInfo&, const platform::im::OptionalError& e) {
        error = e;
        done = true;
    });
    (void)test;
    return wait([&] { return done; }, 15000) && !error;
}
} // namespace

void ContactsTest::SetUp()
{
    ScreenTest::SetUp();
    auto& prosody = testsupport::ProsodyServer::shared();
    ASSERT_TRUE(prosody.ensureRunning()) << prosody.error().toStdString();
    // Group numbers as fixed as the account names (the screens show them).
    XmppClient::setGroupIdSource([] { return testsupport::ProsodyServer::freshName(QStringLiteral("g")); });
    server();
    state.install(server());
    // A screen that opens a chat gets a stub instead, and `chats` records it in the order of
    // opening, so `chats.last()` is the latest one. The list holds plain pointers and owns
    // nothing.
    shell::ShellScreens::shared().chat = [this](const QString& chatter, bool isGroup) -> ui::ViewController* {
        auto* stub = new ChatStub(chatter, isGroup);
        chats << stub;
        return stub;
    };
}

// The clients go before the proxy, because the app's connection may run through it. `app_` points
// into the shared client and must not be used after resetShared.
void ContactsTest::TearDown()
{
    chats.clear();
    ScreenTest::TearDown();
    peers_.clear();
    platform::im::Client::resetShared();
    proxy_.reset();
    drain();
}

bool ContactsTest::until(const std::function<bool()>& done, int timeoutMs) { return waitUntil(done, timeoutMs); }

// Made on first use, so a test that never asks for it has none. Call it before loginApp to have a
// port to pass in.
testsupport::TcpProxy& ContactsTest::proxy()
{
    if (!proxy_)
        proxy_ = std::make_unique<testsupport::TcpProxy>(testsupport::ProsodyServer::shared().c2sPort());
    return *proxy_;
}

void ContactsTest::loginApp(const QString& displayName, int port)
{
    me_ = testsupport::ProsodyServer::freshName(QStringLiteral("u"));
    appDir_ = std::make_unique<QTemporaryDir>();
    auto client = std::make_unique<XmppClient>(configFor(port), appDir_->path());
    // Taken before the move, which leaves `client` empty; the shared slot owns the object from
    // then on.
    app_ = client.get();
    platform::im::Client::setShared(std::move(client));
    auto wait = [this](const std::function<bool()>& f, int ms) { return waitUntil(f, ms); };
    ASSERT_TRUE(registerAndLogin(*this, *app_, me_, wait)) << "login of the app's user";
    auto& d = platform::UserDefaults::standard();
    d.setString(me_, QStringLiteral("userid"));
    d.setString(displayName, QStringLiteral("userName"));
    d.setString(QStringLiteral("P_TEACHER"), QStringLiteral("roleid"));
    state.addUser({me_, displayName, QStringLiteral("13900000000"), QString(), QStringLiteral("P_TEACHER"), QStringLiteral("301")});
}

// Peers connect straight to the server, so cutting the proxy leaves them online. The returned
// reference stays valid when more peers are added, because the vector holds pointers and not the
// clients themselves.
XmppClient& ContactsTest::peer(const QString& displayName, QString* name)
{
    const QString n = testsupport::ProsodyServer::freshName(QStringLiteral("p"));
    dirs_.push_back(std::make_unique<QTemporaryDir>());
    peers_.push_back(std::make_unique<XmppClient>(configFor(0), dirs_.back()->path()));
    auto wait = [this](const std::function<bool()>& f, int ms) { return waitUntil(f, ms); };
    EXPECT_TRUE(registerAndLogin(*this, *peers_.back(), n, wait)) << "login of the peer";
    state.addUser({n, displayName, QStringLiteral("1380000") + n.right(4), QString(), QStringLiteral("P_USER"),
                   QStringLiteral("301")});
    if (name)
        *name = n;
    return *peers_.back();
}

// Unlike in peer(), `name` must not be null here. The request has to reach the app before it can
// be accepted, and the friendship counts as made once the app's roster shows followState 3.
XmppClient& ContactsTest::friendPeer(const QString& displayName, QString* name)
{
    XmppClient& p = peer(displayName, name);
    struct Heard : platform::im::Delegate {
        QStringList from;
        void didReceiveBuddyRequest(const QString& u, const QString&) override { from << u; }
    } heard;
    app().addDelegate(&heard);
    EXPECT_FALSE(p.addBuddy(me(), displayName + QStringLiteral(",请求添加您为好友")));
    const QString n = *name;
    EXPECT_TRUE(until([&] { return heard.from.contains(n); }));
    // `heard` lives on this stack frame, so it has to leave the client before the function
    // returns.
    app().removeDelegate(&heard);
    // The outer optional tells whether the callback came, the inner one whether it carried an
    // error.
    std::optional<platform::im::OptionalError> accepted;
    app().asyncAcceptBuddyRequest(n, [&](const platform::im::OptionalError& e) { accepted = e; });
    EXPECT_TRUE(until([&] { return accepted.has_value(); }));
    EXPECT_FALSE(accepted.value_or(platform::im::OptionalError()));
    EXPECT_TRUE(until([&] {
        for (const auto& b : app().buddyList())
            if (b.username == n && b.followState == 3)
                return true;
        return false;
    }));
    return p;
}
// The error is not kept: a group that could not be made fails the wait and comes back with an
// empty groupId.
platform::im::Group ContactsTest::create(XmppClient& owner, const QString& subject, platform::im::GroupStyle style,
                                         const QStringList& invitees, const QString& description)
{
    platform::im::Group made;
    owner.asyncCreateGroup(subject, description, invitees, QStringLiteral(""), style,
                           [&](const platform::im::Group& g, const platform::im::OptionalError&) { made = g; });
    EXPECT_TRUE(until([&] { return !made.groupId.isEmpty(); }));
    return made;
}
// The id 301 is also the school given to the users in loginApp and peer(), so the three places set
// here have to keep the same number.
void ContactsTest::atSchool()
{
    MySchoolInfo school;
    school.schoolid = QStringLiteral("301");
    school.schoolname = QStringLiteral("实验小学");
    LoginCache::shareInstance().p_schoollist = {school};
    state.addSchool(QStringLiteral("301"), QStringLiteral("实验小学"));
    platform::UserDefaults::standard().setString(QStringLiteral("301"), QStringLiteral("schoolid"));
}

ui::NavigationController* ContactsTest::open(ui::ViewController* screen)
{
    auto* nav = new ui::NavigationController(screen);
    show(nav);
    ui::TestDriver::settle();
    return nav;
}

} // namespace contactstest

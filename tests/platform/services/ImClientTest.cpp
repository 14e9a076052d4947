/*
 * Tests the file-backed chat client through its callbacks, its delegate events and the files it
 * keeps under the app home. Calls answer later, so the helpers start one and then move the clock
 * with advance(1) to have the answer before they return. Accounts and the session live in files,
 * which lets relaunch() play a second run of the app by replacing the client object. Failures are
 * ordered beforehand, with failNext() for a single call or an environment variable for every call.
 */
#include "support/AppTest.h"

#include "platform/core/AppHome.h"
#include "platform/core/Reachability.h"
#include "platform/services/im/LocalClient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPasswordDigestor>

#include <optional>

using namespace platform::im;

namespace {

// Writes the callbacks as short strings into one list, so a single comparison checks their order
// and their content together.
class RecordingDelegate : public Delegate {
public:
    QStringList events;
    // Filled by the will callback alone, so it gains one entry for each automatic login; the error
    // given to the did callback is not kept.
    std::vector<OptionalError> autoLoginErrors;
    void willAutoLoginWithInfo(const LoginInfo& info, const OptionalError& e) override
    {
        events << QStringLiteral("will:") + info.value("username").toString();
        autoLoginErrors.push_back(e);
    }
    void didAutoLoginWithInfo(const LoginInfo& info, const OptionalError& e) override
    {
        events << QStringLiteral("did:") + info.value("username").toString();
    }
    // The state appears as its enum number: "state:0" follows a successful automatic login,
    // "state:1" a login from another device.
    void didConnectionStateChanged(ConnectionState s) override { events << QStringLiteral("state:%1").arg(int(s)); }
    void didLoginFromOtherDevice() override { events << QStringLiteral("otherDevice"); }
    void didBindDeviceWithError(const OptionalError& e) override
    {
        // 0 stands for no error, so a successful binding reads "bind:0".
        events << QStringLiteral("bind:%1").arg(e ? e->errorCode : 0);
    }
};

class ImClientTest : public testsupport::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        client = std::make_unique<LocalClient>();
        // A failed assertion here ends the set-up, and the test body is then not run.
        ASSERT_FALSE(client->registerSDKWithAppKey("org#app", "hchcapp-dev"));
    }
    void TearDown() override
    {
        client.reset();
        AppTest::TearDown();
    }

    OptionalError registerAccount(const QString& name, const QString& password)
    {
        // Starts as an error, so a callback that never comes reads as a failure and not as a
        // success.
        OptionalError result = Error{-1, {}};
        client->asyncRegisterNewAccount(name, password, [&](const OptionalError& e) { result = e; });
        advance(1);
        return result;
    }

    // Without the called flag, a missing answer would look the same as a login without error,
    // since both leave error empty.
    struct LoginResult {
        bool called = false;
        LoginInfo info;
        OptionalError error;
    };
    LoginResult login(const QString& name, const QString& password)
    {
        LoginResult r;
        client->asyncLoginWithUsername(name, password, [&](const LoginInfo& info, const OptionalError& e) {
            r.called = true;
            r.info = info;
            r.error = e;
        });
        // The callback writes into a local, so the clock has to pass the client's latency before
        // this method returns.
        advance(1);
        return r;
    }

    // A later launch of the app: a new client over the same files.
    void relaunch()
    {
        // The new client is built before the assignment destroys the old one, so for a moment both
        // exist over the same files. A test that needs the old one gone first calls client.reset()
        // itself.
        client = std::make_unique<LocalClient>();
        ASSERT_FALSE(client->registerSDKWithAppKey("org#app", "hchcapp-dev"));
    }

    std::unique_ptr<LocalClient> client;
};

TEST_F(ImClientTest, LoginAnswersOnTheMainQueueAfterItsLatency)
{
    ASSERT_FALSE(registerAccount("312", "312"));
    bool called = false;
    client->asyncLoginWithUsername("312", "312", [&](const LoginInfo&, const OptionalError&) { called = true; });
    // Draining the queue must not deliver the answer yet; that takes the clock moving on by
    // latency().
    drain();
    EXPECT_FALSE(called);
    advance(client->latency());
    EXPECT_TRUE(called);
    EXPECT_TRUE(client->isLoggedIn());
    EXPECT_EQ(client->currentUsername(), "312");
}

TEST_F(ImClientTest, LoginErrorCodesByCase)
{
    ASSERT_FALSE(registerAccount("312", "312"));
    struct Case {
        const char* name;
        const char* password;
        // An unknown name and a wrong password have different codes, and an empty name or password
        // is refused as an argument, even when the other half is right.
        int code;
    } cases[] = {
        {"999", "999", ErrorCode::UserNotFound},
        {"312", "wrong", ErrorCode::AuthenticationFailure},
        {"", "312", ErrorCode::InvalidArgument},
        {"312", "", ErrorCode::InvalidArgument},
    };
    for (const Case& c : cases) {
        const LoginResult r = login(c.name, c.password);
        ASSERT_TRUE(r.called) << c.name;
        ASSERT_TRUE(r.error.has_value()) << c.name << "/" << c.password;
        EXPECT_EQ(r.error->errorCode, c.code) << c.name << "/" << c.password;
        EXPECT_TRUE(r.info.isEmpty());
        EXPECT_FALSE(client->isLoggedIn());
    }
    ASSERT_FALSE(login("312", "312").error);
    // A second login while logged in is refused, but the session that is already there stays.
    const LoginResult again = login("312", "312");
    ASSERT_TRUE(again.error);
    EXPECT_EQ(again.error->errorCode, ErrorCode::AlreadyDone);
    EXPECT_TRUE(client->isLoggedIn());
}

TEST_F(ImClientTest, UnknownAccountCanRegisterAndThenLogIn)
{
    const LoginResult first = login("312", "312");
    ASSERT_TRUE(first.error);
    // The code has to be UserNotFound and not AuthenticationFailure, because it tells a caller
    // that registering the name can help.
    ASSERT_EQ(first.error->errorCode, ErrorCode::UserNotFound);
    ASSERT_FALSE(registerAccount("312", "312"));
    const LoginResult second = login("312", "312");
    EXPECT_FALSE(second.error);
    EXPECT_EQ(second.info.value("username").toString(), "312");
}

TEST_F(ImClientTest, UnreachableNetworkAnswers1003)
{
    ASSERT_FALSE(registerAccount("312", "312"));
    // Set only once the account exists, so the failure cannot come from an unknown name.
    platform::Reachability::setOverride(false);
    const LoginResult r = login("312", "312");
    ASSERT_TRUE(r.error);
    EXPECT_EQ(r.error->errorCode, ErrorCode::ServerNotReachable);
}

TEST_F(ImClientTest, RegisteringATakenNameFailsAndKeepsTheFirstPassword)
{
    ASSERT_FALSE(registerAccount("312", "312"));
    const OptionalError e = registerAccount("312", "other");
    ASSERT_TRUE(e);
    EXPECT_EQ(e->errorCode, ErrorCode::UserAlreadyExists);
    // The first password still works, so the refused registration did not overwrite the account.
    EXPECT_FALSE(login("312", "312").error);
}

TEST_F(ImClientTest, AccountsSurviveARelaunchAndKeepNoPasswordInTheClear)
{
    ASSERT_FALSE(registerAccount("312", "secret-312"));
    relaunch();
    EXPECT_TRUE(client->hasAccount("312"));
    EXPECT_FALSE(login("312", "secret-312").error);
    QFile f(platform::AppHome::resolve("Library/im/accounts.json"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains("secret-312"));
    // Masks out the read bits of group and others; an empty result means neither can read the
    // file.
    EXPECT_EQ(f.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
}

TEST_F(ImClientTest, AccountsStoredWithTheStandardKeyDerivationStillLogIn)
{
    // An accounts file whose digest is PBKDF2-HMAC-SHA256, 10,000 rounds, as
    // earlier versions wrote it: the stored passwords stay valid.
    const QByteArray salt = QByteArray::fromHex("00112233445566778899aabbccddeeff");
    const QByteArray digest =
        QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, "secret-77", salt, 10000, 32);
    QJsonObject account{{"salt", QString::fromLatin1(salt.toBase64())}, {"digest", QString::fromLatin1(digest.toBase64())}};
    ASSERT_TRUE(platform::AppHome::ensureDir(platform::AppHome::resolve("Library/im")));
    QFile f(platform::AppHome::resolve("Library/im/accounts.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file maps each name to its salt and digest, both in base64: {"accounts": {"77": {"salt":
    // ..., "digest": ...}}}.
    f.write(QJsonDocument(QJsonObject{{"accounts", QJsonObject{{"77", account}}}}).toJson());
    f.close();
    relaunch();
    // One character short of the real password, which shows that the stored digest is really
    // compared.
    EXPECT_EQ(login("77", "secret-7").error->errorCode, ErrorCode::AuthenticationFailure);
    EXPECT_FALSE(login("77", "secret-77").error);
}

TEST_F(ImClientTest, ChosenErrorCodesAnswerTheNextCallsOnly)
{
    ASSERT_FALSE(registerAccount("312", "312"));
    for (int code : {404, 1003, 1004, 1005, 1009}) {
        // Holds for one call, so it is set again in each round. The credentials are right every
        // time, so the error can only come from here, and it returns with the number that was
        // asked for.
        client->failNext(LocalClient::Operation::Login, code);
        const LoginResult r = login("312", "312");
        ASSERT_TRUE(r.error) << code;
        EXPECT_EQ(r.error->errorCode, code);
        EXPECT_FALSE(client->isLoggedIn());
    }
    client->failNext(LocalClient::Operation::Register, 1007);
    ASSERT_TRUE(registerAccount("400", "400"));
    // A registration that was made to fail must leave no account behind.
    EXPECT_FALSE(client->hasAccount("400"));
    // With nothing ordered for Login any more, the same credentials work again; the failure
    // ordered for Register did not touch it.
    EXPECT_FALSE(login("312", "312").error);
}

TEST_F(ImClientTest, EnvironmentAsksForFailuresEveryTime)
{
    // The variable is removed right after relaunch(), yet the failures go on, so the client takes
    // it in when it is made. The unknown entry is logged and does not stop the valid one before it
    // from working.
    qputenv("SCHOOLHOME_IM_FAIL", "login=1004, bogus=1");
    relaunch();
    qunsetenv("SCHOOLHOME_IM_FAIL");
    ASSERT_FALSE(registerAccount("312", "312"));
    // Two rounds tell this apart from failNext(), which would let the second login through.
    for (int i = 0; i < 2; ++i) {
        const LoginResult r = login("312", "312");
        ASSERT_TRUE(r.error);
        EXPECT_EQ(r.error->errorCode, 1004);
    }
    EXPECT_TRUE(logged("bogus=1"));
}

TEST_F(ImClientTest, AutomaticLoginRunsAtTheNextLaunchWithWillThenDid)
{
    ASSERT_FALSE(registerAccount("312", "312"));
    ASSERT_FALSE(login("312", "312").error);
    client->setIsAutoLoginEnabled(true);
    client->setApnsNickname("张老师");

    relaunch();
    RecordingDelegate d;
    client->addDelegate(&d);
    // Added twice on purpose: a listener is still told once, so the list below has three events
    // and not six.
    client->addDelegate(&d);
    EXPECT_EQ(client->currentUsername(), "312"); // known before the login completes
    EXPECT_FALSE(client->isLoggedIn());
    client->applicationDidFinishLaunching({});
    advance(1);
    // The state change is reported after the did callback, not between the two.
    EXPECT_EQ(d.events, QStringList({"will:312", "did:312", "state:0"}));
    ASSERT_EQ(d.autoLoginErrors.size(), 1u);
    EXPECT_FALSE(d.autoLoginErrors[0]);
    EXPECT_TRUE(client->isLoggedIn());
    // The nickname was set on the previous client, so it was kept across the relaunch.
    EXPECT_EQ(client->pushOptions().nickname, "张老师");

    client->applicationDidFinishLaunching({}); // once per run
    advance(1);
    EXPECT_EQ(d.events.size(), 3);
}

TEST_F(ImClientTest, FailedAutomaticLoginReportsItsErrorAndStaysLoggedOut)
{
    ASSERT_FALSE(registerAccount("312", "312"));
    ASSERT_FALSE(login("312", "312").error);
    client->setIsAutoLoginEnabled(true);
    relaunch();
    RecordingDelegate d;
    client->addDelegate(&d);
    // Set on the relaunched client, and before the launch call that starts the automatic login.
    client->failNext(LocalClient::Operation::AutoLogin, 1003);
    client->applicationDidFinishLaunching({});
    advance(1);
    // The did callback comes on failure too, but no state event follows it.
    EXPECT_EQ(d.events, QStringList({"will:312", "did:312"}));
    ASSERT_TRUE(d.autoLoginErrors.at(0));
    // The list is filled by the will callback, so the error is already known when that one is
    // sent.
    EXPECT_EQ(d.autoLoginErrors.at(0)->errorCode, 1003);
    EXPECT_FALSE(client->isLoggedIn());
}

TEST_F(ImClientTest, LogoffEndsAutomaticLoginAndCanUnbindTheToken)
{
    ASSERT_FALSE(registerAccount("312", "312"));
    ASSERT_FALSE(login("312", "312").error);
    client->setIsAutoLoginEnabled(true);
    client->didRegisterForRemoteNotificationsWithDeviceToken(QByteArray(32, 'x'));
    advance(1);
    ASSERT_FALSE(client->boundDeviceToken().isEmpty());

    // The outer optional tells whether the callback came, the inner one whether it carried an
    // error.
    std::optional<OptionalError> result;
    client->asyncLogoffWithUnbindDeviceToken(true, [&](const LoginInfo&, const OptionalError& e) { result = e; });
    advance(1);
    ASSERT_TRUE(result.has_value());
    EXPECT_FALSE(*result);
    EXPECT_FALSE(client->isLoggedIn());
    EXPECT_TRUE(client->currentUsername().isNull());
    EXPECT_TRUE(client->boundDeviceToken().isEmpty());

    relaunch();
    RecordingDelegate d;
    client->addDelegate(&d);
    client->applicationDidFinishLaunching({});
    advance(1);
    // Automatic login was switched on before the logoff, so an empty list shows that logging off
    // ended it: not even the will callback comes.
    EXPECT_TRUE(d.events.isEmpty());
}

TEST_F(ImClientTest, DeviceTokenBindingReportsToListeners)
{
    RecordingDelegate d;
    client->addDelegate(&d);
    // Only the first of the two bindings below fails: 'x' answers 1003, then 'y' succeeds and is
    // the token that stays. No login is needed for this.
    client->failNext(LocalClient::Operation::BindDeviceToken, 1003);
    client->didRegisterForRemoteNotificationsWithDeviceToken(QByteArray(32, 'x'));
    client->didRegisterForRemoteNotificationsWithDeviceToken(QByteArray(32, 'y'));
    advance(1);
    EXPECT_EQ(d.events, QStringList({"bind:1003", "bind:0"}));
    EXPECT_EQ(client->boundDeviceToken(), QByteArray(32, 'y'));
}

TEST_F(ImClientTest, LoginFromAnotherDeviceLogsThisOneOff)
{
    ASSERT_FALSE(registerAccount("312", "312"));
    ASSERT_FALSE(login("312", "312").error);
    RecordingDelegate d;
    client->addDelegate(&d);
    client->simulateLoginFromOtherDevice();
    advance(1);
    EXPECT_FALSE(client->isLoggedIn());
    // Only the presence of the two events is checked, not their order.
    EXPECT_TRUE(d.events.contains("otherDevice"));
    EXPECT_TRUE(d.events.contains("state:1"));
}

TEST_F(ImClientTest, RemovedListenerHearsNothingMore)
{
    ASSERT_FALSE(registerAccount("312", "312"));
    RecordingDelegate d;
    client->addDelegate(&d);
    client->asyncLoginWithUsername("312", "312", {});
    // Removed while the login is still under way: the login completes, but its events no longer
    // reach this listener.
    client->removeDelegate(&d);
    advance(1);
    EXPECT_TRUE(client->isLoggedIn());
    EXPECT_TRUE(d.events.isEmpty());
}

TEST_F(ImClientTest, EachCorruptSessionFileIsSetAsideUnderItsTimeAndTheClientStartsClean)
{
    ASSERT_FALSE(registerAccount("312", "312"));
    const QString session = platform::AppHome::resolve("Library/im/session.json");
    // Broken four times, a second apart: each copy keeps its own name, the
    // newest three stay.
    for (int i = 1; i <= 4; ++i) {
        // The old client goes before the file is broken, so it cannot write its own session over
        // the broken text.
        client.reset();
        QFile f(session);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{not json " + QByteArray::number(i));
        f.close();
        relaunch();
        EXPECT_TRUE(client->currentUsername().isNull());
        // Accounts are kept in a file of their own, so a broken session costs the login but not
        // the account.
        EXPECT_TRUE(client->hasAccount("312"));
        EXPECT_TRUE(logged("services: " + session + " is unreadable")) << i;
        advance(1);
    }
    const QDir folder = QFileInfo(session).dir();
    const QStringList copies = folder.entryList({"session.json.corrupt-*"}, QDir::Files, QDir::Name);
    ASSERT_EQ(copies.size(), 3) << copies.join(' ').toStdString();
    // The time is part of the name, so sorting by name puts the newest last. After four rounds the
    // copies of rounds 2, 3 and 4 remain, and the last one holds the text of round 4.
    QFile newest(folder.filePath(copies.last()));
    ASSERT_TRUE(newest.open(QIODevice::ReadOnly));
    EXPECT_EQ(newest.readAll(), "{not json 4");
}

TEST_F(ImClientTest, SharedClientFollowsTheAppHome)
{
    LocalClient* first = LocalClient::current();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(&Client::shared(), first);
    platform::AppHome::setRoot(home() + "/other");
    // Checked only against null: a new client could be given the address of the old one, so
    // comparing with first would prove nothing.
    EXPECT_NE(LocalClient::current(), nullptr);
    // The shared client outlives the fixture's own, so it is dropped here and not left to later
    // tests.
    Client::resetShared();
}

} // namespace

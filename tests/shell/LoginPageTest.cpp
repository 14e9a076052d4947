/*
 * Drives the login page from typed text to its result and judges it by the alert, the overlay, the
 * stored settings and the requests the server recorded. LoginPageTest launches the app before each
 * test and gives access to the page, the local chat client and the settings; LoginKeyboardTest
 * reuses it on several screen sizes for the page's movement under the keyboard. Server replies and
 * queued chat failures have to be set before the tap that sends the login. Tests that play a later
 * run drop the app and the settings object first, so that the next launch reads what is on disk.
 */
#include "ShellTest.h"

#include <QFile>
#include <QRegularExpression>

#include "platform/ui/core/Window.h"
#include "foundation/hud/LoadingClass.h"
#include "platform/core/UserDefaults.h"
#include "platform/services/im/LocalClient.h"
#include "platform/core/Bundle.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Keyboard.h"
#include "platform/ui/text/KeyboardManager.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/overlays/ProgressOverlay.h"
#include "platform/testing/TestDriver.h"
#include "platform/ui/text/TextField.h"
#include "platform/ui/core/Window.h"
#include "serverclient/OAuthClient.h"
#include "shell/AppDelegate.h"
#include "support/PhoneSizes.h"
#include "shell/LoginPageViewController.h"
#include "shell/LoginState.h"
#include "shell/MainViewController.h"
#include "shell/SessionBridge.h"
#include "models/store/SUserDB.h"
#include "models/store/Records.h"
#include "platform/core/AppHome.h"
#include "platform/core/CredentialStore.h"
#include "support/SideDoor.h"
#include "support/SmallDisk.h"

using namespace shelltest;
using shell::LoginPageViewController;
using Op = platform::im::LocalClient::Operation;

namespace {

class LoginPageTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        launch();
        ASSERT_TRUE(until([&] { return page() != nullptr; }));
        // Forgets the requests of the launch itself, so a test's counts start at zero.
        server().clearRequests();
    }
    // Null while another screen is the root, so the result also tells whether the login page is
    // showing. The page belongs to the running app: fetch it again after app_ is reset.
    LoginPageViewController* page() { return rootAs<LoginPageViewController>(); }
    QString s(const char* key) { return platform::UserDefaults::standard().stringForKey(QString::fromLatin1(key)); }
    // Precondition: a LocalClient is the current chat client, since the pointer is dereferenced at
    // once.
    platform::im::LocalClient& im() { return *platform::im::LocalClient::current(); }
    void fill(const QString& name, const QString& password) { fillLogin(name, password); }
    QString alertMessage()
    {
        ui::AlertView* alert = ui::TestDriver::currentAlert();
        return alert ? alert->message() : QString();
    }
    // Gives the text a person would read on the shared overlay, or a null string when no overlay
    // is showing. Leftover text of a hidden overlay therefore never counts.
    QString overlayText()
    {
        ui::ProgressOverlay* overlay = LoadingClass::shared().HUD();
        if (!overlay || !overlay->isShowing())
            return QString();
        // A text may sit in either of the overlay's two labels; the main label wins when both are
        // filled.
        return overlay->labelText().isEmpty() ? overlay->detailsLabelText() : overlay->labelText();
    }
    // Waits for the change of root screen, so a test that goes on after it may read what the login
    // stored.
    bool inMainTabs() { return until([&] { return rootAs<shell::MainViewController>() != nullptr; }); }
};

TEST_F(LoginPageTest, EmptyFieldsAreRefusedWithoutARequest)
{
    // The name is refused when it is empty or only blanks, the password when it is empty. A
    // password of blanks is a valid one, as the next test shows with two spaces.
    const struct {
        const char* name;
        const char* password;
        const char* message;
    } cases[] = {
        {"", "abc12345", "用户名不能为空。"},
        {"   ", "abc12345", "用户名不能为空。"},
        {"parent01", "", "密码不能为空。"},
    };
    for (const auto& c : cases) {
        fill(QString::fromUtf8(c.name), QString::fromUtf8(c.password));
        tapLogin();
        EXPECT_EQ(alertMessage(), QString::fromUtf8(c.message)) << c.name;
        EXPECT_EQ(ui::TestDriver::currentAlert()->title(), "提示");
        // The alert has to be closed before the next case, which must meet its own alert and not
        // this one.
        ASSERT_TRUE(ui::TestDriver::tapAlertButton(0));
    }
    // Lets pending work run before counting, so that a request sent with a delay would be caught
    // as well.
    drain();
    EXPECT_EQ(server().requestCount(), 0);
}

TEST_F(LoginPageTest, ParentLogsInAndLandsInTheMainTabs)
{
    server().setReply("login", loginReply("1001", "P_USER", 3));
    // The blank after the name and the password of two blanks are deliberate: both must reach the
    // server and the store exactly as typed, without trimming.
    fill("parent01 ", "  ");
    tapLogin();
    EXPECT_EQ(overlayText(), "正在登录");
    ASSERT_TRUE(inMainTabs());

    const loopback::RecordedRequest r = server().requestsTo("login").first();
    // The whole key list is compared, so an extra form field fails the test as much as a missing
    // one.
    EXPECT_EQ(r.formKeys(), (QStringList{"token", "username", "userpwd"}));
    EXPECT_EQ(r.formValue("username"), "parent01 ");
    // The password travels as its MD5 text, taken over the two blanks as typed.
    EXPECT_EQ(r.formValue("userpwd"), serverclient::OAuthClient::md5("  "));
    EXPECT_FALSE(r.hasFormKey("userid"));

    // Empty text is the logged-in value of this key; "login" is the logged-out one.
    EXPECT_EQ(s("login_type"), QString(""));
    EXPECT_EQ(s("login_name"), "parent01 ");
    // The readable password comes back only through LoginState. The settings hold a different,
    // non-empty text under "pwd" and must have no "login_pwd" key at all.
    EXPECT_EQ(shell::LoginState::savedPassword(), "  ");
    EXPECT_FALSE(s("pwd").isEmpty());
    EXPECT_NE(s("pwd"), "  ");
    EXPECT_FALSE(platform::UserDefaults::standard().contains("login_pwd"));
    EXPECT_EQ(s("userid"), "1001");
    EXPECT_EQ(s("accessToken"), "tok-1001");
    EXPECT_EQ(s("username"), "张老师");
    EXPECT_EQ(s("true_username"), "u1001");
    EXPECT_EQ(s("userCode"), "C1001");
    EXPECT_EQ(s("set_tag"), "家长");
    // The 3 is the last argument given to loginReply() above, carried through the reply into the
    // settings.
    EXPECT_EQ(platform::UserDefaults::standard().integerForKey("schoolinfolist"), 3);
    // These two requests follow the login on their own time, so they are waited for; each must be
    // sent exactly once.
    EXPECT_TRUE(until([&] { return requestsTo("getteacherschoolbyuid") == 1 && requestsTo("setusereditpasswordlogstatus") == 1; }));
    EXPECT_EQ(im().currentUsername(), "1001");
    EXPECT_TRUE(im().isAutoLoginEnabled());
}

TEST_F(LoginPageTest, TeacherTagCarriesTheSchoolName)
{
    server().setReply("login", loginReply("2001", "P_TEACHER", 0));
    fill("teacher01", "abc12345");
    tapLogin();
    ASSERT_TRUE(inMainTabs());
    // For a teacher the tag is the role and the school name joined by a comma, where a parent's
    // tag in the test above is the role alone.
    EXPECT_EQ(s("set_tag"), "教师,实验小学");
    EXPECT_EQ(platform::UserDefaults::standard().integerForKey("schoolinfolist"), 0);
}

TEST_F(LoginPageTest, RefusedLoginStoresNothing)
{
    // The code may come as text or as a number, "1" or 1, and both mean refusal. The server's own
    // message is shown when a refusal brings one; otherwise the general text stands in. In the
    // success cases the message "登录成功" must not reach the alert, because the record is missing, is
    // plain text, or has no user id.
    const struct {
        QJsonObject reply;
        const char* message;
    } cases[] = {
        {QJsonObject{{"code", "1"}, {"msg", "用户名或密码错误"}}, "用户名或密码错误"},
        {QJsonObject{{"code", 1}}, "登录失败"},
        {QJsonObject{}, "登录失败"},
        // Success codes without the user's record are failures too.
        {QJsonObject{{"code", "0"}, {"msg", ""}}, "登录失败"},
        {QJsonObject{{"code", 0}, {"msg", "登录成功"}}, "登录失败"},
        {QJsonObject{{"code", "0"}, {"userinfo", "1001"}}, "登录失败"},
        {QJsonObject{{"code", "0"}, {"userinfo", QJsonObject{{"access_token", "t"}, {"name", "张老师"}}}}, "登录失败"},
    };
    for (const auto& c : cases) {
        server().setReply("login", c.reply);
        fill("parent01", "abc12345");
        tapLogin();
        ASSERT_TRUE(until([&] { return ui::TestDriver::currentAlert() != nullptr; }));
        EXPECT_EQ(ui::TestDriver::currentAlert()->title(), "登录失败");
        EXPECT_EQ(alertMessage(), QString::fromUtf8(c.message));
        ASSERT_TRUE(ui::TestDriver::tapAlertButton(0));
        EXPECT_EQ(s("login_type"), "login");
        // Null, not just empty: the key was never written. Comparing with an empty string would
        // not show the difference, since Qt treats null and empty strings as equal.
        EXPECT_TRUE(s("set_tag").isNull());
        // The same page has to remain the root, as the next case types into it again.
        EXPECT_TRUE(page());
    }
}

TEST_F(LoginPageTest, TransportFailureShowsTheNetworkText)
{
    // The fixture makes the server answer with HTTP status 503 instead of a login reply. Such a
    // failure is told on the overlay, not in an alert, and leaves the user logged out.
    server().setFixture("login", QJsonObject{{"loopback", QJsonObject{{"status", 503}}}});
    fill("parent01", "abc12345");
    tapLogin();
    ASSERT_TRUE(until([&] { return overlayText() == "通讯失败，请检查网络是否正常！"; }));
    EXPECT_EQ(s("login_type"), "login");
}

TEST_F(LoginPageTest, InstantMessagingAnswersByCode)
{
    // A failed chat login does not undo the app's login: the main tabs open for each of these
    // codes. Only the alert differs, and code 1009 shows none.
    const struct {
        int code;
        const char* alert; // null: none
    } cases[] = {
        {1003, "连接服务器失败!"},
        {1004, "连接服务器超时!"},
        {1009, nullptr},
        {1011, "登录失败"},
    };
    for (const auto& c : cases) {
        // Logged out the way the app does it: the last case's user had
        // automatic login on, and a new login page would sign in by itself.
        app_.reset();
        shell::LoginState::resetToLoggedOut();
        server().clearRequests();
        launch();
        ASSERT_TRUE(until([&] { return page() != nullptr; }));
        server().setReply("login", loginReply("1001", "P_USER", 1));
        // The alert is checked without waiting once the tabs are up, so the chat client's answer
        // must not lag behind.
        im().setLatency(0);
        im().failNext(Op::Login, c.code);
        fill("parent01", "abc12345");
        tapLogin();
        ASSERT_TRUE(inMainTabs()) << c.code;
        // The requests were cleared before this round's launch, so one means that the tap alone
        // logged in, with no automatic login beside it.
        EXPECT_EQ(requestsTo("login"), 1) << c.code;
        // The main tabs' own weak-password alert is not in play: the password is strong.
        EXPECT_EQ(alertMessage(), c.alert ? QString::fromUtf8(c.alert) : QString()) << c.code;
        ui::AlertView::dismissAll();
    }
}

TEST_F(LoginPageTest, UnknownInstantMessagingAccountIsRegisteredFirst)
{
    server().setReply("login", loginReply("1001", "P_USER", 1));
    // Only the next chat login fails. The page is then expected to register the account and log in
    // again, which the second attempt is free to do.
    im().failNext(Op::Login, 404);
    fill("parent01", "abc12345");
    tapLogin();
    ASSERT_TRUE(inMainTabs());
    EXPECT_TRUE(im().hasAccount("1001"));
    EXPECT_EQ(im().currentUsername(), "1001");
}

TEST_F(LoginPageTest, FailedRegistrationLeavesTheUserLoggedOut)
{
    server().setReply("login", loginReply("1001", "P_USER", 1));
    // Two failures are queued for different operations: the login fails first, and the
    // registration tried after it fails too. With no way left into the chat, the app's login is
    // taken back, token included.
    im().failNext(Op::Login, 1005);
    im().failNext(Op::Register, 1007);
    fill("parent01", "abc12345");
    tapLogin();
    ASSERT_TRUE(until([&] { return ui::TestDriver::currentAlert() != nullptr; }));
    EXPECT_EQ(alertMessage(), "登录失败,请重新登录");
    EXPECT_TRUE(page());
    EXPECT_EQ(s("login_type"), "login");
    EXPECT_EQ(s("accessToken"), QString(""));
}

TEST_F(LoginPageTest, ThePasswordIsShownOnlyBesideItsName)
{
    // Plays a new run of the app. Without dropping the settings object, the launch would go on
    // with the values in memory and prove nothing about the file.
    const auto relaunch = [&] {
        app_.reset();
        platform::UserDefaults::resetStandard();
        launch();
        return until([&] { return page() != nullptr; });
    };
    // A logged-out user of an earlier run: both come back.
    auto& d = platform::UserDefaults::standard();
    d.setString("parent01", "login_name");
    // With automatic login off, the launch stops at the login page, where the fields can be read.
    d.setString("no", "login_auto");
    shell::LoginState::setSavedPassword("abc12345");
    // Writes the settings to disk before relaunch() drops the object that holds them.
    ASSERT_TRUE(d.synchronize());
    ASSERT_TRUE(relaunch());
    EXPECT_EQ(page()->userName()->text(), "parent01");
    EXPECT_EQ(page()->pwd()->text(), "abc12345");

    // The settings file turned unreadable: the name is gone, so is the password.
    const QString path = platform::UserDefaults::standard().filePath();
    // The app and the settings object go before the file is overwritten, so the next launch meets
    // the damaged text when it first reads. The path had to be taken while the object was there.
    app_.reset();
    platform::UserDefaults::resetStandard();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("\xff not a settings file");
    file.close();
    ASSERT_TRUE(relaunch());
    // A path here shows that the unreadable file was put aside and not taken for an empty one.
    EXPECT_FALSE(platform::UserDefaults::standard().setAsidePath().isEmpty());
    EXPECT_EQ(page()->userName()->text(), QString(""));
    EXPECT_EQ(page()->pwd()->text(), QString(""));
}

TEST_F(LoginPageTest, ALoginTheDiskCannotHoldSaysSoAndLeavesTheLastUsersFiles)
{
    SCHOOLHOME_ON_SMALL_DISK();
    testsupport::SmallDisk disk(home());
    ASSERT_TRUE(disk.mounted()) << disk.error().toStdString();
    // The credential store is dropped along with the settings, so that both are opened anew under
    // the home of the moment.
    const auto relaunch = [&] {
        app_.reset();
        platform::UserDefaults::resetStandard();
        platform::CredentialStore::resetShared();
        launch();
        return until([&] { return page() != nullptr; });
    };
    const auto contents = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    };
    ASSERT_TRUE(relaunch()); // the app's files now live on the small disk
    auto& d = platform::UserDefaults::standard();
    d.setString("parent01", "login_name");
    d.setString("no", "login_auto");
    ASSERT_TRUE(shell::LoginState::setSavedPassword("abc12345"));
    ASSERT_TRUE(d.synchronize());
    const QString settingsPath = d.filePath();
    const QString credentialsPath = platform::AppHome::library() + "/Credentials/credentials.cbor";
    // Both files are kept byte for byte, to show afterwards that the failed login changed nothing
    // in them.
    const QByteArray settings = contents(settingsPath), credentials = contents(credentialsPath);

    server().setReply("login", loginReply("2001", "P_TEACHER", 1));
    // The typed text is added to the name already there, making "parent012". That is why
    // "parent01" in the settings later proves they were put back.
    ASSERT_TRUE(ui::TestDriver::type(page()->userName(), "2")); // a new name empties the password
    ASSERT_TRUE(ui::TestDriver::type(page()->pwd(), "xyz98765"));
    // The disk is filled only now: the last user's files had to be written while there was room.
    ASSERT_TRUE(disk.fill());
    ASSERT_TRUE(ui::TestDriver::pressReturn(page()->pwd())); // the password's return logs in

    ASSERT_TRUE(until([&] { return ui::TestDriver::currentAlert() != nullptr; }));
    EXPECT_EQ(ui::TestDriver::currentAlert()->title(), "登录失败");
    EXPECT_NE(alertMessage(), "登录失败") << "the password was right: the device's storage failed";
    EXPECT_TRUE(alertMessage().contains(QStringLiteral("无法保存"))) << alertMessage().toStdString();
    EXPECT_EQ(overlayText(), QString());
    ASSERT_TRUE(ui::TestDriver::tapAlertButton(0));
    ASSERT_NE(page(), nullptr) << "the login page stays";
    EXPECT_EQ(s("login_type"), "login");
    EXPECT_EQ(s("login_name"), "parent01") << "the settings are the last user's again";
    EXPECT_TRUE(s("userid").isEmpty());
    // Neither the school request nor the chat login may start, because the login did not take
    // hold.
    EXPECT_EQ(requestsTo("getteacherschoolbyuid"), 0);
    EXPECT_TRUE(im().currentUsername().isEmpty());
    EXPECT_EQ(contents(settingsPath), settings);
    EXPECT_EQ(contents(credentialsPath), credentials);

    // With room again, the next launch offers the last user with the password.
    disk.release();
    // Starts from the files alone, so the two fields below also prove that name and password still
    // belong together.
    ASSERT_TRUE(relaunch());
    EXPECT_EQ(page()->userName()->text(), "parent01");
    EXPECT_EQ(page()->pwd()->text(), "abc12345");
}

// A home that cannot be written (read-only even for root), launched on and
// then logged in by typing and clicking: the right password is not called
// wrong; the person reads that the device cannot store the app's data.
TEST_F(LoginPageTest, AReadOnlyHomeAnswersARightLoginWithTheStorageNotThePassword)
{
    SCHOOLHOME_ON_SMALL_DISK();
    testsupport::SmallDisk disk(home());
    ASSERT_TRUE(disk.mounted()) << disk.error().toStdString();
    // The app and both stores are gone before the home turns read-only, so this launch never had a
    // chance to write there.
    app_.reset();
    platform::UserDefaults::resetStandard();
    platform::CredentialStore::resetShared();
    ASSERT_TRUE(disk.setReadOnly(true));
    launch();
    ASSERT_TRUE(until([&] { return page() != nullptr; }));
    server().setReply("login", loginReply("1001", "P_USER", 1));
    fillLogin("parent01", "abc12345");
    tapLogin();

    ASSERT_TRUE(until([&] { return ui::TestDriver::currentAlert() != nullptr; }));
    // The request did go out and was answered with a good record, so the alert below can only come
    // from the storing that follows.
    EXPECT_EQ(requestsTo("login"), 1);
    EXPECT_EQ(ui::TestDriver::currentAlert()->title(), "登录失败");
    EXPECT_TRUE(alertMessage().contains(QStringLiteral("无法保存"))) << alertMessage().toStdString();
    EXPECT_EQ(overlayText(), QString());
    ASSERT_TRUE(ui::TestDriver::tapAlertButton(0));
    ASSERT_NE(page(), nullptr) << "the login page stays";
    EXPECT_TRUE(im().currentUsername().isEmpty());
    // Makes the home writable again while the disk object is still there to do it.
    EXPECT_TRUE(disk.setReadOnly(false));
}

TEST_F(LoginPageTest, FieldsStopAtThirtyCharacters)
{
    // Typed key by key, the thirty-first is refused; pasted, the paste is cut at thirty.
    for (ui::TextField* field : {page()->userName(), page()->pwd()}) {
        // Empties both fields, so each round begins at zero characters whatever the round before
        // left behind.
        fill(QString(), QString());
        ASSERT_TRUE(ui::TestDriver::type(field, QString(30, 'a')));
        // The driver reports false when the field does not take the key, and the text stays as it
        // was.
        EXPECT_FALSE(ui::TestDriver::type(field, "b"));
        EXPECT_EQ(field->text(), QString(30, 'a'));
        EXPECT_EQ(alertMessage(), "超过最大30字数不能输入了");
        ASSERT_TRUE(ui::TestDriver::tapAlertButton(0));

        ASSERT_TRUE(ui::TestDriver::clear(field));
        ASSERT_TRUE(ui::TestDriver::type(field, QString(20, 'a')));
        // A paste counts as taken even when it is shortened: 20 letters and 15 more would make 35,
        // so only the first 10 of the pasted ones go in. The alert still appears.
        EXPECT_TRUE(ui::TestDriver::paste(field, QString(15, 'b')));
        EXPECT_EQ(field->text(), QString(20, 'a') + QString(10, 'b'));
        EXPECT_EQ(alertMessage(), "超过最大30字数不能输入了");
        ASSERT_TRUE(ui::TestDriver::tapAlertButton(0));
    }
}

TEST_F(LoginPageTest, ChangingTheLoginNameClearsThePassword)
{
    fill("parent01", "abc12345");
    // One added letter is enough; the password must not stay beside a name it was not saved for.
    ASSERT_TRUE(ui::TestDriver::type(page()->userName(), "x"));
    EXPECT_EQ(page()->pwd()->text(), QString(""));
}

TEST_F(LoginPageTest, EachFieldIsOneNodeOnTheAccessibilityBus)
{
    ui::PhoneWindow::shared().show(); // the bus lists what is on screen
    const QStringList tree = ui::TestDriver::accessibilityTree();
    SCOPED_TRACE(tree.join(" | ").toStdString());
    // The full list is compared in order, so a field that put a second node on the bus would make
    // it too long.
    EXPECT_EQ(tree.filter(QRegularExpression("^EditableText")),
              (QStringList{"EditableText 请输入用户名", "EditableText 请输入密码"}));
    EXPECT_EQ(tree.filter(QRegularExpression("^Button 登录$")).size(), 1);
    EXPECT_TRUE(tree.filter(QRegularExpression("^StaticText 登录$")).size() <= 1); // the page's own heading
}

TEST_F(LoginPageTest, DeletingASavedAccountRemovesItsRows)
{
    // Reads the rows from the database at each call, so every check sees the state after the step
    // before it.
    auto saved = [] {
        QStringList names;
        for (const SUser& u : SUserDB().findWithUid(QString(), 10))
            names << u.name;
        return names;
    };
    shell::bridge::saveAccount("parent01", "abc12345");
    shell::bridge::saveAccount("teacher02", "xyz98765");
    // The fields show the account about to be deleted, so the test can tell whether the deletion
    // empties them as well.
    fill("parent01", "abc12345");

    const auto askToDelete = [&] {
        testsupport::sideDoor("no list of saved accounts is drawn, so nothing on the page asks yet",
                              [&] { page()->confirmDeleteAccount("parent01"); });
    };
    askToDelete();
    ASSERT_EQ(alertMessage(), "您确定要删除当前账号吗?");
    ASSERT_TRUE(ui::TestDriver::tapAlertButton(0)); // 取消 keeps everything
    advance(1);
    // The account saved later comes first.
    EXPECT_EQ(saved(), (QStringList{"teacher02", "parent01"}));
    EXPECT_EQ(page()->userName()->text(), "parent01");

    askToDelete();
    ASSERT_EQ(alertMessage(), "您确定要删除当前账号吗?");
    // Button 1 confirms. The row goes, the other account stays, and the fields that showed the
    // deleted one are emptied.
    ASSERT_TRUE(ui::TestDriver::tapAlertButton(1));
    advance(1);
    EXPECT_EQ(saved(), QStringList{"teacher02"});
    EXPECT_EQ(page()->userName()->text(), QString(""));
    EXPECT_EQ(page()->pwd()->text(), QString(""));
}

//! The login page on each phone size, a field editing under the simulated keyboard.
class LoginKeyboardTest : public testsupport::OnPhoneSize<LoginPageTest> {
protected:
    //! "登录", "注册" and "忘记密码?" as drawn lie above the keyboard, the field below the status bar.
    void expectButtonsAboveTheKeyboard(ui::TextField* editing)
    {
        // The keyboard fills the bottom of the screen, so its upper edge is the screen height less
        // its own. GetParam() is the size this run was started with.
        const double keyboardTop = GetParam().height() - ui::Keyboard::kHeight;
        for (ui::Button* b : {page()->loginButton(), page()->registerButton(), page()->resetButton()})
            EXPECT_LE(ui::TestDriver::screenFrame(b).bottom(), keyboardTop) << b->currentTitle().toStdString();
        EXPECT_GE(ui::TestDriver::screenFrame(editing).top(), ui::PhoneWindow::kStatusBarHeight);
    }
};

TEST_P(LoginKeyboardTest, ButtonsStayAboveTheKeyboardWhileEitherFieldEdits)
{
    LoginPageViewController* p = page();
    ASSERT_TRUE(ui::TestDriver::tap(p->userName()));
    ASSERT_TRUE(ui::TestDriver::type(p->userName(), "parent01"));
    ui::TestDriver::settle();
    ASSERT_EQ(ui::Keyboard::firstResponder(), p->userName());
    expectButtonsAboveTheKeyboard(p->userName());
    // A raised page has a negative y, so "at least the lift" reads as at most minus the lift.
    EXPECT_LE(p->view()->frame().y(), -LoginPageViewController::kKeyboardLift);
    // Two mechanisms can raise a page, its own lift and the shared manager. If both acted, the
    // page would go up twice and the field could leave the screen.
    EXPECT_DOUBLE_EQ(ui::KeyboardManager::shared().lift(), 0) << "the page's own lift is enough";
    screenshotForReview(QStringLiteral("login_keyboard_%1x%2").arg(GetParam().width()).arg(GetParam().height()));

    // On to the password field: the page stays up all the way, no drop between.
    const double raised = ui::TestDriver::screenFrame(p->loginButton()).top();
    ASSERT_TRUE(ui::TestDriver::tap(p->pwd()));
    ASSERT_EQ(ui::Keyboard::firstResponder(), p->pwd());
    // Eight looks, 0.05 s apart, cover the first 0.4 s after the change of field. Checking only
    // the end would miss a page that sinks and rises again.
    for (int i = 0; i < 8; ++i) {
        advance(0.05);
        EXPECT_DOUBLE_EQ(ui::TestDriver::screenFrame(p->loginButton()).top(), raised) << "at step " << i;
    }
    ASSERT_TRUE(ui::TestDriver::type(p->pwd(), "abc12345"));
    ui::TestDriver::settle();
    expectButtonsAboveTheKeyboard(p->pwd());

    // Return in the password field logs in and resigns; the page comes down.
    server().setReply("login", loginReply("1001", "P_USER", 1));
    ui::TestDriver::pressReturn(p->pwd());
    // Checked without letting time pass: the field has given up the keyboard and the page is back
    // at 0 as soon as the key press returns.
    EXPECT_EQ(ui::Keyboard::firstResponder(), nullptr);
    EXPECT_DOUBLE_EQ(p->view()->frame().y(), 0);
    EXPECT_EQ(overlayText(), "正在登录");
    EXPECT_TRUE(until([&] { return requestsTo("login") == 1; }));
    ui::TestDriver::settle(); // the keys' slide out
    EXPECT_TRUE(ui::TestDriver::keyboardFrame().isEmpty());
}

TEST_P(LoginKeyboardTest, NoTextOfThePageShowsUnderTheStatusBarWhileItRises)
{
    // Texts of the page drawn (not faded out) across the status bar's strip.
    const auto underTheStatusBar = [this] {
        QStringList texts;
        ui::View* root = page()->view();
        for (ui::Label* label : root->findChildren<ui::Label*>()) {
            // isVisibleTo() judges the label as if the root were shown, so labels under a hidden
            // parent inside the page are left out.
            if (label->text().isEmpty() || !label->isVisibleTo(root))
                continue;
            double alpha = 1;
            // A label is as faint as all its parents together, so the alphas are multiplied up to
            // and including the root: 0.5 inside a parent at 0.5 gives 0.25. Plain widgets on the
            // way have no such alpha and count as 1.
            for (QWidget* w = label; w && w != root->parentWidget(); w = w->parentWidget())
                if (auto* v = qobject_cast<ui::View*>(w))
                    alpha *= v->alpha();
            if (alpha < 0.01)
                continue;
            const ui::Rect frame = ui::TestDriver::screenFrame(label);
            // True when the frame overlaps the strip from 0 to the bar's height. A label whose
            // bottom is at 0 or above has left the screen and does no harm.
            if (frame.top() < ui::PhoneWindow::kStatusBarHeight && frame.bottom() > 0)
                texts << label->text();
        }
        return texts;
    };
    LoginPageViewController* p = page();
    // Makes sure there is text to look at; with an empty page the loop below would pass for
    // nothing.
    ASSERT_TRUE(ui::TestDriver::showsText(QStringLiteral("登录"), p->view()));
    ASSERT_TRUE(ui::TestDriver::tap(p->userName()));
    // Twelve looks, 0.03 s apart, follow the first 0.36 s of the rise, as a text may cross the
    // strip only on the way.
    for (int i = 0; i < 12; ++i) {
        advance(0.03);
        EXPECT_EQ(underTheStatusBar(), QStringList()) << "at step " << i;
    }
    ASSERT_LE(p->view()->frame().y(), -LoginPageViewController::kKeyboardLift);

    // Down again, the header shows its titles.
    ui::TestDriver::tapAt(ui::Point(GetParam().width() / 2.0, GetParam().height() - 230.0));
    // The tap above lands 230 points over the bottom edge, at (160, 250) on the 320 by 480 screen,
    // and is expected to end the editing.
    ui::TestDriver::settle();
    EXPECT_EQ(ui::Keyboard::firstResponder(), nullptr);
    EXPECT_DOUBLE_EQ(p->view()->frame().y(), 0);
    const QStringList shown = ui::TestDriver::visibleTexts(p->view());
    EXPECT_TRUE(shown.contains(QStringLiteral("家校通"))) << shown.join(u'|').toStdString();
    EXPECT_EQ(shown.count(QStringLiteral("登录")), 2) << "the header's and the button's";
}

// Each TEST_P above runs once for each size, so the two tests make six runs, named by
// phoneSizeName.
INSTANTIATE_TEST_SUITE_P(PhoneSizes, LoginKeyboardTest,
                         ::testing::Values(QSize(320, 480), QSize(320, 568), QSize(375, 667)),
                         testsupport::phoneSizeName);

} // namespace

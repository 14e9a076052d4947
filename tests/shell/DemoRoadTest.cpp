// The road a person takes with the demo fixtures: splash, login page, main
// tabs, with a screenshot of each.
#include "ShellTest.h"

#include "core/ContactsState.h"
#include "platform/ui/navigation/NavigationController.h"
#include "notices/RecipientPickers.h"
#include "serverclient/http/JSONReplyOperation.h"
#include "shell/LoginState.h"
#include "shell/PasswordScreens.h"
#include "shell/XQNavigationController.h"
#include "core/AccountsState.h"
#include "platform/core/Bundle.h"
#include "platform/core/UserDefaults.h"
#include "serverclient/OAuthClient.h"
#include "serverclient/http/HttpClient.h"
#include "shell/SettingViewController.h"
#include "shell/VersionCheck.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/testing/TestDriver.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/text/TextField.h"
#include "shell/AppDelegate.h"
#include "shell/LoginPageViewController.h"
#include "shell/MainViewController.h"
#include "shell/SplashViewController.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QRegularExpression>

using namespace shelltest;

namespace {

//! Every request path the server client can send: the paths its senders are
//! given in its sources (OAuthClient, QKHttpTool, UserClient and the rest).
QStringList clientRequestPaths()
{
    const QRegularExpression sender(QStringLiteral(
        R"re((?:send\(\{|send\(logged\(|Call \w+\{|post\(|uploadOne\(|uploadPictures\(|postForm\(|getWithQuery\(|postMultipart\()\s*QStringLiteral\("([^"]+)"\))re"));
    QStringList paths;
    const QDir dir(QStringLiteral(SCHOOLHOME_SOURCE_DIR "/src/serverclient"));
    for (const QString& name : dir.entryList({QStringLiteral("*.cpp")}, QDir::Files)) {
        QFile file(dir.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(file.readAll());
        for (auto it = sender.globalMatch(text); it.hasNext();) {
            const QString path = it.next().captured(1);
            if (!paths.contains(path))
                paths << path;
        }
    }
    paths.sort();
    return paths;
}

class DemoRoadTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        QString error;
        ASSERT_GT(server().loadFixtures(QStringLiteral(SCHOOLHOME_DEMO_FIXTURES), &error), 0) << error.toStdString();
        // The demo's cover names the server it is served from.
        server().setReply("getcoverimg", QJsonObject{{"code", "0"}, {"coverimg", server().baseUrl().toString() + "cover.svg"}});
    }
    //! Launches the app to its login page and logs in there as a person does:
    //! the name typed (unless the page shows it already), the password, the
    //! keyboard closed, "登录"; until the main tabs show.
    void logInOnThePage(const QString& username, const QString& password)
    {
        launch();
        ASSERT_TRUE(until([&] { return rootAs<shell::LoginPageViewController>() != nullptr; }));
        ui::TestDriver::settle();
        fillLogin(username, password);
        tapLogin();
        ASSERT_TRUE(until([&] { return rootAs<shell::MainViewController>() != nullptr; })) << alertMessage().toStdString();
    }
    //! A seed of the demo server's state, as scripts/run hands it over.
    static QJsonObject demoSeed(const char* file)
    {
        QFile seed(QStringLiteral(SCHOOLHOME_DEMO_FIXTURES "/../") + QString::fromLatin1(file));
        EXPECT_TRUE(seed.open(QIODevice::ReadOnly)) << file;
        return QJsonDocument::fromJson(seed.readAll()).object();
    }
    //! A picture of the screen for a person to look at.
    void shoot(const QString& name)
    {
        const QImage image = screenshotForReview(name);
        EXPECT_FALSE(image.isNull());
        EXPECT_GE(image.width(), 320);
    }
};

TEST_F(DemoRoadTest, FromSplashToTheMainTabs)
{
    // The cover comes after a pause, as from a distant server: the splash's
    // picture waits for a settled screen in real time, and a quick cover would
    // end the splash within that wait.
    const QJsonObject cover{{"code", "0"}, {"coverimg", server().baseUrl().toString() + "cover.svg"}};
    server().setFixture("getcoverimg", QJsonObject{{"loopback", QJsonObject{{"delayMs", 2000}, {"body", cover}}}});
    launch();
    ASSERT_TRUE(rootAs<shell::SplashViewController>());
    ui::TestDriver::settle(0.5);
    shoot("splash");

    ASSERT_TRUE(until([&] { return rootAs<shell::LoginPageViewController>() != nullptr; }));
    ui::TestDriver::settle();
    auto* page = rootAs<shell::LoginPageViewController>();
    ASSERT_TRUE(ui::TestDriver::type(page->userName(), "parent01"));
    ASSERT_TRUE(ui::TestDriver::type(page->pwd(), "abc12345"));
    page->view()->endEditing(true);
    ui::TestDriver::settle();
    shoot("login");

    ASSERT_TRUE(ui::TestDriver::tap(page->loginButton()));
    ASSERT_TRUE(until([&] { return rootAs<shell::MainViewController>() != nullptr; }));
    ui::TestDriver::settle();
    EXPECT_EQ(ui::TestDriver::currentAlert(), nullptr);
    shoot("maintabs");

    // The splash picture of the next start was stored on the way.
    EXPECT_FALSE(QImage(shell::SplashViewController::picturePath()).isNull());
}

TEST_F(DemoRoadTest, EveryPathTheServerClientSendsHasADemoAnswer)
{
    // As scripts/run serves them: the fixtures, and the contacts state for its paths.
    loopback::ContactsState contacts;
    contacts.load(demoSeed("contacts-state.json"));
    contacts.install(server());

    const QStringList paths = clientRequestPaths();
    ASSERT_GE(paths.size(), 100) << "the sources were not read as expected";
    for (const char* known : {"getuserpushmsglist", "checkmobile", "sendvcode", "register", "setnewpwd", "terminal.do"})
        ASSERT_TRUE(paths.contains(QString::fromLatin1(known))) << known;
    serverclient::HttpClient http(server().baseUrl());
    QStringList missing;
    int answered = 0;
    for (const QString& path : paths)
        http.postForm(
            path, {}, [&](serverclient::JSONReplyOperation*, const QVariant&) { ++answered; },
            [&, path](serverclient::JSONReplyOperation*, const serverclient::ServerError& error) {
                ++answered;
                if (error.httpStatus == 404)
                    missing << path;
            });
    ASSERT_TRUE(until([&] { return answered == paths.size(); }, 30000));
    EXPECT_TRUE(missing.isEmpty()) << "no demo answer for: " << missing.join(QLatin1Char(' ')).toStdString();
}

TEST_F(DemoRoadTest, TheDemoAnnouncesANewerVersionWhoseDownloadOpensOnce)
{
    storeLoggedInUser("abc12345");
    server().setReply("checkuserpassword", QJsonObject{{"code", "0"}});
    launch();
    QStringList opened;
    app_->openURLHandler = [&](const QString& url) { opened << url; };
    ASSERT_TRUE(until([&] { return rootAs<shell::MainViewController>() != nullptr; }, 5000))
        << overlayText().toStdString() << "|" << alertMessage().toStdString() << "|"
        << ui::TestDriver::visibleTexts().join(",").toStdString();
    auto& defaults = platform::UserDefaults::standard();
    ASSERT_TRUE(until([&] { return !defaults.stringForKey("serviceUpdateUrl").isNull(); }));
    const QString manifest = defaults.stringForKey("serviceUpdateUrl");
    EXPECT_TRUE(manifest.startsWith(server().baseUrl().toString())) << manifest.toStdString();
    EXPECT_TRUE(shell::isNewerVersion(defaults.stringForKey("serviceVersion"), platform::Bundle::shortVersion()));

    auto* tabs = rootAs<shell::MainViewController>();
    tabs->setSelectedIndex(3);
    ui::TestDriver::settle();
    auto* settings = qobject_cast<shell::SettingViewController*>(tabs->selectedViewController());
    ASSERT_NE(settings, nullptr);
    ui::TestDriver::selectRow(settings->tableView(), 1, 2);
    ASSERT_NE(ui::TestDriver::currentAlert(), nullptr);
    ASSERT_EQ(ui::TestDriver::currentAlert()->title(), QStringLiteral("新版本提示"));
    ui::TestDriver::tapAlertButton(0); // 前往下载
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], shell::installLink(manifest));
    EXPECT_EQ(opened[0].count(QStringLiteral("itms-services")), 1) << opened[0].toStdString();
}

TEST_F(DemoRoadTest, APasswordChangedInTheAppLogsInAndKeepsTheHomeLoggedIn)
{
    // As scripts/run serves them: the fixtures behind the accounts state.
    loopback::AccountsState accounts;
    accounts.load(demoSeed("accounts-state.json"));
    accounts.install(server());

    logInOnThePage("teacher01", "abc12345");
    ASSERT_FALSE(HasFatalFailure());
    ui::TestDriver::settle();

    // 修改密码, as the profile screen presents it.
    auto* change = new shell::ChangePwdViewController;
    app_->rootNavigationConroller()->presentViewController(new ui::NavigationController(change), false);
    ui::TestDriver::settle();
    const std::pair<ui::TextField*, const char*> typed[] = {
        {change->old_pwd, "abc12345"}, {change->pwd, "newpass88"}, {change->reNew_Pwd, "newpass88"}};
    for (const auto& [field, text] : typed) {
        ASSERT_TRUE(ui::TestDriver::tap(field));
        ASSERT_TRUE(ui::TestDriver::type(field, text));
    }
    ASSERT_TRUE(ui::TestDriver::tap(change->configerBtn));
    ASSERT_TRUE(until([&] { return overlayText() == QStringLiteral("修改密码成功!"); }));
    ui::TestDriver::settle(1.5);

    // The next launch of this home re-checks the saved (new) password and stays logged in.
    server().clearRequests();
    app_.reset();
    launch();
    ASSERT_TRUE(until([&] { return rootAs<shell::MainViewController>() != nullptr; }))
        << "the home was sent to the login page";
    EXPECT_EQ(requestsTo("checkuserpassword"), 1);
    ui::TestDriver::settle();

    // Logged out, the new password logs in (the old one is refused: the server's own test).
    app_.reset();
    shell::LoginState::resetToLoggedOut();
    logInOnThePage("teacher01", "newpass88");
}

struct DemoAccount {
    const char* username;
    const char* role;
    const char* includeMyself; // of the class's teacher list that "联系老师" asks for
};

void PrintTo(const DemoAccount& account, std::ostream* os) { *os << account.username; }

class DemoAccountTest : public DemoRoadTest, public ::testing::WithParamInterface<DemoAccount> {};

TEST_P(DemoAccountTest, LogsInWithTheRoleCodeTheAppKnows)
{
    const DemoAccount& c = GetParam();
    logInOnThePage(c.username, "abc12345");
    ASSERT_FALSE(HasFatalFailure());
    auto& defaults = platform::UserDefaults::standard();
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("roleid")), QString::fromLatin1(c.role));

    // The teacher-only branch of the class's teacher list follows the role:
    // the list as the class's teacher picker opens it.
    server().clearRequests();
    auto* teachers = new notices::MyClassTeacherMemberViewController;
    teachers->classId = QStringLiteral("c1");
    teachers->flag = QStringLiteral("linkTeacher");
    app_->rootNavigationConroller()->pushViewController(teachers, false);
    ASSERT_TRUE(until([&] {
        return requestsTo("getteacherlistbyclassid") >= 1 && serverclient::JSONReplyOperation::outstanding() == 0;
    }));
    ASSERT_EQ(requestsTo("getteacherlistbyclassid"), 1);
    EXPECT_EQ(server().requestsTo("getteacherlistbyclassid").last().formValue("includemyself"),
              QString::fromLatin1(c.includeMyself));
}

INSTANTIATE_TEST_SUITE_P(DemoAccounts, DemoAccountTest,
                         ::testing::Values(DemoAccount{"parent01", "P_USER", "NO"},
                                           DemoAccount{"teacher01", "P_TEACHER", "YES"},
                                           DemoAccount{"parent02", "P_USER", "NO"}),
                         [](const ::testing::TestParamInfo<DemoAccount>& info) { return std::string(info.param.username); });

TEST_F(DemoRoadTest, WrongPasswordIsRefused)
{
    launch();
    ASSERT_TRUE(until([&] { return rootAs<shell::LoginPageViewController>() != nullptr; }));
    fillLogin("teacher01", "wrong");
    tapLogin();
    ASSERT_TRUE(until([&] { return ui::TestDriver::currentAlert() != nullptr; }));
    EXPECT_EQ(ui::TestDriver::currentAlert()->message(), "用户名或密码错误");
}

} // namespace

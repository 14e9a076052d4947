/*
 * Checks which screen the app shows as its root, from launch through login to a forced logout.
 * Each test prepares the stored user and the server's replies, launches, and waits for the splash
 * to give way to the login page or the main tabs. What decides is whether a user is stored and how
 * the server answers "checkuserpassword". The stored settings are checked along with the screen,
 * because the next start depends on them. Replies have to be set before the launch, since requests
 * go out while it runs.
 */
#include "ShellTest.h"

#include "platform/core/AppHome.h"
#include "platform/core/UserDefaults.h"
#include "platform/services/crash/CrashRecorder.h"
#include "platform/services/im/ImClient.h"
#include "platform/services/objectstore/ObjectStore.h"
#include "platform/services/push/PushService.h"
#include "platform/services/share/ShareService.h"
#include "platform/core/NotificationCenter.h"
#include "platform/testing/TestDriver.h"
#include "platform/ui/core/Window.h"
#include "serverclient/OAuthClient.h"
#include "shell/AppDelegate.h"
#include "shell/LoginPageViewController.h"
#include "shell/LoginState.h"
#include "shell/MainViewController.h"
#include "shell/SplashViewController.h"

#include <QFileInfo>

using namespace shelltest;

namespace {

class RootScreenTest : public ShellTest {
protected:
    // An entry not yet written reads as a null string, which the update check below uses to wait
    // for its reply.
    QString s(const char* key) { return platform::UserDefaults::standard().stringForKey(QString::fromLatin1(key)); }
    // The code goes out as a JSON number, while PushHandlingTest sends the string "0"; both let
    // the user in.
    void replyCheck(int code) { server().setReply("checkuserpassword", QJsonObject{{"code", code}, {"msg", ""}}); }
    //! Launches and lets the splash go on (its cover request fails: no fixture).
    void launchPastSplash()
    {
        launch();
        ASSERT_TRUE(rootAs<shell::SplashViewController>());
        ASSERT_TRUE(until([&] { return !rootAs<shell::SplashViewController>(); }));
    }
};

// The comparison covers the order and the number of steps, so a step added, dropped or moved in
// the launch has to be changed here too.
TEST_F(RootScreenTest, LaunchRunsItsStepsInOrder)
{
    server().setReply("getiosnewversion",
                      QJsonObject{{"code", "0"}, {"versioninfo", QJsonObject{{"version", "2.0"}, {"url", "http://x/y.plist"}}}});
    shell::AppDelegate& app = launch();
    const QStringList expected{"crashHandler", "window", "share", "loginState", "push", "im",
                               "objectStore", "splash", "observers", "webViewCache", "checkUpdate"};
    EXPECT_EQ(app.launchSteps(), expected);

    // What each step leaves behind.
    EXPECT_TRUE(platform::CrashRecorder::isInstalled());
    EXPECT_TRUE(app.window()->isKeyWindow());
    EXPECT_EQ(platform::share::ShareService::shared().activeTargets().size(), 3u);
    EXPECT_EQ(s("login_type"), "login");
    EXPECT_TRUE(platform::push::PushService::shared().isStarted());
    EXPECT_TRUE(platform::im::Client::shared().isRegistered());
    EXPECT_NE(platform::ObjectStore::defaultStore(), nullptr);
    EXPECT_TRUE(rootAs<shell::SplashViewController>());
    EXPECT_TRUE(QFileInfo(platform::AppHome::tmp() + "/WebView").isDir());
    // The version comes with a server reply, after launch() has returned, so it is waited for. The
    // address belongs to the same reply and is checked without a wait of its own.
    ASSERT_TRUE(until([&] { return !s("serviceVersion").isNull(); }));
    EXPECT_EQ(s("serviceVersion"), "2.0");
    EXPECT_EQ(s("serviceUpdateUrl"), "http://x/y.plist");
}

// The steps are recorded during launch(), so the list can be read straight away, with no wait for
// the splash or the password check.
TEST_F(RootScreenTest, LoggedInLaunchRunsNoUpdateCheck)
{
    storeLoggedInUser("abc12345");
    launch();
    EXPECT_FALSE(app_->launchSteps().contains("checkUpdate"));
}

// Without a stored user there is no password to check and no request is sent. The
// "checkuserpassword" read at the end is a stored setting that shares its name with the server
// call.
TEST_F(RootScreenTest, FirstStartGoesFromSplashToLoginPage)
{
    launchPastSplash();
    EXPECT_TRUE(rootAs<shell::LoginPageViewController>());
    EXPECT_FALSE(app_->m_isLogin);
    EXPECT_EQ(requestsTo("checkuserpassword"), 0);
    EXPECT_EQ(s("checkuserpassword"), "YES");
}

TEST_F(RootScreenTest, LoggedInUserIsCheckedOnceThenEntersMainTabs)
{
    storeLoggedInUser("abc12345");
    replyCheck(0);
    launchPastSplash();
    ASSERT_TRUE(until([&] { return rootAs<shell::MainViewController>() != nullptr; }));
    EXPECT_TRUE(app_->m_isLogin);
    EXPECT_EQ(app_->mainController(), rootScreen());
    EXPECT_EQ(s("login_auto"), "yes");
    ASSERT_EQ(requestsTo("checkuserpassword"), 1);
    // The password goes to the server as its MD5 digest, not as the stored text.
    EXPECT_EQ(server().requestsTo("checkuserpassword").first().formValue("userpwd"),
              serverclient::OAuthClient::md5("abc12345"));
    EXPECT_TRUE(until([&] { return requestsTo("addchannel") == 1; }));

    // Later changes go straight to the choice, without a second check.
    platform::NotificationCenter::defaultCenter().postNotificationName("loginStateChange", false);
    EXPECT_TRUE(rootAs<shell::MainViewController>());
    drain();
    EXPECT_EQ(requestsTo("checkuserpassword"), 1);
}

// Code 2 is the server's word that the password no longer fits. The login is undone completely: no
// automatic login, an emptied token and no saved password, with a flag that records the reason.
TEST_F(RootScreenTest, PasswordChangedElsewhereSendsUserToLoginPage)
{
    storeLoggedInUser("abc12345");
    replyCheck(2);
    launchPastSplash();
    ASSERT_TRUE(until([&] { return rootAs<shell::LoginPageViewController>() != nullptr; }));
    EXPECT_EQ(s("checkuserpasswordmodified"), "YES");
    EXPECT_EQ(s("login_type"), "login");
    EXPECT_EQ(s("login_auto"), "no");
    EXPECT_EQ(s("accessToken"), QString(""));
    EXPECT_TRUE(shell::LoginState::savedPassword().isEmpty());
}

// A status of 500 says nothing about the password, so it must not log the user out as code 2 does.
TEST_F(RootScreenTest, TransportFailureOfTheCheckKeepsUserIn)
{
    storeLoggedInUser("abc12345");
    server().setFixture("checkuserpassword", QJsonObject{{"loopback", QJsonObject{{"status", 500}}}});
    launchPastSplash();
    ASSERT_TRUE(until([&] { return rootAs<shell::MainViewController>() != nullptr; }));
    EXPECT_TRUE(app_->m_isLogin);
    EXPECT_TRUE(logged("retDic:"));
}

TEST_F(RootScreenTest, ForcedLogoutReleasesTheOldTabs)
{
    storeLoggedInUser("abc12345");
    replyCheck(0);
    launchPastSplash();
    ASSERT_TRUE(until([&] { return rootAs<shell::MainViewController>() != nullptr; }));
    // A QPointer turns null when its object is destroyed, which lets the test see the tabs go
    // without keeping them alive.
    QPointer<shell::MainViewController> tabs = app_->mainController();

    platform::NotificationCenter::defaultCenter().postNotificationName("TakeOffLineNotification");
    // The notice alone changes no screen: the tabs put up an alert, and its button 0 does the
    // logout.
    ASSERT_TRUE(tabs->isShowTakeOffAlert);
    ASSERT_TRUE(ui::TestDriver::tapAlertButton(0));
    EXPECT_TRUE(rootAs<shell::LoginPageViewController>());
    EXPECT_FALSE(app_->m_isLogin);
    EXPECT_EQ(s("accessToken"), QString(""));

    // The old tabs hear nothing more and are gone after the next turn.
    platform::NotificationCenter::defaultCenter().postNotificationName("NewVersionNotification");
    // Tabs still listening could answer the post with an alert, so none may be up here, even
    // before the old tabs are destroyed.
    EXPECT_EQ(ui::TestDriver::currentAlert(), nullptr);
    EXPECT_TRUE(until([&] { return tabs.isNull(); }, 10000)) << "the old tabs are still there";
}

} // namespace

// The road a person takes with the demo fixtures: splash, login page, main
// tabs, with a screenshot of each.
#include "ShellTest.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/TestDriver.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "shell/AppDelegate.h"
#include "shell/LoginPageViewController.h"
#include "shell/MainViewController.h"
#include "shell/SplashViewController.h"

#include <QImage>

using namespace shelltest;

namespace {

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

TEST_F(DemoRoadTest, WrongPasswordIsRefused)
{
    launch();
    ASSERT_TRUE(until([&] { return rootAs<shell::LoginPageViewController>() != nullptr; }));
    auto* page = rootAs<shell::LoginPageViewController>();
    page->userName()->setText("teacher01");
    page->pwd()->setText("wrong");
    page->login();
    ASSERT_TRUE(until([&] { return ui::TestDriver::currentAlert() != nullptr; }));
    EXPECT_EQ(ui::TestDriver::currentAlert()->message(), "用户名或密码错误");
}

} // namespace

// The login road of the app against the private chat server: the chat account
// is made on the first login and logged in, with automatic login after.
#include "ShellTest.h"

#include "ProsodyServer.h"
#include "platform/services/ServiceSettings.h"
#include "platform/services/im/ImClient.h"
#include "platform/services/im/xmpp/XmppClient.h"
#include "platform/ui/text/TextField.h"
#include "shell/AppDelegate.h"
#include "shell/LoginPageViewController.h"
#include "shell/MainViewController.h"

using namespace shelltest;

namespace {

class ImServerLoginTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // Has to come before launch(), so that the app starts with the chat server configured. A
        // failure here skips the test body and prints the server's own error.
        ASSERT_TRUE(useChatServer()) << testsupport::ProsodyServer::shared().error().toStdString();
    }
    void TearDown() override
    {
        // The base fixture comes down first; the chat server is left only after that.
        ShellTest::TearDown();
        leaveChatServer();
    }
};

TEST_F(ImServerLoginTest, FirstLoginMakesTheChatAccountAndConnects)
{
    // The account must not exist yet, or this would not be a first login. The same id is expected
    // below as the chat user name.
    const QString userId = testsupport::ProsodyServer::freshName("p");
    server().setReply("login", loginReply(userId, "P_USER", 1));
    launch();
    ASSERT_TRUE(until([&] { return rootAs<shell::LoginPageViewController>() != nullptr; }));
    fillLogin("parent01", "abc12345");
    tapLogin();
    ASSERT_TRUE(until([&] { return rootAs<shell::MainViewController>() != nullptr; }, 15000));

    // The cast gives null for another kind of client, and the assertion stops the test before im
    // is used.
    auto* im = dynamic_cast<platform::im::xmpp::XmppClient*>(&platform::im::Client::shared());
    ASSERT_NE(im, nullptr) << "a configured server gets the XMPP client";
    ASSERT_TRUE(until([&] { return im->isConnected(); }, 15000));
    EXPECT_EQ(im->currentUsername(), userId);
    EXPECT_TRUE(im->isAutoLoginEnabled());
}

} // namespace

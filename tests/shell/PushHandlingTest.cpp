// Pushes while the app runs, the push channel and tags with the server, the
// banner and the pushed-message list it opens, local notifications.
#include "ShellTest.h"

#include "platform/core/UserDefaults.h"
#include "platform/services/push/PushService.h"
#include "platform/services/push/RemoteNotifications.h"
#include "platform/ui/core/Application.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/overlays/NotificationBanner.h"
#include "platform/testing/TestDriver.h"
#include "shell/AppDelegate.h"
#include "shell/MainViewController.h"
#include "shell/MyNoticeViewController.h"
#include "shell/XQNavigationController.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>

using namespace shelltest;
using platform::push::LocalPushService;
using platform::push::RemoteNotifications;

namespace {

// Tests that look at the tabs call enterMainTabs() first, because rootAs() gives null until the
// main controller is the root and they use its result without a check.
class PushHandlingTest : public ShellTest {
protected:
    platform::UserDefaults& d() { return platform::UserDefaults::standard(); }
    // The stored user makes the app ask the server about the password, so the reply has to be in
    // place before launch(). Code "0" lets the user in, and the wait covers the screens shown
    // until then.
    void enterMainTabs()
    {
        storeLoggedInUser("abc12345");
        server().setReply("checkuserpassword", QJsonObject{{"code", "0"}});
        launch();
        ASSERT_TRUE(until([&] { return rootAs<shell::MainViewController>() != nullptr; }));
    }
    // Draining after the delivery lets queued work finish, so that a test can check the results on
    // its next line.
    void push(const QVariantMap& payload)
    {
        RemoteNotifications::shared().deliver(payload);
        drain();
    }
    // With `xg` false the payload is just {"aps": {"alert": ...}}. The added "xg" map marks a push
    // of the kind that moves the app to the notices tab.
    static QVariantMap payload(const QString& alert, bool xg)
    {
        QVariantMap p{{"aps", QVariantMap{{"alert", alert}}}};
        if (xg)
            p.insert("xg", QVariantMap{{"bid", 0}});
        return p;
    }
};

// One push has several effects: it raises the stored count and the icon badge, selects tab 1,
// shows the banner, and keeps the alert text under "PushNotifNum".
TEST_F(PushHandlingTest, PushCountsSelectsNoticesAndShowsTheBanner)
{
    enterMainTabs();
    // The count is stored as text but has to be added to as a number: "9" becomes "10". Starting
    // at 9 also covers the step to two digits.
    d().setString("9", "unreadCountNumber");
    push(payload("新的学校通知", true));
    EXPECT_EQ(d().stringForKey("unreadCountNumber"), "10");
    EXPECT_EQ(ui::Application::applicationIconBadgeNumber(), 10);
    EXPECT_EQ(rootAs<shell::MainViewController>()->selectedIndex(), 1);
    EXPECT_EQ(ui::NotificationBanner::currentTitle(), QStringLiteral("禾川学堂"));
    EXPECT_EQ(ui::NotificationBanner::currentDetail(), QStringLiteral("新的学校通知"));
    EXPECT_TRUE(d().stringForKey("PushNotifNum").contains("新的学校通知"));
    ASSERT_EQ(LocalPushService::current()->receivedNotifications().size(), 1u);

    // A push of another service keeps the tab; one without "aps" still shows a banner.
    rootAs<shell::MainViewController>()->setSelectedIndex(0);
    // Both banners carry the same title, so without this reset the title check below could pass on
    // the banner of the first push.
    ui::NotificationBanner::reset();
    push({{"other", 1}});
    EXPECT_EQ(rootAs<shell::MainViewController>()->selectedIndex(), 0);
    EXPECT_EQ(ui::NotificationBanner::currentTitle(), QStringLiteral("禾川学堂"));
    EXPECT_EQ(ui::NotificationBanner::currentDetail(), QString());
}

// No user is stored, so there is no main controller whose tab could be changed. The push must
// still be counted, from no stored value to "1", and shown.
TEST_F(PushHandlingTest, PushBeforeTheMainTabsSwitchesNothing)
{
    launch();
    push(payload("hello", true));
    EXPECT_EQ(d().stringForKey("unreadCountNumber"), "1");
    EXPECT_EQ(ui::NotificationBanner::currentDetail(), "hello");
    EXPECT_EQ(app_->mainController(), nullptr);
}

// The list asks for its messages when it opens, so its reply is set before the tap. Opening it
// also resets "PushNotifNum", which held the pushed text, to "0".
TEST_F(PushHandlingTest, BannerTapPresentsThePushedMessages)
{
    server().setReply("getuserpushmsglist", QJsonObject{{"code", "0"}, {"msglist", QJsonArray{}}});
    enterMainTabs();
    push(payload("hello", false));
    ASSERT_TRUE(ui::NotificationBanner::tapCurrent());
    ui::TestDriver::settle();
    EXPECT_EQ(d().stringForKey("PushNotifNum"), "0");
    auto* nav = qobject_cast<ui::NavigationController*>(app_->rootNavigationConroller()->presentedViewController());
    ASSERT_NE(nav, nullptr);
    EXPECT_NE(qobject_cast<shell::MyNoticeViewController*>(nav->topViewController()), nullptr);
}

TEST_F(PushHandlingTest, TokenAfterTheMainTabsRegistersTheChannelAndTags)
{
    // The token is late: the tabs are entered with the empty channel first.
    RemoteNotifications::shared().setLatency(30);
    d().setString("家长,,实验小学,", "set_tag");
    server().setReply("addchannel", QJsonObject{{"code", "0"}});
    server().setReply("getxgtagsbychannelid", QJsonObject{{"code", "0"}, {"tags", ""}});
    enterMainTabs();
    // The first registration must have gone out before the clock moves. Otherwise the token could
    // arrive first and the request with the empty channel would never be seen.
    ASSERT_TRUE(until([&] { return requestsTo("addchannel") == 1; }));
    EXPECT_EQ(server().requestsTo("addchannel").first().formValue("channelid"), QString(""));
    // 31 is just past the latency of 30 set above, so the token now arrives and brings a second
    // registration that carries it.
    advance(31);
    ASSERT_TRUE(until([&] { return requestsTo("addchannel") == 2; }));
    EXPECT_EQ(server().requestsTo("addchannel").last().formValue("channelid"), app_->m_deviceTokenStr);
    EXPECT_FALSE(app_->m_deviceTokenStr.isEmpty());
    // "家长,,实验小学," splits at the commas into four parts, two of them empty, which leaves two tags
    // in their stored order.
    ASSERT_TRUE(until([&] { return LocalPushService::current()->tags().size() == 2; }));
    EXPECT_EQ(LocalPushService::current()->tags(), QStringList({"家长", "实验小学"})) << "empty parts set no tag";
}

// Two notifications are scheduled, but only the one with a text counts as shown. The blank one
// must leave the schedule as well, which the last check covers.
TEST_F(PushHandlingTest, LocalNotificationIsShownAndCleared)
{
    launch();
    platform::push::LocalNotification n;
    n.alertBody = "张三:你好";
    n.userInfo = {{"clockID", "myid"}};
    RemoteNotifications::shared().scheduleLocalNotification(n);
    RemoteNotifications::shared().scheduleLocalNotification(platform::push::LocalNotification{});
    drain();
    advance(0.1);
    ASSERT_EQ(LocalPushService::current()->shownLocalNotifications().size(), 1u);
    EXPECT_EQ(LocalPushService::current()->shownLocalNotifications()[0].alertBody, "张三:你好");
    EXPECT_TRUE(RemoteNotifications::shared().scheduledLocalNotifications().empty());
}

TEST_F(PushHandlingTest, FileDroppedIntoTheInboxArrives)
{
    enterMainTabs();
    RemoteNotifications::shared().watchInbox();
    const QString inbox = RemoteNotifications::inboxFolder();
    QFile f(inbox + "/a.json");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"aps":{"alert":"收件箱里的推送"},"xg":{"bid":0}})");
    // Closing writes out the buffered text, so the file is complete before the test waits for it
    // to be read.
    f.close();
    ASSERT_TRUE(until([&] { return ui::NotificationBanner::currentDetail() == QStringLiteral("收件箱里的推送"); }));
    EXPECT_EQ(rootAs<shell::MainViewController>()->selectedIndex(), 1);
    // A file is removed once it has been delivered, so the same push does not arrive again.
    EXPECT_FALSE(QFile::exists(inbox + "/a.json"));
    // The watch belongs to the shared service and not to this test, so it is ended here.
    RemoteNotifications::shared().stopWatchingInbox();
}

} // namespace

/*
 * Two layers are driven here: the phone's notifications, which report to a delegate, and the push
 * client built on them. Registrations, scheduled notifications and the client's callbacks arrive
 * when the test moves the clock with advance, while drain runs what is already due and leaves the
 * time alone. Remote payloads come in as JSON files dropped into an inbox folder or are handed
 * over directly. A recording delegate keeps what arrives, so a test can check both the content and
 * that it came once.
 */
#include "support/AppTest.h"

#include "platform/core/AppHome.h"
#include "platform/core/RunLoop.h"
#include "platform/services/push/PushService.h"
#include "platform/services/push/RemoteNotifications.h"

#include <QDir>
#include <QFile>

using namespace platform::push;

namespace {

// Keeps each call in order of arrival, so a second delivery shows up as a larger count. The -1 in
// settings means that no answer has come yet.
class RecordingApp : public RemoteNotificationDelegate {
public:
    std::vector<QByteArray> tokens;
    QStringList failures;
    std::vector<QVariantMap> pushes;
    std::vector<LocalNotification> locals;
    int settings = -1;
    void didRegisterUserNotificationSettings(int types) override { settings = types; }
    void didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray& t) override { tokens.push_back(t); }
    void didFailToRegisterForRemoteNotificationsWithError(const QString& e) override { failures << e; }
    void didReceiveRemoteNotification(const QVariantMap& p) override { pushes.push_back(p); }
    void didReceiveLocalNotification(const LocalNotification& n) override { locals.push_back(n); }
};

class PushTest : public testsupport::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        notifications = std::make_unique<RemoteNotifications>();
        notifications->setDelegate(&app);
    }
    // The shared objects outlive a test, and one test makes app the delegate of the shared
    // notifications. They are reset here, while app still exists and before the base class clears
    // up.
    void TearDown() override
    {
        notifications.reset();
        RemoteNotifications::resetShared();
        PushService::resetShared();
        AppTest::TearDown();
    }
    // Makes the folder first, since a test may write before anything watches it. The file is
    // closed on return, when f goes out of scope.
    void writeInbox(const QString& name, const QByteArray& bytes)
    {
        QDir().mkpath(RemoteNotifications::inboxFolder());
        QFile f(RemoteNotifications::inboxFolder() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    RecordingApp app;
    std::unique_ptr<RemoteNotifications> notifications;
};

TEST_F(PushTest, DeviceTokenIsMadeOncePerInstallAndArrivesLater)
{
    notifications->registerForRemoteNotifications();
    drain();
    // Registering does not answer at once: running the pending work yields nothing until the clock
    // moves.
    EXPECT_TRUE(app.tokens.empty());
    advance(1);
    ASSERT_EQ(app.tokens.size(), 1u);
    EXPECT_EQ(app.tokens[0].size(), 32);
    EXPECT_TRUE(notifications->isRegisteredForRemoteNotifications());

    // A later run of the same install gets the same token.
    notifications = std::make_unique<RemoteNotifications>();
    // The new object knows no delegate, so it is set again. The equal token then shows that the
    // token is kept outside the object, and that registering by types leads to the same one.
    notifications->setDelegate(&app);
    notifications->registerForRemoteNotificationTypes(NotificationTypeAlert | NotificationTypeBadge);
    advance(1);
    ASSERT_EQ(app.tokens.size(), 2u);
    EXPECT_EQ(app.tokens[1], app.tokens[0]);
}

// The failure is armed for the next remote registration and leaves the settings request alone,
// which still gets its answer.
TEST_F(PushTest, FailedRegistrationReportsTheError)
{
    notifications->failNextRegistration("no network");
    notifications->registerForRemoteNotifications();
    notifications->registerUserNotificationSettings(NotificationTypeAlert);
    advance(1);
    EXPECT_EQ(app.failures, QStringList{"no network"});
    EXPECT_TRUE(app.tokens.empty());
    EXPECT_EQ(app.settings, int(NotificationTypeAlert));
}

// Just the first file is a JSON object. "[1,2]" is valid JSON but no payload, and "{broken" does
// not parse. Both are renamed with ".rejected" at the end, so they no longer match "*.json" and
// are not tried again. The files are there before the watch begins, so starting it has to pick up
// what is already waiting.
TEST_F(PushTest, PayloadsDropIntoTheInboxAreDeliveredOnceAndBadOnesSetAside)
{
    writeInbox("1.json", R"({"aps":{"alert":"新通知"},"xg":{"bid":0}})");
    writeInbox("2.json", "[1,2]");
    writeInbox("3.json", "{broken");
    notifications->watchInbox();
    advance(1.5);
    ASSERT_EQ(app.pushes.size(), 1u);
    EXPECT_EQ(app.pushes[0].value("aps").toMap().value("alert").toString(), "新通知");
    EXPECT_TRUE(app.pushes[0].contains("xg"));
    const QDir inbox(RemoteNotifications::inboxFolder());
    EXPECT_EQ(inbox.entryList({"*.json"}, QDir::Files), QStringList());
    EXPECT_EQ(inbox.entryList({"*.rejected"}, QDir::Files), QStringList({"2.json.rejected", "3.json.rejected"}));
    advance(2);
    EXPECT_EQ(app.pushes.size(), 1u);
}

TEST_F(PushTest, InboxIsWatchedNotPolled)
{
    notifications->watchInbox();
    drain();
    EXPECT_TRUE(app.pushes.empty());
    // A file that arrives later is delivered on the file system's word,
    // without the clock moving.
    writeInbox("later.json", R"({"aps":{"alert":"后来"}})");
    // The wait is for the real file system, so it goes by real time; the drain inside it runs the
    // delivery once the word has come.
    ASSERT_TRUE(waitUntil([&] {
        drain();
        return app.pushes.size() == 1;
    }));
    EXPECT_EQ(app.pushes[0].value("aps").toMap().value("alert").toString(), "后来");
    // Stopped: files stay where they are.
    notifications->stopWatchingInbox();
    writeInbox("after.json", R"({"aps":{}})");
    quietFor(100); // the file system's word would come now
    drain();
    // Moving the clock as well rules out a timer that still looks into the folder after the stop.
    advance(5);
    EXPECT_EQ(app.pushes.size(), 1u);
    EXPECT_TRUE(QFile::exists(RemoteNotifications::inboxFolder() + "/after.json"));
}

TEST_F(PushTest, OversizedPayloadIsRefused)
{
    QString error;
    // Leading spaces are allowed in JSON, so these 71680 spaces and "{}" would parse; it is the
    // size that is refused. The single push counted at the end is the small payload's.
    EXPECT_FALSE(notifications->deliverJson(QByteArray(70 * 1024, ' ') + "{}", &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(notifications->deliverJson(R"({"aps":{}})"));
    drain();
    EXPECT_EQ(app.pushes.size(), 1u);
}

TEST_F(PushTest, LocalNotificationFiresAtItsDateUnlessCancelled)
{
    LocalNotification n;
    n.fireDate = platform::Clock::currentDateTime().addSecs(10);
    n.alertBody = "张三:你好";
    const QString kept = notifications->scheduleLocalNotification(n);
    // The same notification scheduled twice gets two identifiers, so cancelling one leaves the
    // other in place.
    const QString dropped = notifications->scheduleLocalNotification(n);
    notifications->cancelLocalNotification(dropped);
    EXPECT_EQ(notifications->scheduledLocalNotifications().size(), 1u);
    // Due at 10 seconds: nothing at 9, delivered at 9 + 1 = 10, and then gone from the schedule.
    advance(9);
    EXPECT_TRUE(app.locals.empty());
    advance(1);
    ASSERT_EQ(app.locals.size(), 1u);
    EXPECT_EQ(app.locals[0].identifier, kept);
    EXPECT_EQ(app.locals[0].alertBody, "张三:你好");
    EXPECT_TRUE(notifications->scheduledLocalNotifications().empty());
}

// The id has to be digits and not too long: ten are accepted, eleven refused. A missing id or key
// refuses the start as well. Each row has its own service, so isStarted speaks for that row alone.
TEST_F(PushTest, StartNeedsAWellFormedAccessIdAndKey)
{
    struct Case {
        const char* id;
        const char* key;
        bool started;
    } cases[] = {
        {"2200000000", "I000000000AB", true},
        {"", "I000000000AB", false},
        {"22000000001", "I000000000AB", false},
        {"22x", "I000000000AB", false},
        {"2200000000", "", false},
    };
    for (const Case& c : cases) {
        LocalPushService service;
        EXPECT_EQ(service.startApp(c.id, c.key), c.started) << c.id << "/" << c.key;
        EXPECT_EQ(service.isStarted(), c.started);
    }
}

TEST_F(PushTest, StartAsksForReregistrationAndTheTokenBecomesTheChannelText)
{
    LocalPushService service;
    int reregistered = 0;
    // The callback is handed over before the start, and the start does not call it directly: the
    // count is still 0 until the clock moves.
    service.initForReregister([&] { ++reregistered; });
    ASSERT_TRUE(service.startApp("2200000000", "I000000000AB"));
    EXPECT_EQ(reregistered, 0);
    advance(1);
    EXPECT_EQ(reregistered, 1);
    // Two lower case hex digits for each byte, leading zeros kept: 4 bytes give 8 characters.
    EXPECT_EQ(service.registerDevice(QByteArray::fromHex("00ab10ff")), "00ab10ff");
    EXPECT_EQ(service.deviceTokenText(), "00ab10ff");
    EXPECT_FALSE(service.isUnRegisterStatus());
}

TEST_F(PushTest, TagsAreKeptAcrossRunsAndEmptyOnesFail)
{
    {
        LocalPushService service;
        ASSERT_TRUE(service.startApp("2200000000", "I000000000AB"));
        // Four tags are set: the empty one fails, and the repeated one succeeds but is stored
        // once. That makes 3 successes and 1 failure, and after the delete a single tag is left.
        // The clock moves inside this block because the callbacks write to these counters.
        int ok = 0, failed = 0;
        for (const QString tag : {"教师", "某某小学", "", "教师"})
            service.setTag(tag, [&] { ++ok; }, [&] { ++failed; });
        service.delTag("某某小学");
        advance(1);
        EXPECT_EQ(ok, 3);
        EXPECT_EQ(failed, 1);
    }
    LocalPushService later;
    // The tags are read back by a service that was not started; setting one does need a start.
    EXPECT_EQ(later.tags(), QStringList{"教师"});
}

TEST_F(PushTest, TagsNeedAStartedClient)
{
    LocalPushService service;
    bool failed = false;
    // The success callback may be left empty. The failure is reported through the other one, and
    // nothing is stored.
    service.setTag("家长", {}, [&] { failed = true; });
    advance(1);
    EXPECT_TRUE(failed);
    EXPECT_TRUE(service.tags().isEmpty());
}

TEST_F(PushTest, LocalNotificationIsShownOnlyWhenItsUserInfoMatches)
{
    LocalPushService service;
    LocalNotification mine;
    mine.userInfo = {{"clockID", "myid"}};
    // Carries no user info, so the key is missing and this one is not shown.
    LocalNotification other;
    service.handleReceiveLocalNotification(mine, "clockID", "myid");
    service.handleReceiveLocalNotification(other, "clockID", "myid");
    EXPECT_EQ(service.shownLocalNotifications().size(), 1u);
}

TEST_F(PushTest, ServiceSchedulesAndClearsThroughThePhone)
{
    LocalPushService service;
    // The service schedules on the shared notifications, not on the fixture's own object, so the
    // delegate has to be set there for a delivery to be noticed.
    RemoteNotifications::shared().setDelegate(&app);
    service.localNotification(platform::Clock::currentDateTime().addSecs(5), "李四:[图片]", 0, "打开", {});
    service.localNotification(platform::Clock::currentDateTime().addSecs(5), "李四:在吗", 0, "打开", {});
    EXPECT_EQ(RemoteNotifications::shared().scheduledLocalNotifications().size(), 2u);
    service.clearLocalNotifications();
    // Goes well past the 5 seconds at which both were due, so an empty list means the clearing
    // reached both.
    advance(10);
    EXPECT_TRUE(app.locals.empty());
}

} // namespace

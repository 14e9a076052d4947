/*
 * Checks order, payload and removal of observers on a center private to each test, then that the
 * fixture records posts to the shared default center. Owners are told apart by address alone, so
 * the tests use plain local ints whose values are never read.
 */
#include "platform/core/NotificationCenter.h"
#include "support/AppTest.h"

using namespace platform;

class NotificationCenterTest : public testsupport::AppTest {
protected:
    NotificationCenter center;
};

TEST_F(NotificationCenterTest, ObserversRunInRegistrationOrderWithPayload)
{
    QStringList calls;
    int a, b;
    center.addObserver(&a, "loginStateChange", [&](const Notification& n) { calls << "a:" + n.userInfo.value("k").toString(); });
    center.addObserver(&b, "loginStateChange", [&](const Notification&) { calls << "b"; });
    center.addObserver(&b, "other", [&](const Notification&) { calls << "other"; });
    center.postNotificationName("loginStateChange", {}, {{"k", "v"}});
    EXPECT_EQ(calls, (QStringList{"a:v", "b"}));
}

TEST_F(NotificationCenterTest, RemovalDuringPostIsSafe)
{
    QStringList calls;
    int a, b, c;
    NotificationCenter::ObserverId idA = 0;
    // The handler takes idA by reference because the id is known only once addObserver has
    // returned; a copy would still be 0.
    idA = center.addObserver(&a, "n", [&](const Notification&) {
        calls << "a";
        center.removeObserver(idA);   // itself
        center.removeObserver(&b);    // someone not yet run
    });
    center.addObserver(&b, "n", [&](const Notification&) { calls << "b"; });
    center.addObserver(&c, "n", [&](const Notification&) { calls << "c"; });
    center.postNotificationName("n");
    center.postNotificationName("n");
    // The first post runs a, skips b, which a has just removed, and goes on to c. The second finds
    // only c.
    EXPECT_EQ(calls, (QStringList{"a", "c", "c"}));
}

TEST_F(NotificationCenterTest, RemoveByOwnerAndName)
{
    int owner;
    int hits = 0;
    center.addObserver(&owner, "x", [&](const Notification&) { ++hits; });
    center.addObserver(&owner, "y", [&](const Notification&) { ++hits; });
    center.removeObserver(&owner, "x");
    center.postNotificationName("x");
    center.postNotificationName("y");
    EXPECT_EQ(hits, 1);
    // Without a name, removal covers whatever the owner still has, here the observer of "y".
    center.removeObserver(&owner);
    EXPECT_EQ(center.observerCount("y"), 0);
}

TEST_F(NotificationCenterTest, HarnessCapturesDefaultCenterPosts)
{
    NotificationCenter::defaultCenter().postNotificationName("pushchanel");
    EXPECT_EQ(postedNames(), QStringList{"pushchanel"});
}

/*
 * Checks that the register and unregister calls for both kinds of notification work on one set of
 * listeners in the shared im client. The fixture installs a counting client as the shared one
 * before the test body runs and takes it away afterwards. That client passes adds and removes on
 * to LocalClient and records them, so the test can compare the listeners held and the number of
 * adds.
 */
#include "foundation/voice/TessaroNotification.h"
#include "platform/services/im/LocalClient.h"
#include "support/AppTest.h"

#include <QDir>

#include <set>

namespace {

//! The local client, noting which listeners it holds.
class CountingClient : public platform::im::LocalClient {
public:
    using LocalClient::LocalClient;
    void addDelegate(platform::im::Delegate* d) override
    {
        LocalClient::addDelegate(d);
        ++adds;
        held.insert(d);
    }
    void removeDelegate(platform::im::Delegate* d) override
    {
        LocalClient::removeDelegate(d);
        held.erase(d);
    }
    int adds = 0;
    std::set<platform::im::Delegate*> held;
};

class VoiceTessaro : public testsupport::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        auto c = std::make_unique<CountingClient>(home() + QStringLiteral("/Library/im"));
        client = c.get();
        // The move leaves c empty, which is why the raw pointer is taken on the line before.
        platform::im::Client::setShared(std::move(c));
    }
    void TearDown() override
    {
        platform::im::Client::resetShared();
        AppTest::TearDown();
    }
    CountingClient* client = nullptr;
};

TEST_F(VoiceTessaro, RegisteringTwiceKeepsOneRegistration)
{
    platform::im::Delegate listener, other;
    tessaro::registerTessaroLiteNotification(&listener);
    tessaro::registerTessaroLiteNotification(&listener);
    tessaro::registerTessaroNotification(&other);
    EXPECT_EQ(client->held, (std::set<platform::im::Delegate*>{&listener, &other}));
    // Registered through the Lite call but removed through the other one, and the reverse for the
    // second listener below: either unregister call must reach both kinds.
    tessaro::unregisterTessaroNotification(&listener);
    EXPECT_EQ(client->held, std::set<platform::im::Delegate*>{&other});
    tessaro::unregisterTessaroLiteNotification(&other);
    EXPECT_TRUE(client->held.empty());
    // The count is taken here so that a null registration reaching the client would show as one
    // more add.
    const int adds = client->adds;
    tessaro::registerTessaroNotification(nullptr);
    tessaro::registerTessaroLiteNotification(nullptr);
    EXPECT_EQ(client->adds, adds);
}

} // namespace

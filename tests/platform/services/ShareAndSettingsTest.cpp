/*
 * Checks how a service setting gets its value and how the local share service registers its
 * platforms. The settings tests change state that outlives a single call: overrides held by
 * ServiceSettings, one environment variable, and a services.json under the home's library folder.
 * They therefore call reset() after writing or removing that file, and the fixture resets once
 * more at the end. The share tests each work on a service of their own and drive it through the
 * two callbacks of registerApp(), one to connect a platform and one to fill in its keys.
 */
#include "support/AppTest.h"

#include "platform/core/AppHome.h"
#include "platform/services/ServiceSettings.h"
#include "platform/services/share/ShareService.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

using namespace platform;
using namespace platform::share;

namespace {

class SettingsTest : public testsupport::AppTest {
protected:
    void TearDown() override
    {
        // The settings are static, so an override left by set() would otherwise still hold in the
        // next test.
        ServiceSettings::reset();
        AppTest::TearDown();
    }
};

TEST_F(SettingsTest, DefaultsHaveTheFormsTheServicesExpect)
{
    ServiceSettings::reset();
    struct Case {
        const char* key;
        const char* pattern;
    } cases[] = {
        {ServiceSettings::kShareAppKey, "^[0-9a-f]{13}$"},
        {ServiceSettings::kQQAppKey, "^[0-9A-Za-z]{16}$"},
        {ServiceSettings::kWeChatAppSecret, "^[0-9a-f]{32}$"},
        {ServiceSettings::kPushAccessId, "^[0-9]{10}$"},
        {ServiceSettings::kPushAccessKey, "^[0-9A-Z]{12}$"},
        {ServiceSettings::kImAppKey, "^[^#]+#[^#]+$"},
        {ServiceSettings::kImApnsCertName, "^hchcapp-dev$"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(QRegularExpression(c.pattern).match(ServiceSettings::value(c.key)).hasMatch()) << c.key;
    // An unknown key gives a null string, which isNull() tells apart from a key whose value is
    // merely empty.
    EXPECT_TRUE(ServiceSettings::value("no.such.key").isNull());
}

// The layers are put on from the weakest to the strongest and then taken off again: shipped value,
// file, environment, set().
TEST_F(SettingsTest, OverridesComeFromSetThenEnvironmentThenTheHomeFile)
{
    const QString key = ServiceSettings::kPushAccessKey;
    // Read before the file exists, to compare with once every layer is gone.
    const QString shipped = ServiceSettings::value(key);

    QDir().mkpath(AppHome::library() + "/Preferences");
    QFile f(AppHome::library() + "/Preferences/services.json");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(R"({"push.accessKey": "FROMFILE0001", "push.accessId": 7})");
    f.close();
    // The file must be closed, and so fully written, before the reset that makes its values count.
    ServiceSettings::reset();
    EXPECT_EQ(ServiceSettings::value(key), "FROMFILE0001");
    // The file gives the number 7, so a size of 10 shows that the shipped ten digits were kept.
    EXPECT_EQ(ServiceSettings::value(ServiceSettings::kPushAccessId).size(), 10); // a non-text value is ignored

    // The name is the key in capitals with its dot turned into an underscore, behind a fixed
    // prefix.
    const QByteArray env = ServiceSettings::environmentName(key).toLatin1();
    EXPECT_EQ(env, "SCHOOLHOME_SERVICE_PUSH_ACCESSKEY");
    // No reset() follows: a change of the environment shows at the next read, unlike a change of
    // the file.
    qputenv(env.constData(), "FROMENV00001");
    EXPECT_EQ(ServiceSettings::value(key), "FROMENV00001");
    ServiceSettings::set(key, "FROMTEST0001");
    EXPECT_EQ(ServiceSettings::value(key), "FROMTEST0001");
    qunsetenv(env.constData());
    // Setting a null string removes the override; with the variable gone too, the file's value
    // shows again.
    ServiceSettings::set(key, QString());
    EXPECT_EQ(ServiceSettings::value(key), "FROMFILE0001");

    QFile::remove(f.fileName());
    ServiceSettings::reset();
    EXPECT_EQ(ServiceSettings::value(key), shipped);
}

TEST_F(SettingsTest, MalformedHomeFileFallsBackToTheDefaults)
{
    QDir().mkpath(AppHome::library() + "/Preferences");
    QFile f(AppHome::library() + "/Preferences/services.json");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not json");
    f.close();
    ServiceSettings::reset();
    EXPECT_EQ(ServiceSettings::value(ServiceSettings::kImApnsCertName), "hchcapp-dev");
    EXPECT_TRUE(logged("services.json"));
}

class ShareTest : public testsupport::AppTest {};

TEST_F(ShareTest, RegistrationConnectsAndConfiguresEachPlatformOnce)
{
    LocalShareService service;
    std::vector<Platform> imported;
    std::vector<Platform> configured;
    // Three targets name two platforms, since both WeChat targets belong to WeChat, so each
    // callback must run twice and not three times.
    const bool ok = service.registerApp(
        "1a2b3c4d5e6f7", {Target::WeChatSession, Target::WeChatTimeline, Target::QQFriend},
        [&](Platform p) {
            imported.push_back(p);
            service.connectPlatform(p);
        },
        [&](Platform p, PlatformConfig& c) {
            configured.push_back(p);
            // The two platforms need different data beside the id: QQ a key, WeChat a secret.
            c.appId = p == Platform::QQ ? "1100000000" : "wx0000000000000000";
            if (p == Platform::QQ)
                c.appKey = "AbBsCiHt73330084";
            else
                c.appSecret = "0123456789abcdef0123456789abcdef";
        });
    ASSERT_TRUE(ok);
    // The platforms come in the order in which the targets first name them.
    EXPECT_EQ(imported, (std::vector<Platform>{Platform::WeChat, Platform::QQ}));
    EXPECT_EQ(configured, imported);
    EXPECT_EQ(service.configuration(Platform::QQ)->appKey, "AbBsCiHt73330084");
    // QZone was not among the registered targets, but it can be shared to because its platform,
    // QQ, is complete.
    for (Target t : {Target::WeChatSession, Target::WeChatTimeline, Target::QQFriend, Target::QZone})
        EXPECT_TRUE(service.canShareTo(t)) << int(t);
}

TEST_F(ShareTest, IncompleteRegistrationCannotShare)
{
    LocalShareService service;
    EXPECT_FALSE(service.registerApp("", {Target::QQFriend}, {}, {}));
    EXPECT_FALSE(service.isRegistered());
    // Registration succeeds even with empty callbacks or missing keys; only canShareTo() tells
    // that a platform is incomplete.
    ASSERT_TRUE(service.registerApp("1a2b3c4d5e6f7", {Target::QQFriend}, {}, [](Platform, PlatformConfig& c) { c.appId = "1"; }));
    EXPECT_FALSE(service.canShareTo(Target::QQFriend)); // not connected, no key
    EXPECT_FALSE(service.canShareTo(Target::WeChatSession));
    EXPECT_TRUE(logged("QQ has no complete registration data"));
}

} // namespace

/*
 * Exercises the colour, text, validation, digest, date, dictionary and button helpers, mostly by
 * passing literals to static functions and comparing the results. Cases that depend on shared
 * state, such as service settings, URL handlers, logs or visible alerts, run on the CommonTest
 * fixture. It clears alerts before a test, then afterwards removes the handlers and resets the
 * settings, so one case does not feed the next. Alert cases follow a fixed path: call the helper,
 * read the first visible alert, check it, then dismiss it before the next call.
 */
#include "foundation/Common.h"
#include "foundation/NSMutableDictionaryUtils.h"
#include "foundation/NSStringExtensions.h"
#include "foundation/UIButtonStateTint.h"
#include "foundation/UIColorHexTone.h"
#include "platform/core/AppHome.h"
#include "platform/core/Bundle.h"
#include "platform/core/Reachability.h"
#include "platform/services/ServiceSettings.h"
#include "platform/ui/overlays/AlertView.h"
#include "support/AppTest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMap>

namespace {

using testsupport::AppTest;

// The validity check comes first because an invalid QColor still returns channel numbers. ASSERT
// leaves only this helper, not the calling test, so later colours are still checked. The tolerance
// absorbs QColor's 16-bit channel storage, whose steps are about 0.000015.
void expectColor(const QColor& c, double r, double g, double b, const char* what)
{
    ASSERT_TRUE(c.isValid()) << what;
    EXPECT_NEAR(c.redF(), r, 1e-4) << what;
    EXPECT_NEAR(c.greenF(), g, 1e-4) << what;
    EXPECT_NEAR(c.blueF(), b, 1e-4) << what;
}

// Colours -------------------------------------------------------------------

TEST(UIColorHexTone, HexStringNeedsTheHashPosition)
{
    // The pairs after the hash read as FE = 254, D2 = 210 and 35 = 53, each divided by 255.
    expectColor(UIColorHexTone::colorWithHexString(QStringLiteral("#FED235")), 254 / 255.0, 210 / 255.0, 53 / 255.0, "upper");
    expectColor(UIColorHexTone::colorWithHexString(QStringLiteral("#fed235")), 254 / 255.0, 210 / 255.0, 53 / 255.0, "lower");
    // The first character is skipped whatever it is, and digits after the sixth are ignored in the
    // next case.
    expectColor(UIColorHexTone::colorWithHexString(QStringLiteral("xFED235")), 254 / 255.0, 210 / 255.0, 53 / 255.0, "any first");
    expectColor(UIColorHexTone::colorWithHexString(QStringLiteral("#FED23512")), 254 / 255.0, 210 / 255.0, 53 / 255.0, "extra");
    // The first place is reserved for the hash, so six bare digits are one character short and
    // give an invalid colour.
    EXPECT_FALSE(UIColorHexTone::colorWithHexString(QStringLiteral("FED235")).isValid());
    EXPECT_FALSE(UIColorHexTone::colorWithHexString(QString()).isValid());
}

TEST(UIColorHexTone, HsvHexcone)
{
    EXPECT_DOUBLE_EQ(UIColorHexTone::hue(QColor(255, 0, 0)), 0);
    EXPECT_DOUBLE_EQ(UIColorHexTone::hue(QColor(0, 255, 0)), 120);
    EXPECT_DOUBLE_EQ(UIColorHexTone::hue(QColor(0, 0, 255)), 240);
    // Black has no hue, and -1 keeps it apart from red, whose hue is 0.
    EXPECT_DOUBLE_EQ(UIColorHexTone::hue(QColor(0, 0, 0)), -1);
    // Hue 400 takes the (v, p, q) case rather than wrapping to 40 degrees.
    const QColor red(255, 0, 0);
    // 400 / 60 is 6.667, so the sector is 6 and the fraction 0.667. Pure red has s = v = 1, so p =
    // 0 and q = 1 - 0.667 = 0.333, giving (1, 0, 0.333). Wrapped to 40 degrees it would be (1,
    // 0.667, 0).
    const QColor shifted = UIColorHexTone::addHue(red, 400, 0, 0);
    expectColor(shifted, 1, 0, 1 - (400.0 / 60 - 6), "v,p,q");
    // Same sector with s = 0.5: p = 1 - 0.5 = 0.5 and q = 1 - 0.5 * 0.667 = 0.667.
    const QColor c = UIColorHexTone::colorWithHue(400, 0.5, 1, 1);
    expectColor(c, 1, 0.5, 1 - 0.5 * (400.0 / 60 - 6), "case 6");
    EXPECT_NEAR(UIColorHexTone::copyWithAlpha(red, 0.25).alphaF(), 0.25, 1e-4);
    expectColor(UIColorHelper::colorWithHex(0x336699), 0x33 / 255.0, 0x66 / 255.0, 0x99 / 255.0, "hex int");
}

TEST(UIButtonStateTint, BackgroundColourForOneStateOnly)
{
    ui::Button button;
    UIButtonStateTint::setBackgroundColor(&button, QColor(10, 20, 30), ui::StateNormal);
    const ui::Image image = button.backgroundImageForState(ui::StateNormal);
    ASSERT_FALSE(image.isNull());
    // The colour is carried by a one-pixel image set as the button's background, so reading that
    // single pixel checks all of it.
    EXPECT_EQ(image.qimage().size(), QSize(1, 1));
    EXPECT_EQ(QColor(image.qimage().pixel(0, 0)), QColor(10, 20, 30));
}

// Common ----------------------------------------------------------------------

TEST(Common, ColorWithHexStringTrimsAndFallsBackToWhite)
{
    // Spaces and the newline are trimmed before the hash is looked for, and the hash itself is
    // optional here, unlike in UIColorHexTone.
    expectColor(Common::colorWithHexString(QStringLiteral("  #fed235\n")), 254 / 255.0, 210 / 255.0, 53 / 255.0, "trim");
    expectColor(Common::colorWithHexString(QStringLiteral("FED235")), 254 / 255.0, 210 / 255.0, 53 / 255.0, "no hash");
    // Five digits, then seven: a wrong length gives white here, not an invalid colour, so callers
    // cannot tell a bad string from a real white.
    EXPECT_EQ(Common::colorWithHexString(QStringLiteral("#FED23")), QColor(Qt::white));
    EXPECT_EQ(Common::colorWithHexString(QStringLiteral("#FED2356")), QColor(Qt::white));
}

TEST(Common, LengthOfTextCountsWideCharactersTwice)
{
    // Two Chinese characters at 2 each plus two letters at 1 each make 6. Full-width punctuation
    // counts as 2 as well.
    EXPECT_EQ(Common::lengthOfText(QStringLiteral("中文ab")), 6);
    EXPECT_EQ(Common::lengthOfText(QStringLiteral("，")), 2);
    EXPECT_EQ(Common::lengthOfText(QStringLiteral("。")), 2);
    EXPECT_EQ(Common::lengthOfText(QString()), 0);
}

TEST(Common, AspectSize)
{
    const ui::Image wide = ui::Image::filled(Qt::red, ui::Size(200, 100));
    // The width is the tighter side: 100 / 200 = 0.5, so the height becomes 50.
    EXPECT_EQ(Common::AspectSizeFromImage(wide, ui::Size(100, 100)), ui::Size(100, 50));
    const ui::Image small = ui::Image::filled(Qt::red, ui::Size(50, 20));
    // An image smaller than the box on both sides gets the box itself, not a proportional 100 by
    // 40.
    EXPECT_EQ(Common::AspectSizeFromImage(small, ui::Size(100, 100)), ui::Size(100, 100));
    // scaleToSize takes the target literally and does not keep the proportions: 50 by 20 becomes 7
    // by 9.
    EXPECT_EQ(Common::scaleToSize(small, ui::Size(7, 9)).qimage().size(), QSize(7, 9));
}

TEST(Common, Validators)
{
    EXPECT_TRUE(Common::isMobileNumber(QStringLiteral("13812345678")));
    // Eleven digits, but 12 is not an accepted start; the next number starts well and is one digit
    // short.
    EXPECT_FALSE(Common::isMobileNumber(QStringLiteral("12812345678")));
    EXPECT_FALSE(Common::isMobileNumber(QStringLiteral("1381234567")));
    EXPECT_TRUE(Common::isValidateEmail(QStringLiteral("a.b@c.org")));
    // The whole string must be an address. NSStringValidEmail::validEmail, tested further down,
    // accepts one found inside other text.
    EXPECT_FALSE(Common::isValidateEmail(QStringLiteral("x a.b@c.org")));
    EXPECT_TRUE(Common::isValidatePassword(QStringLiteral("abc_12")));
    // Five characters are too few where six passed, and the next case is long enough but holds a
    // space.
    EXPECT_FALSE(Common::isValidatePassword(QStringLiteral("abc12")));
    EXPECT_FALSE(Common::isValidatePassword(QStringLiteral("abc 123")));
    EXPECT_TRUE(Common::isValidateUsername(QStringLiteral("张三李四")));
    EXPECT_FALSE(Common::isValidateUsername(QStringLiteral("abcdefghijk")));
}

// Fixture for helpers that raise alerts, write logs or read settings. Both ends dismiss alerts,
// because currentAlert() returns the first visible one and a leftover would be mistaken for the
// result of the call under test.
class CommonTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ui::AlertView::dismissAll();
    }
    static ui::AlertView* currentAlert()
    {
        // Null stands for no alert on screen, so a test must assert on it before reading a title
        // or message.
        const auto alerts = ui::AlertView::visibleAlerts();
        return alerts.isEmpty() ? nullptr : alerts.first();
    }
    void TearDown() override
    {
        // The handlers set by tests capture local variables by reference. They must be dropped
        // here, since those locals are gone once the test body returns.
        Common::setCanOpenURL({});
        Common::setOpenURL({});
        platform::ServiceSettings::reset();
        ui::AlertView::dismissAll();
        AppTest::TearDown();
    }
};

TEST_F(CommonTest, IsHasNetWorkFollowsReachabilityAndLogsTheStatus)
{
    platform::Reachability::setOverride(false);
    EXPECT_EQ(Common::isHasNetWork(), 0);
    platform::Reachability::setOverride(true);
    EXPECT_NE(Common::isHasNetWork(), 0);
    // Only the last two log lines are compared, so anything logged earlier does not matter. The
    // order follows the two calls: offline writes 0, online writes 1.
    EXPECT_EQ(logLines().mid(logLines().size() - 2), (QStringList{QStringLiteral("0"), QStringLiteral("1")}));
}

TEST_F(CommonTest, MakePhoneCallAsksAndDialsAnEscapedNumber)
{
    Common::makePhoneCall(QString());
    ASSERT_TRUE(currentAlert());
    EXPECT_EQ(currentAlert()->message(), QStringLiteral("无号码"));
    ui::AlertView::dismissAll();

    // No URL handler has been installed yet, so a valid number ends in the message that calls are
    // not supported.
    Common::makePhoneCall(QStringLiteral("10086"));
    ASSERT_TRUE(currentAlert());
    EXPECT_EQ(currentAlert()->message(), QStringLiteral("当前设备不支持电话功能"));
    ui::AlertView::dismissAll();

    QList<QUrl> opened;
    // Both hooks are replaced: the first makes the device appear able to dial, the second records
    // the URL in place of opening it.
    Common::setCanOpenURL([](const QUrl& url) { return url.scheme() == QLatin1String("tel"); });
    Common::setOpenURL([&](const QUrl& url) { opened << url; return true; });
    // The number holds /, ? and # on purpose. Left raw, ?y would be parsed as a query and #z as a
    // fragment, and both would drop out of the dialled number. The alert title still shows the
    // text unescaped.
    Common::makePhoneCall(QStringLiteral("10086/x?y#z"));
    ui::AlertView* alert = currentAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), QStringLiteral("是否拨打电话:10086/x?y#z"));
    EXPECT_EQ(alert->buttonTitleAtIndex(0), QStringLiteral("取消"));
    EXPECT_EQ(alert->buttonTitleAtIndex(1), QStringLiteral("拨打"));
    // Index 0 is cancel and 1 is dial, so nothing is opened until this press.
    alert->pressButton(1);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].toEncoded(), QByteArray("tel:10086%2Fx%3Fy%23z"));
}

TEST_F(CommonTest, Md5SaltIsASettingWithTheBuiltInDefault)
{
    // Taken before any salt setting is written, so this digest uses the built-in default. MD5 has
    // 16 bytes, hence 32 lower-case hex digits.
    const QString digest = Common::MD5FromString(QStringLiteral("abc"));
    EXPECT_EQ(digest.size(), 32);
    EXPECT_EQ(digest, digest.toLower());
    platform::ServiceSettings::set(QString::fromLatin1(Common::kSaltPrefixKey), QStringLiteral("P"));
    platform::ServiceSettings::set(QString::fromLatin1(Common::kSaltSuffixKey), QStringLiteral("S"));
    // The salted input is prefix + text + suffix, here P + abc + S. The settings are read at call
    // time, so the new values take effect at once.
    EXPECT_EQ(Common::MD5FromString(QStringLiteral("abc")),
              QString::fromLatin1(QCryptographicHash::hash("PabcS", QCryptographicHash::Md5).toHex()));
    EXPECT_NE(Common::MD5FromString(QStringLiteral("abc")), digest);
}

TEST_F(CommonTest, CachePathIsMadeWithoutParents)
{
    const QString path = Common::getCachePathWithFolor(QStringLiteral("img"));
    EXPECT_EQ(path, platform::AppHome::root() + QStringLiteral("/Library/Caches/img"));
    EXPECT_TRUE(QDir(path).exists());
    // An empty name gives the caches directory itself.
    EXPECT_EQ(Common::getCachePathWithFolor(QString()), platform::AppHome::root() + QStringLiteral("/Library/Caches"));
    // Only the last path level is created. Folder a does not exist, so making a/b fails, which
    // yields a null string and a log line.
    EXPECT_TRUE(Common::getCachePathWithFolor(QStringLiteral("a/b")).isNull());
    EXPECT_TRUE(logged(QStringLiteral("Catch Error while create path")));
}

TEST_F(CommonTest, UpdateCheckComparesVersionsAsNumbers)
{
    struct Case {
        const char* body;
        const char* local;
        bool tell;
        const char* alertTitle; // null: no alert
    };
    // Versions are compared as decimal numbers: local 2.10 counts as 2.1, so a reply of 2.9 is
    // newer. The tell flag matters only when both are equal, where it decides between the
    // up-to-date alert and silence. An older reply, an empty result list, a missing key, broken
    // JSON and an empty body all stay silent, even with tell set.
    const Case cases[] = {
        {R"({"results":[{"version":"2.1"}]})", "2.0.5", false, "有最新版本可更新"},
        {R"({"results":[{"version":"2.9"}]})", "2.10", false, "有最新版本可更新"},
        {R"({"results":[{"version":"2.0"}]})", "2.0", true, "已是最新版本"},
        {R"({"results":[{"version":"2.0"}]})", "2.0", false, nullptr},
        {R"({"results":[{"version":"1.0"}]})", "2.0", true, nullptr},
        {R"({"results":[]})", "1.0", true, nullptr},
        {R"({"other":1})", "1.0", true, nullptr},
        {"not json", "1.0", true, nullptr},
        {"", "1.0", true, nullptr},
    };
    for (const Case& c : cases) {
        // The local version is read from the bundle, so it has to be in place before the reply is
        // handled.
        platform::Bundle::setInfoValue(QStringLiteral("CFBundleVersion"), QString::fromLatin1(c.local));
        Common::handleUpdateReply(QByteArray(c.body), c.tell);
        ui::AlertView* alert = currentAlert();
        if (c.alertTitle) {
            ASSERT_TRUE(alert) << c.body;
            EXPECT_EQ(alert->title(), QString::fromUtf8(c.alertTitle)) << c.body;
        } else {
            EXPECT_FALSE(alert) << c.body;
        }
        // Without this, a row that expects no alert would find the one from the row before.
        ui::AlertView::dismissAll();
    }
}

TEST(NSMutableDictionaryUtils, MissingValuesAreSentAsEmptyText)
{
    QVariantMap params;
    // Null text, empty text, a null dictionary and an invalid variant must each still create their
    // key, with empty text as the value.
    NSMutableDictionaryUtils::addUnEmptyString(params, QString(), QStringLiteral("a"));
    NSMutableDictionaryUtils::addUnEmptyString(params, QStringLiteral(""), QStringLiteral("b"));
    NSMutableDictionaryUtils::addUnEmptyString(params, QStringLiteral("x"), QStringLiteral("c"));
    NSMutableDictionaryUtils::addUnEmptyDict(params, nullptr, QStringLiteral("d"));
    NSMutableDictionaryUtils::addUnEmptyImag(params, QVariant(), QStringLiteral("e"));
    for (const char* key : {"a", "b", "d", "e"}) {
        // Checked first because value() on a missing key returns a default, which would blur
        // absent and empty.
        ASSERT_TRUE(params.contains(QString::fromLatin1(key)));
        EXPECT_EQ(params.value(QString::fromLatin1(key)), QVariant(QStringLiteral(""))) << key;
    }
    EXPECT_EQ(params.value(QStringLiteral("c")).toString(), QStringLiteral("x"));
    QMap<QString, QString> form;
    NSMutableDictionaryUtils::addUnEmptyString(form, QString(), QStringLiteral("k"));
    // A null QString compares equal to an empty one, so isNull() is what separates them. A missing
    // key would also return null and fail here.
    EXPECT_FALSE(form.value(QStringLiteral("k")).isNull());
}

// Strings ------------------------------------------------------------------------

TEST(NSStringExtensions, PercentCoding)
{
    // A space becomes %20, not a plus sign.
    EXPECT_EQ(NSStringUrlEncode::urlEncode(QStringLiteral("a b&c")), QStringLiteral("a%20b%26c"));
    EXPECT_EQ(NSStringUrlEncode::urlEncode(QStringLiteral("!*'\"();:@&=+$,/?%#[] ")),
              QStringLiteral("%21%2A%27%22%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D%20"));
    EXPECT_EQ(NSStringUrlEncode::urlEncode(QStringLiteral("中")), QStringLiteral("%E4%B8%AD"));
    // Decoding leaves the plus sign alone, and the three UTF-8 bytes E4 B8 AD join into one
    // character.
    EXPECT_EQ(NSStringUrlEncode::urlDecode(QStringLiteral("a%20b+c%E4%B8%AD")), QStringLiteral("a b+c中"));
    EXPECT_EQ(NSStringUrlEncode::urlDecode(QStringLiteral("plain")), QStringLiteral("plain"));
    // The same character takes two bytes in GB18030, so the named encoding, not UTF-8, decides the
    // escapes.
    EXPECT_EQ(NSStringUrlEncode::urlEncodeUsingEncoding(QStringLiteral("中"), QStringLiteral("GB18030")),
              QStringLiteral("%D6%D0"));
    // A missing value is written as the text (null), whose brackets are then escaped as %28 and
    // %29.
    EXPECT_EQ(NSStringValidEmail::stringWithURLEncoding(QVariant()), QStringLiteral("%28null%29"));
}

TEST(NSStringExtensions, EmptinessAndDigests)
{
    EXPECT_TRUE(NSStringPXStringCategory::stringIsEmpty(QStringLiteral("   \n")));
    EXPECT_TRUE(NSStringPXStringCategory::stringIsEmpty(QString()));
    EXPECT_FALSE(NSStringPXStringCategory::stringIsEmpty(QStringLiteral(" a ")));
    // This is the plain MD5 of abc, with no salt, unlike Common::MD5FromString.
    EXPECT_EQ(NSStringPXStringCategory::useMD5(QStringLiteral("abc")), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    // Hashing stops at the first NUL character, so everything after abc is left out and the digest
    // is the same.
    EXPECT_EQ(NSStringPXStringCategory::useMD5(QStringLiteral("abc") + QChar(0) + QStringLiteral("def")),
              QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_TRUE(NSStringPXStringCategory::stringWithMD5OfFile(QStringLiteral("/nonexistent/file")).isNull());
    EXPECT_EQ(NSStringPXStringCategory::resizeTheHeight(QString(), 100, QFont()), QSizeF(0, 0));
}

TEST(NSStringExtensions, CompareToSize)
{
    // Fields between the dashes are compared as numbers, so 06 equals 6. The order of arguments
    // matters when the field counts differ: 1-0 against 1 gives 0, but 1 against 1-0 gives -1.
    const std::tuple<const char*, const char*, int> cases[] = {
        {"2015-06-01", "2015-6-1", 0}, {"2015-06-01", "2015-06-02", -1}, {"2015-06-02", "2015-06-01", 1},
        {"1-0", "1", 0}, {"1", "1-0", -1}, {"a", "a", 0},
    };
    for (const auto& [a, b, expected] : cases)
        EXPECT_EQ(NSStringCompareToSize::compareToSize(QString::fromLatin1(a), QString::fromLatin1(b)), expected) << a << " " << b;
    EXPECT_TRUE(NSStringCompareToSize::isBiggerThan(QStringLiteral("1"), QStringLiteral("2")));
    EXPECT_TRUE(NSStringCompareToSize::isEqualOrNewerThan(QStringLiteral("2"), QStringLiteral("2")));
}

TEST(NSStringExtensions, IdentityCardAndValidation)
{
    // The 17th character decides: 2 is even and gives 1, while in the next number 1 is odd and
    // gives 0. Sixteen characters do not reach that position, so the result is null.
    EXPECT_EQ(NSStringIdentityCard::sexStrFromIdentityCard(QStringLiteral("11010519491231002X")), QStringLiteral("1"));
    EXPECT_EQ(NSStringIdentityCard::sexStrFromIdentityCard(QStringLiteral("11010519491231001X")), QStringLiteral("0"));
    EXPECT_TRUE(NSStringIdentityCard::sexStrFromIdentityCard(QStringLiteral("1101051949123100")).isNull());
    // Characters 7 to 14, 19491231, are cut out and joined with dashes.
    EXPECT_EQ(NSStringIdentityCard::birthdayStrFromIdentityCard(QStringLiteral("11010519491231002X")),
              QStringLiteral("1949-12-31"));
    // The letter sits in the fifth place, outside the date, yet the number is refused. A malformed
    // number gives empty text, whereas a null input gives null.
    EXPECT_EQ(NSStringIdentityCard::birthdayStrFromIdentityCard(QStringLiteral("1101a519491231002X")), QStringLiteral(""));
    EXPECT_TRUE(NSStringIdentityCard::birthdayStrFromIdentityCard(QString()).isNull());
    EXPECT_TRUE(NSStringValidEmail::validEmail(QStringLiteral("mail me at a.b@c.org today")));
    // There is no dot after the @ sign, so no address is found.
    EXPECT_FALSE(NSStringValidEmail::validEmail(QStringLiteral("a@bcorg")));
    EXPECT_FALSE(NSStringValidEmail::validEmail(QStringLiteral("")));
    EXPECT_TRUE(NSStringValid::isChinese(QStringLiteral("中文")));
    // At least one character is required, and a single space among Chinese characters is enough to
    // fail.
    EXPECT_FALSE(NSStringValid::isChinese(QStringLiteral("")));
    EXPECT_FALSE(NSStringValid::isChinese(QStringLiteral("中 文")));
}

} // namespace

namespace {

TEST_F(CommonTest, StorePageAndDeviceIdentifier)
{
    QList<QUrl> opened;
    Common::setOpenURL([&](const QUrl& url) { opened << url; return true; });
    // The store id comes from the settings, so it must be set before the jump builds its URL.
    platform::ServiceSettings::set(QString::fromLatin1(Common::kAppStoreIdKey), QStringLiteral("42"));
    Common::jumpToAppStoreAndMarkApp();
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].scheme(), QStringLiteral("itms-apps"));
    EXPECT_TRUE(opened[0].toString().contains(QStringLiteral("42")));

    // An interface that does not exist makes the index lookup fail, which gives a null address and
    // a log line.
    Common::setHardwareInterfaceName(QStringLiteral("no-such-if0"));
    EXPECT_TRUE(Common::macaddress().isNull());
    // The logged text ends in a slash and an n, not a line break, and has to match as it stands.
    EXPECT_TRUE(logged(QStringLiteral("Error: if_nametoindex error/n")));
    // TearDown does not touch the interface name, so the test sets it again itself.
    Common::setHardwareInterfaceName(QStringLiteral("en0"));

    // Single-digit hour, minute and second show that each is padded to two places.
    const QDateTime moment(QDate(2026, 12, 15), QTime(9, 5, 7));
    EXPECT_EQ(Common::getDateString(moment), QStringLiteral("2026-12-15 09:05:07"));
    EXPECT_EQ(Common::transDateString(moment), QStringLiteral("2026-12-15"));
}

TEST(UIButtonHelper, BlueButtonHasWhiteTitles)
{
    // The button is made without a parent, so the caller owns it and the unique_ptr frees it.
    std::unique_ptr<ui::Button> button(UIButtonHelper::blueButton());
    // The helper sets no size; whoever places the button must give it a frame.
    EXPECT_EQ(button->frame(), ui::Rect());
    EXPECT_EQ(button->titleColorForState(ui::StateNormal), QColor(Qt::white));
}

} // namespace

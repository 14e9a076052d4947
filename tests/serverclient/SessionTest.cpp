// The login reply and login-state store, the session reports, the uploads,
// and the role and school lists the client keeps in the session cache.
#include "ServerTest.h"

#include "serverclient/SNUser.h"
#include "serverclient/SecondPlatform.h"

#include "models/crypto/XXTEncrypt.h"
#include "platform/services/ServiceSettings.h"

#include "models/session/LoginCache.h"
#include "platform/core/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

using namespace serverclient;
using servertest::Outcome;

namespace {

// Gives these tests a suite name of their own on top of the shared fixture. Tests below that need
// neither server nor stored session use plain TEST instead.
class SessionTest : public servertest::ServerTest {};

// Text that does not parse, or whose top level is not an object, ends up as an empty map.
QVariantMap json(const char* text)
{
    return QJsonDocument::fromJson(text).toVariant().toMap();
}

TEST(LoginReply, ResultIsZeroOnlyForAPresentZeroCode)
{
    // The code may be a number or text. Leading blanks and trailing letters are tolerated, so "
    // 12abc" reads as 12. Text without leading digits, null and a missing key give kNoResult
    // instead of 0, so that none of them can pass for success.
    struct Case {
        const char* reply;
        int result;
    } cases[] = {
        {R"({"code":"0"})", 0},
        {R"({"code":0})", 0},
        {R"({"code":"1","msg":"密码错误"})", 1},
        {R"({"code":" 12abc"})", 12},
        {R"({})", OAuthToken_new::kNoResult},
        {R"({"code":"S1","msg":"http://x"})", OAuthToken_new::kNoResult},
        {R"({"code":null})", OAuthToken_new::kNoResult},
        {R"({"code":"abc"})", OAuthToken_new::kNoResult},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OAuthToken_new::fromDict(json(c.reply)).result, c.result) << c.reply;
    EXPECT_FALSE(OAuthToken_new::fromDict({}).succeeded());
}

TEST(LoginReply, SucceedsOnlyWithTheUsersRecord)
{
    // A zero code is not enough: userinfo must be an object with a userid that is not blank. The
    // number 815 counts as an id, while an object wrapped in an array does not. A complete record
    // does not rescue a code of 1 either.
    struct Case {
        const char* reply;
        bool succeeded;
    } cases[] = {
        {R"({"code":"0","userinfo":{"userid":"1001"}})", true},
        {R"({"code":0,"userinfo":{"userid":815}})", true},
        {R"({"code":"0","msg":""})", false},
        {R"({"code":"0","userinfo":null})", false},
        {R"({"code":"0","userinfo":"1001"})", false},
        {R"({"code":"0","userinfo":[{"userid":"1001"}]})", false},
        {R"({"code":"0","userinfo":{"access_token":"AT","name":"n"}})", false},
        {R"({"code":"0","userinfo":{"userid":" "}})", false},
        {R"({"code":"1","userinfo":{"userid":"1001"}})", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OAuthToken_new::fromDict(json(c.reply)).succeeded(), c.succeeded) << c.reply;
}

TEST(LoginReply, FieldsFromUserinfo)
{
    // The ids are numbers here on purpose, because the token holds them as text: 815 becomes
    // "815". The msg stands beside userinfo, not inside it, and lands in desc.
    const auto t = OAuthToken_new::fromDict(json(R"({"code":"0","msg":"ok","userinfo":{
        "access_token":"AT","userid":815,"schoolid":"s1","name":"张三","mobile":"138","roleid":"P_USER",
        "username":"zhang","schoolname":"一中","headurl":"h","usercode":"c",
        "schoolinfolist":[{"schoolid":1,"schoolname":"a","membertype":"T"},{"schoolid":2},{"schoolid":3}]}})"));
    EXPECT_TRUE(t.succeeded());
    EXPECT_EQ(t.accessToken, "AT");
    EXPECT_EQ(t.userid, "815");
    EXPECT_EQ(t.name, "张三");
    EXPECT_EQ(t.desc, "ok");
    ASSERT_EQ(t.schoolinfolist.size(), 3);
    EXPECT_EQ(t.schoolinfolist.at(0).schoolid, "1");
    EXPECT_EQ(t.schoolinfolist.at(2).schoolid, "3");

    // Absent fields do not all look alike. The access token stays a null string, but userid and
    // schoolid become the literal text "(null)", so an isEmpty() check on them would not notice
    // that they are missing.
    const auto bare = OAuthToken_new::fromDict(json(R"({"code":"0"})"));
    EXPECT_TRUE(bare.accessToken.isNull());
    EXPECT_EQ(bare.userid, "(null)");
    EXPECT_EQ(bare.schoolid, "(null)");
    EXPECT_TRUE(bare.schoolinfolist.isEmpty());
}

TEST_F(SessionTest, StoreKeepsTokenSchoolsAndPassword)
{
    auto& d = platform::UserDefaults::standard();
    auto t = OAuthToken_new::fromDict(json(R"({"code":"0","userinfo":{"access_token":"AT","userid":"9","name":"n",
        "schoolinfolist":[{"schoolid":"1"},{"schoolid":"2"},{"schoolid":"3"}]}})"));
    // An earlier role is planted so that its removal can be seen. Without this line the check
    // below would pass even if setToken left the key alone.
    d.setString("old", "roleid");
    SNUser::setToken(t);
    EXPECT_EQ(d.stringForKey("accessToken"), "AT");
    EXPECT_EQ(d.stringForKey("userid"), "9");
    EXPECT_FALSE(d.contains("roleid")); // no role in the reply: removed
    SNUser::setSchoolList(t);
    ASSERT_EQ(SNUser::getSchoolList().size(), 3);
    EXPECT_EQ(SNUser::getSchoolList().at(1).schoolid, "2");
    SNUser::setSchoolList(OAuthToken_new::fromDict(json(R"({"code":"0"})")));
    EXPECT_EQ(SNUser::getSchoolList().size(), 3); // an empty list keeps the earlier one

    EXPECT_EQ(SNUser::getpwd(), "");
    SNUser::setpwd("abc1234");
    // The password is not kept as plain text in user defaults; getpwd() has to turn the stored
    // form back.
    EXPECT_NE(d.stringForKey("pwd"), "abc1234");
    EXPECT_EQ(SNUser::getpwd(), "abc1234");
    // Blanks at either end do not survive the round trip, so "  pad  " comes back as "pad".
    SNUser::setpwd("  pad  ");
    EXPECT_EQ(SNUser::getpwd(), "pad");
    ASSERT_TRUE(SNUser::token().has_value());
    EXPECT_EQ(SNUser::token()->accessToken, "AT");
}

// These replies arrive through the success callback of signIn, not the failure one, which is left
// empty here. A caller therefore has to ask succeeded() before it uses the token.
TEST_F(SessionTest, FailedLoginsReadAsFailures)
{
    struct Case {
        const char* name;
        // A plain object is the reply itself, while a "loopback" key tells the server how to
        // answer, here with an empty raw body.
        QJsonObject fixture;
    } cases[] = {
        {"no code", QJsonObject{{"msg", "x"}}},
        {"empty body", QJsonObject{{"loopback", QJsonObject{{"rawBody", ""}}}}},
        {"new version", QJsonObject{{"code", "S1"}, {"msg", "http://x"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server->setFixture("login", c.fixture);
        // Declared inside the loop so that each case starts empty; otherwise the wait would end at
        // once on the previous answer.
        std::optional<OAuthToken_new> got;
        client->signIn("zhang", "secret", [&](const OAuthToken_new& t) { got = t; }, {});
        ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
        EXPECT_FALSE(got->succeeded());
    }
}

TEST_F(SessionTest, LoginLogLeavesTheAccessTokenOut)
{
    server->setReply("login", QJsonObject{{"code", "0"}, {"userinfo", QJsonObject{{"access_token", "SECRET-AT"}, {"userid", 5}}}});
    std::optional<OAuthToken_new> got;
    client->signIn("zhang", "secret", [&](const OAuthToken_new& t) { got = t; }, {});
    ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
    EXPECT_EQ(got->accessToken, "SECRET-AT");
    // Shows that the login result was logged at all. Without it, the absence of the token on the
    // next line would prove nothing.
    EXPECT_TRUE(logged("result = "));
    EXPECT_FALSE(logged("SECRET-AT"));
    // The fixture has stored a user id, yet the login request must not carry one.
    EXPECT_FALSE(server->lastRequest().hasFormKey("userid"));
}

TEST_F(SessionTest, TeacherSchoolsAndRolesRefillTheSessionCache)
{
    server->setReply("getteacherschoolbyuid",
                     QJsonObject{{"code", "0"}, {"schoollist", QJsonArray{QJsonObject{{"schoolid", "a"}}, QJsonObject{{"schoolid", "b"}}}}});
    client->getTeacherschoolList();
    // The call is given no callback here, so the test waits for its effect, the refilled cache,
    // instead.
    ASSERT_TRUE(waitUntil([] { return LoginCache::shareInstance().p_schoollist.size() == 2; }));
    EXPECT_EQ(LoginCache::shareInstance().p_schoollist.at(1).schoolid, "b");

    server->setReply("getuserroles",
                     QJsonObject{{"code", "0"}, {"rolelist", QJsonArray{QJsonObject{{"roleid", "A"}, {"rolename", "1"}},
                                                                     QJsonObject{{"roleid", "TEACHER_NoManager"}},
                                                                     QJsonObject{{"roleid", "teacher_nomanager"}}}}});
    bool done = false;
    client->getuserrolesSuccess([&](const QVariantMap&) { done = true; }, {});
    ASSERT_TRUE(waitUntil([&] { return done; }));
    const auto& roles = LoginCache::shareInstance().classCircleRoleAry;
    ASSERT_EQ(roles.size(), 3);
    // The entry spelled exactly "TEACHER_NoManager" moves to the front and the others keep their
    // order, so A, TEACHER_NoManager, teacher_nomanager becomes TEACHER_NoManager, A,
    // teacher_nomanager. The lower-case id shows that the match respects case.
    EXPECT_EQ(roles.at(0).roleid, "TEACHER_NoManager");
    EXPECT_EQ(roles.at(1).roleid, "A");
    EXPECT_EQ(roles.at(2).roleid, "teacher_nomanager");
}

TEST_F(SessionTest, LogOnKeepsTheIdAndLogOffHandsItBack)
{
    client->logOutAction(); // nothing held: nothing sent
    // The marker's round trip gives a logout sent by mistake the time to arrive before the count
    // is taken.
    EXPECT_EQ(requestsBesideAMarker(), 0);

    server->setReply("logon", QJsonObject{{"code", "0"}, {"id", 4711}});
    client->logOnAction();
    ASSERT_TRUE(waitUntil([&] { return !client->logOnID().isEmpty(); }));
    // The reply holds the id as a number; the client keeps it as text, and that text goes back in
    // the logout request.
    EXPECT_EQ(client->logOnID(), "4711");
    const auto on = server->lastRequest();
    EXPECT_EQ(on.formValue("imei"), "02");
    EXPECT_EQ(on.formValue("brand"), "Apple");
    EXPECT_EQ(on.formValue("system"), "iOS");
    EXPECT_EQ(on.formValue("systemversion"), "8.1");
    EXPECT_EQ(on.formValue("imchannelid").size(), 36);
    EXPECT_TRUE(logged("+++++++++logOn sucess+++++++++++"));

    server->setReply("logout", QJsonObject{{"code", "1"}});
    client->logOutAction();
    // logOutAction reports only through the log and the held id. As a failed logout must leave the
    // id unchanged, the log line is the only sign that the answer has arrived.
    ASSERT_TRUE(waitUntil([&] { return logged("+++++++++logOut failed+++++++++++"); }));
    EXPECT_EQ(client->logOnID(), "4711");
    EXPECT_EQ(server->lastRequest().formValue("id"), "4711");
    server->setReply("logout", QJsonObject{{"code", "0"}});
    // The id survived the failed attempt, so the same call can be repeated, and only a code of
    // zero clears it.
    client->logOutAction();
    ASSERT_TRUE(waitUntil([&] { return client->logOnID().isEmpty(); }));
}

TEST_F(SessionTest, LogOnSucceedsOnlyOnACodeOfZero)
{
    struct {
        const char* name;
        QJsonObject reply;
        QString id; // held afterwards; null when the report failed
    } cases[] = {
        {"number", QJsonObject{{"code", 0}, {"id", 7}}, "7"},
        {"text", QJsonObject{{"code", "0"}, {"id", "8"}}, "8"},
        {"no code", QJsonObject{{"id", 9}}, QString()},
        {"not a number", QJsonObject{{"code", "ok"}, {"id", 10}}, QString()},
        {"one", QJsonObject{{"code", 1}, {"id", 11}}, QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left behind. Otherwise "no code" would still find the "8"
        // of the case before it and fail for the wrong reason.
        client->setLogOnID(QString());
        server->setReply("logon", c.reply);
        // Earlier cases have logged the same texts, so only lines added after this point are
        // searched. The wait looks for the shared beginning "+++++++++logOn", which ends it on
        // success and on failure alike.
        const qsizetype lines = logLines().size();
        client->logOnAction();
        ASSERT_TRUE(waitUntil([&] {
            return logLines().mid(lines).join('\n').contains("+++++++++logOn");
        }));
        // Qt treats a null and an empty string as equal, so either form of "no id" passes here.
        EXPECT_EQ(client->logOnID(), c.id);
        EXPECT_EQ(logLines().mid(lines).join('\n').contains("+++++++++logOn sucess+++++++++++"), !c.id.isNull());
    }
}

// Several identifiers can share one name, and an identifier without an entry comes back unchanged,
// as "iPhone9,1" does.
TEST(DeviceModel, Table)
{
    EXPECT_EQ(OAuthClient::deviceString("iPhone3,3"), "iPhone 4");
    EXPECT_EQ(OAuthClient::deviceString("iPhone6,2"), "iPhone 5S");
    EXPECT_EQ(OAuthClient::deviceString("iPhone5,4"), "iPhone 5C");
    EXPECT_EQ(OAuthClient::deviceString("x86_64"), "Simulator");
    EXPECT_EQ(OAuthClient::deviceString("iPhone9,1"), "iPhone9,1");
}

TEST(Orientation, UprightPicturesStayAndRotatedOnesTurn)
{
    // The sides differ in length so that a missing swap of width and height shows, and one red
    // corner pixel reveals which way the picture was turned.
    QImage stored(200, 100, QImage::Format_RGB32);
    stored.fill(Qt::white);
    stored.setPixel(0, 0, qRgb(255, 0, 0)); // top-left of the stored bitmap
    const OrientedImage up{stored, ImageOrientation::Up};
    EXPECT_EQ(fixOrientation(up).bitmap, stored);

    const OrientedImage right{stored, ImageOrientation::Right};
    // size() already gives the upright measurements, 100 by 200, although the stored bitmap is
    // still 200 by 100.
    EXPECT_EQ(right.size(), QSizeF(100, 200));
    const OrientedImage fixed = fixOrientation(right);
    EXPECT_EQ(fixed.orientation, ImageOrientation::Up);
    EXPECT_EQ(fixed.bitmap.size(), QSize(100, 200));
    // Turned a quarter clockwise: the stored top-left is now the top-right.
    EXPECT_EQ(fixed.bitmap.pixel(99, 0), qRgb(255, 0, 0));
    // A half turn takes (0, 0) to the opposite corner, (199, 99). Mirroring changes only the
    // column, so the pixel lands on (199, 0).
    EXPECT_EQ(fixOrientation({stored, ImageOrientation::Down}).bitmap.pixel(199, 99), qRgb(255, 0, 0));
    EXPECT_EQ(fixOrientation({stored, ImageOrientation::UpMirrored}).bitmap.pixel(199, 0), qRgb(255, 0, 0));
}

TEST_F(SessionTest, HeadPictureUploadSendsThreePartsOutsideTheReplyRules)
{
    // The code is deliberately not zero: an upload hands its reply to the success callback
    // whatever the code says, and the picture address is still read from it.
    server->setReply("uploadheadimg", QJsonObject{{"code", "S1"}, {"msg", "m"}, {"headurl", "http://h/1.jpg"}});
    QImage picture(64, 32, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    std::optional<UploadHeadImgInfo> got;
    client->upload_headpic({picture, ImageOrientation::Right}, [&](const UploadHeadImgInfo& i) { got = i; }, {});
    ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
    EXPECT_EQ(got->headurl, "http://h/1.jpg");
    EXPECT_TRUE(postedNames().isEmpty()); // no new-version notice from an upload
    const auto r = server->lastRequest();
    // The parts are checked by position, so their order counts: the two session fields come first
    // and the picture last.
    ASSERT_EQ(r.parts.size(), 3);
    EXPECT_EQ(r.parts.at(0).name, "token");
    EXPECT_EQ(r.parts.at(1).name, "userid");
    EXPECT_EQ(r.parts.at(1).body, "815");
    EXPECT_EQ(r.parts.at(2).name, "avatars");
    EXPECT_EQ(r.parts.at(2).fileName, "pic.jpg");
    EXPECT_EQ(r.parts.at(2).contentType, "image/jpg");
    // JPEG is lossy, so the test decodes the part and compares the size, not the pixels.
    QImage uploaded;
    ASSERT_TRUE(uploaded.loadFromData(r.parts.at(2).body, "JPEG"));
    EXPECT_EQ(uploaded.size(), QSize(32, 64)); // turned upright before upload
}

TEST_F(SessionTest, BatchUploadNumbersItsParts)
{
    // The reply names one picture although three are sent, which shows that the resulting list is
    // built from the reply and not from the upload.
    server->setReply("uploadbatchpicture",
                     QJsonObject{{"code", "0"}, {"picinfolist", QJsonArray{QJsonObject{{"picurl", "u0"}}}}});
    QImage p(8, 8, QImage::Format_RGB32);
    p.fill(Qt::red);
    std::optional<VotePictureList> got;
    client->uploadbatchpicture({p, p, p}, [&](const VotePictureList& l) { got = l; }, {});
    ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
    EXPECT_EQ(got->pictureList.size(), 1);
    const auto r = server->lastRequest();
    QStringList names;
    // Joins field name and file name. The two session fields have no file name and therefore end
    // in a bare slash.
    for (const auto& part : r.parts)
        names << part.name + QLatin1Char('/') + part.fileName;
    EXPECT_EQ(names, (QStringList{"token/", "userid/", "file0/pic0.jpg", "file1/pic1.jpg", "file2/pic2.jpg"}));

    // Emptied so that the next wait cannot end on the first answer. An upload without pictures
    // still goes out, with the token and userid parts alone.
    got.reset();
    client->uploadbatchpicture({}, [&](const VotePictureList& l) { got = l; }, {});
    ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
    EXPECT_EQ(server->lastRequest().parts.size(), 2);
}

TEST_F(SessionTest, UploadFailuresAndNonJsonReplies)
{
    // An HTML page with a good status is no failure for an upload: the success callback runs and
    // receives an invalid QVariant, so callers must check isValid().
    server->setFixture("uploadspaceimage", QJsonObject{{"loopback", QJsonObject{{"rawBody", "<html>"}, {"contentType", "text/html"}}}});
    QImage p(8, 8, QImage::Format_RGB32);
    p.fill(Qt::red);
    std::optional<QVariant> got;
    client->uploadspaceimage({p}, [&](const QVariant& v) { got = v; }, {});
    ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
    EXPECT_FALSE(got->isValid());
    // value(2) yields a default part when there are fewer than three, so a short request fails the
    // comparison instead of reading past the end.
    EXPECT_EQ(server->lastRequest().parts.value(2).name, "file");

    server->setFixture("uploadvotepic", QJsonObject{{"loopback", QJsonObject{{"status", 503}}}});
    Outcome o;
    client->uploadvotepic({p}, {}, onFailure(o));
    // With an empty success callback, only onFailure can complete this outcome, and it sets error
    // as well. That is why error may be dereferenced below.
    ASSERT_TRUE(waitFor(o));
    EXPECT_EQ(o.error->httpStatus, 503);
    EXPECT_TRUE(logged("send sms error,reason = HTTP status 503"));
}

TEST(SecondPlatformModels, FromDict)
{
    EXPECT_EQ(OAuthToken_vt::fromDict(json(R"({"scope":"code"})")).last_gettoken, "code");
    // Both types read the same JSON but keep different parts of it: UserInfo_vt takes the city
    // name of the school, SNUser its id. SNUser leaves nickname empty even though the JSON has
    // one.
    const char* user = R"({"id":3,"name":"n","nickname":"nick","clazz":[{"id":1,"school":{"id":9,"city_name":"c"}},{"id":2},{"id":3}]})";
    const auto u = UserInfo_vt::fromDict(json(user));
    ASSERT_EQ(u.user_class.size(), 3);
    EXPECT_EQ(u.user_class.at(0).school_city_name, "c");
    const auto sn = SNUser::fromDict(json(user));
    ASSERT_EQ(sn.clazzList.size(), 3);
    EXPECT_EQ(sn.clazzList.at(0).school.schoolId, 9);
    EXPECT_TRUE(sn.nickname.isEmpty());
}

TEST(SecondPlatformModels, SignedTextEndsWithVersionThenSecret)
{
    // The pairs are joined as key=value with nothing between them, the secret is appended and the
    // whole is hashed with MD5. They are not sorted by name, since equip comes before
    // access_token.
    const QString sig = UserInfoClient_vt::signature({{"equip", "ios"}, {"access_token", "a"}, {"v", "1.0"}}, "SECRET");
    EXPECT_EQ(sig, XXTEncrypt::XXTmd5("equip=iosaccess_token=av=1.0SECRET"));
}

TEST_F(SessionTest, SecondPlatformGrantSendsTheSecretButNeverLogsIt)
{
    platform::ServiceSettings::set("vt.clientSecret", "ABCDEF0123456789ABCDEF0123456789");
    OAuthClient_vt grant(server->baseUrl());
    server->setReply("oauth/token", QJsonObject{{"access_token", "x"}, {"scope", "code"}});
    std::optional<OAuthToken_vt> got;
    grant.signIn("u", "p", [&](const OAuthToken_vt& t) { got = t; }, {});
    ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
    // The setting is shared by the whole process, so it is cleared before the checks and does not
    // stay set for later tests.
    platform::ServiceSettings::set("vt.clientSecret", QString());
    const auto r = server->lastRequest();
    EXPECT_EQ(r.formValue("client_secret"), "ABCDEF0123456789ABCDEF0123456789");
    EXPECT_EQ(r.formValue("grant_type"), "password");
    // The secret is one 16-character block written twice. Searching for a single block also
    // catches a log line that shows only half of it.
    for (const QString& line : logLines())
        EXPECT_FALSE(line.contains("ABCDEF0123456789"));
}

} // namespace

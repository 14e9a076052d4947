// The stand-in server itself: fixture forms, recording, loopback only.
#include "ServerTest.h"

#include "core/AccountsState.h"
#include "core/ClassCircleState.h"
#include "core/ClassesState.h"
#include "core/VotesState.h"
#include "platform/core/Net.h"
#include "platform/core/UserDefaults.h"
#include "serverclient/QKHttpTool.h"
#include "serverclient/UserClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QUrl>

#include <memory>

using namespace serverclient;
using servertest::Outcome;

namespace {

// Exercises the loopback server mostly through the app's own clients over HTTP, and in a few cases
// by calling its parsers and its listen check directly. The helpers turn asynchronous calls into
// plain return values: they send a request, wait until a callback has filled a local, and hand
// back a code, a map or a list. The later test classes load the demo fixtures and install a state
// object on the server, so that a reply can depend on what earlier requests did. Class-circle,
// class and vote calls carry no person; who is acting comes from the "userid" entry in
// UserDefaults, which the tests set beforehand.
class LoopbackServerTest : public servertest::ServerTest {
protected:
    // Asks for the inbox list and reduces the outcome to one string, so a test can compare success
    // and failure alike. A parsed reply gives its code, such as "0"; a failed request gives
    // "failed " and the HTTP status, such as "failed 404". `smsid` is the one field a caller
    // varies, which lets a fixture choose its reply by it.
    QString codeOf(const QString& smsid)
    {
        Outcome o;
        client->getNoticeBoxList<NoticeBox::Inbox>({"815", smsid, "", "20"}, [&](const RecevieSMSList& l) {
            o.succeeded = true;
            o.reply.insert("code", l.code);
        }, onFailure(o));
        // The callbacks write into the local `o`, so the result can be read only after this wait.
        EXPECT_TRUE(waitFor(o));
        return o.failed ? QStringLiteral("failed %1").arg(o.error->httpStatus) : o.reply.value("code").toString();
    }
};

// Three requests against two queued replies: the first gives "1", the second "0", and the third
// finds the sequence used up and must get "0" again rather than an error or a restart at "1".
TEST_F(LoopbackServerTest, SequencesRepeatTheirLastReply)
{
    server->setFixture("getsmsreceivelist",
                       QJsonObject{{"loopback", QJsonObject{{"sequence", QJsonArray{QJsonObject{{"code", "1"}},
                                                                                   QJsonObject{{"code", "0"}}}}}}});
    EXPECT_EQ(codeOf("0"), "1");
    EXPECT_EQ(codeOf("0"), "0");
    EXPECT_EQ(codeOf("0"), "0");
}

TEST_F(LoopbackServerTest, RepliesChosenByAFormKey)
{
    // `selectBy` names the form key to look at and `cases` maps its values to replies. A request
    // with smsid "0" hits its own case and gets code "0"; "55" has no case, so "*" answers with
    // "9".
    server->setFixture("getsmsreceivelist",
                       QJsonObject{{"loopback", QJsonObject{{"selectBy", "smsid"},
                                                            {"cases", QJsonObject{{"0", QJsonObject{{"code", "0"}}},
                                                                                  {"*", QJsonObject{{"code", "9"}}}}}}}});
    EXPECT_EQ(codeOf("0"), "0");
    EXPECT_EQ(codeOf("55"), "9");
}

// No fixture is set here for the path codeOf asks for, so the server has to report the miss as an
// HTTP error, not as an empty success.
TEST_F(LoopbackServerTest, UnknownPathsAre404)
{
    EXPECT_EQ(codeOf("0"), "failed 404");
}

TEST_F(LoopbackServerTest, FixtureFolderLoads)
{
    QString error;
    // The count and the empty error show that loading went through; the request after them shows
    // that a loaded file really answers under its path name, since an unknown path would give
    // "failed 404".
    const int n = server->loadFixtures(QStringLiteral(SERVERCLIENT_FIXTURES), &error);
    EXPECT_GE(n, 1);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    EXPECT_EQ(codeOf("0"), "0");
}

// Loads the same folder by a relative name. The reply must come out as with the absolute path, so
// the path names taken from the files may not depend on how the folder was spelled.
TEST_F(LoopbackServerTest, RelativeFixtureFolderKeepsPathNames)
{
    const QString before = QDir::currentPath();
    QDir::setCurrent(QStringLiteral(SERVERCLIENT_FIXTURES "/.."));
    server->loadFixtures(QStringLiteral("fixtures"));
    // The working directory belongs to the whole process, so it is put back at once. The request
    // that follows therefore runs from the original directory.
    QDir::setCurrent(before);
    EXPECT_EQ(codeOf("0"), "0");
}

//! The demo server with its accounts state, as scripts/run starts it.
class AccountsStateTest : public servertest::ServerTest {
protected:
    // The order matters: the base class brings up the server, the fixtures give it its replies,
    // and the accounts are filled from their seed file before they are installed. A failed ASSERT
    // in SetUp keeps the test body from running on a half-prepared server.
    void SetUp() override
    {
        ServerTest::SetUp();
        QString error;
        ASSERT_GT(server->loadFixtures(QStringLiteral(SCHOOLHOME_DEMO_FIXTURES), &error), 0) << error.toStdString();
        QFile seed(QStringLiteral(SCHOOLHOME_DEMO_FIXTURES "/../accounts-state.json"));
        ASSERT_TRUE(seed.open(QIODevice::ReadOnly));
        accounts.load(QJsonDocument::fromJson(seed.readAll()).object());
        accounts.install(*server);
    }
    //! The login's answer: its code and the user id it names.
    std::pair<int, QString> logIn(const QString& username, const QString& password)
    {
        std::optional<OAuthToken_new> got;
        client->signIn(username, password, [&](const OAuthToken_new& t) { got = t; }, {});
        EXPECT_TRUE(waitUntil([&] { return got.has_value(); }));
        return got ? std::pair{got->result, got->userid} : std::pair{-1, QString()};
    }
    // Runs one QKHttpTool call and returns its "code". The caller's lambda receives the tool and
    // the success handler and must pass that handler on to the request, or the wait runs out and
    // the result is "none".
    QString toolCode(const std::function<void(QKHttpTool&, QKHttpTool::Success)>& call)
    {
        QKHttpTool tool(*client);
        std::optional<QString> code;
        call(tool, [&](JSONReplyOperation*, const QVariantMap& reply) { code = reply.value("code").toString(); });
        EXPECT_TRUE(waitUntil([&] { return code.has_value(); }));
        return code.value_or("none");
    }
    // Changes a password as a signed-in person would, proving the old one first. The tests expect
    // "0" for a change made and "1" when `oldPassword` is not the current one.
    QString editCode(const QString& userid, const QString& oldPassword, const QString& newPassword)
    {
        std::optional<QString> code;
        client->editPassword(userid, oldPassword, newPassword, [&](const ResultMsg& r) { code = r.codeText(); }, {});
        EXPECT_TRUE(waitUntil([&] { return code.has_value(); }));
        return code.value_or("none");
    }
    //! The code of the launch's re-check of a saved password.
    QString recheckCode(const QString& userid, const QString& password)
    {
        platform::UserDefaults::standard().setString(userid, QStringLiteral("userid")); // the home's saved session
        std::optional<QString> code;
        client->checkuserpassword(password, [&](const QVariantMap& r) { code = r.value("code").toString(); }, {});
        EXPECT_TRUE(waitUntil([&] { return code.has_value(); }));
        return code.value_or("none");
    }
    // Resets a password by mobile number and verification code, without the old password. It goes
    // through a UserClient of its own on the same server, so the tests also show that a change
    // made by one client is seen by another.
    QString resetCode(const QString& mobile, const QString& vcode, const QString& password)
    {
        UserClient users(server->baseUrl());
        std::optional<QString> code;
        users.send_pwd(mobile, vcode, password, [&](const ResultMsg& r) { code = r.codeText(); }, {});
        EXPECT_TRUE(waitUntil([&] { return code.has_value(); }));
        return code.value_or("none");
    }
    // A member, not a local of SetUp, so the accounts live as long as the test that uses them.
    loopback::AccountsState accounts;
};

TEST_F(AccountsStateTest, ARegisteredMobileLogsInWithItsPasswordAndIsTakenAfterwards)
{
    const QString mobile = QStringLiteral("13911112222");
    // Registration is handed the md5 hash while logIn is handed the plain text. The logins below
    // succeed only if both end up as the same stored password.
    const QString hash = OAuthClient::md5(QStringLiteral("newpass1"));
    auto registerWith = [&](const QString& vcode) {
        return toolCode([&](QKHttpTool& t, QKHttpTool::Success done) {
            t.registerWithName("陈家长", mobile, hash, vcode, "IOS", done, {});
        });
    };
    // "0" means the mobile is still free. The same question after the registration must give "1".
    EXPECT_EQ(toolCode([&](QKHttpTool& t, QKHttpTool::Success done) { t.checkMobileByMobile(mobile, done, {}); }), "0");
    EXPECT_EQ(registerWith("000000"), "1"); // a wrong code registers nothing
    EXPECT_EQ(logIn(mobile, "newpass1").first, 1);

    // The same mobile now registers with the accepted code, which also shows that the refused
    // attempt did not reserve the number.
    EXPECT_EQ(registerWith("123456"), "0");
    const auto [code, userid] = logIn(mobile, "newpass1");
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(userid.isEmpty());
    // The new account needs an id of its own; "1001" is parent01's, as the login below confirms.
    EXPECT_NE(userid, "1001");
    EXPECT_EQ(logIn(mobile, "wrongpass").first, 1);
    EXPECT_EQ(logIn("parent01", "abc12345"), (std::pair{0, QStringLiteral("1001")})); // others unchanged

    EXPECT_EQ(toolCode([&](QKHttpTool& t, QKHttpTool::Success done) { t.checkMobileByMobile(mobile, done, {}); }), "1");
    // Even with the right code, a taken mobile cannot be registered a second time.
    EXPECT_EQ(registerWith("123456"), "1");

    // The new account's password can be reset like any other.
    EXPECT_EQ(resetCode(mobile, "123456", "third333"), "0");
    EXPECT_EQ(logIn(mobile, "newpass1").first, 1);
    EXPECT_EQ(logIn(mobile, "third333").first, 0);
}

TEST_F(AccountsStateTest, AResetPasswordReplacesTheOldOneOfADemoAccount)
{
    EXPECT_EQ(resetCode("13800000001", "999999", "fresh888"), "1"); // the fixture's wrong code
    // The refused reset must leave the old password working, so this login runs before the
    // successful reset.
    EXPECT_EQ(logIn("parent01", "abc12345").first, 0);

    EXPECT_EQ(resetCode("13800000001", "123456", "fresh888"), "0");
    // After the reset the old password has to stop working; accepting both would be a bug in the
    // state. The user id stays "1001", so the account is changed, not replaced.
    EXPECT_EQ(logIn("parent01", "abc12345").first, 1);
    EXPECT_EQ(logIn("parent01", "fresh888"), (std::pair{0, QStringLiteral("1001")}));
    EXPECT_EQ(logIn("13800000001", "fresh888"), (std::pair{0, QStringLiteral("1001")})); // by mobile too
    EXPECT_EQ(logIn("teacher01", "abc12345").first, 0);
    // "fresh888" is by now a valid password for parent01, yet an unknown username must still be
    // refused: the password is checked against the named account.
    EXPECT_EQ(logIn("nobody", "fresh888").first, 1);

    EXPECT_EQ(resetCode("13700000000", "123456", "fresh888"), "1"); // no such account
}

// Follows one account, user 2001 with the login teacher01, through abc12345, changed88, again777
// and reset555. After each step the login and the launch re-check must agree on which password is
// current.
TEST_F(AccountsStateTest, AChangedPasswordHoldsForLoginsAndTheLaunchRecheck)
{
    EXPECT_EQ(recheckCode("2001", "abc12345"), "0");
    EXPECT_EQ(editCode("2001", "wrong111", "changed88"), "1"); // not the current password
    EXPECT_EQ(logIn("teacher01", "abc12345").first, 0);

    EXPECT_EQ(editCode("2001", "abc12345", "changed88"), "0");
    EXPECT_EQ(logIn("teacher01", "abc12345").first, 1);
    EXPECT_EQ(logIn("teacher01", "changed88"), (std::pair{0, QStringLiteral("2001")}));
    EXPECT_EQ(recheckCode("2001", "changed88"), "0");
    // The re-check answers "2" for an outdated password, a different code from the "1" that a
    // refused login or edit gives.
    EXPECT_EQ(recheckCode("2001", "abc12345"), "2"); // a home that saved the old one logs in again
    EXPECT_EQ(logIn("parent01", "abc12345").first, 0); // others unchanged
    EXPECT_EQ(recheckCode("1001", "abc12345"), "0");

    // Changed again, from the new one; a reset after it wins as well.
    EXPECT_EQ(editCode("2001", "changed88", "again777"), "0");
    EXPECT_EQ(logIn("teacher01", "again777").first, 0);
    // This mobile belongs to user 2001: the reset finds the account by number, the re-check below
    // finds it by id, and both must reach the same record.
    EXPECT_EQ(resetCode("13800000002", "123456", "reset555"), "0");
    EXPECT_EQ(logIn("teacher01", "again777").first, 1);
    EXPECT_EQ(recheckCode("2001", "reset555"), "0");
}

TEST(LoopbackServerParsing, MultipartAndForm)
{
    // The body holds a plain field and a file part with raw bytes 1 and 2. The CRLF before each
    // boundary belongs to the delimiter, so the parts must come out as "abc" and exactly two
    // bytes.
    const QByteArray body = "--XyZ\r\nContent-Disposition: form-data; name=\"token\"\r\n\r\nabc\r\n"
                            "--XyZ\r\nContent-Disposition: form-data; name=\"file\"; filename=\"pic.jpg\"\r\n"
                            "Content-Type: image/jpg\r\n\r\n\x01\x02\r\n--XyZ--\r\n";
    // The boundary is quoted in the header but bare in the body, so the parser has to strip the
    // quotes before searching.
    const auto parts = loopback::LoopbackServer::parseMultipart(body, "multipart/form-data; boundary=\"XyZ\"");
    ASSERT_EQ(parts.size(), 2);
    EXPECT_EQ(parts.at(0).body, "abc");
    // A null file name marks an ordinary field and tells it apart from a file part.
    EXPECT_TRUE(parts.at(0).fileName.isNull());
    EXPECT_EQ(parts.at(1).fileName, "pic.jpg");
    EXPECT_EQ(parts.at(1).body, QByteArray("\x01\x02"));
    // Three cases in one string: percent-encoded UTF-8 that decodes to one character, a key with
    // an empty value, and a key without "=". All three must be kept, in the order sent, so "b" is
    // first and "c" is third.
    const auto form = loopback::LoopbackServer::parseForm("b=%E8%AF%AD&a=&c");
    ASSERT_EQ(form.size(), 3);
    EXPECT_EQ(form.at(0).second, QStringLiteral("语"));
    EXPECT_EQ(form.at(2).first, "c");
}

TEST(LoopbackServerParsing, RefusesNonLoopbackAddresses)
{
    loopback::LoopbackServer s;
    EXPECT_FALSE(s.listen("0.0.0.0"));
    EXPECT_FALSE(s.listen("not an address"));
    EXPECT_TRUE(s.listen("::1") || s.listen("127.0.0.1"));
}

//! The demo server with its class-circle state, as scripts/run starts it:
//! what a person did stays in the posts for the rest of the run.
class ClassCircleStateTest : public servertest::ServerTest {
protected:
    // Fixtures first, then the seeded posts, then the install on the server. The saved user id
    // makes 1001 the person whose likes, comments and favourites the tests see.
    void SetUp() override
    {
        ServerTest::SetUp();
        QString error;
        ASSERT_GT(server->loadFixtures(QStringLiteral(SCHOOLHOME_DEMO_FIXTURES), &error), 0) << error.toStdString();
        QFile seed(QStringLiteral(SCHOOLHOME_DEMO_FIXTURES "/../classcircle-state.json"));
        ASSERT_TRUE(seed.open(QIODevice::ReadOnly));
        state.load(QJsonDocument::fromJson(seed.readAll()).object());
        state.install(*server);
        platform::UserDefaults::standard().setString(QStringLiteral("1001"), QStringLiteral("userid")); // 王家长
    }
    // Sends one request and returns its reply as a map. Both handlers go to the caller's lambda,
    // so a failure ends the wait as well as a success does.
    QVariantMap call(const std::function<void(OAuthClient::DictSuccess, OAuthClient::Failure)>& send)
    {
        Outcome o;
        send(onSuccess(o), onFailure(o));
        EXPECT_TRUE(waitFor(o));
        return o.reply;
    }
    //! Post `blogid` as a list of posts shows it now (empty when not listed).
    QVariantMap post(const QString& path, const QString& blogid)
    {
        const QVariantMap reply = call([&](auto ok, auto fail) {
            if (path == QLatin1String("getmyfavourateblogs"))
                client->getmyfavourateblogsByblogId(QString(), QString(), 20, ok, fail);
            else
                client->getblogslistByblogId(QString(), QString(), 20, ok, fail);
        });
        for (const QVariant& v : reply.value(QStringLiteral("bloglist")).toList())
            if (v.toMap().value(QStringLiteral("blogid")).toString() == blogid)
                return v.toMap();
        return {};
    }
    // Takes one field from each entry of a list inside a post, in list order. An entry without the
    // field adds an empty string, so the size still matches the list.
    static QStringList names(const QVariantMap& post, const QString& list, const QString& key)
    {
        QStringList out;
        for (const QVariant& v : post.value(list).toList())
            out << v.toMap().value(key).toString();
        return out;
    }
    loopback::ClassCircleState state;
};

TEST_F(ClassCircleStateTest, ALikeAndItsTakingBackACommentAndAFavouriteStayForTheRun)
{
    // The test needs a post nobody has liked yet; with a like already there, the exact name list
    // below would not match.
    ASSERT_TRUE(names(post("getblogslist", "102"), "praiselist", "groupmembername").isEmpty());
    // The same request both likes and unlikes, so the order of the two presses matters: the first
    // answers praiseflag 1, the second 0. The list and isexistpraise are read again after each
    // press to show that the post itself changed.
    const auto like = [&] { return call([&](auto ok, auto fail) { client->setblogspraiseByblogId("102", ok, fail); }); };
    EXPECT_EQ(like().value("praiseflag").toInt(), 1);
    QVariantMap liked = post("getblogslist", "102");
    EXPECT_EQ(names(liked, "praiselist", "groupmembername"), QStringList{QStringLiteral("王家长")});
    EXPECT_EQ(liked.value("isexistpraise").toInt(), 1);
    EXPECT_EQ(like().value("praiseflag").toInt(), 0) << "a second press takes the like away";
    EXPECT_TRUE(names(post("getblogslist", "102"), "praiselist", "groupmembername").isEmpty());
    EXPECT_EQ(post("getblogslist", "102").value("isexistpraise").toInt(), 0);

    const QVariantMap commented = call(
        [&](auto ok, auto fail) { client->addblogscommentsByblogId("102", QStringLiteral("明天见"), ok, fail); });
    // The reply must already carry the finished comment with its author's name, although the
    // request sent just the text; the name comes from the saved user.
    EXPECT_EQ(commented.value("comment").toMap().value("contents").toString(), QStringLiteral("明天见"));
    EXPECT_EQ(commented.value("comment").toMap().value("addgroupmembername").toString(), QStringLiteral("王家长"));
    const QVariantMap after = post("getblogslist", "102");
    ASSERT_FALSE(names(after, "commentlist", "contents").isEmpty());
    // The new comment is looked for at the end, as the post may have earlier comments from its
    // seed.
    EXPECT_EQ(names(after, "commentlist", "contents").last(), QStringLiteral("明天见"));
    EXPECT_EQ(names(after, "commentlist", "addgroupmembername").last(), QStringLiteral("王家长"));

    // Not a favourite yet, so the entry found after the next call can come only from that call.
    EXPECT_TRUE(post("getmyfavourateblogs", "102").isEmpty());
    call([&](auto ok, auto fail) { client->setblogsfavoriteByblogId("102", ok, fail); });
    EXPECT_EQ(post("getmyfavourateblogs", "102").value("isexistfavourate").toInt(), 1);
    EXPECT_EQ(post("getblogslist", "102").value("isexistfavourate").toInt(), 1);
    // The settings' 我的收藏 page lists it too, under its author's name.
    const auto favouritesPage = [&] {
        platform::net::Manager manager;
        std::unique_ptr<platform::net::Reply> page(
            manager.get(platform::net::Request(server->baseUrl().resolved(QUrl("mobile/myfavoritelist.htm")))));
        QElapsedTimer t;
        t.start();
        // The reply arrives through the event loop, which has to be run by hand here; the
        // ten-second limit keeps a lost reply from hanging the test.
        while (!page->isFinished() && t.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        EXPECT_EQ(page->statusCode(), 200);
        return QString::fromUtf8(page->readAll());
    };
    const QString listed = favouritesPage();
    // The post's text is escaped before the search, because the page is HTML and characters such
    // as "<" or "&" appear there in escaped form.
    EXPECT_TRUE(listed.contains(post("getblogslist", "102").value("contents").toString().toHtmlEscaped()))
        << listed.toStdString();
    call([&](auto ok, auto fail) { client->delblogsfavourateByblogId("102", ok, fail); });
    EXPECT_TRUE(post("getmyfavourateblogs", "102").isEmpty());
    // The post is still in the general list, which supplies the text to look for; it is gone only
    // from the favourites.
    EXPECT_FALSE(favouritesPage().contains(post("getblogslist", "102").value("contents").toString().toHtmlEscaped()));
}

//! The demo server with its classes state, as scripts/run starts it.
class ClassesStateTest : public servertest::ServerTest {
protected:
    // Unlike the accounts and class-circle states, this one is installed without a seed file, so
    // whatever classes a test finds were joined in that test.
    void SetUp() override
    {
        ServerTest::SetUp();
        QString error;
        ASSERT_GT(server->loadFixtures(QStringLiteral(SCHOOLHOME_DEMO_FIXTURES), &error), 0) << error.toStdString();
        state.install(*server);
        platform::UserDefaults::standard().setString(QStringLiteral("1001"), QStringLiteral("userid")); // no classes yet
    }
    // Like toolCode, but returns the whole reply. A call that gets no answer fails the wait and
    // gives an empty map.
    QVariantMap reply(const std::function<void(QKHttpTool&, QKHttpTool::Success)>& call)
    {
        QKHttpTool tool(*client);
        std::optional<QVariantMap> got;
        call(tool, [&](JSONReplyOperation*, const QVariantMap& r) { got = r; });
        EXPECT_TRUE(waitUntil([&] { return got.has_value(); }));
        return got.value_or(QVariantMap());
    }
    QVariantList list(const std::function<void(QKHttpTool&, QKHttpTool::Success)>& call, const char* key)
    {
        return reply(call).value(QString::fromLatin1(key)).toList();
    }
    loopback::ClassesState state;
};

TEST_F(ClassesStateTest, AJoinedClassItsPasswordItsQuittingAndABoundChildStayForTheRun)
{
    // Asks the server again on each use, so the same lambda serves before the join, after it,
    // after the password change and after quitting.
    const auto myClasses = [&] { return list([](QKHttpTool& t, auto ok) { t.getMemberListByUId(ok, {}); }, "classinfolist"); };
    ASSERT_TRUE(myClasses().isEmpty());
    // Chosen as a person does: the school, its classes, then the join.
    reply([](QKHttpTool& t, auto ok) { t.schoolListByType(QStringLiteral("1"), ok, {}); });
    reply([](QKHttpTool& t, auto ok) { t.classesListBySchoolId(QStringLiteral("301"), ok, {}); });
    reply([](QKHttpTool& t, auto ok) {
        t.joinclassesWithClassId(QStringLiteral("5003"), QString(), QStringLiteral("小明爸爸"), QStringLiteral("PARENT"),
                                 QString(), ok, {});
    });
    // The join sent just the class id, a name and a role. The school, grade and class names
    // checked below have to be filled in by the server from class 5003 of school 301.
    QVariantList mine = myClasses();
    ASSERT_EQ(mine.size(), 1);
    QVariantMap joined = mine.first().toMap();
    EXPECT_EQ(joined.value("schoolname").toString(), QStringLiteral("实验小学"));
    EXPECT_EQ(joined.value("gradename").toString() + joined.value("classname").toString(), QStringLiteral("一年级二班"));
    EXPECT_EQ(joined.value("membername").toString(), QStringLiteral("小明爸爸"));
    // Joined as PARENT, the class must also show in the list kept for parents.
    EXPECT_EQ(list([](QKHttpTool& t, auto ok) { t.getParentClassListByUId(ok, {}); }, "classinfolist").size(), 1);

    reply([](QKHttpTool& t, auto ok) { t.setClasspwdWithClassId(QStringLiteral("5003"), QStringLiteral("6688"), QStringLiteral("YES"), ok, {}); });
    EXPECT_EQ(myClasses().first().toMap().value("classpwd").toString(), QStringLiteral("6688"));

    // A child of that class bound: in the children list with its class.
    reply([](QKHttpTool& t, auto ok) { t.getstuListByClassId(QStringLiteral("5003"), QStringLiteral("STUDENT"), QStringLiteral("NO"), ok, {}); });
    reply([](QKHttpTool& t, auto ok) { t.bindByStudentId(QStringLiteral("8104"), ok, {}); });
    // The bind sent only student id 8104; the name in the children list has to be looked up from
    // it.
    const QVariantList children = list([](QKHttpTool& t, auto ok) { t.getChildList(ok, {}); }, "childlist");
    ASSERT_EQ(children.size(), 1);
    EXPECT_EQ(children.first().toMap().value("name").toString(), QStringLiteral("李四"));

    // Quitting takes the "id" of the entry in the person's own list, not the class id 5003, so it
    // is read from the entry fetched after the join.
    reply([&](QKHttpTool& t, auto ok) { t.quitClassWithClassId(joined.value("id").toString(), QStringLiteral("PARENT"), ok, {}); });
    EXPECT_TRUE(myClasses().isEmpty()) << "the class left is gone";
}


// The demo's votes: a ballot cast stays the person's for the run, in the
// vote's detail and in the lists, so the vote shows as voted when reopened.
TEST_F(ClassesStateTest, ABallotStaysInTheVoteForTheRun)
{
    // A local with no ballots in it, installed over the fixtures for this test alone and alive
    // until its end.
    loopback::VotesState votes;
    votes.install(*server);
    // Waits for one vote request and returns its reply; the lambda passed in closes over the
    // client and forwards the handler.
    const auto ask = [&](const std::function<void(OAuthClient::DictSuccess)>& call) {
        std::optional<QVariantMap> got;
        call([&](const QVariantMap& r) { got = r; });
        EXPECT_TRUE(waitUntil([&] { return got.has_value(); }));
        return got.value_or(QVariantMap());
    };
    // The saved user's own ballots, found in the reply under votesinfo, then uservoteslist.
    const auto ballots = [&] {
        return ask([&](auto ok) { client->getvotesinfobyid(QStringLiteral("v101"), QString(), ok, {}); })
            .value("votesinfo").toMap().value("uservoteslist").toList();
    };
    ASSERT_TRUE(ballots().isEmpty());
    ask([&](auto ok) {
        client->adduservotes(QStringLiteral("v101"), QStringLiteral("o1"), QStringLiteral("11"), QStringLiteral("301"),
                             QStringLiteral("g3"), ok, {});
    });
    const QVariantList mine = ballots();
    ASSERT_EQ(mine.size(), 1);
    EXPECT_EQ(mine.first().toMap().value("itemid").toString(), QStringLiteral("o1"));
    // Checks the list through the typed parser, where the ballot shows up as one entry in the
    // vote's schoolList.
    std::optional<VotesList> listed;
    client->getvoteslistbyuseridWithLastId(QString(), QString(), 20, [&](const VotesList& l) { listed = l; }, {});
    ASSERT_TRUE(waitUntil([&] { return listed.has_value(); }));
    ASSERT_FALSE(listed->votelist.isEmpty());
    EXPECT_EQ(listed->votelist.first().ID, QStringLiteral("v101"));
    EXPECT_EQ(listed->votelist.first().schoolList.size(), 1);
    // Another person has not voted.
    platform::UserDefaults::standard().setString(QStringLiteral("1002"), QStringLiteral("userid"));
    EXPECT_TRUE(ballots().isEmpty());

    // The results count both ballots over the fixture's counts (10, 5 and
    // none), and the shares follow the counts; another vote's stay the fixture's.
    ask([&](auto ok) {
        // One ballot may name several options, separated by commas; it adds one to o2 and one to
        // o3.
        client->adduservotes(QStringLiteral("v101"), QStringLiteral("o2,o3"), QStringLiteral("11"), QStringLiteral("301"),
                             QStringLiteral("g3"), ok, {});
    });
    // Puts each option on one line as id, count and percent, so a single comparison covers order,
    // counts and shares.
    const auto results = [&](const QString& vote) {
        std::optional<VotesrptInfoList> got;
        client->getvotesrptDetailbyid(vote, true, [&](const VotesrptInfoList& l) { got = l; }, {});
        EXPECT_TRUE(waitUntil([&] { return got.has_value(); }));
        QStringList shown;
        for (const VotesrptInfo& o : got.value_or(VotesrptInfoList()).votesrptlist)
            shown << o.itemid + ":" + o.usercount + ":" + o.percent;
        return shown;
    };
    // The counts become 10+1=11, 5+1=6 and 0+1=1, together 18. The shares are 11/18=61.1,
    // 6/18=33.3 and 1/18=5.6, rounded to one decimal.
    EXPECT_EQ(results(QStringLiteral("v101")), QStringList({"o1:11:61.1", "o2:6:33.3", "o3:1:5.6"}));
    // Nobody voted in v999, so the fixture's figures must come through untouched, including the
    // empty count of o3.
    EXPECT_EQ(results(QStringLiteral("v999")), QStringList({"o1:10:50", "o2:5:25", "o3::25"}));
}

} // namespace

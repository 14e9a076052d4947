// Every form post of the platform client: path, the exact set of keys and
// the fixed and derived values, by table.
#include "ServerTest.h"

#include "serverclient/QKHttpTool.h"
#include "serverclient/UserClient.h"

#include "models/crypto/XXTEncrypt.h"
#include "platform/core/UserDefaults.h"

#include <QJsonObject>

using namespace serverclient;

namespace {

using Values = QList<QPair<QString, QString>>;

// One row of a table that check() runs: make one call, then compare the single form post it
// causes. The keys must list everything the form carries, while values names just the entries
// worth pinning, so a key listed without a value is checked for presence alone.
struct Case {
    const char* name;
    // Receives the fixture's client when the row runs, not when the table is built, so stored
    // settings take effect as they stand at that moment. Rows pass empty callbacks because check()
    // looks at what the server received and not at the reply.
    std::function<void(OAuthClient&)> call;
    QString path;
    QStringList keys;    // every key sent, no others
    // The default lets a row stop after its keys.
    Values values = {};  // expected values ("*" for "present, any value")
};

// The expected digest comes from the same function the app uses, so the rows prove that a password
// goes through XXTmd5 before it is sent, not that the digest itself is right. It is computed
// before main() runs, so XXTmd5 must not need anything that a test's set-up provides.
const QString kMd5Secret = XXTEncrypt::XXTmd5(QStringLiteral("secret"));

// Drives the fixture's client against the test server and compares the recorded form posts with
// tables. A new operation normally needs just another row; separate assertions are for what a row
// can't express, such as a value's prefix, a callback or a log line.
class FamiliesTest : public servertest::ServerTest {
protected:
    void SetUp() override
    {
        // The base goes first, so nothing it does to the stored settings can overwrite the two
        // values written below.
        ServerTest::SetUp();
        // The addchannel and cancelchannel rows expect this name under imuserid and baiduuserid,
        // although they pass "never-sent" as an argument. Changing it here means changing those
        // rows too.
        platform::UserDefaults::standard().setString(QStringLiteral("lisi"), QStringLiteral("login_name"));
        platform::UserDefaults::standard().setString(QStringLiteral("dev-token"), QStringLiteral("deviceTokenStr"));
    }

    // Runs the rows in order, each one finished before the next starts: clear the record, call,
    // wait for the post, compare. Rows therefore must cause a post; a call that sends nothing
    // would run into the wait and end the table, which is why such calls have tests of their own.
    void check(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            // Every row fails on the same source lines, so the row's name has to be attached to
            // the message to tell which one it was.
            SCOPED_TRACE(c.name);
            // Without this the wait below would be satisfied at once by the previous row's post,
            // and the row would be compared with the wrong request.
            server->clearRequests();
            c.call(*client);
            // A fatal failure returns from check() only. The remaining rows are skipped, but the
            // test that called check() carries on with its next statement.
            ASSERT_TRUE(waitForRequests(1));
            const auto r = server->lastRequest();
            EXPECT_EQ(r.path, c.path);
            // Comparing sets catches a missing key and an extra one alike and ignores the order of
            // the form. It also hides repeats, which the size comparison below makes up for.
            EXPECT_EQ(keySet(r), QSet<QString>(c.keys.begin(), c.keys.end()))
                << r.formKeys().join(QLatin1Char(' ')).toStdString();
            // A form with userid, token and token again gives the same set as {userid, token}, but
            // its size is 3 against 2. For the same reason a row must not list a key twice.
            EXPECT_EQ(r.form.size(), c.keys.size()); // each key once
            for (const auto& [key, value] : c.values) {
                // For a value of "*" this is the whole check, so it has to stay outside the
                // comparison below.
                EXPECT_TRUE(r.hasFormKey(key)) << key.toStdString();
                // The star is a marker and not a pattern: "iPhone*" would be compared literally,
                // and a row can't ask for a real value of "*".
                if (value != QLatin1String("*")) {
                    EXPECT_EQ(r.formValue(key), value) << key.toStdString();
                }
            }
        }
    }
};

// U and T are the form keys themselves, not values; most rows need both, and the short names keep
// the tables readable. Used on the left of a value pair, as in {U, "77"}, U pins which user id was
// sent.
const QString U = QStringLiteral("userid");
const QString T = QStringLiteral("token");

// Shows above all where each operation takes its userid from. userMenus is given "ignored" and
// still sends 815, while getChildList sends the 77 it is given, setpushmsgstatus the 816, and
// checkUpdate an empty userid that must stay in the form.
TEST_F(FamiliesTest, AccountLoginAndPush)
{
    // Arguments and form keys don't share an order: getuserpushmsglist("0", "DOWN", "20") puts
    // DOWN in dtype and 20 in size. Passwords are expected as digests in all three operations that
    // take one here. The crash row takes cause from the map's crashInfo entry, while channelid is
    // the fixed text postCrashInfo. Different sample values within a row make swapped arguments
    // show up.
    check({
        {"userMenus", [](OAuthClient& c) { c.userMenus("ignored", {}, {}); }, "getusermenus", {U, T}, {{U, "815"}}},
        {"unread", [](OAuthClient& c) { c.getUnreadSMSNumber({}, {}); }, "getunreadcount", {U, T}},
        {"checkuserpassword", [](OAuthClient& c) { c.checkuserpassword("secret", {}, {}); }, "checkuserpassword",
         {U, T, "userpwd"}, {{"userpwd", kMd5Secret}}},
        {"editpasswordlog", [](OAuthClient& c) { c.setusereditpasswordlogstatus(); }, "setusereditpasswordlogstatus",
         {U, T}},
        {"checkUpdate", [](OAuthClient& c) { c.checkUpdate("", {}, {}); }, "getiosnewversion", {U, T}, {{U, ""}}},
        {"childlist", [](OAuthClient& c) { c.getChildList("77", {}, {}); }, "getchildlist", {U, T}, {{U, "77"}}},
        {"crash", [](OAuthClient& c) { c.postCrashInfo({{"crashInfo", "boom"}}, {}, {}); }, "adderrorlog",
         {U, T, "os", "model", "channelid", "devicetype", "cause"},
         {{"devicetype", "IOS"}, {"cause", "boom"}, {"channelid", "postCrashInfo"}}},
        {"schools", [](OAuthClient& c) { c.getTeacherschoolList(); }, "getteacherschoolbyuid", {U, T}},
        {"signIn", [](OAuthClient& c) { c.signIn("zhang", "secret", {}, {}); }, "login", {"username", "userpwd", T},
         {{"username", "zhang"}, {"userpwd", kMd5Secret}}},
        {"editPassword", [](OAuthClient& c) { c.editPassword("815", "secret", "n", {}, {}); }, "editpassword",
         {U, T, "oldpwd", "newpwd"}, {{"oldpwd", kMd5Secret}, {"newpwd", XXTEncrypt::XXTmd5("n")}}},
        {"report", [](OAuthClient& c) { c.addiosreport("55", {}, {}); }, "addiosreport",
         {U, T, "channelid", "rptid", "rpttype"}, {{"channelid", "1"}, {"rptid", "55"}, {"rpttype", "1"}}},
        {"pushstatus", [](OAuthClient& c) { c.setpushmsgstatus("9", "816", "0", {}, {}); }, "setpushmsgstatus",
         {U, T, "msgid", "status"}, {{U, "816"}, {"msgid", "9"}, {"status", "0"}}},
        {"reply", [](OAuthClient& c) { c.sendreplysms("815", "3", "hi", "2026-12-15 10:00:00", "0", "4", {}, {}); },
         "sendreplysms", {U, T, "touid", "smscontent", "requestdate", "syncsmsflag", "receiveid", "reserveflag"},
         {{"reserveflag", "0"}, {"touid", "3"}, {"receiveid", "4"}}},
        {"pushlist", [](OAuthClient& c) { c.getuserpushmsglist("0", "DOWN", "20", {}, {}); }, "getuserpushmsglist",
         {U, T, "msgid", "size", "dtype"}, {{"msgid", "0"}, {"size", "20"}, {"dtype", "DOWN"}}},
        {"addchannel", [](OAuthClient& c) { c.addchannel("chan", "never-sent", {}, {}); }, "addchannel",
         {U, T, "channelid", "imuserid", "devicetype", "system", "model"},
         {{"channelid", "chan"}, {"imuserid", "lisi"}, {"devicetype", "IOS"}, {"system", "*"}}},
        {"tags", [](OAuthClient& c) { c.GetTags("chan", {}, {}); }, "getxgtagsbychannelid",
         {U, T, "channelid", "devicetype"}, {{"devicetype", "IOS"}}},
        {"cancelchannel", [](OAuthClient& c) { c.cancelchannel("chan", "never-sent", {}, {}); }, "cancelchannel",
         {U, T, "channelid", "baiduuserid", "devicetype"}, {{"baiduuserid", "lisi"}}},
    });
    // The table's last post is still recorded; it has to go before the wait for one more request
    // means anything.
    server->clearRequests();
    // Repeats an operation from the table, because a row can say that system is present but not
    // how its value begins.
    client->addchannel("chan", "", {}, {});
    ASSERT_TRUE(waitForRequests(1));
    // Only the prefix is pinned; the rest of the text is left open.
    EXPECT_TRUE(server->lastRequest().formValue("system").startsWith("iPhone OS "));
}

// Covers reading the notice boxes and sending notices. The box operations are templates on the
// box, and both the box and the query decide which path is posted to.
TEST_F(FamiliesTest, SchoolNotices)
{
    // The six keys shared by every send operation below. Adding a list gives a new list for that
    // row and leaves this one unchanged; where the extra keys stand doesn't matter, as check()
    // compares sets.
    const QStringList send{U, T, "smscontent", "requestdate", "syncsmsflag", "reserveflag"};
    // Calling searching() is what selects the query paths and adds startdate, enddate and
    // querycontent; the "sent search" row proves it with three empty terms, which still go to
    // querysmssendlist. getSendSMSDetailList takes its path as an argument, and the key of the
    // notice follows it: id for getgroupsmsreceiverdetaillist, smsid for getsmsreceiverlist. Most
    // send rows pass "1" for syncsmsflag and "0" for the other flag, so a swap of the two would be
    // noticed.
    check({
        {"inbox", [](OAuthClient& c) { c.getNoticeBoxList<NoticeBox::Inbox>({"815", "0", "", "20"}, {}, {}); }, "getsmsreceivelist",
         {U, "smsid", "dtype", "size", T}, {{"smsid", "0"}, {"dtype", ""}, {"size", "20"}}},
        {"inbox search",
         [](OAuthClient& c) { c.getNoticeBoxList<NoticeBox::Inbox>(NoticeBoxQuery("815", "0", "DOWN", "20").searching("2026-12-01", "", "考试"), {}, {}); },
         "querysmsreceivelist", {U, "smsid", T, "dtype", "size", "startdate", "enddate", "querycontent"},
         {{"querycontent", "考试"}, {"enddate", ""}}},
        {"sent", [](OAuthClient& c) { c.getNoticeBoxList<NoticeBox::Sent>({"815", "0", "", "20"}, {}, {}); }, "getsmssendlist",
         {U, "smsid", T, "dtype", "size"}},
        {"sent search", [](OAuthClient& c) { c.getNoticeBoxList<NoticeBox::Sent>(NoticeBoxQuery("815", "0", "", "20").searching("", "", ""), {}, {}); },
         "querysmssendlist", {U, "smsid", T, "dtype", "size", "startdate", "enddate", "querycontent"}},
        {"group detail", [](OAuthClient& c) { c.getSendSMSDetailList("815", "8", "getgroupsmsreceiverdetaillist", {}, {}); },
         "getgroupsmsreceiverdetaillist", {U, "id", T}, {{"id", "8"}}},
        {"detail", [](OAuthClient& c) { c.getSendSMSDetailList("815", "8", "getsmsreceiverlist", {}, {}); },
         "getsmsreceiverlist", {U, "smsid", T}, {{"smsid", "8"}}},
        {"group list", [](OAuthClient& c) { c.getSendGroupSMSDetailList("815", "8", "getgroupsmsreceiverlist", {}, {}); },
         "getgroupsmsreceiverlist", {U, "smsid", T}},
        {"all teachers", [](OAuthClient& c) { c.sendAllTeacher("815", "1,2", "x", "d", "1", "s1", "0", {}, {}); },
         "sendschteachersms", send + QStringList{"teacherids", "schoolid"}, {{"syncsmsflag", "1"}, {"teacherids", "1,2"}}},
        {"grade class",
         [](OAuthClient& c) { c.sendGradeClasssms("815", "c1,c2", "s1", "x", "d", "1", "0", "YES", {}, {}); },
         "sendgradeclasssms", send + QStringList{"classids", "needreply", "schoolid"},
         {{"classids", "c1,c2"}, {"needreply", "YES"}, {"syncsmsflag", "1"}}},
        {"contact teacher", [](OAuthClient& c) { c.sendTearchsms("815", "c1", "t1", "x", "d", "1", "1", {}, {}); },
         "sendcontectteachersms", send + QStringList{"classid", "teacherids"}, {{"teacherids", "t1"}, {"syncsmsflag", "1"}}},
        {"my class", [](OAuthClient& c) { c.sendMyClasssms("815", "c1", "t1,t2", "x", "d", "1", "0", {}, {}); },
         "sendteacherclasssms", send + QStringList{"classid", "teacherids"}, {{"teacherids", "t1,t2"}, {"syncsmsflag", "1"}}},
        {"groups", [](OAuthClient& c) { c.sendGroupssms("815", "m1", "x", "d", "1", "g1", "s1", "TEACHER", "0", {}, {}); },
         "sendgroupsms", send + QStringList{"memberids", "groupid", "schoolid", "msgtype"},
         {{"memberids", "m1"}, {"msgtype", "TEACHER"}, {"syncsmsflag", "1"}}},
        {"class", [](OAuthClient& c) { c.sendclasssms("815", "c1", "p1,p2", "x", "d", "1", "0", {}, {}); },
         "sendclasssms", send + QStringList{"classid", "memberids"}, {{"memberids", "p1,p2"}, {"syncsmsflag", "1"}}},
    });
}

// The third argument is the school, as the "grade class" row above shows with s1. Left empty, it
// must end the call on the client's side: the failure callback runs with InvalidArgument, a line
// is logged and no form goes out.
TEST_F(FamiliesTest, GradeClassSendWithoutSchoolCallsFailureAndPostsNothing)
{
    // The failure callback writes into this object, so it must live until the wait below has
    // ended.
    servertest::Outcome o;
    client->sendGradeClasssms("815", "c1", "", "x", "d", "0", "0", "NO", {}, onFailure(o));
    ASSERT_TRUE(waitFor(o));
    EXPECT_TRUE(o.failed);
    // Compared as plain integers so that a mismatch prints two readable numbers.
    EXPECT_EQ(int(o.error->kind), int(ServerError::Kind::InvalidArgument));
    EXPECT_TRUE(logged(QStringLiteral("家长群发schoolid不能为空")));
    // Checked apart from the failure callback, since a client could report the error and still
    // post the form.
    EXPECT_EQ(requestsBesideAMarker(), 0);
}

// Several operations here change their path or flags with an argument or with the stored role, so
// the same call appears in more than one row.
TEST_F(FamiliesTest, DirectoryClassesAndTimetable)
{
    auto& d = platform::UserDefaults::standard();
    // The stored role has a part in includemyself for getMyClassListMemberByID. Three combinations
    // are pinned: P_TEACHER with linkTeacher gives YES, P_TEACHER with an empty flag gives NO, and
    // P_USER with linkTeacher, in the second table, gives NO.
    d.setString("P_TEACHER", "roleid");
    // getCourseClasslistByUid has three forms: "linkTeacher" as the school goes to
    // getparentclasslistbyuid, a null school drops the schoolid key, and s1 sends it. A null class
    // id for the timetable behaves differently: classid stays in the form with an empty value. The
    // s9 given to getGroupListByID is not part of its form. The teacher and student records share
    // a path, and userids tells whose record is wanted: 815 in one, st1 in the other.
    check({
        {"schools", [](OAuthClient& c) { c.getCourseClassListByID("815", "PARENT_GROUP_MSG", {}, {}); },
         "getschoollistbyuid", {U, T, "msgtype"}, {{"msgtype", "PARENT_GROUP_MSG"}}},
        {"teachers of class, teacher on way to contact",
         [](OAuthClient& c) { c.getMyClassListMemberByID("815", "c1", "linkTeacher", {}, {}); },
         "getteacherlistbyclassid", {U, "classid", T, "includemyself"}, {{"includemyself", "YES"}}},
        {"teachers of class, no flag", [](OAuthClient& c) { c.getMyClassListMemberByID("815", "c1", "", {}, {}); },
         "getteacherlistbyclassid", {U, "classid", T, "includemyself"}, {{"includemyself", "NO"}}},
        {"message groups", [](OAuthClient& c) { c.getGroupListByID("815", "s9", {}, {}); }, "getschgrouplistbyuid",
         {U, T}},
        {"group members", [](OAuthClient& c) { c.getGroupListMemberByID("815", "g1", {}, {}); }, "getmemberlistbygrpid",
         {U, "groupid", T, "includemyself"}, {{"includemyself", "NO"}}},
        {"teacher record", [](OAuthClient& c) { c.getTeacherInfoByID("815", {}, {}); }, "getuserinfobyuserids",
         {U, "userids", T}, {{"userids", "815"}}},
        {"all teachers", [](OAuthClient& c) { c.getsAllTeachList("815", "s1", "NO", {}, {}); }, "getschteacherlist",
         {U, T, "schoolid", "includemyself"}, {{"includemyself", "NO"}}},
        {"student record", [](OAuthClient& c) { c.getStudentInfoByID("815", "st1", {}, {}); }, "getuserinfobyuserids",
         {U, "userids", T}, {{"userids", "st1"}}},
        {"class members", [](OAuthClient& c) { c.getSutdentListByClassid("815", "c1", "PARENT", {}, {}); },
         "getmemberlistbyclassid", {U, "classid", T, "membertype", "includemyself"}, {{"includemyself", "YES"}}},
        {"classes linkTeacher", [](OAuthClient& c) { c.getCourseClasslistByUid("815", "linkTeacher", "CLASSES_PUSHMSG", {}, {}); },
         "getparentclasslistbyuid", {U, T, "msgtype"}},
        {"classes no school", [](OAuthClient& c) { c.getCourseClasslistByUid("815", QString(), "ALL_CLASSES", {}, {}); },
         "getcourseclasslistbyuid", {U, T, "msgtype"}},
        {"classes of school", [](OAuthClient& c) { c.getCourseClasslistByUid("815", "s1", "PARENT_GROUP_MSG", {}, {}); },
         "getcourseclasslistbyuid", {U, T, "schoolid", "msgtype"}, {{"schoolid", "s1"}}},
        {"courses", [](OAuthClient& c) { c.getcourseByUserId("815", "g1", {}, {}); }, "getcoursebygradeid",
         {T, U, "gradeid"}},
        {"timetable", [](OAuthClient& c) { c.gettimetablebyclassid("815", QString(), {}, {}); }, "gettimetablebyclassid",
         {T, U, "classid"}, {{"classid", ""}}},
        {"editors", [](OAuthClient& c) { c.gettimetableedituserByclassid("815", "c1", {}, {}); }, "gettimetableedituser",
         {T, U, "classid"}},
        {"lock", [](OAuthClient& c) { c.getcoursetablelockByclassid("815", "c1", {}, {}); }, "getcoursetablelock",
         {T, U, "classid"}},
        {"times", [](OAuthClient& c) { c.getcoursetimebyUserid("815", "c1", {}, {}); }, "getcoursetimebyclassid",
         {T, U, "classid"}},
        {"batch times", [](OAuthClient& c) { c.addbatchcoursetimeByUserId("815", "c1", "s1", "a|b", "8:00", "9:00", {}, {}); },
         "addbatchcoursetime", {T, U, "classid", "schoolid", "timenames", "starttimes", "endtimes"}},
        {"edit time", [](OAuthClient& c) { c.setCoursetimebyUserId("815", "time7", "c1", "8:00", "8:45", "第一节", {}, {}); },
         "editcoursetime", {T, U, "classid", "id", "starttime", "endtime", "timename"}, {{"id", "time7"}}},
        {"edit lesson", [](OAuthClient& c) { c.setCourseTablebyUserId("815", "c1", "l1", "星期一", "语文", {}, {}); },
         "addeditcoursetable", {T, U, "classid", "id", "weekday", "coursename"}, {{"weekday", "星期一"}}},
    });
    // The switch is made only after the first table has finished, because a call sees the role
    // that is stored when it runs. Moved up, it would turn the expected YES of the teacher row
    // into NO.
    d.setString("P_USER", "roleid");
    check({{"parent on way to contact", [](OAuthClient& c) { c.getMyClassListMemberByID("815", "c1", "linkTeacher", {}, {}); },
            "getteacherlistbyclassid", {U, "classid", T, "includemyself"}, {{"includemyself", "NO"}}}});
}

// Guards the silence of a timetable request over its whole course, reply included, so it waits for
// a callback and doesn't stop at the post as check() does.
TEST_F(FamiliesTest, TimetableOperationsLogNothing)
{
    server->setReply("gettimetablebyclassid", QJsonObject{{"code", "0"}});
    servertest::Outcome o;
    // Both callbacks record into the same object, so the wait ends whichever one runs; the test is
    // about the log and accepts either outcome.
    client->gettimetablebyclassid("815", "c1", onSuccess(o), onFailure(o));
    ASSERT_TRUE(waitFor(o));
    // Demands an empty log, not just the absence of one text, so any new log line on this road
    // fails here and is printed with the failure.
    EXPECT_TRUE(logLines().isEmpty()) << logLines().join("\n").toStdString();
}

// Covers the contact and chat group operations. The thing to watch is which values come from the
// arguments and which from the stored settings or the client.
TEST_F(FamiliesTest, ContactsAndChatGroups)
{
    // The teachers, search and group list rows never pass a school and expect this one. checkgroup
    // and chat_creategroup are given s7 and must send that instead, so the two values have to stay
    // different.
    platform::UserDefaults::standard().setString("s42", "schoolid");
    // In a friend approval the client's user is the receiver: 815 goes to touserid and the 7
    // passed in to fromuserid, with no userid key at all. getchatgroupByGroupID sends its one id
    // under both xqgroupid and groupid. setgroup and chat_setgroup post to the same path with
    // different key sets, since only the former has groupid. The older getuserinfo goes to
    // terminal.do, where commandtype names the operation, and carries neither userid nor token.
    // The trailing comma in "1,2," must survive.
    check({
        {"functions", [](OAuthClient& c) { c.getSMSFunction("999", {}, {}); }, "getsmsfunction", {U, T}, {{U, "999"}}},
        {"name", [](OAuthClient& c) { c.getnamebyuid("5", {}, {}); }, "getnamebyuid", {"uid", T}},
        {"teachers", [](OAuthClient& c) { c.getTeacherContactList("x", "数学", {}, {}); }, "getteacherListbycoursename",
         {U, T, "coursename", "schoolid"}, {{"coursename", "语文"}, {"schoolid", "s42"}}},
        {"search", [](OAuthClient& c) { c.searchcontact("wang", "c1", {}, {}); }, "searchcontact",
         {U, "searchinput", T, "classid", "schoolid"}, {{"schoolid", "s42"}}},
        {"nicknames", [](OAuthClient& c) { c.getfriendsnicknamebatch("1,2", {}, {}); }, "getfriendsnicknamebatch",
         {U, T, "frienduserids"}},
        {"member names", [](OAuthClient& c) { c.getchatgroupmembernames("1,2", "xq", {}, {}); }, "getchatgroupmembernames",
         {U, T, "memberids", "xqgroupid"}},
        {"user infos", [](OAuthClient& c) { c.chat_getuserinfobyuserids("1,2,", {}, {}); }, "getuserinfobyuserids",
         {U, T, "userids"}, {{"userids", "1,2,"}}},
        {"friends", [](OAuthClient& c) { c.chat_getfriendlistbyuserid("", {}, {}); }, "getfriendlistbyuserid",
         {U, T, "friendsuserid", "classid", "schoolid"}, {{"classid", ""}, {"schoolid", ""}}},
        {"approve", [](OAuthClient& c) { c.chat_setfriendapprove("7", {}, {}); }, "setfriendapprove",
         {"fromuserid", T, "touserid", "flag"}, {{"touserid", "815"}, {"fromuserid", "7"}, {"flag", "0"}}},
        {"nickname", [](OAuthClient& c) { c.addfriendsnickname("7", "老王", {}, {}); }, "addfriendsnickname",
         {U, T, "frienduserid", "nickname"}},
        {"delfriend", [](OAuthClient& c) { c.chat_delfriend("7", {}, {}); }, "delfriends", {U, T, "frienduserid"}},
        {"addfriend", [](OAuthClient& c) { c.chat_addfriend("7", "1", {}, {}); }, "addfriends", {U, T, "frienduserid"}},
        {"older getuserinfo", [](OAuthClient& c) { c.getUserInfo("", {}, {}); }, "terminal.do",
         {"origin", "commandtype", "extend", "classid", "phone_model", "phone_system", "login_imei", "login_key"},
         {{"origin", "P02I01V1.0.0"}, {"commandtype", "getuserinfo"}, {"classid", "0"}, {"login_imei", ""}}},
        {"group setting", [](OAuthClient& c) { c.getuserchatgroupsetting("other", {}, {}); }, "getuserchatgroupsetting",
         {U, T}, {{U, "815"}}},
        {"group by id", [](OAuthClient& c) { c.getchatgroupByGroupID("xq1", {}, {}); }, "getchatgroupbyid",
         {U, "xqgroupid", "groupid", T}, {{"xqgroupid", "xq1"}, {"groupid", "xq1"}}},
        {"group list", [](OAuthClient& c) { c.getchatgrouplist("一班", {}, {}); }, "getchatgrouplist",
         {U, "schoolid", "groupname", "dtype", "size", T}, {{"dtype", "DOWN"}, {"size", "100"}, {"schoolid", "s42"}}},
        {"setgroup", [](OAuthClient& c) { c.setgroup("xq1", "xq1", "1", {}, {}); }, "setgroup",
         {U, T, "groupid", "xqgroupid", "flag"}, {{"flag", "1"}}},
        {"chat_setgroup", [](OAuthClient& c) { c.chat_setgroup("xq1", "1", {}, {}); }, "setgroup",
         {"xqgroupid", T, U, "flag"}, {{"flag", "0"}}},
        {"member nick", [](OAuthClient& c) { c.groupsetmembernickname("1", "a", "xq1", {}, {}); }, "groupsetmembernickname",
         {U, T, "memberids", "membernames", "xqgroupid"}},
        {"checkgroup", [](OAuthClient& c) { c.checkgroup("g", "s7", {}, {}); }, "checkgroup",
         {"name", "schoolid", T, U, "flag"}, {{"schoolid", "s7"}, {"flag", "0"}}},
        {"create", [](OAuthClient& c) { c.chat_creategroup("xq1", "g", "1,815", "s7", {}, {}); }, "creategroup",
         {"xqgroupid", "name", "schoolid", "memberids", T, U, "flag"}, {{"schoolid", "s7"}}},
        {"add person", [](OAuthClient& c) { c.chat_groupaddperson("xq1", "1", "a", {}, {}); }, "groupaddperson",
         {"xqgroupid", "memberids", "membernames", T, U, "flag"}},
        {"del person", [](OAuthClient& c) { c.chat_groupdelperson("xq1", "1", {}, {}); }, "groupdelperson",
         {"xqgroupid", "memberids", T, U, "flag"}},
        {"dismiss", [](OAuthClient& c) { c.chat_groupdismiss("xq1", {}, {}); }, "groupdismiss", {"xqgroupid", T, U}},
    });
}

// Pins refreshToken as a call without effect: no post, and neither callback. A caller must not
// wait for an answer from it.
TEST_F(FamiliesTest, RefreshTokenSendsNothing)
{
    bool called = false;
    // One flag serves both callbacks, as either would be a failure. The generic parameters let the
    // second lambda fit the failure callback without naming its types.
    client->refreshToken("x", [&](const QVariantMap&) { called = true; }, [&](auto, auto) { called = true; });
    EXPECT_EQ(requestsBesideAMarker(), 0);
    // Read last on purpose, so that a callback arriving during the request check above would still
    // be caught.
    EXPECT_FALSE(called);
}

// Covers votes and the class circle, whose list operations page by the last id seen.
TEST_F(FamiliesTest, VotesAndClassCircle)
{
    // A null id or class means the first page and is sent as an empty value; the key is not left
    // out. Plain types are turned into text on the way: 10 becomes "10" and true becomes "YES".
    // getmyvoteslistbyuserid takes no size and sends 20. The key that names a post differs by path
    // (blogsid, blogids, ids), as does classid for votes against classids for the feed, so these
    // spellings must not be made uniform.
    check({
        {"votes first page", [](OAuthClient& c) { c.getvoteslistbyuseridWithLastId(QString(), QString(), 10, {}, {}); },
         "getvoteslistbyuserid", {U, "id", "classid", "dtype", T, "size"},
         {{"id", ""}, {"classid", ""}, {"dtype", "DOWN"}, {"size", "10"}}},
        {"results", [](OAuthClient& c) { c.getvotesrptDetailbyid("v1", true, {}, {}); }, "getvotesrptbyid",
         {U, "id", "needopenflag", T}, {{"needopenflag", "YES"}}},
        {"ballot", [](OAuthClient& c) { c.adduservotes("v1", "i1,i2", "c1", QString(), "g1", {}, {}); }, "adduservotes",
         {U, "votesitemid", "votesid", "classid", "gradeid", "schoolid", T}, {{"schoolid", ""}, {"votesid", "v1"}}},
        {"authority", [](OAuthClient& c) { c.checkvotesaddauthoritySuccess({}, {}); }, "checkvotesaddauthority", {U, T}},
        {"my votes", [](OAuthClient& c) { c.getmyvoteslistbyuseridWithLastId("v9", {}, {}); }, "getmyvoteslistbyuserid",
         {U, "id", "dtype", T, "size"}, {{"size", "20"}}},
        {"delete", [](OAuthClient& c) { c.delvoteByvotesid("v1", {}, {}); }, "delvote", {U, "votesid", T}},
        {"publish", [](OAuthClient& c) { c.publishvoteByvotesid("v1", {}, {}); }, "publishvote", {U, "votesid", T}},
        {"info", [](OAuthClient& c) { c.getvotesinfobyid("v1", "ug", {}, {}); }, "getvotesinfobyid",
         {U, "id", "usergroupid", T}},
        {"vote classes", [](OAuthClient& c) { c.getvoteclasslistbyuidSuccess({}, {}); }, "getvoteclasslistbyuid", {U, T}},
        {"receivers", [](OAuthClient& c) { c.getvotesreceiverslistbyvotesid("v1", {}, {}); },
         "getvotesreceiverslistbyvotesid", {U, "id", T}},
        {"pictures", [](OAuthClient& c) { c.getvotespicslistbyvotesid("v1", {}, {}); }, "getvotespicslistbyvotesid",
         {U, "id", T}},
        {"feed", [](OAuthClient& c) { c.getblogslistByblogId(QString(), QString(), 10, {}, {}); }, "getblogslist",
         {U, "id", "classids", "dtype", T, "size"}, {{"id", ""}, {"classids", ""}, {"dtype", "DOWN"}, {"size", "10"}}},
        {"manage", [](OAuthClient& c) { c.getmanageblogslistByblogId("b1", 10, {}, {}); }, "getmanageblogslist",
         {U, "id", "dtype", T, "size"}},
        {"favourites", [](OAuthClient& c) { c.getmyfavourateblogsByblogId("", QString(), 10, {}, {}); },
         "getmyfavourateblogs", {U, "id", "classids", "dtype", T, "size"}},
        {"user circle", [](OAuthClient& c) { c.getuserblogslistByblogId("", "u2", 10, {}, {}); }, "getuserblogslist",
         {U, "id", "touserid", "dtype", T, "size"}, {{"touserid", "u2"}}},
        {"space info", [](OAuthClient& c) { c.getblogsuserspaceinfosbyuid("u2", {}, {}); }, "getblogsuserspaceinfosbyuid",
         {U, "touserid", T}},
        {"blog classes", [](OAuthClient& c) { c.getblogclasslistbyuid("r1", {}, {}); }, "getblogclasslistbyuid",
         {U, "roleid", T}},
        {"roles", [](OAuthClient& c) { c.getuserrolesSuccess({}, {}); }, "getuserroles", {U, T}},
        {"manager", [](OAuthClient& c) { c.checkmanagerSuccess({}, {}); }, "checkmanager", {U, T}},
        {"comment", [](OAuthClient& c) { c.addblogscommentsByblogId("b1", "好", {}, {}); }, "addblogscomments",
         {U, "blogsid", "contents", T}, {{"contents", "好"}}},
        {"del comment", [](OAuthClient& c) { c.delblogscommentsByblogId("m1", {}, {}); }, "delblogscomments", {U, "ids", T}},
        {"del blog", [](OAuthClient& c) { c.delblogByblogId("b1,b2", {}, {}); }, "delblog", {U, "ids", T}, {{"ids", "b1,b2"}}},
        {"del fav", [](OAuthClient& c) { c.delblogsfavourateByblogId("b1", {}, {}); }, "delblogsfavourate",
         {U, "blogids", T}},
        {"report", [](OAuthClient& c) { c.reportblogsByblogId("b1", {}, {}); }, "reportblogs", {U, "ids", T}},
        {"praise", [](OAuthClient& c) { c.setblogspraiseByblogId("b1", {}, {}); }, "setblogspraise", {U, "blogsid", T}},
        {"favorite", [](OAuthClient& c) { c.setblogsfavoriteByblogId("b1", {}, {}); }, "setblogsfavorite",
         {U, "blogsid", T}},
    });
}

// Checks how a vote's options and classes are flattened into text joined with "|", from a full
// vote, an empty one and one with a member that is no class.
TEST_F(FamiliesTest, NewVoteForm)
{
    // One list for all three rows: the form always has the same keys, and what the user left blank
    // is sent empty.
    const QStringList keys{U, T, "title", "comm", "votestype", "openflag", "checkflag", "startdate", "enddate",
                           "itemname", "itemvalue", "itemtype", "tovalue", "totype", "torole", "anonymousflag",
                           "publishflag", "votespicurls", "orgfilenames", "srvfilenames", "picordernos"};
    ClassListInfo c1, c2;
    c1.classid = "c1";
    c2.classid = "c2";
    VoteCreateInfo three;
    three.titles = "午餐";
    // Option names are made from the position and types are repeated per option, so three options
    // give A|B|C and 0|0|0. The second text holds the separator itself and is expected unchanged,
    // which makes itemvalue 米饭|面条|粉|饺子.
    three.itemvalueArray = {"米饭", "面条|粉", "饺子"};
    three.memberList = {c1, c2};
    // With no options and no members the joined fields must be empty strings, with no stray
    // letter, zero or separator.
    VoteCreateInfo empty;
    VoteCreateInfo rowFirst;
    // The first member is plain text, not a ClassListInfo. It adds an empty piece but keeps its
    // place, so tovalue becomes "|c1" and not "c1".
    rowFirst.memberList = {QStringLiteral("row text"), c1};
    // The lambdas hold their own copies of the votes. votestype, totype, torole and the four flags
    // are set in none of the votes above, so the first row pins what the client sends by default.
    check({
        {"three options two classes", [three](OAuthClient& c) { c.addvoteWithVoteCreateInfo(three, {}, {}); }, "addvote",
         keys,
         {{"itemname", "A|B|C"}, {"itemtype", "0|0|0"}, {"itemvalue", "米饭|面条|粉|饺子"}, {"tovalue", "c1|c2"},
          {"votestype", "VOTE"}, {"totype", "Classes"}, {"torole", "PARENT"}, {"openflag", "1"}, {"checkflag", "0"},
          {"anonymousflag", "0"}, {"publishflag", "0"}}},
        {"nothing chosen", [empty](OAuthClient& c) { c.addvoteWithVoteCreateInfo(empty, {}, {}); }, "addvote", keys,
         {{"itemname", ""}, {"itemvalue", ""}, {"itemtype", ""}, {"tovalue", ""}, {"title", ""}}},
        {"first member not a class", [rowFirst](OAuthClient& c) { c.addvoteWithVoteCreateInfo(rowFirst, {}, {}); },
         "addvote", keys, {{"tovalue", "|c1"}}},
    });
}

// The three picture fields are separate lists matched by position, so a picture lacking one of its
// names must still take up a slot in that list.
TEST_F(FamiliesTest, NewPostKeepsPictureListsAligned)
{
    VotePictureInfo a, b, c;
    a.picurl = "u1"; a.orgfilename = "o1"; a.srvfilename = "s1";
    // Its missing name has to give "o1||o3". Skipping it would give "o1|o3" and pair the third
    // picture's original name with the second picture.
    b.picurl = "u2"; b.srvfilename = "s2"; // no original name
    c.picurl = "u3"; c.orgfilename = "o3"; c.srvfilename = "s3";
    // The client parameter is called cl because c is a picture in this test, and the pictures are
    // captured by copy. Without pictures the three lists are empty strings, but their keys are
    // still sent.
    check({
        {"three pictures", [=](OAuthClient& cl) { cl.addblogByContent("今天", {a, b, c}, "r1", "c1|c2", "1", {}, {}); },
         "addblog", {U, "contents", "picurls", "orgfilenames", "srvfilenames", "roleid", "classids", T, "noticeflag"},
         {{"picurls", "u1|u2|u3"}, {"orgfilenames", "o1||o3"}, {"srvfilenames", "s1|s2|s3"}, {"classids", "c1|c2"}}},
        {"no pictures", [](OAuthClient& cl) { cl.addblogByContent("今天", {}, "", "", "0", {}, {}); }, "addblog",
         {U, "contents", "picurls", "orgfilenames", "srvfilenames", "roleid", "classids", T, "noticeflag"},
         {{"picurls", ""}, {"orgfilenames", ""}, {"srvfilenames", ""}}},
    });
}

// These operations serve someone who isn't signed in yet, such as a password reset. Comparing the
// exact key sets is what proves that no userid or token slips in.
TEST_F(FamiliesTest, AccountClientSendsNeitherUseridNorToken)
{
    // A second client on the same test server, so the fixture's request record and waits work for
    // it as well.
    UserClient accounts(server->baseUrl());
    // Does for one call what check() does for a row, and returns a copy of the request that stays
    // valid after the next clear. It uses EXPECT_TRUE because a fatal assertion can't be used in a
    // function that returns a value.
    auto post = [&](std::function<void()> call) {
        server->clearRequests();
        call();
        EXPECT_TRUE(waitForRequests(1));
        return server->lastRequest();
    };
    auto r = post([&] { accounts.getdentify("13800000000", {}, {}); });
    EXPECT_EQ(r.path, "sendvcode");
    EXPECT_EQ(keySet(r), (QSet<QString>{"mobile", "vcodetype"}));
    // The same path also serves registration, where the facade test below expects REGISTER; only
    // this value tells the two apart.
    EXPECT_EQ(r.formValue("vcodetype"), "RESETPWD");
    r = post([&] { accounts.getcoverimg("", {}, {}); });
    // Compares the raw body, which shows two things at once: mobile is the only key, and an empty
    // number is still sent.
    EXPECT_EQ(r.body, QByteArray("mobile="));
    r = post([&] { accounts.send_pwd("138", "1234", "secret", {}, {}); });
    EXPECT_EQ(keySet(r), (QSet<QString>{"mobile", "vcode", "newpwd"}));
    EXPECT_EQ(r.formValue("newpwd"), kMd5Secret);
    r = post([&] { accounts.setpwd("old", "new", {}, {}); });
    EXPECT_EQ(r.path, "terminal.do");
    // The older command goes to terminal.do and encodes the password with encodeDES, whereas
    // send_pwd above sends the XXTmd5 digest. The expected text is made by a second call, so this
    // relies on encodeDES giving the same result for the same input.
    EXPECT_EQ(r.formValue("original_pwd"), XXTEncrypt::encodeDES("old"));
    EXPECT_EQ(r.formValue("commandtype"), "setpwd");
    r = post([&] { accounts.send_pwd_old("zhang", "1234", "3", {}, {}); });
    EXPECT_EQ(keySet(r), (QSet<QString>{"username", "usertype", "dentify", "commandtype", "origin", "extend"}));
}

// The reply holds a code that must reach the caller and must not be written to the log; both
// halves are checked on one request.
TEST_F(FamiliesTest, VerificationCodeStaysOutOfTheLog)
{
    UserClient accounts(server->baseUrl());
    // The outer code is the number 0, not the text "0", because the type is checked below. The
    // vcode digits occur nowhere else in this test, so a search of the log for them can't match by
    // accident.
    server->setReply("sendvcode", QJsonObject{{"code", 0}, {"msg", "已发送"},
                                              {"vcodeinfo", QJsonObject{{"vcode", "987654"}, {"mobile", "138"}}}});
    // Being an optional, it tells "the callback hasn't run" from "it ran with an empty result".
    std::optional<VCodeResultMsg> got;
    accounts.getdentify("138", [&](const VCodeResultMsg& m) { got = m; }, {});
    ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
    EXPECT_EQ(got->vcode, "987654");
    // codeText() gives text whatever type arrived, while the code field itself keeps the type of
    // the reply; callers comparing with "0" need the former.
    EXPECT_EQ(got->codeText(), "0");
    EXPECT_NE(got->code.typeId(), QMetaType::QString); // the number as it came
    // This makes the next check meaningful: the reply's message did get logged, so the missing
    // digits aren't just the result of nothing being logged.
    EXPECT_TRUE(logged("已发送"));
    EXPECT_FALSE(logged("987654"));
}

// Runs the facade through the same table. Its calls end up as posts on the same server, so rows
// compare them just like the client's own.
TEST_F(FamiliesTest, ClassServiceFacade)
{
    // Built on the fixture's client, which is why the rows ignore the client they are handed and
    // capture the tool by reference. The tool must outlive check(), which it does as a local of
    // this test.
    QKHttpTool tool(*client);
    // The first three rows come before sign-in and carry neither userid nor token. Joining a class
    // leaves courseid out altogether when the course is null, unlike operations that send an empty
    // value. "linkTeacher" as the school again leads to getparentclasslistbyuid, but another
    // school here isn't sent: the "joined other" form has no schoolid, while
    // getCourseClassListBySchoolId does send it. For deletions the box picks the path,
    // removesmsreceive or removesmssend.
    check({
        {"checkmobile", [&](OAuthClient&) { tool.checkMobileByMobile("138", {}, {}); }, "checkmobile", {"mobile"}},
        {"register code", [&](OAuthClient&) { tool.sendvCodeWithPhoneNum("138", {}, {}); }, "sendvcode",
         {"mobile", "vcodetype"}, {{"vcodetype", "REGISTER"}}},
        {"register", [&](OAuthClient&) { tool.registerWithName("n", "138", "md5", "1", "IOS", {}, {}); }, "register",
         {"name", "mobile", "userpwd", "vcode", "deviceType"}},
        {"school types", [&](OAuthClient&) { tool.schoolTypesWithsuccess({}, {}); }, "getschooltypelist", {U, T}},
        {"schools by type", [&](OAuthClient&) { tool.schoolListByType("1", {}, {}); }, "getschoollistbytype",
         {U, T, "schooltype"}},
        {"classes", [&](OAuthClient&) { tool.classesListBySchoolId("s", {}, {}); }, "getclasseslistbyschoolid",
         {U, T, "schoolid"}},
        {"joined", [&](OAuthClient&) { tool.getCourseClassListBySchoolId("s", {}, {}); }, "getcourseclasslistbyuid",
         {U, T, "schoolid", "msgtype"}, {{"msgtype", "ALL_CLASSES"}}},
        {"teacher?", [&](OAuthClient&) { tool.confrontingTeacherBySchoolId("s", {}, {}); }, "confrontingteacher",
         {U, T, "schoolid"}},
        {"member types", [&](OAuthClient&) { tool.classMemberTypeListByClassId("c", {}, {}); }, "getclassmembertypelist",
         {U, T, "classid"}},
        {"courses", [&](OAuthClient&) { tool.courseListWithsuccess({}, {}); }, "getcourselist", {U, T}},
        {"join without course", [&](OAuthClient&) { tool.joinclassesWithClassId("c", "p", "n", "t", QString(), {}, {}); },
         "joinclasses", {U, T, "classid", "classpwd", "membername", "membertypeid"}},
        {"join with course", [&](OAuthClient&) { tool.joinclassesWithClassId("c", "p", "n", "t", "k", {}, {}); },
         "joinclasses", {U, T, "classid", "classpwd", "membername", "membertypeid", "courseid"}},
        {"posters", [&](OAuthClient&) { tool.getAdPicListWithsuccess({}, {}); }, "getadpiclist", {U, T}},
        {"joined linkTeacher", [&](OAuthClient&) { tool.haveJoinedClassesBySchoolId("linkTeacher", {}, {}); },
         "getparentclasslistbyuid", {U, T, "msgtype"}},
        {"joined other", [&](OAuthClient&) { tool.haveJoinedClassesBySchoolId("s", {}, {}); }, "getcourseclasslistbyuid",
         {U, T, "msgtype"}},
        {"my classes", [&](OAuthClient&) { tool.getMemberListByUId({}, {}); }, "getmemberlistbyuid", {U, T}},
        {"parent classes", [&](OAuthClient&) { tool.getParentClassListByUId({}, {}); }, "getparentclasslist", {U, T}},
        {"quit", [&](OAuthClient&) { tool.quitClassWithClassId("m", "T", {}, {}); }, "quitclass",
         {U, T, "memberid", "membertype"}},
        {"rename", [&](OAuthClient&) { tool.editMemberNameWithClassId("m", "n", {}, {}); }, "editmembername",
         {U, T, "memberid", "groupmembername"}},
        {"class pwd", [&](OAuthClient&) { tool.setClasspwdWithClassId("c", "p", "1", {}, {}); }, "setclasspwd",
         {U, T, "classid", "classpwd", "needpwd"}},
        {"students", [&](OAuthClient&) { tool.getstuListByClassId("c", "STUDENT", "NO", {}, {}); },
         "getmemberlistbyclassid", {U, T, "classid", "membertype", "includemyself"}},
        {"id card", [&](OAuthClient&) { tool.checkStuIdCardByStuId("st", "123456", {}, {}); }, "checkidcard",
         {U, T, "studentid", "cardid"}},
        {"bind", [&](OAuthClient&) { tool.bindByStudentId("st", {}, {}); }, "bind", {U, T, "studentid"}},
        {"unbind", [&](OAuthClient&) { tool.unbindByStudentId("st", {}, {}); }, "unbind", {U, T, "studentid"}},
        {"children", [&](OAuthClient&) { tool.getChildList({}, {}); }, "getchildlist", {U, T}},
        {"del received", [&](OAuthClient&) { tool.deleteNoticeBoxMessages(NoticeBox::Inbox, "1", {}, {}); }, "removesmsreceive",
         {U, T, "ids"}},
        {"del sent", [&](OAuthClient&) { tool.deleteNoticeBoxMessages(NoticeBox::Sent, "1", {}, {}); }, "removesmssend", {U, T, "ids"}},
    });
}

// A reply with code S2 makes the client post the offline notification, and the facade must still
// pass that reply to the success callback and not swallow it.
TEST_F(FamiliesTest, FacadeHandsOverTheReplyAfterTheOfflineNotice)
{
    QKHttpTool tool(*client);
    server->setReply("bind", QJsonObject{{"code", "S2"}});
    // Doubles as the signal that the callback ran: the reply has one entry, so the map stops being
    // empty exactly then. An empty reply here would leave the wait running until it gives up.
    QVariantMap got;
    // Kept only to see that an operation was passed along. It is compared with null and never
    // followed, so it doesn't matter how long the operation lives after the callback.
    JSONReplyOperation* seen = nullptr;
    tool.bindByStudentId("st", [&](JSONReplyOperation* op, const QVariantMap& r) { seen = op; got = r; }, {});
    ASSERT_TRUE(waitUntil([&] { return !got.isEmpty(); }));
    EXPECT_NE(seen, nullptr);
    // The whole list is compared, so the notification must have been posted once and with no
    // others beside it by the time the reply was handed over.
    EXPECT_EQ(postedNames(), QStringList{"TakeOffLineNotification"});
    EXPECT_TRUE(logLines().isEmpty());
    // A bare number is accepted as a whole JSON text and comes back as a double, 5.0 for "5". Text
    // that doesn't parse, such as a lone brace, gives an invalid QVariant, so callers have to test
    // isValid() before using the result.
    EXPECT_EQ(QKHttpTool::parseWithObj("5"), QVariant(5.0));
    EXPECT_FALSE(QKHttpTool::parseWithObj("{").isValid());
}

} // namespace

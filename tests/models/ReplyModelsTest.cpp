#include "Json.h"
#include "models/ReplyModels.h"
#include "platform/core/UserDefaults.h"
#include "support/AppTest.h"

#include <gtest/gtest.h>

using namespace models;

namespace {

class ReplyModelsTest : public testsupport::AppTest {};

// Notices ------------------------------------------------------------------

TEST_F(ReplyModelsTest, InboxPageFillsRowsInOrder) {
    const RecevieSMSList page = RecevieSMSList::fromDict(json(R"({"code":"0","msg":"ok","smslist":[
        {"id":"11","content":"a","pushmsgtype":"VOTES_GROUPS_PUSHMSG","usergroupname":"一班","needreply":"1",
         "modulevalue":"77","usergroupid":"5","schoolname":"S","returnstatus":""},
        {"id":"10","needreply":"0"}]})"));
    EXPECT_EQ(page.code, "0");
    ASSERT_EQ(page.list.size(), 2);
    const RecevieSMSListInfo& first = page.list[0];
    EXPECT_EQ(first.sms_id, "11");
    EXPECT_EQ(first.msgType, "VOTES_GROUPS_PUSHMSG");
    EXPECT_EQ(first.className, "一班");
    EXPECT_EQ(first.schoolName, "S");
    EXPECT_TRUE(first.needreply);
    EXPECT_EQ(first.modulevalue, "77");
    EXPECT_TRUE(first.schoolId.isNull());
    EXPECT_FALSE(page.list[1].needreply);
    EXPECT_TRUE(page.list[1].content.isNull());
}

TEST_F(ReplyModelsTest, RecipientListFallsBackToDetailList) {
    struct Case { const char* reply; QStringList ids; };
    const Case cases[] = {
        {R"({"smsreceiverlist":[],"detaillist":[{"id":"1"},{"id":"2"},{"id":"3"}]})", {"1", "2", "3"}},
        {R"({"smsreceiverlist":[{"id":"a"},{"id":"b"}],"detaillist":[{"id":"1"},{"id":"2"},{"id":"3"}]})", {"a", "b"}},
        {R"({"detaillist":[{"id":"1"}]})", {"1"}},
        {R"({"smsreceiverlist":null,"detaillist":[{"id":"1"}]})", {"1"}},
        {R"({})", {}},
    };
    for (const Case& c : cases) {
        QStringList ids;
        for (const auto& row : SendSMSDetailList::fromDict(json(c.reply)).list)
            ids << row.sms_id;
        EXPECT_EQ(ids, c.ids) << c.reply;
    }
}

TEST_F(ReplyModelsTest, SendFunctionsKeepEntriesUnchanged) {
    const SMSFunction f = SMSFunction::fromDict(json(R"({"code":"0","smsfunction":["1","0","1"]})"));
    ASSERT_EQ(f.smsfunction.size(), 3);
    EXPECT_EQ(f.smsfunction[0].toString(), "1");
    EXPECT_EQ(f.smsfunction[1].toString(), "0");
}

TEST_F(ReplyModelsTest, InboxRowArchiveKeepsReplyFlagAndVoteLink) {
    RecevieSMSListInfo row = RecevieSMSListInfo::fromDict(json(R"({"id":"1","content":"","fromuname":"张老师",
        "needreply":"1","moduletype":"m","modulevalue":"v","usergroupid":"g","frompushmsgsubmitid":"9"})"));
    row.returnstatus = "0";
    platform::UserDefaults::standard().setObject(archive::archivedList(QList<RecevieSMSListInfo>{row}),
                                                 "AllCacheRecevieSMSList");
    platform::UserDefaults::standard().synchronize();
    platform::UserDefaults::resetStandard();

    const auto back = archive::unarchivedList<RecevieSMSListInfo>(
        platform::UserDefaults::standard().arrayForKey("AllCacheRecevieSMSList"));
    ASSERT_EQ(back.size(), 1);
    const RecevieSMSListInfo& d = back[0];
    EXPECT_EQ(d.sms_id, "1");
    EXPECT_EQ(d.fromuname, "张老师");
    EXPECT_EQ(d.returnstatus, "0");
    EXPECT_EQ(d.frompushmsgsubmitid, "9");
    EXPECT_FALSE(d.content.isNull()); // the empty text stays a text
    EXPECT_TRUE(d.content.isEmpty());
    EXPECT_TRUE(d.requestDate.isNull()); // absent stays absent
    EXPECT_TRUE(d.needreply);
    EXPECT_EQ(d.moduletype, "m");
    EXPECT_EQ(d.modulevalue, "v");
    EXPECT_EQ(d.usergroupid, "g");

    // A copy stored before these keys were kept still decodes, without them.
    KeyedArchive old;
    old.encodeObject("2", "id");
    old.encodeObject("x", "content");
    const auto oldBack = archive::unarchivedList<RecevieSMSListInfo>(QVariantList{old.data()});
    ASSERT_EQ(oldBack.size(), 1);
    EXPECT_EQ(oldBack[0].sms_id, "2");
    EXPECT_FALSE(oldBack[0].needreply);
    EXPECT_TRUE(oldBack[0].modulevalue.isNull());
}

TEST_F(ReplyModelsTest, SentRowAndSchoolArchivesRoundTrip) {
    SendSMSListInfo sent = SendSMSListInfo::fromDict(json(R"({"id":"4","sendcount":"3","status":"s","usergroupname":"c"})"));
    sent.isLastSendSMS = true;
    const auto sentBack = archive::unarchivedList<SendSMSListInfo>(archive::archivedList(QList<SendSMSListInfo>{sent}));
    ASSERT_EQ(sentBack.size(), 1);
    EXPECT_EQ(sentBack[0].sendcount, "3");
    EXPECT_EQ(sentBack[0].className, "c");
    EXPECT_FALSE(sentBack[0].isLastSendSMS);
    EXPECT_TRUE(sentBack[0].content.isNull());

    const MySchoolInfo school = MySchoolInfo::fromDict(json(R"({"schoolid":12,"schoolname":"一中"})"));
    EXPECT_EQ(school.schoolid, "12");
    EXPECT_EQ(school.membertype, "(null)");
    const auto schoolBack = archive::unarchivedList<MySchoolInfo>(archive::archivedList(QList<MySchoolInfo>{school}));
    ASSERT_EQ(schoolBack.size(), 1);
    EXPECT_EQ(schoolBack[0].schoolname, "一中");
    EXPECT_EQ(schoolBack[0].membertype, "(null)");
}

TEST_F(ReplyModelsTest, CorruptArchiveItemsAreSkipped) {
    const QVariantList items = {QByteArray("not cbor \xff"), QVariant(5),
                                archive::archivedList(QList<MySchoolInfo>{MySchoolInfo::fromDict(json(R"({"schoolid":"1"})"))}).first()};
    const auto back = archive::unarchivedList<MySchoolInfo>(items);
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back[0].schoolid, "1");
}

// Session and home ----------------------------------------------------------

TEST_F(ReplyModelsTest, SessionModelQuirks) {
    const VersionList none = VersionList::fromDict(json(R"({"code":"0"})"));
    ASSERT_EQ(none.versioninfoList.size(), 1);
    EXPECT_TRUE(none.versioninfoList[0].url.isNull());
    const VersionList some = VersionList::fromDict(json(R"({"versioninfo":{"version":"2.1","url":"u"}})"));
    EXPECT_EQ(some.versioninfoList[0].version, "2.1");

    EXPECT_EQ(UnreadModel::fromDict(json(R"({"count":3})")).numberCount, "3");
    EXPECT_EQ(Getcoverimg::fromDict(json(R"({"coverimg":"c","img":"i"})")).img, "c");
    EXPECT_TRUE(Getcoverimg::fromDict(json(R"({"img":"i"})")).img.isNull());

    const UserMenusList menus = UserMenusList::fromDict(json(R"({"menuinfolist":[{"id":"1","name":"班级圈","isMicroPortal":0}]})"));
    ASSERT_EQ(menus.menuinfolist.size(), 1);
    EXPECT_EQ(menus.menuinfolist[0].menuid, "1");
    EXPECT_EQ(menus.menuinfolist[0].isMicroPortal, "0");

    const MyNotifyList notes = MyNotifyList::fromDict(json(R"({"msglist":[{"ID":5,"CONTENT":"c","REQUESTDATE":"2015-06-01 08:30:00"}]})"));
    ASSERT_EQ(notes.msglist.size(), 1);
    EXPECT_EQ(notes.msglist[0].notifyid, "5");
    EXPECT_EQ(notes.msglist[0].notify_content, "c");
    EXPECT_EQ(notes.msglist[0].url, "(null)");
}

TEST_F(ReplyModelsTest, NewsModels) {
    const InfoNewsList list = InfoNewsList::fromDict(json(R"({"newslist":[{"id":"0012","urls":"a","url":"b","imglist":["x"]},{"id":7},{}]})"));
    ASSERT_EQ(list.list.size(), 3);
    EXPECT_EQ(list.list[0].info_id, "12");
    EXPECT_EQ(list.list[0].urls, "a");
    EXPECT_EQ(list.list[0].url, "b");
    ASSERT_TRUE(list.list[0].imglist.has_value());
    EXPECT_EQ(list.list[1].info_id, "7");
    EXPECT_EQ(list.list[2].info_id, "0");
    EXPECT_FALSE(list.list[2].imglist.has_value());

    const InfoNewsDetail flat = InfoNewsDetail::fromDict(json(R"({"code":"0","id":"3","newsTitle":"t","imglist":[]})"));
    EXPECT_EQ(flat.infoID, "0");
    EXPECT_TRUE(flat.newsTitle.isNull());
    EXPECT_FALSE(flat.imglist.has_value());
    const InfoNewsDetail nested = InfoNewsDetail::fromDict(json(R"({"newsinfo":{"id":"3","newsTitle":"t","imglist":[]}})"));
    EXPECT_EQ(nested.infoID, "3");
    EXPECT_EQ(nested.newsTitle, "t");
    EXPECT_TRUE(nested.imglist.has_value());
}

// Directory -----------------------------------------------------------------

TEST_F(ReplyModelsTest, DirectoryKeyQuirks) {
    const LimitSchoolModel school = LimitSchoolModel::fromDict(json(R"({"id":12,"name":"一中"})"));
    EXPECT_EQ(school.schoolId, "12");
    EXPECT_EQ(school.canbatchsend, "(null)");

    const ClassList classes = ClassList::fromDict(json(R"({"classlist":[
        {"id":"0012","schoolname":"S","schoolid":"3","selected":true},{"name":"x"},{"id":12.9}]})"));
    ASSERT_EQ(classes.classList.size(), 3);
    EXPECT_EQ(classes.classList[0].classid, "12");
    EXPECT_EQ(classes.classList[0].schoolName, "S");
    EXPECT_FALSE(classes.classList[0].selected);
    EXPECT_EQ(classes.classList[1].classid, "0");
    EXPECT_EQ(classes.classList[1].schoolid, "0");
    EXPECT_EQ(classes.classList[2].classid, "12");

    EXPECT_EQ(MyClassMemberList::fromDict(json(R"({"memberlist":[{"id":"5"}]})")).studentlist.value(0).teacherid, "5");
    EXPECT_EQ(MyClassList::fromDict(json(R"({"classlist":[{"id":"5"}]})")).studentlist.value(0).classid, "5");
}

TEST_F(ReplyModelsTest, TeacherDirectoryQuirks) {
    const TeacherGroupList groups = TeacherGroupList::fromDict(json(R"({"schgrouplist":[{"id":"g","schoolname":"S","schoolid":"1"}]})"));
    ASSERT_EQ(groups.studentlist.size(), 1);
    EXPECT_EQ(groups.studentlist[0].groupid, "g");
    EXPECT_EQ(groups.studentlist[0].schoolName, "S");
    EXPECT_EQ(groups.studentlist[0].schoolId, "1");

    const GroupTeacherMemberList members = GroupTeacherMemberList::fromDict(json(R"({"memberlist":[
        {"id":"m","parentlist":[{"mobile":"139"},{"name":"no number"},"junk",{"mobile":"138"}]},{"id":"n"}]})"));
    ASSERT_EQ(members.studentlist.size(), 2);
    EXPECT_EQ(members.studentlist[0].parentlist, QStringList({"139", "138"}));
    EXPECT_TRUE(members.studentlist[1].parentlist.isEmpty());

    EXPECT_EQ(GetAllTeacherList::fromDict(json(R"({"memberlist":[{"usercode":"w"}]})")).studentlist.value(0).workno, "w");
    const GetTeacherList t = GetTeacherList::fromDict(json(R"({"memberlist":[{"id":"0042","membertypename":"数学"}]})"));
    EXPECT_EQ(t.list.value(0).tearchid, "42");
    EXPECT_EQ(t.list.value(0).course, "数学");

    const teacher_info two = teacher_info::fromDict(json(R"({"code":"0","userinfolist":[{"name":"a","schoolname":"A","mobile":"1"},{"name":"b","schoolname":"B"}]})"));
    EXPECT_EQ(two.name, "b");
    EXPECT_EQ(two.schoolname, "B");
    EXPECT_TRUE(two.mobile.isNull()); // the last entry stands whole
    const teacher_info none = teacher_info::fromDict(json(R"({"code":"0","userinfolist":[]})"));
    EXPECT_EQ(none.code, "0");
    EXPECT_TRUE(none.name.isNull());
}

// People --------------------------------------------------------------------

TEST_F(ReplyModelsTest, PeopleModels) {
    EXPECT_EQ(StudentList::fromDict(json(R"({"memberlist":[{"id":"s1"}]})")).studentlist.value(0).studentid, "s1");

    const Student_Info student = Student_Info::fromDict(json(R"({"userinfolist":[{"id":"1","usercode":"c",
        "schoolinfolist":[{"schoolname":"A","classteachername":"T"},{"schoolname":"B"}]}]})"));
    EXPECT_EQ(student.studentcode, "c");
    EXPECT_EQ(student.schoolname, "A");
    EXPECT_EQ(student.classteachername, "T");
    EXPECT_EQ(student.studentcount, "0");

    const ChildList children = ChildList::fromDict(json(R"({"childlist":[
        {"id":"c1","name":"小明","schoolinfolist":[{"schoolname":"A","classid":"1"},{"schoolname":"B","classid":"2"}]},
        {"id":"c2","name":"小红","schoolinfolist":[]}]})"));
    ASSERT_EQ(children.childlist.size(), 2);
    EXPECT_EQ(children.childlist[0].schoolname, "B");
    EXPECT_EQ(children.childlist[0].classid, "2");
    EXPECT_EQ(children.childlist[1].studentname, "小红");
    EXPECT_TRUE(children.childlist[1].schoolname.isNull());

    const UserInfo parent = UserInfo::fromDict(json(R"({"type":3,"parentClazz":[{"clazzName":"一班"},{"id":"p"}],"clazz":[{"name":"x"}]})"));
    EXPECT_EQ(parent.type, "3");
    ASSERT_EQ(parent.parentClazz.size(), 2);
    EXPECT_EQ(parent.parentClazz[0].clazzname, "一班");
    EXPECT_EQ(parent.parentClazz[0].parentid, "(null)");
    EXPECT_TRUE(parent.ClassClazz.isEmpty());

    const UserInfo teacher = UserInfo::fromDict(json(R"({"type":"1","clazz":[{"classId":"9","name":"二班","school":{"name":"一中"}},{"name":"x"}]})"));
    ASSERT_EQ(teacher.ClassClazz.size(), 2);
    EXPECT_EQ(teacher.ClassClazz[0].schoolname, "一中");
    EXPECT_TRUE(teacher.ClassClazz[1].schoolname.isNull());
    EXPECT_TRUE(logged("parentClazz.clazzname:二班"));

    EXPECT_TRUE(UserInfo::fromDict(json(R"({"type":"2","parentClazz":[{}],"clazz":[{}]})")).parentClazz.isEmpty());
    const UserInfo untyped = UserInfo::fromDict(json(R"({"parentClazz":[{}]})"));
    EXPECT_EQ(untyped.type, "(null)");
    EXPECT_TRUE(untyped.parentClazz.isEmpty());
}

// Contacts ------------------------------------------------------------------

TEST_F(ReplyModelsTest, ContactModelQuirks) {
    const Chat_FriendList reply = Chat_FriendList::fromDict(json(R"({"userinfolist":[
        {"userid":25,"name":"a","schoolinfolist":[{"id":"c","membername":"m"}]},{"frienduserid":"f","schoolinfolist":[]}]})"));
    ASSERT_EQ(reply.userlist.size(), 2);
    ASSERT_EQ(reply.searchuserlist.size(), 2);
    EXPECT_TRUE(reply.friendlist.isEmpty());
    EXPECT_TRUE(reply.teacherlist.isEmpty());
    EXPECT_EQ(reply.userlist[0].userid, "25");
    EXPECT_EQ(reply.userlist[0].friendsuserid, "(null)");
    ASSERT_TRUE(reply.userlist[0].schoolList.has_value());
    EXPECT_EQ(reply.userlist[0].schoolList->value(0).membername, "m");
    EXPECT_FALSE(reply.userlist[1].schoolList.has_value());
    EXPECT_EQ(reply.userlist[1].friendsuserid, "f");
    EXPECT_EQ(reply.searchuserlist[0].name, "a");

    const GroupSetList settings = GroupSetList::fromDict(json(R"({"chatgrouplist":[{"xqgroupid":"x1","groupname":"n","commonflag":"1"}]})"));
    ASSERT_EQ(settings.userchatgroupsettinglist.size(), 1);
    const GroupSetListInfo& g = settings.userchatgroupsettinglist[0];
    EXPECT_EQ(g.groupid, "x1");
    EXPECT_EQ(g.xqgroupid, "x1");
    EXPECT_EQ(g.groupname, "");
    EXPECT_FALSE(g.groupname.isNull());
    EXPECT_TRUE(g.group_flag.isNull());

    const ChatGroupListInfo dir = ChatGroupListInfo::fromDict(json(R"({"id":"7","xqgroupid":"x","name":"n"})"));
    EXPECT_EQ(dir.groupid, "7");
    EXPECT_EQ(Chat_GetUserName::fromDict(json(R"({"name":"n","user_name":"u"})")).user_name, "n");
}

} // namespace

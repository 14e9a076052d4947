#include "models/store/ContactCache.h"
#include "models/crypto/XXTEncrypt.h"
#include "models/store/ChatDB.h"
#include "models/store/ChatDetailDB.h"
#include "models/store/NoticeCommand.h"
#include "models/store/SDBManager.h"
#include "models/store/SUserDB.h"
#include "models/store/Sql.h"
#include "platform/audio/SystemSound.h"
#include "platform/core/AppHome.h"
#include "platform/core/StoreFile.h"
#include "platform/core/UserDefaults.h"
#include "support/AppTest.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlQuery>

#include <gtest/gtest.h>

namespace {

class StoreTest : public testsupport::AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        ChatDB::resetAlertLimitForTesting();
        platform::audio::SystemSound::resetForTesting();
        platform::UserDefaults::standard().setString("u1", "userid");
        owned.emplace(); // opens the file of this test's home
        owned->createDataBase();
    }

    static Chat_FriendInfo person(const char* id, const char* name, const char* realname = nullptr) {
        Chat_FriendInfo p;
        p.userid = QString::fromUtf8(id);
        p.name = QString::fromUtf8(name);
        p.headurl = QStringLiteral("http://h/") + p.userid;
        if (realname)
            p.realname = QString::fromUtf8(realname);
        return p;
    }
    static GroupSetListInfo group(const char* id, const char* name) {
        GroupSetListInfo g;
        g.groupid = QString::fromUtf8(id);
        g.groupname = QString::fromUtf8(name);
        return g;
    }
    static int vibrations() {
        return int(platform::audio::SystemSound::playedForTesting().count(platform::audio::SystemSound::kVibrate));
    }
    QStringList columns(const QString& table) {
        QStringList out;
        models::sql::query(SDBManager::defaultDBManager().dataBase(), QStringLiteral("PRAGMA table_info(%1)").arg(table), {},
                           [&out](const QSqlQuery& q) { out << q.value(1).toString() + ' ' + q.value(2).toString(); });
        return out;
    }
    static IMInfo notice(const char* grouptype, const char* commandtype, const char* flag, const char* other,
                         const char* groupid = "") {
        IMInfo n;
        n.grouptype = grouptype;
        n.commandtype = commandtype;
        n.commandflag = flag;
        n.infouserid = other;
        n.groupid = groupid;
        n.iminfo = QStringLiteral("申请加您为好友");
        return n;
    }

    ChatDB& db() { return *owned; }

    std::optional<ChatDB> owned;
};

TEST_F(StoreTest, FileAndTablesHaveTheirColumns) {
    EXPECT_TRUE(SDBManager::defaultDBManager().name().endsWith("/Documents/userInfo.sqlite"));
    const QString reserves = "reserve1 VARCHAR(100)|reserve2 VARCHAR(200)|reserve3 VARCHAR(500)|reserve4 VARCHAR(500)|reserve5 VARCHAR(1000)";
    const QString contact = "uid INTEGER|userid VARCHAR(100)|friendsuserid VARCHAR(100)|name VARCHAR(100)|roleid VARCHAR(100)|"
                            "headurl VARCHAR(200)|mobile VARCHAR(100)|" + reserves;
    EXPECT_EQ(columns("IMContact_user").join('|'), contact);
    EXPECT_EQ(columns("IMContactMember_group").join('|'), contact);
    EXPECT_EQ(columns("IMContact_group").join('|'),
              "uid INTEGER|userid VARCHAR(100)|groupid VARCHAR(100)|name VARCHAR(100)|commonflag VARCHAR(100)|"
              "headurl VARCHAR(200)|" + reserves);
    EXPECT_EQ(columns("IMInfo").join('|'),
              "uid INTEGER|userid VARCHAR(100)|grouptype VARCHAR(100)|groupid VARCHAR(100)|infouserid VARCHAR(100)|"
              "groupname VARCHAR(200)|createtime VARCHAR(200)|commandtype VARCHAR(100)|commandflag VARCHAR(100)|"
              "iminfo VARCHAR(100)|" + reserves);
    EXPECT_TRUE(logged("用户数据库创建成功"));
    EXPECT_TRUE(logged("群组数据库创建成功"));

    const qsizetype before = logLines().size();
    ChatDB again;
    again.createDataBase();
    EXPECT_EQ(logLines().size(), before); // nothing made, nothing written
}

TEST_F(StoreTest, FileIsJournaledAndReportsWhetherItExisted) {
    QString mode;
    models::sql::query(SDBManager::defaultDBManager().dataBase(), "PRAGMA journal_mode", {},
                       [&mode](const QSqlQuery& q) { mode = q.value(0).toString(); });
    EXPECT_EQ(mode, "wal"); // a crash mid-write leaves the last committed state
    SDBManager other;
    EXPECT_EQ(other.initializeDBWithName("userInfo.sqlite"), 1);
    EXPECT_EQ(other.initializeDBWithName("fresh.sqlite"), 0);
    EXPECT_EQ(other.initializeDBWithName(QString()), -1);
}

TEST_F(StoreTest, FileAndItsJournalAreOwnerOnly) {
    const QString path = SDBManager::defaultDBManager().name();
    db().saveContactFriend(person("f1", "Ann"), "u1", "1"); // a write makes -wal and -shm
    const auto group = QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
    for (const QString& p : {path, path + "-wal", path + "-shm"}) {
        ASSERT_TRUE(QFileInfo::exists(p)) << p.toStdString();
        EXPECT_EQ(QFileInfo(p).permissions() & group, QFile::Permissions()) << p.toStdString();
    }
    // A file left readable by an earlier version is fixed when it is opened.
    SDBManager::closeDefault();
    for (const QString& p : {path, path + "-wal", path + "-shm"})
        QFile::setPermissions(p, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    ChatDB reopened;
    reopened.createDataBase();
    for (const QString& p : {path, path + "-wal", path + "-shm"})
        if (QFileInfo::exists(p)) {
            EXPECT_EQ(QFileInfo(p).permissions() & group, QFile::Permissions()) << p.toStdString();
        }
}

TEST_F(StoreTest, ATruncatedFileIsSetAsideAndANewOneBegunWithItsTables) {
    const QString path = SDBManager::defaultDBManager().name();
    for (int i = 0; i < 300; ++i)
        db().saveContactFriend(person(QByteArray("f" + QByteArray::number(i)).constData(), "一个名字比较长的联系人"), "u1", "1");
    ASSERT_EQ(db().findAllFriends("u1", "1").size(), 300);
    owned.reset();
    SDBManager::closeDefault(); // folds the journal into the file
    ASSERT_FALSE(QFileInfo::exists(path + "-wal"));
    ASSERT_TRUE(QFile::resize(path, QFileInfo(path).size() / 2));

    owned.emplace();
    owned->createDataBase();
    EXPECT_TRUE(logged("userInfo.sqlite: " + path + " is damaged")) << "with a log line";
    const QStringList aside = QFileInfo(path).dir().entryList({"userInfo.sqlite.corrupt-*"}, QDir::Files);
    EXPECT_EQ(aside.size(), 1);
    EXPECT_TRUE(db().findAllFriends("u1", "1").isEmpty());
    db().saveContactFriend(person("f1", "Ann"), "u1", "1");
    EXPECT_EQ(db().findNameWithfriendid("f1", "u1", "1").name, "Ann");
    EXPECT_TRUE(columns("IMContact_user").value(0).startsWith("uid ")) << "the tables made anew";
    EXPECT_EQ(platform::checkSqliteFile(path).state, platform::SqliteFileCheck::State::Usable);
}

TEST_F(StoreTest, NoticeCommandsHaveTheirCodesAndTexts) {
    using NoticeCommand::Event;
    struct {
        Event event;
        const char* codes; // grouptype/commandtype/commandflag
        const char* text;
    } cases[] = {
        {Event::FriendRequest, "1/1/1", "申请加您为好友"},
        {Event::FriendAccepted, "1/2/2", "同意加您为好友"},
        {Event::FriendRefused, "1/3/2", "拒绝加您为好友"},
        {Event::FriendRemoved, "1/4/2", "解除了好友关系"},
        {Event::GroupInvitation, "2/5/2", "邀请你加入群组"},
        {Event::GroupJoinedByInvitation, "2/5/2", "管理员把您加入群组"},
        {Event::GroupApplicationRefused, "2/6/2", "您被管理员拒绝加入"},
        {Event::GroupInvitationDeclined, "2/6/1", "你被拒绝加入聊天组g42"},
        {Event::GroupRemoved, "2/7/2", "您被管理员移除该群组"},
        {Event::GroupDissolved, "2/8/2", "聊天组已解散"},
        {Event::GroupApplication, "2/9/1", "申请加入群:三年二班"},
        {Event::GroupApplicationAccepted, "2/9/2", "已同意您的加群申请"},
    };
    for (const auto& c : cases) {
        const QString argument = c.event == Event::GroupApplication ? "三年二班" : "g42";
        IMInfo n = NoticeCommand::make(c.event, argument);
        n.infouserid = "u9";
        SCOPED_TRACE(c.text);
        EXPECT_EQ(n.grouptype + '/' + n.commandtype + '/' + n.commandflag, c.codes);
        EXPECT_EQ(n.iminfo, QString::fromUtf8(c.text));
        EXPECT_EQ(NoticeCommand::buttonTitle(n), n.commandflag == "1" ? QStringLiteral("接受") : QString());
        db().saveIMInfo(n);
    }
    // They come back from the store as written, newest first, and an
    // accepted request reads "已接受".
    QList<IMInfo> rows = db().findAllIMInfo(QVariant());
    ASSERT_EQ(rows.size(), 12);
    EXPECT_EQ(rows.last().iminfo, "申请加您为好友");
    IMInfo request = rows.last();
    NoticeCommand::markHandled(request);
    EXPECT_TRUE(db().updateIMInfobyfriend(request));
    EXPECT_EQ(NoticeCommand::buttonTitle(db().findAllIMInfo(QVariant()).last()), "已接受");
    IMInfo old;
    old.commandflag = "0";
    EXPECT_TRUE(NoticeCommand::isPending(old));
}

TEST_F(StoreTest, FriendRowsByScope) {
    db().saveContactFriend(person("f1", "张三"), "u1", "1");
    db().saveContactFriend(person("f1", "张三丰"), "u1", "1");
    EXPECT_EQ(db().findAllFriends("u1", "1").size(), 1);
    EXPECT_EQ(db().findNameWithfriendid("f1", "u1", "1").name, "张三丰");

    db().saveContactFriend(person("f1", "申请人", "real"), "u1", "2");
    EXPECT_EQ(db().findAllFriends("u1", "-1").size(), 2);
    const Chat_FriendInfo any = db().findNameWithfriendid("f1", "u1", "-1");
    EXPECT_EQ(any.name, "申请人"); // the newest row wins
    EXPECT_EQ(any.realname, "real");
    EXPECT_EQ(any.friendsuserid, "f1");
    EXPECT_EQ(any.headurl, "http://h/f1");
    EXPECT_TRUE(any.mobile.isNull());

    db().deleteWithName("f1", "u1", "2");
    EXPECT_EQ(db().findNameWithfriendid("f1", "u1", "-1").name, "张三丰");
    db().deleteWithName("f1", "u1", "-1");
    EXPECT_TRUE(db().findNameWithfriendid("f1", "u1", "-1").name.isNull());
    EXPECT_TRUE(logged("删除数据完成"));
}

TEST_F(StoreTest, RowsOfAnotherOwnerAreNeverTouched) {
    db().saveContactFriend(person("f1", "mine"), "u1", "1");
    db().saveContactFriend(person("f1", "theirs"), "u2", "1");
    GroupSetListInfo g = group("g1", "group");
    db().seveContactGroup(g, "u2", "0");
    db().deleteAllUser("u1");
    db().deleteAllGroup("u1");
    EXPECT_TRUE(db().findNameWithfriendid("f1", "u1", "-1").name.isNull());
    EXPECT_EQ(db().findNameWithfriendid("f1", "u2", "-1").name, "theirs");
    EXPECT_EQ(db().findAllWithGroup("u2").size(), 1);
    EXPECT_TRUE(db().findAllWithGroup("u1").isEmpty());
}

TEST_F(StoreTest, UnknownIdsGiveEmptyRecordsAndFallbacks) {
    const Chat_FriendInfo none = db().findNameWithfriendid("nobody", "u1", "-1");
    EXPECT_TRUE(none.name.isNull() && none.friendsuserid.isNull() && none.headurl.isNull());
    EXPECT_EQ(ContactCache::getUserNickName("nobody"), "nobody");
    EXPECT_EQ(ContactCache::getUserHeadurl("nobody"), "");
    db().saveContactFriend(person("f9", "九"), "u1", "1");
    EXPECT_EQ(ContactCache::getUserNickName("f9"), "九");
    EXPECT_EQ(ContactCache::getUserHeadurl("f9"), "http://h/f9");
    EXPECT_TRUE(db().findNameWithGroupid("nothing", "u1").groupid.isNull());
}

TEST_F(StoreTest, QuotesAndSqlAreStoredAsText) {
    const char* nasty = "O'Brien\"); DROP TABLE IMContact_user; --";
    db().saveContactFriend(person(nasty, nasty), "u1", "1");
    EXPECT_EQ(db().findNameWithfriendid(nasty, "u1", "1").name, QString::fromUtf8(nasty));
    EXPECT_EQ(db().findAllFriends("u1", "1").size(), 1);
}

TEST_F(StoreTest, AGroupIsCachedOnce) {
    GroupSetListInfo g = group("g1", "一群");
    db().seveContactGroup(g, "u1", "0");
    EXPECT_EQ(g.commonflag, "1"); // an absent flag is set on the record
    GroupSetListInfo renamed = group("g1", "一群改");
    renamed.commonflag = "0";
    db().seveContactGroup(renamed, "u1", "1");
    const QList<GroupSetListInfo> all = db().findAllWithGroup("u1");
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].groupname, "一群改");
    EXPECT_EQ(all[0].commonflag, "0");
    EXPECT_EQ(all[0].group_flag, "1");
}

TEST_F(StoreTest, GroupListsByFlag) {
    for (auto [id, flag] : {std::pair{"a", "0"}, {"b", "1"}, {"c", "1"}, {"d", "2"}}) {
        GroupSetListInfo g = group(id, id);
        db().seveContactGroup(g, "u1", flag);
    }
    db().deleteWithReserve1("1", "u1");
    QStringList left;
    for (const auto& g : db().findAllWithGroup("u1"))
        left << g.groupid;
    EXPECT_EQ(left, QStringList({"a", "d"}));

    GroupSetListInfo joined = group("e", "新群");
    ContactCache::uploadGroupInfo(joined);
    EXPECT_EQ(joined.group_flag, "0");
    EXPECT_EQ(ContactCache::getGroupInfo("e").group_flag, "0");
    EXPECT_EQ(ContactCache::getGroupInfo("e").groupname, "新群");
    db().deleteGroup("u1", "e");
    EXPECT_TRUE(ContactCache::getGroupInfo("e").groupid.isNull());
}

TEST_F(StoreTest, GroupMembers) {
    Chat_FriendInfo m = person("m1", "ignored");
    m.membername = "群名片";
    db().saveContactChatMember(m, "u1", "g1");
    db().saveContactChatMember(m, "u1", "g1");
    db().saveContactChatMember(m, "u1", "g2");
    db().saveContactFriend(person("m1", "friend"), "u1", "1");
    const Chat_FriendInfo found = db().findNameChatWithfriendid("m1", "u1", "g1");
    EXPECT_EQ(found.name, "群名片");
    EXPECT_EQ(found.roleid, "");
    EXPECT_EQ(found.mobile, "");
    EXPECT_TRUE(found.realname.isNull());

    db().deleteChatWithId("m1", "u1", "-1");
    EXPECT_TRUE(db().findNameChatWithfriendid("m1", "u1", "g1").name.isNull());
    EXPECT_TRUE(db().findNameChatWithfriendid("m1", "u1", "g2").name.isNull());
    EXPECT_EQ(db().findNameWithfriendid("m1", "u1", "1").name, "friend"); // friend rows stay
}

TEST_F(StoreTest, FriendsListSortedByPinyin) {
    QList<Chat_FriendInfo> many = {person("1", "张三"), person("2", "李四"), person("3", "王五"), person("4", "Amy")};
    ASSERT_TRUE(db().saveContactFriends(many, "u1", "1"));
    QStringList names;
    for (const auto& f : db().findAllFriends("u1", "1"))
        names << f.name;
    EXPECT_EQ(names, QStringList({"Amy", "李四", "王五", "张三"}));
}

TEST_F(StoreTest, SavingAListReplacesEachFriendOnce) {
    auto rows = [&](const char* scope) {
        QStringList out;
        models::sql::query(SDBManager::defaultDBManager().dataBase(),
                           "SELECT friendsuserid, name, reserve2 FROM IMContact_user WHERE userid = 'u1' AND reserve1 = ? ORDER BY uid",
                           {QString::fromLatin1(scope)}, [&](const QSqlQuery& q) {
                               out << q.value(0).toString() + '=' + q.value(1).toString()
                                          + (q.value(2).isNull() ? "" : "/" + q.value(2).toString());
                           });
        return out;
    };
    // An empty scope: a friend listed twice keeps its last row.
    ASSERT_TRUE(db().saveContactFriends({person("a", "A"), person("b", "B"), person("a", "A2", "真名")}, "u1", "1"));
    EXPECT_EQ(rows("1"), (QStringList{"b=B", "a=A2/真名"}));
    // A filled scope: listed friends are replaced, the others stay; other scopes are untouched.
    ASSERT_TRUE(db().saveContactFriends({person("b", "B")}, "u1", "2"));
    ASSERT_TRUE(db().saveContactFriends({person("c", "C"), person("b", "B2")}, "u1", "1"));
    EXPECT_EQ(rows("1"), (QStringList{"a=A2/真名", "c=C", "b=B2"}));
    EXPECT_EQ(rows("2"), QStringList{"b=B"});
    EXPECT_FALSE(db().saveContactFriends({person("x", "X")}, "u1", "-1"));
}

// Request notices -------------------------------------------------------------

TEST_F(StoreTest, StoringANoticeCountsAlertsAndPosts) {
    IMInfo n = notice("1", "1", "1", "f1");
    n.groupname = QString();
    ASSERT_TRUE(db().saveIMInfo(n));
    EXPECT_EQ(n.groupname, ""); // absent fields become empty texts
    EXPECT_EQ(platform::UserDefaults::standard().integerForKey("u1_apply_unread"), 1);
    EXPECT_EQ(vibrations(), 1);
    EXPECT_EQ(postedNames(), QStringList({"reloadApplyView", "contacts_unreadnum"}));
    EXPECT_EQ(posted().front().object.toString(), "show");

    const QList<IMInfo> all = db().findAllIMInfo();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].createtime, "2026-12-15 10:00");
    EXPECT_EQ(all[0].iminfo, "申请加您为好友");
    EXPECT_FALSE(all[0].uid.isEmpty());
}

TEST_F(StoreTest, NoticeWithoutUserAndWithNothingSet) {
    platform::UserDefaults::standard().removeObjectForKey("userid");
    IMInfo blank;
    ASSERT_TRUE(db().saveIMInfo(blank));
    EXPECT_EQ(platform::UserDefaults::standard().integerForKey("_apply_unread"), 1);
    const QList<IMInfo> all = db().findAllIMInfo();
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].grouptype, "");
    EXPECT_EQ(all[0].iminfo, "");
    EXPECT_EQ(all[0].createtime, "2026-12-15 10:00");
}

TEST_F(StoreTest, AFailedInsertNeitherCountsNorAlerts) {
    models::sql::exec(SDBManager::defaultDBManager().dataBase(), "DROP TABLE IMInfo");
    IMInfo n = notice("1", "1", "1", "f1");
    EXPECT_FALSE(db().saveIMInfo(n));
    EXPECT_EQ(platform::UserDefaults::standard().integerForKey("u1_apply_unread"), 0);
    EXPECT_EQ(vibrations(), 0);
    EXPECT_TRUE(postedNames().isEmpty());
    EXPECT_TRUE(logged("0"));
}

TEST_F(StoreTest, AlertSoundsAtMostOnceEveryThreeSecondsInTheProcess) {
    for (int i = 0; i < 3; ++i) {
        ChatDB fresh; // every event makes its own
        IMInfo n = notice("1", "2", "2", "f1");
        fresh.saveIMInfo(n);
    }
    EXPECT_EQ(vibrations(), 1);
    EXPECT_EQ(platform::UserDefaults::standard().integerForKey("u1_apply_unread"), 3);
    advance(3);
    IMInfo later = notice("1", "2", "2", "f2");
    ChatDB().saveIMInfo(later);
    EXPECT_EQ(vibrations(), 2);
}

TEST_F(StoreTest, DuplicateFriendRequestsAndAccepting) {
    IMInfo first = notice("1", "1", "1", "f1");
    ASSERT_TRUE(db().saveIMInfo(first));
    IMInfo again = notice("1", "1", "1", "f1");
    again.groupname = "different text";
    EXPECT_TRUE(db().selectIMInfobyfriend(again));
    EXPECT_FALSE(db().selectIMInfobyfriend(notice("1", "1", "1", "f2")));

    IMInfo stored = db().findAllIMInfo().first();
    stored.commandflag = "3";
    stored.iminfo = "已接受";
    EXPECT_TRUE(db().updateIMInfobyfriend(stored));
    EXPECT_FALSE(db().selectIMInfobyfriend(again)); // a new request may be stored now
    EXPECT_EQ(db().findAllIMInfo().first().iminfo, "已接受");

    // another owner's rows are not seen
    platform::UserDefaults::standard().setString("u2", "userid");
    EXPECT_TRUE(db().findAllIMInfo().isEmpty());
}

TEST_F(StoreTest, NewestNoticeFirstEvenInTheSameMinute) {
    IMInfo a = notice("1", "2", "2", "a"), b = notice("1", "2", "2", "b");
    db().saveIMInfo(a);
    db().saveIMInfo(b);
    const QList<IMInfo> all = db().findAllIMInfo();
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].infouserid, "b");
    EXPECT_EQ(all[0].createtime, all[1].createtime);
}

TEST_F(StoreTest, GroupApplicationUpdateStaysWithTheOwner) {
    IMInfo a1 = notice("2", "9", "1", "applicant", "g1"), a2 = notice("2", "9", "1", "applicant", "g1");
    IMInfo other = notice("2", "9", "1", "applicant", "g2");
    db().saveIMInfo(a1);
    db().saveIMInfo(a2);
    db().saveIMInfo(other);
    platform::UserDefaults::standard().setString("u2", "userid");
    IMInfo theirs = notice("2", "9", "1", "applicant", "g1");
    db().saveIMInfo(theirs);

    platform::UserDefaults::standard().setString("u1", "userid");
    IMInfo accept = notice("2", "9", "3", "applicant", "g1");
    accept.iminfo = "已同意";
    EXPECT_TRUE(db().updateGroupIMInfobyfriend(accept));
    QStringList flags;
    for (const IMInfo& n : db().findAllIMInfo())
        flags << n.groupid + ":" + n.commandflag;
    EXPECT_EQ(flags, QStringList({"g2:1", "g1:3", "g1:3"}));

    platform::UserDefaults::standard().setString("u2", "userid");
    EXPECT_EQ(db().findAllIMInfo().first().commandflag, "1");
}

// Saved accounts ---------------------------------------------------------------

TEST_F(StoreTest, SavedAccounts) {
    SUserDB users;
    EXPECT_EQ(users.createDataBase(), 0);
    EXPECT_EQ(users.createDataBase(), 1);
    EXPECT_EQ(columns("SUser").join('|'),
              "uid INTEGER|name VARCHAR(50)|description VARCHAR(100)|reserve1 VARCHAR(100)|reserve2 VARCHAR(200)|"
              "reserve3 VARCHAR(500)|reserve4 VARCHAR(500)|reserve5 VARCHAR(1000)");

    auto login = [&users](const QString& name, const QString& pwd) {
        users.deleteUserWithName(name);
        SUser u;
        u.name = name;
        u.description_pwd = pwd;
        users.saveUser(u);
    };
    login("teacher", "first111");
    login("teacher", "second22");
    login(QString(60, 'n'), "pad me  ");

    const QList<SUser> all = users.findWithUid(QString(), 10);
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[0].name, QString(60, 'n'));
    EXPECT_EQ(all[0].description_pwd, "pad me"); // trailing spaces trimmed
    EXPECT_EQ(all[1].name, "teacher");
    EXPECT_EQ(all[1].description_pwd, "second22");

    QString stored;
    models::sql::query(SDBManager::defaultDBManager().dataBase(), "SELECT description FROM SUser WHERE name = 'teacher'", {},
                       [&stored](const QSqlQuery& q) { stored = q.value(0).toString(); });
    EXPECT_EQ(stored, XXTEncrypt::encodeDES("second22"));
    EXPECT_EQ(stored.size(), 16);

    EXPECT_TRUE(users.findWithUid(QString(), 0).isEmpty());
    EXPECT_EQ(users.findWithUid(all[1].uid, 10).size(), 1);
    EXPECT_TRUE(users.findWithUid(all[0].uid, 10).isEmpty());

    SUser renamed;
    renamed.uid = all[1].uid;
    renamed.name = "t2";
    users.mergeWithUser(renamed);
    EXPECT_EQ(users.findWithUid(QString(), 10)[1].name, "t2");
    EXPECT_EQ(users.findWithUid(QString(), 10)[1].description_pwd, "second22");
    users.deleteUserWithId(all[1].uid);
    EXPECT_EQ(users.findWithUid(QString(), 10).size(), 1);
}

TEST_F(StoreTest, AnUndecipherablePasswordGivesNoPassword) {
    SUserDB users;
    users.createDataBase();
    models::sql::exec(SDBManager::defaultDBManager().dataBase(), "INSERT INTO SUser (name, description) VALUES ('x', 'abc')");
    const QList<SUser> all = users.findWithUid(QString(), 5);
    ASSERT_EQ(all.size(), 1);
    EXPECT_TRUE(all[0].description_pwd.isNull());
}

// Chat tables ------------------------------------------------------------------

TEST_F(StoreTest, ChatDetailAndListTables) {
    ChatDetailDB detail;
    ChatListDB list;
    detail.createDataBase();
    list.createDataBase();
    list.createDataBase();
    EXPECT_TRUE(logged("数据库已经存在"));
    EXPECT_TRUE(detail.findWithName("c1", "me").isEmpty());
    EXPECT_TRUE(list.findWithName("c1", "me").chat_name.isNull());

    ChatDetailInfo line;
    line.chat_id = "c1";
    line.chat_name = "first";
    line.type = "chat";
    list.saveChatDetail(line, "me");
    line.chat_name = "second";
    list.saveChatDetail(line, "me");
    detail.saveChatDetail(line, "me");
    EXPECT_EQ(list.findWithName("c1", "me").chat_name, "second");
    EXPECT_EQ(list.findWithType("chat", "me").size(), 2);
    EXPECT_EQ(detail.findWithName("c1", "me").size(), 1);

    ChatDetailInfo noId;
    noId.type = "group";
    list.saveChatDetail(noId, "me");
    EXPECT_EQ(list.findWithType("group", "me").value(0).chat_id, "(null)");
    list.deleteWithName("c1", "me");
    EXPECT_TRUE(list.findWithType("chat", "me").isEmpty());
}

} // namespace

namespace {

// The file's schema version and the migration of files older apps left.
class StoreSchemaTest : public testsupport::AppTest {
protected:
    static QString path() { return platform::AppHome::documents() + QStringLiteral("/userInfo.sqlite"); }
    //! Writes a file as an app of schema version `version` would have left it.
    static void writeFile(int version) {
        platform::AppHome::ensureDir(platform::AppHome::documents());
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("older-app"));
            db.setDatabaseName(path());
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec("CREATE TABLE IMContact_user (uid INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, "
                               "userid VARCHAR(100), friendsuserid VARCHAR(100), name VARCHAR(100))"));
            ASSERT_TRUE(q.exec("INSERT INTO IMContact_user (userid, friendsuserid, name) VALUES ('u1', 'f1', '李四')"));
            ASSERT_TRUE(q.exec(QStringLiteral("PRAGMA user_version = %1").arg(version)));
            db.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("older-app"));
    }
    static QStringList column(const QString& sql) {
        QStringList out;
        models::sql::query(SDBManager::defaultDBManager().dataBase(), sql, {},
                           [&](const QSqlQuery& q) { out << q.value(0).toString(); });
        return out;
    }
};

TEST_F(StoreSchemaTest, NewFileGetsTheCurrentVersion) {
    EXPECT_EQ(SDBManager::defaultDBManager().schemaVersion(), SDBManager::kSchemaVersion);
}

TEST_F(StoreSchemaTest, OlderFileIsMigratedAndKeepsItsRows) {
    writeFile(0);
    EXPECT_EQ(SDBManager::defaultDBManager().schemaVersion(), SDBManager::kSchemaVersion);
    EXPECT_EQ(column("SELECT name FROM IMContact_user"), QStringList({"李四"}));
    EXPECT_EQ(column("SELECT name FROM sqlite_master WHERE type = 'index' AND name = 'IMContact_user_owner'"),
              QStringList({"IMContact_user_owner"}));
}

TEST_F(StoreSchemaTest, FileOfANewerAppIsUsedAsItIs) {
    writeFile(SDBManager::kSchemaVersion + 5);
    EXPECT_EQ(SDBManager::defaultDBManager().schemaVersion(), SDBManager::kSchemaVersion + 5);
    EXPECT_EQ(column("SELECT name FROM IMContact_user"), QStringList({"李四"}));
    EXPECT_TRUE(logged("newer than this app"));
}

} // namespace

/*
 * Caches contacts and request notices in four SQLite tables, with each public call running its SQL
 * on the connection that the constructor obtains. Friend, group and member rows carry the owner's
 * userid as an argument, while notices mostly take it from models::currentOwner(). The contact
 * tables use reserve1 for a scope: the type of a friend, the flag of a group, the group id of a
 * member. Saving a contact deletes the old row and inserts a new one inside a transaction, so uid
 * order is also the order of the last save. createDataBase has to run before the other calls,
 * since they expect the tables.
 */
#include "models/store/ChatDB.h"

#include "foundation/ChineseToPinyin.h"
#include "foundation/DateFormatter.h"
#include "foundation/voice/TSRWDeviceManager.h"
#include "models/store/SDBManager.h"
#include "models/store/Sql.h"
#include "models/store/StoreOwner.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/ResetRegistry.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"

#include <QMutex>
#include <QSet>

#include <algorithm>

using models::sql::bind;

namespace {

// Passed as type or groupid, this drops the reserve1 condition from friend lookups and from friend
// and member deletions. Member lookups do not treat it specially.
const QString kAnyScope = QStringLiteral("-1");

// The alert limit is the process's, not one ChatDB's.
QDateTime g_lastPlaySoundDate;

// The friend and member tables share these columns. The text before kReserveColumns must end in a
// comma because the reserve columns are appended directly.
QString contactColumns() {
    return QStringLiteral("uid INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, userid VARCHAR(100), "
                          "friendsuserid VARCHAR(100), name VARCHAR(100), roleid VARCHAR(100), "
                          "headurl VARCHAR(200), mobile VARCHAR(100), ")
        + QLatin1String(models::sql::kReserveColumns);
}

// One table to create: columns is the text that goes between the parentheses of CREATE TABLE, and
// the two lines are what gets logged on success or failure.
struct TableSpec {
    const char* name;
    QString columns;
    const char* madeLine;
    const char* failedLine;
};

void log(const char* line) { platform::log(QString::fromUtf8(line)); }

// Values are read by position, so each SELECT must list friendsuserid, name, roleid, headurl,
// mobile in this order, then reserve2 if withRealname is set. The member queries select only five
// columns and pass false. Fields that are not read keep what the given info held.
Chat_FriendInfo friendFromRow(const QSqlQuery& q, Chat_FriendInfo info, bool withRealname) {
    using models::sql::text;
    info.friendsuserid = text(q.value(0));
    info.name = text(q.value(1));
    info.roleid = text(q.value(2));
    info.headurl = text(q.value(3));
    info.mobile = text(q.value(4));
    if (withRealname)
        info.realname = text(q.value(5));
    return info;
}

// Expects groupid, name, commonflag, reserve1 in this order; the flag that seveContactGroup put
// into reserve1 comes back as group_flag.
GroupSetListInfo groupFromRow(const QSqlQuery& q) {
    using models::sql::text;
    GroupSetListInfo info;
    info.groupid = text(q.value(0));
    info.groupname = text(q.value(1));
    info.commonflag = text(q.value(2));
    info.group_flag = text(q.value(3));
    return info;
}

// Reads by position, in the column order of findAllIMInfo. The row's uid comes along because
// updateIMInfobyfriend finds its row by it.
IMInfo noticeFromRow(const QSqlQuery& q) {
    using models::sql::text;
    IMInfo info;
    info.uid = text(q.value(0));
    info.grouptype = text(q.value(1));
    info.groupid = text(q.value(2));
    info.infouserid = text(q.value(3));
    info.groupname = text(q.value(4));
    info.createtime = text(q.value(5));
    info.commandtype = text(q.value(6));
    info.commandflag = text(q.value(7));
    info.iminfo = text(q.value(8));
    return info;
}

// Null and empty differ here: QtSql binds a null QString as SQL NULL, and a comparison with =
// never matches NULL. A text that is already empty stays as it is.
void emptyIfAbsent(QString& field) {
    if (field.isNull())
        field = QStringLiteral("");
}

} // namespace

// QSqlDatabase is a handle whose copies share one connection, so making a ChatDB for each use does
// not open the file again.
ChatDB::ChatDB() : db_(SDBManager::defaultDBManager().dataBase()) {}

// A connection is remembered only when every table was found or created. After a failure the next
// call therefore goes through the checks again instead of returning early.
void ChatDB::createDataBase() {
    // Once per connection: every use makes a ChatDB and calls this, and the
    // checks cost more than most lookups (a screen of 200 members would spend
    // most of its time here). Connection names are never reused.
    static QSet<QString> made;
    // Guards the set that all ChatDB objects share. It is held for the lookup and for the insert,
    // not during the SQL in between.
    static QMutex madeLock;
    // The database name is part of the key, so a connection that is pointed at another file gets
    // its tables checked again.
    const QString connection = db_.connectionName() + QLatin1Char('|') + db_.databaseName();
    {
        QMutexLocker lock(&madeLock);
        if (db_.isOpen() && made.contains(connection))
            return;
    }
    // Starting from isOpen() keeps a closed connection out of the remembered set, since the loop
    // then skips every table without proving anything.
    bool allThere = db_.isOpen();
    const TableSpec tables[] = {
        {"IMContact_user", contactColumns(), "用户数据库创建成功", "用户数据库创建失败"},
        {"IMContact_group",
         QStringLiteral("uid INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, userid VARCHAR(100), groupid VARCHAR(100), "
                        "name VARCHAR(100), commonflag VARCHAR(100), headurl VARCHAR(200), ")
             + QLatin1String(models::sql::kReserveColumns),
         "群组数据库创建成功", "群组数据库创建失败"},
        {"IMInfo",
         QStringLiteral("uid INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, userid VARCHAR(100), grouptype VARCHAR(100), "
                        "groupid VARCHAR(100), infouserid VARCHAR(100), groupname VARCHAR(200), "
                        "createtime VARCHAR(200), commandtype VARCHAR(100), commandflag VARCHAR(100), "
                        "iminfo VARCHAR(100), ")
             + QLatin1String(models::sql::kReserveColumns),
         "群组数据库创建成功", "群组数据库创建失败"},
        {"IMContactMember_group", contactColumns(), "用户数据库创建成功", "用户数据库创建失败"},
    };
    for (const TableSpec& t : tables) {
        const QString name = QString::fromLatin1(t.name);
        // A table that exists is left untouched. A column added to the list above therefore
        // reaches new files only; files that already have the table would need an ALTER TABLE.
        if (!db_.isOpen() || models::sql::hasTable(db_, name))
            continue;
        const bool created = models::sql::exec(db_, QStringLiteral("CREATE TABLE %1 (%2)").arg(name, t.columns));
        log(created ? t.madeLine : t.failedLine);
        // One failure keeps allThere false, yet the loop still tries the remaining tables.
        allThere = allThere && created;
    }
    // Lookups go by owner and id; without these, storing a friend list is
    // quadratic in its length. Indexes leave the tables' columns as they are.
    if (!db_.isOpen())
        return;
    // The indexes come after the loop because CREATE INDEX needs its table. Their results are not
    // looked at, so a failed index does not keep the connection from being remembered. IF NOT
    // EXISTS makes repeating them harmless.
    models::sql::exec(db_, QStringLiteral("CREATE INDEX IF NOT EXISTS IMContact_user_owner ON IMContact_user (userid, friendsuserid)"));
    models::sql::exec(db_, QStringLiteral("CREATE INDEX IF NOT EXISTS IMContactMember_group_owner ON IMContactMember_group (userid, friendsuserid)"));
    models::sql::exec(db_, QStringLiteral("CREATE INDEX IF NOT EXISTS IMContact_group_owner ON IMContact_group (userid, groupid)"));
    models::sql::exec(db_, QStringLiteral("CREATE INDEX IF NOT EXISTS IMInfo_owner ON IMInfo (userid)"));
    if (allThere) {
        QMutexLocker lock(&madeLock);
        made.insert(connection);
    }
}

// Friend rows ------------------------------------------------------------

namespace {

// With "-1" the friend goes from every scope of this owner, otherwise from the one scope named by
// type. Rows of other owners stay in both cases.
bool deleteFriend(QSqlDatabase db, const QString& friendid, const QString& userid, const QString& type) {
    if (type == kAnyScope)
        return models::sql::exec(db, QStringLiteral("DELETE FROM IMContact_user WHERE friendsuserid = ? AND userid = ?"),
                                 {bind(friendid), bind(userid)});
    return models::sql::exec(db,
                             QStringLiteral("DELETE FROM IMContact_user WHERE friendsuserid = ? AND userid = ? AND reserve1 = ?"),
                             {bind(friendid), bind(userid), bind(type)});
}

// The friend's id is taken from info.userid, not info.friendsuserid, although lookups return it in
// friendsuserid. A caller must fill userid before saving. The scope goes to reserve1 and the real
// name to reserve2, where the friend SELECTs expect them.
bool insertFriend(QSqlDatabase db, const Chat_FriendInfo& info, const QString& userid, const QString& type) {
    return models::sql::exec(
        db,
        QStringLiteral("INSERT INTO IMContact_user (userid, friendsuserid, name, roleid, headurl, mobile, reserve1, reserve2) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
        {bind(userid), bind(info.userid), bind(info.name), bind(info.roleid), bind(info.headurl), bind(info.mobile),
         bind(type), bind(info.realname)});
}

} // namespace

// Replaces the friend's row by deleting and inserting in one transaction. Returning false from the
// lambda reports the failure to the transaction, so a failed insert should not cost the old row.
// The caller learns the outcome only from the log, "1" or "0".
void ChatDB::saveContactFriend(const Chat_FriendInfo& info, const QString& userid, const QString& type) {
    bool inserted = false;
    models::sql::transaction(db_, [&] {
        if (!deleteFriend(db_, info.userid, userid, type))
            return false;
        inserted = insertFriend(db_, info, userid, type);
        return inserted;
    });
    platform::log(inserted ? QStringLiteral("1") : QStringLiteral("0"));
}

// Prepares one DELETE and one INSERT and runs them again for each friend, so the SQL is parsed
// once for the whole list. The DELETE compares reserve1 literally and has no form for "-1", unlike
// deleteFriend.
bool ChatDB::saveContactFriends(const QList<Chat_FriendInfo>& friends, const QString& userid, const QString& type) {
    if (type == kAnyScope) // not a scope a row can have
        return false;
    return models::sql::transaction(db_, [&] {
        // Each friend replaces its earlier row of the scope. When the scope
        // holds no row yet, only a friend listed twice has one to replace.
        bool scopeHadRows = true;
        // EXISTS yields a single row holding 0 or 1. If the query gives no row, scopeHadRows stays
        // true and each friend is deleted before its insert, which is slower but leaves no
        // duplicates.
        models::sql::query(db_, QStringLiteral("SELECT EXISTS (SELECT 1 FROM IMContact_user WHERE userid = ? AND reserve1 = ?)"),
                           {bind(userid), bind(type)}, [&](const QSqlQuery& q) { scopeHadRows = q.value(0).toBool(); });
        models::sql::Statement remove(db_, QStringLiteral(
            "DELETE FROM IMContact_user WHERE friendsuserid = ?1 AND userid = ?2 AND reserve1 = ?3"));
        models::sql::Statement insert(db_, QStringLiteral(
            "INSERT INTO IMContact_user (userid, friendsuserid, name, roleid, headurl, mobile, reserve1, reserve2) "
            "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)"));
        // Both statements must be prepared before the first row changes.
        if (!remove.ok() || !insert.ok())
            return false;
        // Used only when the scope started empty. Saving A, B, A then inserts A and B without a
        // DELETE, and deletes the first A before inserting the last one. Two rows remain, and A
        // has the values listed last.
        QSet<QString> seen;
        for (const Chat_FriendInfo& info : friends) {
            bool listedBefore = false;
            if (!scopeHadRows) {
                listedBefore = seen.contains(info.userid);
                seen.insert(info.userid);
            }
            if (scopeHadRows || listedBefore) {
                remove.bind(1, info.userid);
                remove.bind(2, userid);
                remove.bind(3, type);
                if (!remove.run())
                    return false;
            }
            // The order must match ?1 to ?8 of the INSERT, and the loop's bound must match the
            // number of entries. Placeholders count from 1 and the array from 0, hence i + 1.
            // Pointers spare copying eight strings per friend.
            const QString* values[] = {&userid, &info.userid, &info.name, &info.roleid,
                                       &info.headurl, &info.mobile, &type, &info.realname};
            for (int i = 0; i < 8; ++i)
                insert.bind(i + 1, *values[i]);
            // One failed row ends the whole batch, and the false result reaches the caller through
            // the transaction.
            if (!insert.run())
                return false;
        }
        return true;
    });
}

// Rows are picked by friend id and scope; the name column plays no part. The log line is written
// whatever the deletion returned.
void ChatDB::deleteWithName(const QString& friendid, const QString& userid, const QString& type) {
    deleteFriend(db_, friendid, userid, type);
    log("删除数据完成");
}

// Clears the owner's friends in all scopes. Cached groups, their members and the notices are in
// other tables and stay.
void ChatDB::deleteAllUser(const QString& userid) {
    models::sql::exec(db_, QStringLiteral("DELETE FROM IMContact_user WHERE userid = ?"), {bind(userid)});
    log("删除数据完成");
}

// Each matching row overwrites info, so with ORDER BY uid the newest row wins: for "-1" and a
// friend stored at uid 4 in one scope and uid 9 in another, row 9 is returned. Without a match the
// result is a default record, which the caller must recognise by its empty fields.
Chat_FriendInfo ChatDB::findNameWithfriendid(const QString& friendid, const QString& userid, const QString& type) {
    Chat_FriendInfo info;
    const QString select = QStringLiteral(
        "SELECT friendsuserid, name, roleid, headurl, mobile, reserve2 FROM IMContact_user "
        "WHERE friendsuserid = ? AND userid = ?");
    auto fill = [&info](const QSqlQuery& q) { info = friendFromRow(q, info, true); };
    if (type == kAnyScope)
        models::sql::query(db_, select + QStringLiteral(" ORDER BY uid"), {bind(friendid), bind(userid)}, fill);
    else
        models::sql::query(db_, select + QStringLiteral(" AND reserve1 = ? ORDER BY uid"),
                           {bind(friendid), bind(userid), bind(type)}, fill);
    return info;
}

// The pinyin key is computed once per row while reading, not in each comparison of the sort, which
// would convert the same names many times over.
QList<Chat_FriendInfo> ChatDB::findAllFriends(const QString& userid, const QString& type) {
    struct Row {
        QString key;
        Chat_FriendInfo info;
    };
    std::vector<Row> rows;
    const QString select = QStringLiteral(
        "SELECT friendsuserid, name, roleid, headurl, mobile, reserve2 FROM IMContact_user WHERE userid = ?");
    auto add = [&rows](const QSqlQuery& q) {
        Chat_FriendInfo info = friendFromRow(q, Chat_FriendInfo(), true);
        rows.push_back({ChineseToPinyin::pinyinFromChineseString(info.name), std::move(info)});
    };
    if (type == kAnyScope)
        models::sql::query(db_, select + QStringLiteral(" ORDER BY uid"), {bind(userid)}, add);
    else
        models::sql::query(db_, select + QStringLiteral(" AND reserve1 = ? ORDER BY uid"), {bind(userid), bind(type)}, add);
    // The sort must be stable: rows with equal key and equal name keep the uid order of the query,
    // and std::sort would not promise that. The comparison is by code unit and case-sensitive, so
    // "Z" comes before "a".
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        const int byKey = QString::compare(a.key, b.key);
        return byKey != 0 ? byKey < 0 : QString::compare(a.info.name, b.info.name) < 0;
    });
    QList<Chat_FriendInfo> out;
    out.reserve(qsizetype(rows.size()));
    // Moving leaves the records in rows emptied, so this has to follow the sort, which still reads
    // their names.
    for (Row& row : rows)
        out.append(std::move(row.info));
    return out;
}

// Group rows -------------------------------------------------------------

void ChatDB::seveContactGroup(GroupSetListInfo& info, const QString& userid, const QString& group_flag) {
    // Writes the default into the caller's record as well, since info is a non-const reference.
    // Only a null flag is replaced; an empty one is stored as it is.
    if (info.commonflag.isNull())
        info.commonflag = QStringLiteral("1");
    // The DELETE does not look at reserve1, so saving a group under another group_flag moves it
    // there instead of adding a second row. && skips the INSERT when the DELETE failed.
    models::sql::transaction(db_, [&] {
        return models::sql::exec(db_, QStringLiteral("DELETE FROM IMContact_group WHERE userid = ? AND groupid = ?"),
                                 {bind(userid), bind(info.groupid)})
            && models::sql::exec(db_,
                                 QStringLiteral("INSERT INTO IMContact_group (userid, groupid, name, commonflag, reserve1) "
                                                "VALUES (?, ?, ?, ?, ?)"),
                                 {bind(userid), bind(info.groupid), bind(info.groupname), bind(info.commonflag),
                                  bind(group_flag)});
    });
}

void ChatDB::deleteAllGroup(const QString& userid) {
    models::sql::exec(db_, QStringLiteral("DELETE FROM IMContact_group WHERE userid = ?"), {bind(userid)});
    log("删除数据完成");
}

// Removes only the group's own row. Its members are in IMContactMember_group and have to be
// deleted through deleteChatWithId.
void ChatDB::deleteGroup(const QString& userid, const QString& groupid) {
    models::sql::exec(db_, QStringLiteral("DELETE FROM IMContact_group WHERE userid = ? AND groupid = ?"),
                      {bind(userid), bind(groupid)});
}

// reserve1 holds the group_flag given to seveContactGroup, so this drops all of the owner's groups
// saved with that flag and keeps the others.
void ChatDB::deleteWithReserve1(const QString& group_flag, const QString& userid) {
    models::sql::exec(db_, QStringLiteral("DELETE FROM IMContact_group WHERE userid = ? AND reserve1 = ?"),
                      {bind(userid), bind(group_flag)});
}

// The order is that of the last save, because replacing a group gives it a new uid: after saving
// A, B and A again, the list is B, A.
QList<GroupSetListInfo> ChatDB::findAllWithGroup(const QString& userid) {
    QList<GroupSetListInfo> out;
    models::sql::query(db_,
                       QStringLiteral("SELECT groupid, name, commonflag, reserve1 FROM IMContact_group "
                                      "WHERE userid = ? ORDER BY uid"),
                       {bind(userid)}, [&out](const QSqlQuery& q) { out.append(groupFromRow(q)); });
    return out;
}

// The row with the highest uid wins, as in the friend lookup, and an unknown group gives a default
// record.
GroupSetListInfo ChatDB::findNameWithGroupid(const QString& groupid, const QString& userid) {
    GroupSetListInfo info;
    models::sql::query(db_,
                       QStringLiteral("SELECT groupid, name, commonflag, reserve1 FROM IMContact_group "
                                      "WHERE groupid = ? AND userid = ? ORDER BY uid"),
                       {bind(groupid), bind(userid)}, [&info](const QSqlQuery& q) { info = groupFromRow(q); });
    return info;
}

// Group-member rows ------------------------------------------------------

namespace {

// In this table reserve1 is the group id, so one person has a row per group. "-1" removes the
// person from all of this owner's groups at once.
bool deleteMember(QSqlDatabase db, const QString& memberid, const QString& userid, const QString& groupid) {
    if (groupid == kAnyScope)
        return models::sql::exec(db,
                                 QStringLiteral("DELETE FROM IMContactMember_group WHERE friendsuserid = ? AND userid = ?"),
                                 {bind(memberid), bind(userid)});
    return models::sql::exec(
        db, QStringLiteral("DELETE FROM IMContactMember_group WHERE friendsuserid = ? AND userid = ? AND reserve1 = ?"),
        {bind(memberid), bind(userid), bind(groupid)});
}

} // namespace

// The name column gets info.membername, not info.name, so lookups return the member name in the
// field name. Role and mobile are stored as empty texts whatever info holds. As in insertFriend,
// the id comes from info.userid.
void ChatDB::saveContactChatMember(const Chat_FriendInfo& info, const QString& userid, const QString& groupid) {
    models::sql::transaction(db_, [&] {
        return deleteMember(db_, info.userid, userid, groupid)
            && models::sql::exec(db_,
                                 QStringLiteral("INSERT INTO IMContactMember_group "
                                                "(userid, friendsuserid, name, roleid, headurl, mobile, reserve1) "
                                                "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                                 {bind(userid), bind(info.userid), bind(info.membername), QStringLiteral(""),
                                  bind(info.headurl), QStringLiteral(""), bind(groupid)});
    });
}

void ChatDB::deleteChatWithId(const QString& memberid, const QString& userid, const QString& groupid) {
    deleteMember(db_, memberid, userid, groupid);
    log("删除数据完成");
}

// The group id is compared literally here, so "-1" does not mean any group. The newest row wins,
// and realname stays at its default because the query does not select it.
Chat_FriendInfo ChatDB::findNameChatWithfriendid(const QString& memberid, const QString& userid, const QString& groupid) {
    Chat_FriendInfo info;
    models::sql::query(db_,
                       QStringLiteral("SELECT friendsuserid, name, roleid, headurl, mobile FROM IMContactMember_group "
                                      "WHERE friendsuserid = ? AND userid = ? AND reserve1 = ? ORDER BY uid"),
                       {bind(memberid), bind(userid), bind(groupid)},
                       [&info](const QSqlQuery& q) { info = friendFromRow(q, info, false); });
    return info;
}

// Rows arrive by ascending uid and a repeated member id writes over its entry, so uid 3 and uid 8
// for the same member leave row 8. This keeps the result equal to that of
// findNameChatWithfriendid, and changing the ORDER BY would break it.
QHash<QString, Chat_FriendInfo> ChatDB::findAllChatMembers(const QString& userid, const QString& groupid) {
    QHash<QString, Chat_FriendInfo> rows;
    models::sql::query(db_,
                       QStringLiteral("SELECT friendsuserid, name, roleid, headurl, mobile FROM IMContactMember_group "
                                      "WHERE userid = ? AND reserve1 = ? ORDER BY uid"),
                       {bind(userid), bind(groupid)}, [&rows](const QSqlQuery& q) {
                           Chat_FriendInfo& info = rows[models::sql::text(q.value(0))];
                           info = friendFromRow(q, info, false);
                       });
    return rows;
}

// Request notices --------------------------------------------------------

bool ChatDB::saveIMInfo(IMInfo& info) {
    // The notice belongs to whoever is logged in now. The same owner picks the unread counter
    // below, so the row and its count stay together.
    const QString owner = models::currentOwner();
    // These fields are passed to the INSERT without bind(), so null texts must be replaced before
    // that. createtime is not in the list because the stored time comes from the clock, and info
    // keeps its own.
    for (QString* field : {&info.grouptype, &info.groupid, &info.infouserid, &info.groupname, &info.commandtype,
                           &info.commandflag, &info.iminfo})
        emptyIfAbsent(*field);
    const QString now = DateFormatter(QStringLiteral("yyyy-MM-dd HH:mm")).stringFromDate(platform::Clock::currentDateTime());
    const bool inserted = models::sql::exec(
        db_,
        QStringLiteral("INSERT INTO IMInfo (userid, grouptype, groupid, infouserid, groupname, createtime, commandtype, "
                       "commandflag, iminfo) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {owner, info.grouptype, info.groupid, info.infouserid, info.groupname, now, info.commandtype, info.commandflag,
         info.iminfo});
    if (inserted) {
        platform::UserDefaults& defaults = platform::UserDefaults::standard();
        // The count is raised and synchronized before the notifications go out, so an observer
        // that reads it on being told finds the new notice included.
        const QString key = models::applyUnreadKey(owner);
        defaults.setInteger(defaults.integerForKey(key) + 1, key);
        defaults.synchronize();
        playSoundAndVibration();
        auto& center = platform::NotificationCenter::defaultCenter();
        center.postNotificationName(QStringLiteral("reloadApplyView"), QStringLiteral("show"));
        center.postNotificationName(QStringLiteral("contacts_unreadnum"), QStringLiteral("show"));
    }
    platform::log(inserted ? QStringLiteral("1") : QStringLiteral("0"));
    return inserted;
}

// Any matching row counts, so LIMIT 1 is enough and the callback need not read it. groupid is not
// compared: a notice that differs only in its group is also found.
bool ChatDB::selectIMInfobyfriend(const IMInfo& info) {
    bool found = false;
    models::sql::query(db_,
                       QStringLiteral("SELECT uid FROM IMInfo WHERE userid = ? AND grouptype = ? AND infouserid = ? "
                                      "AND commandtype = ? AND commandflag = ? LIMIT 1"),
                       {models::currentOwner(), bind(info.grouptype), bind(info.infouserid), bind(info.commandtype),
                        bind(info.commandflag)},
                       [&found](const QSqlQuery&) { found = true; });
    return found;
}

// Newest first. The order uses uid because createtime is stored to the minute, and notices of the
// same minute could not be told apart by it.
QList<IMInfo> ChatDB::findAllIMInfo(const QVariant&) {
    QList<IMInfo> out;
    models::sql::query(db_,
                       QStringLiteral("SELECT uid, grouptype, groupid, infouserid, groupname, createtime, commandtype, "
                                      "commandflag, iminfo FROM IMInfo WHERE userid = ? ORDER BY uid DESC"),
                       {models::currentOwner()}, [&out](const QSqlQuery& q) { out.append(noticeFromRow(q)); });
    return out;
}

// The row is found by uid alone, so info should come from findAllIMInfo. saveIMInfo does not write
// the new row's uid back into its record.
bool ChatDB::updateIMInfobyfriend(const IMInfo& info) {
    return models::sql::exec(db_, QStringLiteral("UPDATE IMInfo SET commandflag = ?, iminfo = ? WHERE uid = ?"),
                             {bind(info.commandflag), bind(info.iminfo), bind(info.uid)});
}

// Needs no uid: it matches by owner, group and applicant among rows of grouptype 2 and commandtype
// 9. saveIMInfo inserts without removing earlier rows, so a user who applied twice has both rows
// updated.
bool ChatDB::updateGroupIMInfobyfriend(const IMInfo& info) {
    return models::sql::exec(db_,
                             QStringLiteral("UPDATE IMInfo SET commandflag = ?, iminfo = ? WHERE userid = ? AND "
                                            "grouptype = '2' AND commandtype = '9' AND groupid = ? AND infouserid = ?"),
                             {bind(info.commandflag), bind(info.iminfo), models::currentOwner(), bind(info.groupid),
                              bind(info.infouserid)});
}

// Deletes the rows only. The unread counter that saveIMInfo raises in UserDefaults is not touched
// here.
void ChatDB::deleteAllIMInfo(const QVariant&) {
    models::sql::exec(db_, QStringLiteral("DELETE FROM IMInfo WHERE userid = ?"), {models::currentOwner()});
}

void ChatDB::playSoundAndVibration() {
    const QDateTime now = platform::Clock::currentDateTime();
    platform::log(platform::stringWithFormat(QStringLiteral("%@, %@"),
                                             {now.toString(Qt::ISODate),
                                              g_lastPlaySoundDate.isValid() ? QVariant(g_lastPlaySoundDate.toString(Qt::ISODate))
                                                                            : QVariant()}));
    // An invalid date means no alert has sounded yet, so the first call passes. After an alert at
    // 10:00:00.000, a call at 10:00:02.999 stays silent and one at 10:00:03.000 sounds.
    if (g_lastPlaySoundDate.isValid()) {
        const qint64 elapsed = g_lastPlaySoundDate.msecsTo(now);
        // A negative value means the clock was set back. Without the check for it, alerts would
        // stay silent until the clock had passed the old time again.
        if (elapsed >= 0 && elapsed < 3000)
            return;
    }
    // Set only when the alert really sounds. If silent calls moved it too, messages arriving every
    // two seconds would never sound again after the first.
    g_lastPlaySoundDate = now;
    TSRWDeviceManager& device = TSRWDeviceManager::sharedInstance();
    device.playNewMessageSound();
    device.playVibration();
}

// Invalid until the first alert of the process, and again after a reset.
QDateTime ChatDB::lastPlaySoundDate() { return g_lastPlaySoundDate; }

// An invalid date is the start state, so the next alert sounds without waiting.
void ChatDB::resetAlertLimitForTesting() { g_lastPlaySoundDate = QDateTime(); }

namespace {
// Tests put this single instance back to its start state between cases.
const platform::RegisteredReset resetRegistration(platform::ResetStage::Models, "ChatDB alert limit",
                                                  [] { ChatDB::resetAlertLimitForTesting(); });
} // namespace

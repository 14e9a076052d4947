/*
 * Keeps chat rows in two SQLite tables of identical layout, one for single lines and one for the
 * conversation list. Both classes work through the same file-local helpers, which take the table
 * name, so a change to a column affects both tables. Rows belong to a user_name, and the reads and
 * deletes here filter on it. The connection is the one shared through SDBManager, and
 * createDataBase has to have made the table before the other calls can succeed.
 */
#include "models/store/ChatDetailDB.h"

#include "models/store/SDBManager.h"
#include "models/store/Sql.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"

using models::sql::bind;

namespace {

const QString kDetailTable = QStringLiteral("IMChatDetail_2");
const QString kListTable = QStringLiteral("IMChatFriendList");
// The order is a contract with fromRow, which reads these columns by position 0 to 6; reorder both
// together.
const QString kColumns = QStringLiteral("chat_id, chat_name, timestamp, content, type, content_type, sendorreceive");

// uid is AUTOINCREMENT, so a later row gets a larger uid, and the reads use it as insertion order.
// No column is declared unique: saving the same chat_id twice gives two rows.
bool createTable(QSqlDatabase db, const QString& table) {
    return models::sql::exec(
        db, QStringLiteral("CREATE TABLE %1 (uid INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, user_name VARCHAR(100), "
                           "chat_id VARCHAR(100), chat_name VARCHAR(100), timestamp VARCHAR(100), content VARCHAR(500), "
                           "type VARCHAR(100), content_type VARCHAR(100), sendorreceive VARCHAR(100), %2)")
                .arg(table, QLatin1String(models::sql::kReserveColumns)));
}

// Values bind by position, so their order must follow the column list in this statement, which
// differs from kColumns. A null field is stored as NULL and an empty one as an empty text.
bool insert(QSqlDatabase db, const QString& table, const ChatDetailInfo& info, const QString& user_name) {
    return models::sql::exec(db,
                             QStringLiteral("INSERT INTO %1 (user_name, chat_id, sendorreceive, chat_name, timestamp, "
                                            "content, type, content_type) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
                                 .arg(table),
                             {bind(user_name), bind(info.chat_id), bind(info.sendorreceive), bind(info.chat_name),
                              bind(info.timestamp), bind(info.content), bind(info.type), bind(info.content_type)});
}

// Deletes every row of the pair, not just the newest. A null argument binds as NULL, and since "=
// NULL" is never true in SQL, nothing is deleted then.
void remove(QSqlDatabase db, const QString& table, const QString& chat_id, const QString& user_name) {
    models::sql::exec(db, QStringLiteral("DELETE FROM %1 WHERE user_name = ? AND chat_id = ?").arg(table),
                      {bind(user_name), bind(chat_id)});
    platform::log(QStringLiteral("删除数据完成"));
}

// Expects a query that selected kColumns and is positioned on a row. The conversation list passes
// true to have its chat_id run through platform::describe, while chat lines keep the stored text.
ChatDetailInfo fromRow(const QSqlQuery& q, bool describeChatId) {
    using models::sql::text;
    ChatDetailInfo info;
    info.chat_id = describeChatId ? platform::describe(text(q.value(0))) : text(q.value(0));
    info.chat_name = text(q.value(1));
    info.timestamp = text(q.value(2));
    info.content = text(q.value(3));
    info.type = text(q.value(4));
    info.content_type = text(q.value(5));
    info.sendorreceive = text(q.value(6));
    return info;
}

} // namespace

// Takes a handle to the shared connection once, at construction. An object that outlives that
// connection does not pick up its replacement.
ChatDetailDB::ChatDetailDB() : db_(SDBManager::defaultDBManager().dataBase()) {}

void ChatDetailDB::createDataBase() {
    // CREATE TABLE has no IF NOT EXISTS, so this check is what lets the method be called
    // repeatedly.
    if (models::sql::hasTable(db_, kDetailTable))
        return;
    platform::log(createTable(db_, kDetailTable) ? QStringLiteral("数据库创建成功") : QStringLiteral("数据库创建失败"));
}

void ChatDetailDB::saveChatDetail(const ChatDetailInfo& info, const QString& user_name) {
    insert(db_, kDetailTable, info, user_name);
}

void ChatDetailDB::deleteWithName(const QString& chat_id, const QString& user_name) {
    remove(db_, kDetailTable, chat_id, user_name);
}

QList<ChatDetailInfo> ChatDetailDB::findWithName(const QString& chat_id, const QString& user_name) {
    QList<ChatDetailInfo> out;
    // Sorted by uid, oldest line first, because timestamp is a text column and would sort as text.
    models::sql::query(db_,
                       QStringLiteral("SELECT %1 FROM %2 WHERE chat_id = ? AND user_name = ? ORDER BY uid").arg(kColumns, kDetailTable),
                       {bind(chat_id), bind(user_name)}, [&out](const QSqlQuery& q) { out.append(fromRow(q, false)); });
    return out;
}

ChatListDB::ChatListDB() : db_(SDBManager::defaultDBManager().dataBase()) {}

void ChatListDB::createDataBase() {
    if (models::sql::hasTable(db_, kListTable)) {
        platform::log(QStringLiteral("数据库已经存在"));
        return;
    }
    platform::log(createTable(db_, kListTable) ? QStringLiteral("数据库创建成功") : QStringLiteral("数据库创建失败"));
}

void ChatListDB::saveChatDetail(const ChatDetailInfo& info, const QString& user_name) {
    platform::log(platform::stringWithFormat(QStringLiteral("user_name:%@,type:%@"), {user_name, info.type}));
    // The insert result goes only to the log, as "1" or "0"; the caller gets no sign of a failure.
    platform::log(insert(db_, kListTable, info, user_name) ? QStringLiteral("1") : QStringLiteral("0"));
}

void ChatListDB::deleteWithName(const QString& chat_id, const QString& user_name) {
    remove(db_, kListTable, chat_id, user_name);
}

QList<ChatDetailInfo> ChatListDB::findWithType(const QString& type, const QString& user_name) {
    QList<ChatDetailInfo> out;
    models::sql::query(db_,
                       QStringLiteral("SELECT %1 FROM %2 WHERE type = ? AND user_name = ? ORDER BY uid").arg(kColumns, kListTable),
                       {bind(type), bind(user_name)}, [&out](const QSqlQuery& q) { out.append(fromRow(q, true)); });
    return out;
}

ChatDetailInfo ChatListDB::findWithName(const QString& chat_id, const QString& user_name) {
    ChatDetailInfo info;
    // Each row overwrites info, so the last one in uid order wins: with rows of uid 3 and 8, the
    // result is row 8. Dropping the ORDER BY would lose that guarantee.
    models::sql::query(db_,
                       QStringLiteral("SELECT %1 FROM %2 WHERE chat_id = ? AND user_name = ? ORDER BY uid").arg(kColumns, kListTable),
                       {bind(chat_id), bind(user_name)}, [&info](const QSqlQuery& q) { info = fromRow(q, true); });
    return info;
}

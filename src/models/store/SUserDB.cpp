/*
 * Stores login accounts in the SUser table and encrypts the password on the way in, so
 * SUser::description_pwd is plain text in memory while the description column holds the cipher
 * form. Saving and merging write only the fields that are not empty. Finding decrypts each row
 * again. The object works on the connection shared through SDBManager, and createDataBase must
 * come before the other statements on a new file.
 */
#include "models/store/SUserDB.h"

#include "models/crypto/XXTEncrypt.h"
#include "models/store/SDBManager.h"
#include "models/store/Sql.h"
#include "platform/core/Log.h"

using models::sql::bind;

namespace {

// Strips spaces and tabs at both ends only; inner ones and line breaks stay. The start < end test
// stops the scan on a text made up wholly of blanks.
QString trimSpacesAndTabs(const QString& text) {
    qsizetype start = 0, end = text.size();
    while (start < end && (text.at(start) == u' ' || text.at(start) == u'\t'))
        ++start;
    while (end > start && (text.at(end - 1) == u' ' || text.at(end - 1) == u'\t'))
        --end;
    return text.mid(start, end - start);
}

} // namespace

SUserDB::SUserDB() : db_(SDBManager::defaultDBManager().dataBase()) {}

int SUserDB::createDataBase() {
    if (models::sql::hasTable(db_, QStringLiteral("SUser"))) {
        platform::log(QStringLiteral("数据库已经存在"));
        return 1;
    }
    const bool made = models::sql::exec(
        db_, QStringLiteral("CREATE TABLE SUser (uid INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL, name VARCHAR(50), "
                            "description VARCHAR(100), %1)")
                 .arg(QLatin1String(models::sql::kReserveColumns)));
    platform::log(made ? QStringLiteral("数据库创建成功") : QStringLiteral("数据库创建失败"));
    return made ? 0 : -1;
}

// Always adds a row, even for a name already stored; use mergeWithUser to change one. Fields left
// out of the column list become NULL.
void SUserDB::saveUser(const SUser& user) {
    QStringList columns;
    QList<QVariant> values;
    if (!user.name.isEmpty()) {
        columns << QStringLiteral("name");
        values << user.name;
    }
    if (!user.description_pwd.isEmpty()) {
        columns << QStringLiteral("description");
        values << bind(XXTEncrypt::encodeDES(user.description_pwd));
    }
    platform::log(QStringLiteral("插入一条数据"));
    // With only a name this gives "INSERT INTO SUser (name) VALUES (?)". An empty column list
    // would be a syntax error, hence DEFAULT VALUES. The statement logged below holds
    // placeholders, not the password.
    const QString statement = columns.isEmpty()
        ? QStringLiteral("INSERT INTO SUser DEFAULT VALUES")
        : QStringLiteral("INSERT INTO SUser (%1) VALUES (%2)")
              .arg(columns.join(QStringLiteral(", ")), QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
    platform::log(statement);
    bool ok = false;
    // exec takes an initializer_list, whose length is fixed in the source, so each possible count
    // needs its own call.
    switch (values.size()) {
    case 0: ok = models::sql::exec(db_, statement); break;
    case 1: ok = models::sql::exec(db_, statement, {values[0]}); break;
    default: ok = models::sql::exec(db_, statement, {values[0], values[1]}); break;
    }
    platform::log(ok ? QStringLiteral("1") : QStringLiteral("0"));
}

void SUserDB::deleteUserWithName(const QString& name) {
    const QString statement = QStringLiteral("DELETE FROM SUser WHERE name = ?");
    platform::log(QStringLiteral("删除一条数据"));
    platform::log(statement);
    models::sql::exec(db_, statement, {bind(name)});
}

void SUserDB::deleteUserWithId(const QString& uid) {
    const QString statement = QStringLiteral("DELETE FROM SUser WHERE uid = ?");
    platform::log(QStringLiteral("删除一条数据"));
    platform::log(statement);
    // uid is bound as text; SQLite converts it to a number for the comparison because the column
    // has INTEGER affinity.
    models::sql::exec(db_, statement, {bind(uid)});
}

// Updates the row with user.uid. An empty name or password means "leave as stored", so this method
// cannot clear either field.
void SUserDB::mergeWithUser(const SUser& user) {
    if (user.uid.isEmpty())
        return;
    const bool hasName = !user.name.isEmpty();
    const bool hasPassword = !user.description_pwd.isEmpty();
    if (!hasName && !hasPassword)
        return;
    platform::log(QStringLiteral("修改一条数据"));
    if (hasName && hasPassword) {
        const QString statement = QStringLiteral("UPDATE SUser SET name = ?, description = ? WHERE uid = ?");
        platform::log(statement);
        models::sql::exec(db_, statement, {user.name, bind(XXTEncrypt::encodeDES(user.description_pwd)), user.uid});
    } else if (hasName) {
        const QString statement = QStringLiteral("UPDATE SUser SET name = ? WHERE uid = ?");
        platform::log(statement);
        models::sql::exec(db_, statement, {user.name, user.uid});
    } else {
        const QString statement = QStringLiteral("UPDATE SUser SET description = ? WHERE uid = ?");
        platform::log(statement);
        models::sql::exec(db_, statement, {bind(XXTEncrypt::encodeDES(user.description_pwd)), user.uid});
    }
}

QList<SUser> SUserDB::findWithUid(const QString& uid, int limit) {
    QList<SUser> out;
    auto add = [&out](const QSqlQuery& q) {
        SUser user;
        user.uid = models::sql::text(q.value(0));
        user.name = models::sql::text(q.value(1));
        const QString cipher = models::sql::text(q.value(2));
        // A NULL description or a failed decryption that yields null leaves the password null, but
        // the account is still listed.
        if (!cipher.isNull()) {
            const QString plain = XXTEncrypt::decryptDES(cipher);
            if (!plain.isNull())
                user.description_pwd = trimSpacesAndTabs(plain);
        }
        out.append(user);
    };
    const QString select = QStringLiteral("SELECT uid, name, description FROM SUser");
    // A null uid lists from the newest row down. With rows 1 to 5, uid "3" and limit 10 give 5
    // then 4; limit 1 gives only 5. The cast makes the comparison numeric. qMax is needed because
    // SQLite reads a negative LIMIT as no limit.
    if (uid.isNull())
        models::sql::query(db_, select + QStringLiteral(" ORDER BY uid DESC LIMIT ?"), {qMax(limit, 0)}, add);
    else
        models::sql::query(db_, select + QStringLiteral(" WHERE uid > CAST(? AS INTEGER) ORDER BY uid DESC LIMIT ?"),
                           {uid, qMax(limit, 0)}, add);
    return out;
}

// Closes the connection for the other access classes too, not just this object. db_ becomes an
// invalid handle, so later calls here fail at the isOpen check.
bool SUserDB::closeDataBase() {
    const bool closed = SDBManager::defaultDBManager().close();
    platform::log(QStringLiteral("closeDataBase:%1").arg(closed ? 1 : 0));
    db_ = QSqlDatabase();
    return closed;
}

/*
 * Keeps friend and group applications in one SQLite table and hands them out as ApplyEntity
 * records. The process-wide default store is named by setup, which opens it at once, or by
 * prepare, which leaves that to the first defaultStore() call. Opening runs createSchema();
 * fetches and deletes then build their SQL with whereClause() and bindPredicate(), which must
 * agree on the placeholders. Failed fetches, inserts and predicate deletes leave a text in
 * lastError_ that a later success does not clear, so callers judge by the return value.
 */
#include "platform/services/objectstore/ObjectStore.h"

#include "platform/core/AppHome.h"
#include "platform/core/Bundle.h"
#include "platform/core/Log.h"
#include "platform/core/ResetRegistry.h"
#include "platform/core/RunLoop.h"
#include "platform/core/StoreFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

#include <atomic>

namespace platform {
namespace {

constexpr int kSchemaVersion = 1;

// The columns besides id, in the order the class relies on: the SELECT and INSERT lists are joined
// from it, while findAllApplyEntities() reads values 1 to 8 and insertApplyEntity() binds eight
// values by position. Adding or moving a name means changing both of those, and a new one also
// needs its column in CREATE TABLE.
const QStringList& applyFields()
{
    static const QStringList fields{
        QStringLiteral("applicantUsername"), QStringLiteral("applicantNick"), QStringLiteral("reason"),
        QStringLiteral("receiverUsername"),  QStringLiteral("receiverNick"),  QStringLiteral("style"),
        QStringLiteral("groupId"),           QStringLiteral("groupSubject"),
    };
    return fields;
}

struct DefaultStore {
    std::unique_ptr<ObjectStore> store;
    QString home;
    QString pendingPath; //!< named, opens at its first use
};

// Never destroyed by the C++ runtime: Qt's SQL connection registry is gone
// by then. The store is closed while the application object still lives.
DefaultStore& defaultState()
{
    static auto* s = new DefaultStore;
    return *s;
}

void closeAtExit()
{
    defaultState().store.reset();
}

// A null string becomes SQL NULL and an empty one stays an empty text, so the two remain distinct;
// textFrom() turns NULL back into a null string.
QVariant textOrNull(const QString& s)
{
    return s.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(s);
}

QString textFrom(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

//! " WHERE a = ? AND b = ?" for a predicate of known fields; nullopt otherwise.
std::optional<QString> whereClause(const Predicate& where)
{
    QStringList parts;
    for (const Match& m : where) {
        // Names go into the SQL text itself, since a placeholder can only stand for a value; this
        // check lets through only the known columns.
        if (!applyFields().contains(m.field) && m.field != QLatin1String("objectId"))
            return std::nullopt;
        const QString column = m.field == QLatin1String("objectId") ? QStringLiteral("id") : m.field;
        // In SQL nothing equals NULL, so a null value needs IS NULL and takes no placeholder. With
        // receiverUsername "bob" and a null groupId the clause is WHERE "receiverUsername" = ? AND
        // "groupId" IS NULL, with one value to bind.
        parts << (m.value.isNull() ? QStringLiteral("\"%1\" IS NULL").arg(column) : QStringLiteral("\"%1\" = ?").arg(column));
    }
    // No conditions give an empty clause, not nullopt: a fetch then returns every record and a
    // delete removes every record.
    return parts.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts.join(QStringLiteral(" AND "));
}

// Binds in the predicate's order and skips null values just as whereClause() leaves out their
// placeholders; if the two differed, later values would land on the wrong conditions. style and
// objectId go in as integers to match their INTEGER columns.
void bindPredicate(QSqlQuery& q, const Predicate& where)
{
    for (const Match& m : where)
        if (!m.value.isNull())
            q.addBindValue(m.field == QLatin1String("style") || m.field == QLatin1String("objectId") ? QVariant(m.value.toLongLong()) : m.value);
}

} // namespace

QString ObjectStore::defaultStoreFolder()
{
    return AppHome::resolve(QStringLiteral("Library/Application Support/") + Bundle::executableName());
}

namespace {

//! The file of the default store `storeName`, its folder made; empty (and a
//! console line) for a name that is not a plain file name.
QString defaultStorePath(const QString& storeName)
{
    // fileName() drops any folder part, so "sub/a.sqlite" becomes "a.sqlite", differs from the
    // given name and is refused.
    const QString name = QFileInfo(storeName).fileName();
    if (name.isEmpty() || name != storeName) {
        log(QStringLiteral("objectstore: refusing store name \"%1\"").arg(storeName));
        return QString();
    }
    AppHome::ensureDir(ObjectStore::defaultStoreFolder());
    static const bool registered = [] {
        if (QCoreApplication::instance())
            qAddPostRoutine(closeAtExit);
        return true;
    }();
    (void)registered;
    return ObjectStore::defaultStoreFolder() + u'/' + name;
}

} // namespace

bool ObjectStore::setupCoreDataStackWithStoreNamed(const QString& storeName)
{
    // The old store goes first, so a refused name or a failed opening leaves no default store
    // rather than the earlier one.
    cleanUp();
    const QString path = defaultStorePath(storeName);
    if (path.isEmpty())
        return false;
    auto store = std::make_unique<ObjectStore>(path);
    if (!store->isOpen())
        return false;
    defaultState().store = std::move(store);
    defaultState().home = AppHome::root();
    return true;
}

bool ObjectStore::prepareCoreDataStackWithStoreNamed(const QString& storeName)
{
    cleanUp();
    const QString path = defaultStorePath(storeName);
    if (path.isEmpty())
        return false;
    defaultState().pendingPath = path;
    defaultState().home = AppHome::root();
    return true;
}

ObjectStore* ObjectStore::defaultStore()
{
    DefaultStore& s = defaultState();
    if (s.home != AppHome::root()) {
        // The store of another app home.
        s.store.reset();
        s.pendingPath.clear();
    }
    if (!s.pendingPath.isEmpty()) {
        auto store = std::make_unique<ObjectStore>(s.pendingPath);
        // Cleared before the result is known, so a file that fails to open is tried once; later
        // calls return null until a store is named again.
        s.pendingPath.clear();
        if (store->isOpen())
            s.store = std::move(store);
    }
    return s.store.get();
}

void ObjectStore::cleanUp()
{
    defaultState().store.reset();
    defaultState().pendingPath.clear();
}

ObjectStore::ObjectStore(const QString& filePath) : path_(filePath)
{
    // Qt keeps its connections in a process-wide registry by name, and adding a name twice
    // replaces the first connection, so each ObjectStore takes its own: objectstore-1,
    // objectstore-2 and so on.
    static std::atomic<int> counter{0};
    connection_ = QStringLiteral("objectstore-%1").arg(++counter);
    const SqliteStoreOpened opened = openSqliteStore(
        {QStringLiteral("objectstore"), path_, connection_, QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"),
         [this](QSqlDatabase db, QSqlError* error) { return createSchema(db, error); }});
    setAside_ = opened.setAside;
    readOnly_ = opened.access == StoreAccess::ReadOnly;
    lastError_ = opened.reason;
}

ObjectStore::~ObjectStore()
{
    close();
}

void ObjectStore::close()
{
    if (!QSqlDatabase::contains(connection_))
        return;
    {
        // The false keeps database() from reopening the connection. The inner block ends the life
        // of db before removeDatabase(), which would otherwise find the connection still in use.
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(connection_);
}

bool ObjectStore::isOpen() const
{
    return QSqlDatabase::contains(connection_) && QSqlDatabase::database(connection_, false).isOpen();
}

bool ObjectStore::createSchema(QSqlDatabase db, QSqlError* error)
{
    QSqlQuery q(db);
    auto run = [&](const QString& sql) {
        if (q.exec(sql))
            return true;
        *error = q.lastError();
        return false;
    };
    if (!run(QStringLiteral("PRAGMA journal_mode=WAL")) || !run(QStringLiteral("PRAGMA user_version")) || !q.next())
        return false;
    // Read before the next run(), which reuses q and drops this row. A new file gives 0 and gets
    // the table, the index and the version number; 1 finds them already there; 2 is refused below.
    const int version = q.value(0).toInt();
    if (version > kSchemaVersion) {
        // A newer app's store: read as it is, never written down to this version.
        *error = QSqlError(QStringLiteral("schema version %1 is newer than this app's").arg(version), QString(),
                           QSqlError::StatementError);
        return false;
    }
    // AUTOINCREMENT keeps SQLite from giving a deleted record's id to a new one, so an ApplyEntity
    // still held after its deletion does not come to name another record.
    if (!run(QStringLiteral("CREATE TABLE IF NOT EXISTS ApplyEntity ("
                            "id INTEGER PRIMARY KEY AUTOINCREMENT, applicantUsername TEXT, applicantNick TEXT, "
                            "reason TEXT, receiverUsername TEXT, receiverNick TEXT, style INTEGER NOT NULL DEFAULT 0, "
                            "groupId TEXT, groupSubject TEXT)"))
        || !run(QStringLiteral("CREATE INDEX IF NOT EXISTS ApplyEntity_receiver ON ApplyEntity(receiverUsername, style)")))
        return false;
    if (version < kSchemaVersion && !run(QStringLiteral("PRAGMA user_version = %1").arg(kSchemaVersion)))
        return false;
    // A file of another kind passes the statements above only if it is SQLite:
    // make sure the table we read has our columns.
    return run(QStringLiteral("SELECT id, ") + applyFields().join(u',') + QStringLiteral(" FROM ApplyEntity LIMIT 0"));
}

std::optional<std::vector<ApplyEntity>> ObjectStore::findAllApplyEntities(const Predicate& where)
{
    const auto clause = whereClause(where);
    if (!clause) {
        lastError_ = QStringLiteral("unknown field in predicate");
        log(QStringLiteral("objectstore: ") + lastError_);
        return std::nullopt;
    }
    if (!isOpen()) {
        lastError_ = QStringLiteral("store not open");
        return std::nullopt;
    }
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.prepare(QStringLiteral("SELECT id, ") + applyFields().join(u',') + QStringLiteral(" FROM ApplyEntity") + *clause
              + QStringLiteral(" ORDER BY id"));
    bindPredicate(q, where);
    if (!q.exec()) {
        lastError_ = q.lastError().text();
        log(QStringLiteral("objectstore: fetch failed: ") + lastError_);
        return std::nullopt;
    }
    std::vector<ApplyEntity> out;
    while (q.next()) {
        ApplyEntity e;
        e.objectId = q.value(0).toLongLong();
        e.applicantUsername = textFrom(q.value(1));
        e.applicantNick = textFrom(q.value(2));
        e.reason = textFrom(q.value(3));
        e.receiverUsername = textFrom(q.value(4));
        e.receiverNick = textFrom(q.value(5));
        e.style = q.value(6).toLongLong();
        e.groupId = textFrom(q.value(7));
        e.groupSubject = textFrom(q.value(8));
        out.push_back(e);
    }
    return out;
}

// The objectId handed in is not looked at: each success adds a row and overwrites it with the new
// id, so inserting the same record twice leaves two rows. On failure it stays as it was.
bool ObjectStore::insertApplyEntity(ApplyEntity& entity)
{
    if (!isOpen()) {
        lastError_ = QStringLiteral("store not open");
        return false;
    }
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.prepare(QStringLiteral("INSERT INTO ApplyEntity (") + applyFields().join(u',')
              + QStringLiteral(") VALUES (?,?,?,?,?,?,?,?)"));
    q.addBindValue(textOrNull(entity.applicantUsername));
    q.addBindValue(textOrNull(entity.applicantNick));
    q.addBindValue(textOrNull(entity.reason));
    q.addBindValue(textOrNull(entity.receiverUsername));
    q.addBindValue(textOrNull(entity.receiverNick));
    q.addBindValue(entity.style);
    q.addBindValue(textOrNull(entity.groupId));
    q.addBindValue(textOrNull(entity.groupSubject));
    if (!q.exec()) {
        lastError_ = q.lastError().text();
        log(QStringLiteral("objectstore: insert failed: ") + lastError_);
        return false;
    }
    entity.objectId = q.lastInsertId().toLongLong();
    return true;
}

bool ObjectStore::deleteEntity(const ApplyEntity& entity)
{
    if (entity.objectId <= 0)
        return false;
    // The count is 1 when the row was there, 0 when it was already gone and -1 on an error, so
    // only the first returns true.
    return deleteAllApplyEntitiesMatching({{QStringLiteral("objectId"), entity.objectId}}) == 1;
}

int ObjectStore::deleteAllApplyEntitiesMatching(const Predicate& where)
{
    const auto clause = whereClause(where);
    if (!clause) {
        lastError_ = QStringLiteral("unknown field in predicate");
        log(QStringLiteral("objectstore: ") + lastError_);
        return -1;
    }
    if (!isOpen()) {
        lastError_ = QStringLiteral("store not open");
        return -1;
    }
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.prepare(QStringLiteral("DELETE FROM ApplyEntity") + *clause);
    bindPredicate(q, where);
    if (!q.exec()) {
        lastError_ = q.lastError().text();
        log(QStringLiteral("objectstore: delete failed: ") + lastError_);
        return -1;
    }
    return q.numRowsAffected();
}

bool ObjectStore::saveToPersistentStoreAndWait()
{
    if (!isOpen())
        return false;
    // Every change is already committed; fold the log into the file.
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    // A passive checkpoint does not wait for other connections; what it cannot move yet stays in
    // the log, where SQLite still reads it.
    return q.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
}

} // namespace platform

namespace {
// Tests put this single instance back to its start state between cases.
const platform::RegisteredReset resetRegistration(platform::ResetStage::Services, "ObjectStore",
                                                  [] { platform::ObjectStore::cleanUp(); });
} // namespace

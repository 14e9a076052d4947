/*
 * Runs SQL on a SQLite connection in two ways. exec and query go through QSqlQuery and share
 * prepareAndRun, while Statement uses the driver's raw sqlite3 handle for repeated writes.
 * Failures are reported as false, and SQL errors are logged with the statement text but not the
 * bound values. bind and text are a pair that keeps a null text and an empty one distinct on the
 * way to the database and back.
 */
#include "models/store/Sql.h"

#include "platform/core/Log.h"

#include <QSqlDriver>
#include <QSqlError>

#include <sqlite3.h>

namespace models::sql {

namespace {

// Values fill the "?" marks in list order. Forward-only must be set before the query runs; it
// spares Qt from caching rows, and next() is all that query needs.
bool prepareAndRun(QSqlQuery& q, const QString& statement, std::initializer_list<QVariant> values) {
    q.setForwardOnly(true);
    if (!q.prepare(statement)) {
        platform::log(QStringLiteral("sqlite: %1 (%2)").arg(q.lastError().text(), statement));
        return false;
    }
    for (const QVariant& v : values)
        q.addBindValue(v);
    if (!q.exec()) {
        platform::log(QStringLiteral("sqlite: %1 (%2)").arg(q.lastError().text(), statement));
        return false;
    }
    return true;
}

} // namespace

Statement::Statement(QSqlDatabase db, const QString& statement) : statement_(statement) {
    if (!db.isOpen() || !db.driver())
        return;
    const QVariant handle = db.driver()->handle();
    // The cast below is valid only if the variant really holds a sqlite3 pointer, so the type name
    // is checked first. Any other driver leaves stmt_ null.
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return;
    auto* connection = *static_cast<sqlite3* const*>(handle.data());
    if (!connection)
        return;
    if (sqlite3_prepare16_v2(connection, statement.utf16(), -1, &stmt_, nullptr) != SQLITE_OK) {
        platform::log(QStringLiteral("sqlite: %1 (%2)").arg(QString::fromUtf8(sqlite3_errmsg(connection)), statement));
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
    }
}

Statement::~Statement() {
    // Finalizing a null pointer does nothing, so a Statement that was never prepared needs no
    // check.
    sqlite3_finalize(stmt_);
}

void Statement::bind(int index, const QString& value) {
    if (!stmt_)
        return;
    // The length is in bytes: "ab" passes 4. SQLITE_STATIC tells SQLite not to copy the text.
    if (value.isNull())
        sqlite3_bind_null(stmt_, index);
    else
        sqlite3_bind_text16(stmt_, index, value.utf16(), int(value.size() * sizeof(char16_t)), SQLITE_STATIC);
}

bool Statement::run() {
    if (!stmt_)
        return false;
    const int rc = sqlite3_step(stmt_);
    sqlite3_reset(stmt_);
    // Drops the pointers to the caller's texts; a parameter not bound again before the next run is
    // NULL. SQLITE_DONE is the only success, so a statement that returns a row counts as failed.
    sqlite3_clear_bindings(stmt_);
    if (rc != SQLITE_DONE) {
        platform::log(QStringLiteral("sqlite: %1 (%2)").arg(QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(stmt_))),
                                                            statement_));
        return false;
    }
    return true;
}

// Returns a typed but null QVariant so the driver writes NULL rather than an empty text.
QVariant bind(const QString& value) {
    if (value.isNull())
        return QVariant(QMetaType::fromType<QString>()); // NULL
    return value;
}

QString text(const QVariant& column) {
    if (!column.isValid() || column.isNull())
        return {};
    QString s = column.toString();
    if (s.isNull())
        s = QStringLiteral("");
    return s;
}

bool exec(QSqlDatabase db, const QString& statement, std::initializer_list<QVariant> values) {
    if (!db.isOpen())
        return false;
    QSqlQuery q(db);
    return prepareAndRun(q, statement, values);
}

bool query(QSqlDatabase db, const QString& statement, std::initializer_list<QVariant> values,
           const std::function<void(const QSqlQuery&)>& row) {
    if (!db.isOpen())
        return false;
    QSqlQuery q(db);
    if (!prepareAndRun(q, statement, values))
        return false;
    while (q.next())
        row(q);
    return true;
}

// A failed query leaves count at 0, so a closed connection also reads as "no such table".
bool hasTable(QSqlDatabase db, const QString& table) {
    qint64 count = 0;
    query(db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?"), {table},
          [&count](const QSqlQuery& q) { count = q.value(0).toLongLong(); });
    return count > 0;
}

// work does not run if the transaction cannot begin, as when one is already open on this
// connection. A failed commit is rolled back like a false from work.
bool transaction(QSqlDatabase db, const std::function<bool()>& work) {
    if (!db.isOpen() || !db.transaction())
        return false;
    if (work() && db.commit())
        return true;
    db.rollback();
    return false;
}

} // namespace models::sql

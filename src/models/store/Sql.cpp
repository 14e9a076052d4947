#include "models/store/Sql.h"

#include "platform/core/Log.h"

#include <QSqlError>

namespace models::sql {

namespace {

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

bool hasTable(QSqlDatabase db, const QString& table) {
    qint64 count = 0;
    query(db, QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = ?"), {table},
          [&count](const QSqlQuery& q) { count = q.value(0).toLongLong(); });
    return count > 0;
}

bool transaction(QSqlDatabase db, const std::function<bool()>& work) {
    if (!db.isOpen() || !db.transaction())
        return false;
    if (work() && db.commit())
        return true;
    db.rollback();
    return false;
}

} // namespace models::sql

#pragma once
// Small helpers over one SQLite connection: every value is a bound parameter.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

#include <functional>
#include <initializer_list>

struct sqlite3_stmt;

namespace models::sql {

//! A text as a bound value: a null (absent) text binds as NULL.
QVariant bind(const QString& text);
//! A column as text: NULL reads as absent, an empty text stays empty.
QString text(const QVariant& column);

//! Runs one statement with its values; false when it failed.
bool exec(QSqlDatabase db, const QString& statement, std::initializer_list<QVariant> values = {});
//! Runs a query and calls `row` for each result row, in order; false on failure.
bool query(QSqlDatabase db, const QString& statement, std::initializer_list<QVariant> values,
           const std::function<void(const QSqlQuery&)>& row);
//! Whether the file has a table of that name.
bool hasTable(QSqlDatabase db, const QString& table);
//! Runs `work` in one transaction: committed when it returns true, else rolled back.
bool transaction(QSqlDatabase db, const std::function<bool()>& work);

//! One statement prepared once on the connection's own SQLite handle and run
//! many times (bulk writes, where Qt's per-value conversions would cost more
//! than SQLite itself). Texts bind as UTF-16 without a copy; a null text
//! binds NULL. Not valid when the driver gives no handle: then ok() is false.
class Statement {
public:
    Statement(QSqlDatabase db, const QString& statement);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return stmt_ != nullptr; }
    //! Binds `value` to the 1-based parameter `index`; the text must live until run().
    void bind(int index, const QString& value);
    //! Runs it once with the bound values and resets it; false on failure.
    bool run();

private:
    ::sqlite3_stmt* stmt_ = nullptr;
    QString statement_;
};

//! The spare columns every table ends with.
inline constexpr const char* kReserveColumns =
    "reserve1 VARCHAR(100), reserve2 VARCHAR(200), reserve3 VARCHAR(500), "
    "reserve4 VARCHAR(500), reserve5 VARCHAR(1000)";

} // namespace models::sql

/*
 * Opens an SQLite store so that damage or a lack of write access does not keep the app from
 * running. The file is first checked over a plain SQLite connection, closed again before Qt's
 * named connection is made. A damaged file is renamed and a new one begun, one that cannot be
 * written is opened for reading, and failing that the result carries just the reason. Files set
 * aside stay beside the original under a time stamp, and the oldest are deleted.
 */
#include "platform/core/StoreFile.h"

#include "platform/core/AppHome.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QUrl>

#include <sqlite3.h>

#include <algorithm>

namespace platform {
namespace {

const QLatin1String kAsideMark(".corrupt-");

//! Orders the copies "<name>.corrupt-<time>[-<n>]" by time, then number.
QString copyOrder(const QString& fileName)
{
    // With T for the time, a copy ending in T gets the key "T.000000", T-2 gets "T.000002" and
    // T-10 gets "T.000010". Sorted by plain name, T-10 would come before T-2.
    const QString tail = fileName.mid(fileName.lastIndexOf(kAsideMark) + kAsideMark.size());
    const int dash = tail.indexOf(u'-');
    const QString time = dash < 0 ? tail : tail.left(dash);
    const QString number = dash < 0 ? QString() : tail.mid(dash + 1);
    return time + u'.' + number.rightJustified(6, u'0');
}

void removeOldCopies(const QString& path)
{
    const QFileInfo info(path);
    QDir dir = info.dir();
    QStringList copies;
    // Logs are left out of the list so that each copy counts once; they go together with their
    // copy below.
    for (const QString& name : dir.entryList({info.fileName() + kAsideMark + u'*'}, QDir::Files | QDir::Hidden))
        if (!name.endsWith(QLatin1String("-wal")) && !name.endsWith(QLatin1String("-shm")))
            copies << name;
    std::sort(copies.begin(), copies.end(),
              [](const QString& a, const QString& b) { return copyOrder(a) < copyOrder(b); });
    // The oldest come first. If 3 are kept and there are 5, the indexes 0 and 1 are removed, and
    // the loop ends at 2 because 2 + 3 is not below 5.
    for (qsizetype i = 0; i + kSetAsideCopiesKept < copies.size(); ++i) {
        dir.remove(copies.at(i));
        dir.remove(copies.at(i) + QStringLiteral("-wal"));
    }
}

int primary(int code)
{
    // SQLite keeps the primary code in the low byte of an extended one: 267 & 0xff is 11,
    // SQLITE_CORRUPT.
    return code & 0xff;
}

//! The quick check's verdict: SQLITE_OK, SQLITE_CORRUPT (with its first
//! finding in `detail`) or the error that stopped it.
int quickCheck(sqlite3* db, QString* detail)
{
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check(1)", -1, &stmt, nullptr);
    if (rc == SQLITE_OK) {
        // The check answers with the row "ok" or with its first finding. Without a row, the code
        // of the failed step is the result.
        rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            const QString verdict = QString::fromUtf8(text ? text : "");
            rc = verdict == QLatin1String("ok") ? SQLITE_OK : SQLITE_CORRUPT;
            if (rc != SQLITE_OK)
                *detail = verdict;
        }
    }
    // Read before the statement and the connection are closed, as the message belongs to the
    // connection.
    if (rc != SQLITE_OK && detail->isEmpty())
        *detail = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    return rc;
}

//! Opens `name` with `flags` and runs the quick check; the connection is closed again.
int openAndCheck(const QByteArray& name, int flags, QString* detail, bool* readOnly = nullptr)
{
    sqlite3* db = nullptr;
    int rc = sqlite3_open_v2(name.constData(), &db, flags, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_extended_result_codes(db, 1);
        rc = quickCheck(db, detail);
        // Asked to open for writing, SQLite falls back to reading when the file is write-protected
        // and still reports success, so this has to be asked for.
        if (rc == SQLITE_OK && readOnly)
            *readOnly = sqlite3_db_readonly(db, "main") == 1;
    } else {
        *detail = QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    }
    // SQLite mostly hands out a connection even when opening failed, so it is closed on both
    // paths; closing null does nothing.
    sqlite3_close_v2(db);
    return rc;
}

//! The file as an SQLite address that reads it without a lock, a journal or
//! a shared-memory file: for a file that nothing may write.
QString immutableUri(const QString& path)
{
    // Going through QUrl encodes characters such as '?' and '#' in the path, which would otherwise
    // end it early.
    return QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toString(QUrl::FullyEncoded)
        + QStringLiteral("?immutable=1");
}

QString joinOptions(const QString& a, const QString& b)
{
    return a.isEmpty() ? b : b.isEmpty() ? a : a + u';' + b;
}

void dropConnection(const QString& connection)
{
    if (!QSqlDatabase::contains(connection))
        return;
    {
        // This handle must be gone before removeDatabase(), or Qt still counts the connection as
        // in use. `false` keeps the lookup from opening it.
        QSqlDatabase db = QSqlDatabase::database(connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection);
}

//! Opens the file for reading only: as it is when SQLite can, else
//! immutable (a full or read-only disk gives no room for its shared memory).
bool openReadOnly(const SqliteStoreSpec& spec)
{
    for (const bool immutable : {false, true}) {
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), spec.connection);
            db.setDatabaseName(immutable ? immutableUri(spec.path) : spec.path);
            db.setConnectOptions(joinOptions(spec.connectOptions, immutable ? QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI")
                                                                            : QStringLiteral("QSQLITE_OPEN_READONLY")));
            if (db.open()) {
                QSqlQuery q(db);
                // Opening alone does not read the file; the query makes SQLite read the schema, so
                // an unreadable file fails here and the next way is tried. On success the
                // connection stays registered under its name for the caller.
                if (q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")) && q.next())
                    return true;
            }
        }
        // Frees the name for the next attempt's addDatabase().
        dropConnection(spec.connection);
    }
    return false;
}

SqliteStoreOpened keepReadOnly(const SqliteStoreSpec& spec, const QString& reason)
{
    SqliteStoreOpened out;
    out.reason = reason;
    if (openReadOnly(spec)) {
        out.access = StoreAccess::ReadOnly;
        log(QStringLiteral("%1: %2 cannot be written (%3); kept as it is, running without writing")
                .arg(spec.what, spec.path, reason));
    } else {
        log(QStringLiteral("%1: %2 cannot be opened (%3); kept as it is, running without it")
                .arg(spec.what, spec.path, reason));
    }
    return out;
}

} // namespace

QString setAsideStoreFile(const QString& path)
{
    const QString stamp = Clock::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    QString aside = path + kAsideMark + stamp;
    // The stamp is only exact to the second, so a second copy within it gets "-1", the next "-2".
    for (int n = 1; QFileInfo::exists(aside); ++n)
        aside = path + kAsideMark + stamp + u'-' + QString::number(n);
    // When the file cannot be moved, its log is left alone as well, and the empty result says that
    // the file is still in place.
    if (!QFile::rename(path, aside))
        return QString();
    // The log may hold committed changes that are not yet in the main file. It takes the copy's
    // name plus "-wal", which is where SQLite looks for it when the copy is opened.
    const QString wal = path + QStringLiteral("-wal");
    if (QFileInfo::exists(wal) && !QFile::rename(wal, aside + QStringLiteral("-wal")))
        QFile::remove(wal); // a log of the old file must never be read as the new one's
    // Not worth keeping: SQLite builds it again from the log.
    QFile::remove(path + QStringLiteral("-shm"));
    removeOldCopies(path);
    return aside;
}

QString setAsideUnreadableFile(const QString& what, const QString& path, const QString& why)
{
    // When this comes back empty the old file still lies at `path`, so the caller must not write
    // there.
    const QString aside = setAsideStoreFile(path);
    if (aside.isEmpty())
        log(QStringLiteral("%1: %2 is unreadable (%3) and cannot be moved aside; running without writing")
                .arg(what, path, why));
    else
        log(QStringLiteral("%1: %2 is unreadable (%3); moved to %4, starting empty").arg(what, path, why, aside));
    return aside;
}

bool isBrokenFileCode(int sqliteCode)
{
    const int code = primary(sqliteCode);
    return code == SQLITE_NOTADB || code == SQLITE_CORRUPT;
}

SqliteFileCheck checkSqliteFile(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return {};
    // SQLite takes a file without bytes for a new database, so it counts the same as no file.
    if (info.isFile() && info.size() == 0)
        return {};
    const QByteArray name = QFile::encodeName(path);
    QString detail;
    bool readOnly = false;
    // Without SQLITE_OPEN_CREATE the check cannot make a file by itself.
    const int rc = openAndCheck(name, SQLITE_OPEN_READWRITE, &detail, &readOnly);
    if (rc == SQLITE_OK && !readOnly)
        return {SqliteFileCheck::State::Usable, {}};
    if (isBrokenFileCode(rc))
        return {SqliteFileCheck::State::Broken, detail};
    const QString why = rc == SQLITE_OK ? QStringLiteral("a read-only file") : detail;
    // Whether what can be read is whole, without writing anything: a file
    // that is damaged as well as unwritable is still set aside.
    QString readDetail;
    const int readRc = openAndCheck(immutableUri(path).toUtf8(), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, &readDetail);
    if (isBrokenFileCode(readRc))
        return {SqliteFileCheck::State::Broken, readDetail};
    // An existing file is not replaced unless it was found broken, so other failures, such as
    // missing permission, end here with the first error as the reason.
    return {SqliteFileCheck::State::Unwritable, why};
}

SqliteStoreOpened openSqliteStore(const SqliteStoreSpec& spec)
{
    SqliteStoreOpened out;
    // Allows one set-aside per call, whether the check or the opening asked for it. Should the new
    // file be reported broken as well, the loop below ends instead of moving files without end.
    bool setAsideOnce = false;
    const auto setAside = [&](const QString& reason) {
        setAsideOnce = true;
        out.setAside = setAsideStoreFile(spec.path);
        if (out.setAside.isEmpty()) {
            log(QStringLiteral("%1: %2 is damaged (%3) and cannot be moved aside; running without it")
                    .arg(spec.what, spec.path, reason));
            return false;
        }
        log(QStringLiteral("%1: %2 is damaged (%3); set aside as %4, beginning a new one")
                .arg(spec.what, spec.path, reason, out.setAside));
        return true;
    };

    const SqliteFileCheck check = checkSqliteFile(spec.path);
    switch (check.state) {
    case SqliteFileCheck::State::Broken:
        // The damaged file could not be moved, so no connection is made and it stays untouched.
        if (!setAside(check.reason)) {
            out.reason = check.reason;
            return out;
        }
        break;
    case SqliteFileCheck::State::Unwritable:
        return keepReadOnly(spec, check.reason);
    case SqliteFileCheck::State::Missing:
    case SqliteFileCheck::State::Usable:
        break;
    }

    for (;;) {
        // The file holds the user's own data: owner-only from its creation
        // on, and SQLite gives its -wal and -shm files the same mode.
        AppHome::protectSqliteFile(spec.path);
        QSqlError error;
        {
            // The inner block ends the life of this handle before dropConnection() removes the
            // connection; `error` lives outside it because it is needed afterwards.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), spec.connection);
            db.setDatabaseName(spec.path);
            db.setConnectOptions(spec.connectOptions);
            bool ok = db.open();
            if (!ok)
                error = db.lastError();
            else if (spec.prepare)
                ok = spec.prepare(db, &error);
            if (ok) {
                AppHome::protectSqliteFile(spec.path);
                out.access = StoreAccess::ReadWrite;
                return out;
            }
        }
        dropConnection(spec.connection);
        // Qt gives the code as text: "267" becomes 267 and counts as broken, while an empty text
        // becomes 0 and does not.
        const int code = error.nativeErrorCode().toInt();
        out.reason = error.text();
        if (isBrokenFileCode(code) && !setAsideOnce) {
            if (!setAside(out.reason))
                return out;
            continue;
        }
        const QFileInfo info(spec.path);
        // A file with content may hold data, so it is never removed here, only opened for reading
        // if that works.
        if (info.exists() && info.size() > 0)
            return keepReadOnly(spec, out.reason);
        // A store that could not even begin (no room for its first page):
        // the empty file protectSqliteFile made is no store.
        if (info.exists())
            QFile::remove(spec.path);
        log(QStringLiteral("%1: cannot make %2 (%3); running without it").arg(spec.what, spec.path, out.reason));
        return out;
    }
}

} // namespace platform

#pragma once
// The one rule by which every store of the app home treats its file: a file
// that is no store (garbage, a damaged SQLite file) is set aside and a new
// one begun; a file that merely cannot be written now (a full disk, an I/O
// error, a read-only file or file system) is kept as it is and read, and the
// store runs without writing. Each case says so in the log.

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

#include <functional>

namespace platform {

//! How many set-aside copies of one file are kept (the newest).
inline constexpr int kSetAsideCopiesKept = 3;

//! Moves the file at `path` out of the way, under the time it was set aside:
//! "<path>.corrupt-<yyyyMMddHHmmss>" (a number added when that name is
//! taken), its -wal with it, its -shm dropped; of the copies of that file only
//! the newest kSetAsideCopiesKept stay. Returns the copy's path, empty when the
//! file could not be moved.
QString setAsideStoreFile(const QString& path);

//! setAsideStoreFile() for a file whose content is no store's (garbage),
//! with its log line "<what>: <path> is unreadable (<why>); moved to <copy>,
//! starting empty". Empty (and a log line saying so) when the file could not
//! be moved: then the store must not write over it in this run.
QString setAsideUnreadableFile(const QString& what, const QString& path, const QString& why);

//! What a look at an SQLite file found.
struct SqliteFileCheck {
    enum class State {
        Missing,    //!< no file (or an empty one): a new store begins
        Usable,     //!< readable, whole, writable
        Broken,     //!< not a database, damaged, or its quick check failed
        Unwritable, //!< whole as far as it can be read, but it cannot be written now
    };
    State state = State::Missing;
    QString reason; //!< SQLite's words for what is wrong
};

//! Opens the file with SQLite (never creating it) and runs its quick check.
SqliteFileCheck checkSqliteFile(const QString& path);

//! Whether an SQLite result code (primary or extended) says the file is no
//! database or is damaged, as opposed to a full disk, an I/O error, a lock.
bool isBrokenFileCode(int sqliteCode);

//! How a store came to run on its file.
enum class StoreAccess {
    Closed,    //!< nothing could be opened
    ReadWrite,
    ReadOnly,  //!< the file is read as it is and never written
};

struct SqliteStoreSpec {
    QString what;           //!< the store's name in log lines ("objectstore")
    QString path;           //!< the file; its folder exists
    QString connection;     //!< the Qt SQL connection name to add
    QString connectOptions; //!< Qt's QSQLITE options besides those of the rule
    //! Makes or checks the tables on the opened file; false with the failed
    //! statement's error in `*error` (a code of none keeps the file).
    std::function<bool(QSqlDatabase db, QSqlError* error)> prepare;
};

struct SqliteStoreOpened {
    StoreAccess access = StoreAccess::Closed;
    QString setAside; //!< where a broken file went, when it was set aside
    QString reason;   //!< why the file is set aside, read-only or closed
};

//! Opens the store's file by the rule above: on return the connection
//! `spec.connection` exists and is open unless the access is Closed (then it
//! is removed again). A file opened read-only is not prepared.
SqliteStoreOpened openSqliteStore(const SqliteStoreSpec& spec);

} // namespace platform

#pragma once
// The owner of the app's SQLite file <Documents>/userInfo.sqlite and its one
// connection, shared by every access class.

#include <QSqlDatabase>
#include <QString>

class SDBManager {
public:
    //! The one owner. It follows the app home: when the documents folder
    //! changes (a test's fresh home), the old file is closed and the new opened.
    static SDBManager& defaultDBManager();

    //! Closes and drops the one owner if it was made (the app quitting).
    static void closeDefault();

    SDBManager();
    ~SDBManager();
    SDBManager(const SDBManager&) = delete;
    SDBManager& operator=(const SDBManager&) = delete;

    //! 1 when the file existed, 0 when it did not, -1 for an absent name.
    int initializeDBWithName(const QString& fileName);
    void connect();
    //! Closes the connection; every later statement fails until the owner is
    //! made anew.
    bool close();

    QSqlDatabase dataBase() const;
    QString name() const { return name_; }

    //! The file's schema version (SQLite's user_version) this app writes.
    //! Opening an older file runs the migration steps up to it; a file of a
    //! newer app is used as it is and never written down to this version.
    static constexpr int kSchemaVersion = 1;
    //! The version of the open file (-1 when it is not open).
    int schemaVersion() const;

private:
    //! Brings an older file up to kSchemaVersion, one step per transaction.
    void migrate(QSqlDatabase db);

    QString name_;
    QString connectionName_;
};

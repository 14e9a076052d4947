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

private:
    QString name_;
    QString connectionName_;
};

#pragma once
// The accounts that have logged in on this device, with their passwords in
// cipher form.

#include "models/store/Records.h"

#include <QList>
#include <QSqlDatabase>

class SUserDB {
public:
    SUserDB();

    //! 1 when the table existed, 0 when it was made, -1 when making it failed.
    int createDataBase();
    void saveUser(const SUser& user);
    void deleteUserWithName(const QString& name);
    void deleteUserWithId(const QString& uid);
    void mergeWithUser(const SUser& user);
    //! Newest first, at most `limit`; with a row number only newer rows.
    QList<SUser> findWithUid(const QString& uid, int limit);
    bool closeDataBase();

private:
    QSqlDatabase db_;
};

#pragma once
// The logged-in user's cached contacts and groups, as the screens look them up.

#include <QString>

class GroupSetListInfo;

class ContactCache {
public:
    //! The cached name of a contact of the logged-in user; the id itself when none.
    static QString getUserNickName(const QString& userid);
    //! The cached head-picture address; the empty text when none.
    static QString getUserHeadurl(const QString& userid);
    static GroupSetListInfo getGroupInfo(const QString& groupid);
    //! Replaces the cached group; a record without `group_flag` gets "0".
    static void uploadGroupInfo(GroupSetListInfo& info);
};

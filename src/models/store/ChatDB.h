#pragma once
// The contact cache (friends, chat groups, group members) and the request
// notices of the logged-in user, over the shared SQLite connection.
//
// Make a ChatDB for each use and call createDataBase() first.

#include "models/reply/ChatContactModels.h"
#include "models/store/Records.h"

#include <QDateTime>
#include <QHash>
#include <QSqlDatabase>

class ChatDB {
public:
    ChatDB();

    //! Makes the tables that the file lacks.
    void createDataBase();

    // Friend rows -------------------------------------------------------
    void saveContactFriend(const Chat_FriendInfo& info, const QString& userid, const QString& type);
    //! Stores many friends of one scope in one transaction; false when it failed
    //! (and nothing was stored).
    bool saveContactFriends(const QList<Chat_FriendInfo>& friends, const QString& userid, const QString& type);
    void deleteWithName(const QString& friendid, const QString& userid, const QString& type);
    void deleteAllUser(const QString& userid);
    Chat_FriendInfo findNameWithfriendid(const QString& friendid, const QString& userid, const QString& type);
    //! The owner's friend rows of a scope ("-1": any), sorted by the pinyin of
    //! their names (then by name, then newest row last).
    QList<Chat_FriendInfo> findAllFriends(const QString& userid, const QString& type);

    // Group rows --------------------------------------------------------
    //! Replaces the owner's row of the group (a group is cached once).
    void seveContactGroup(GroupSetListInfo& info, const QString& userid, const QString& group_flag);
    void deleteAllGroup(const QString& userid);
    void deleteGroup(const QString& userid, const QString& groupid);
    void deleteWithReserve1(const QString& group_flag, const QString& userid);
    QList<GroupSetListInfo> findAllWithGroup(const QString& userid);
    GroupSetListInfo findNameWithGroupid(const QString& groupid, const QString& userid);

    // Group-member rows -------------------------------------------------
    void saveContactChatMember(const Chat_FriendInfo& info, const QString& userid, const QString& groupid);
    void deleteChatWithId(const QString& memberid, const QString& userid, const QString& groupid);
    Chat_FriendInfo findNameChatWithfriendid(const QString& memberid, const QString& userid, const QString& groupid);
    //! Every member row of the owner's group by member id, as
    //! findNameChatWithfriendid gives each (one query for a whole grid).
    QHash<QString, Chat_FriendInfo> findAllChatMembers(const QString& userid, const QString& groupid);

    // Request notices ---------------------------------------------------
    //! Stores the notice; only when it was stored: counts it unread, sounds the
    //! alert and posts "reloadApplyView" and "contacts_unreadnum". Fills the
    //! record's absent fields with empty texts. True when stored.
    bool saveIMInfo(IMInfo& info);
    bool selectIMInfobyfriend(const IMInfo& info);
    QList<IMInfo> findAllIMInfo(const QVariant& unused = {});
    bool updateIMInfobyfriend(const IMInfo& info);
    //! Sets the state of the owner's pending applications of that user to that group.
    bool updateGroupIMInfobyfriend(const IMInfo& info);
    void deleteAllIMInfo(const QVariant& unused = {});

    //! The new-message sound and vibration, at most once every 3 seconds in the
    //! whole process (every event makes its own ChatDB).
    void playSoundAndVibration();
    //! When the alert last sounded (shared by all ChatDB objects).
    static QDateTime lastPlaySoundDate();
    static void resetAlertLimitForTesting();

private:
    QSqlDatabase db_;
};

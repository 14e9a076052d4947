#pragma once
// Reply models of the server's contact and chat-group operations, and the two
// records the contact cache stores.

#include "models/reply/DirectoryModels.h"

class Chat_FriendInfo {
public:
    QString friendsuserid;
    QString userid;
    QString name;
    QString classname;
    QString roleid;
    QString headurl;
    QString mobile;
    QString nickname;
    QString membername;
    QString realname; //!< set by the screens before a row is stored
    //! The person's classes; absent when the reply lists none.
    std::optional<QList<MyClassInfo>> schoolList;

    static Chat_FriendInfo fromDict(const QVariant& json);
};

class Chat_FriendList {
public:
    QString code;
    QString msg;
    QList<Chat_FriendInfo> friendlist;
    QList<Chat_FriendInfo> userlist;
    QList<Chat_FriendInfo> searchuserlist;
    QList<Chat_FriendInfo> friendnicknames;
    QList<Chat_FriendInfo> chatgroupmembernames;
    QList<Chat_FriendInfo> teacherlist;

    static Chat_FriendList fromDict(const QVariant& json);
};

class Chat_GetUserName {
public:
    QString code;
    QString msg;
    QString user_name;

    static Chat_GetUserName fromDict(const QVariant& json);
};

class GroupSetListInfo {
public:
    QString groupid;
    QString chatgroupid;
    QString xqgroupid;
    QString commonflag;
    QString groupname;  //!< the empty text from a reply
    QString group_flag; //!< the cached row's list flag

    static GroupSetListInfo fromDict(const QVariant& json);
};

class GroupSetList {
public:
    QString code;
    QString msg;
    QList<GroupSetListInfo> userchatgroupsettinglist;

    static GroupSetList fromDict(const QVariant& json);
};

class ChatGroupListInfo {
public:
    QString groupid;
    QString groupname;
    QString xqgroupid;
    QString name;
    QString schoolid;
    QString schoolname;
    QString chatgroupid; //!< not read

    static ChatGroupListInfo fromDict(const QVariant& json);
};

class ChatGroupList {
public:
    QString code;
    QString msg;
    QList<ChatGroupListInfo> chatgrouplist;

    static ChatGroupList fromDict(const QVariant& json);
};

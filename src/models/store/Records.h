#pragma once
// Records of the local store's own tables.

#include <QString>

//! One request notice (a friend or group event of the IM service).
class IMInfo {
public:
    QString uid;
    QString grouptype;
    QString groupid;
    QString infouserid;
    QString groupname;
    QString createtime;
    QString commandtype;
    QString commandflag;
    QString iminfo;
};

//! One saved account; only the cipher form of the password is stored.
class SUser {
public:
    QString uid;
    QString name;
    QString description_pwd;
};

//! One chat line or conversation entry.
class ChatDetailInfo {
public:
    QString chat_id;
    QString chat_name;
    QString timestamp;
    QString content;
    QString type;
    QString content_type;
    QString sendorreceive;
};

class ChatGroup {
public:
    QString group_name;
    QString group_id;
    QString groupCount;
};

#pragma once
// Reply models of the account, session and home operations.

#include "models/reply/ReplyModel.h"

//! One school of the user; archived under "MY_ALL_SCHOOLARR".
class MySchoolInfo {
public:
    QString schoolid;
    QString schoolname;
    QString membertype;

    static MySchoolInfo fromDict(const QVariant& json);
    void encodeWithCoder(models::KeyedArchive& coder) const;
    static MySchoolInfo initWithCoder(const models::KeyedArchive& coder);
};

class UserMenuModel {
public:
    QString menuid;
    QString imgpath;
    QString clienttype;
    QString name;
    QString url;
    QString version;
    QString isMicroPortal; //!< overwritten with "1" by the home tab
    QString logoname;
    QString logo;

    static UserMenuModel fromDict(const QVariant& json);
};

class UserMenusList {
public:
    QString code;
    QString msg;
    QList<UserMenuModel> menuinfolist;

    static UserMenusList fromDict(const QVariant& json);
};

class UnreadModel {
public:
    QString code;
    QString msg;
    QString numberCount;

    static UnreadModel fromDict(const QVariant& json);
};

class VersionInfo {
public:
    QString version;
    QString url;

    static VersionInfo fromDict(const QVariant& json);
};

//! The version record comes as one object; the list always holds one entry.
class VersionList {
public:
    QString code;
    QString msg;
    QList<VersionInfo> versioninfoList;

    static VersionList fromDict(const QVariant& json);
};

class GetTags {
public:
    QString code;
    QString msg;
    QString tags;

    static GetTags fromDict(const QVariant& json);
};

class Getcoverimg {
public:
    QString code;
    QString msg;
    QString img;

    static Getcoverimg fromDict(const QVariant& json);
};

class UploadHeadImgInfo {
public:
    QString code;
    QString msg;
    QString headurl;
    QString filepath;

    static UploadHeadImgInfo fromDict(const QVariant& json);
};

//! One pushed message; its keys are upper case and every field is "%@" text.
class MyNotifyInfo {
public:
    QString notifyid;
    QString msgtype;
    QString title;
    QString url;
    QString notify_content;
    QString requestdate;

    static MyNotifyInfo fromDict(const QVariant& json);
};

class MyNotifyList {
public:
    QString code;
    QString msg;
    QList<MyNotifyInfo> msglist;

    static MyNotifyList fromDict(const QVariant& json);
};

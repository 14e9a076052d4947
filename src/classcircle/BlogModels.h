#pragma once
// The class circle's posts as the post list operations return them.

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

namespace classcircle {

class BlogClassInfo {
public:
    QString classid;
    QString classname;
    QString gradeid;
    QString gradename;
    QString schoolid;
    QString schoolname;

    static BlogClassInfo fromDict(const QVariant& json);
};

class commentInfo {
public:
    QString adddate;
    QString addgroupmemberid;
    QString addgroupmembername;
    QString adduheadurl;
    QString adduname;
    QString adduserid;
    QString contents;
    QString Id;

    static commentInfo fromDict(const QVariant& json);
};

class BlogPicInfo {
public:
    QString ID;
    QString orgfilename;
    QString picurl;
    QString srvfilename;

    static BlogPicInfo fromDict(const QVariant& json);
};

class PraiseInfo {
public:
    QString blogsid;
    QString ID;
    QString groupmemberid;
    QString groupmembername;
    QString praisedate;
    QString userid;
    QString username;

    static PraiseInfo fromDict(const QVariant& json);
};

//! One post. Lists hold posts by shared pointer: the screens change a post in
//! place and find it again by identity when a reply comes back.
class BlogInfo {
public:
    QString blogid;
    QString adddate;
    QString classid;
    QString classname;
    QString gradeid;
    QString gradename;
    QString groupmembername;
    QString groupmemberid;
    QString schoolid;
    QString schoolname;
    QList<BlogClassInfo> classinfoList;
    QString clearcontents;
    QString commentcount;
    QList<commentInfo> commentlist;
    QString contents;
    QString isexistpraise;
    QString ismanager;
    QString isopr;
    QList<BlogPicInfo> piclist;
    QString praisenum;
    QString prisecount;
    QList<PraiseInfo> praiselist;
    QString spaceimage;
    QString uheadurl;
    QString uname;
    QString userid;
    QString viewcount;
    QString isexistfavourate;
    QString favcount;
    bool isSelect = false;

    static BlogInfo fromDict(const QVariant& json);
};

using BlogInfoPtr = std::shared_ptr<BlogInfo>;

class BlogInfoList {
public:
    QString code;
    QString msg;
    QList<BlogInfoPtr> bloglist;

    static BlogInfoList fromDict(const QVariant& json);
};

//! The integer value of a flag or counter as the screens read it: the text
//! "1", the number 1 and true are 1; anything unreadable is 0.
int intValueOf(const QString& text);

} // namespace classcircle

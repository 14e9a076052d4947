#pragma once
// Reply models of the people of a class and of the user's own profile.

#include "models/reply/ReplyModel.h"

class StudentInfo {
public:
    QString studentid;
    QString name;
    QString studentcode;
    QString status;
    QString mobile;
    QString ckflag;
    QString parentinfo;
    QString userid;

    static StudentInfo fromDict(const QVariant& json);
};

class StudentList {
public:
    QString code;
    QString msg;
    QList<StudentInfo> studentlist;

    static StudentList fromDict(const QVariant& json);
};

//! One student's profile; the last user object of "userinfolist" stands, and
//! the school fields come from its first school object.
class Student_Info {
public:
    QString code;
    QString msg;
    QString studentid;
    QString mobile;
    QString name;
    QString studentcode;
    QString qqcard;
    QString schoolname;
    QString gradename;
    QString classname;
    QString classteachername;
    QString studentcount;

    static Student_Info fromDict(const QVariant& json);
};

//! A child of the user; the school fields come from its last school object.
class ChildInfo {
public:
    QString schoolid;
    QString schoolname;
    QString gradeid;
    QString gradename;
    QString classid;
    QString classname;
    QString studentid;
    QString studentname;

    static ChildInfo fromDict(const QVariant& json);
};

class ChildList {
public:
    QString code;
    QString msg;
    QList<ChildInfo> childlist;

    static ChildList fromDict(const QVariant& json);
};

class ParentClazz_other {
public:
    QString parentid;
    QString parentname;
    QString schoolname;
    QString clazzname;

    static ParentClazz_other fromDict(const QVariant& json);
};

class Clazz_other {
public:
    QString classId;
    QString schoolname;
    QString clazzname;

    static Clazz_other fromDict(const QVariant& json);
};

//! A user profile; `type` "3" fills `parentClazz`, "1" fills `ClassClazz`.
class UserInfo {
public:
    QString result;
    QString desc;
    QString user_id;
    QString user_name;
    QString type;
    QList<ParentClazz_other> parentClazz;
    QList<Clazz_other> ClassClazz;

    static UserInfo fromDict(const QVariant& json);
};

class ParentClazz {
public:
    QString parentid;
    QString parentname;
    QString classid;
    QString clazzname;

    static ParentClazz fromDict(const QVariant& json);
};

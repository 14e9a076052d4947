/*
 * Declares plain value records for directory replies, each with a static fromDict that builds it
 * from decoded JSON. List types hold the reply's code and msg and a QList of row records by value,
 * so copying a list copies its rows' state too. Values from the reply are kept as QString, counts
 * and flags included; only the check marks are bool. Several list members are called studentlist
 * whatever they hold, so go by the element type.
 */
#pragma once
// Reply models of the recipient directory: schools, classes, class teachers,
// teacher groups and their members, and the teachers of a school.

#include "models/reply/ReplyModel.h"

class LimitSchoolModel {
public:
    // A flag kept in its text form, not as a bool.
    QString canbatchsend;
    // From the reply's "id"; schoolname below comes from "name".
    QString schoolId;
    QString schoolname;
    bool isChecked = false; //!< not read from the reply

    static LimitSchoolModel fromDict(const QVariant& json);
};

class LimitSchoolList {
public:
    QString code;
    QString msg;
    QList<LimitSchoolModel> schoollist;

    static LimitSchoolList fromDict(const QVariant& json);
};

class ClassListInfo {
public:
    // From the reply's "id", as in the other class rows.
    QString classid;
    QString name;
    QString gradeid;
    QString gradename;
    // The three counts are text; convert them before calculating or sorting by number.
    QString studentcount;
    QString teachercount;
    QString parentcount;
    QString schoolName;
    QString membertype;
    QString schoolid;
    bool selected = false; //!< the pickers' check mark, not read from the reply

    static ClassListInfo fromDict(const QVariant& json);
};

class ClassList {
public:
    QString code;
    QString msg;
    // Rows that carry the pickers' selected mark; a list built from a new reply starts with none
    // selected.
    QList<ClassListInfo> classList;

    static ClassList fromDict(const QVariant& json);
};

class MyClassMemberInfo {
public:
    QString teacherid;
    QString name;
    QString mobile;
    QString course;

    static MyClassMemberInfo fromDict(const QVariant& json);
};

class MyClassMemberList {
public:
    QString code;
    QString msg;
    // Members of a class, from "memberlist".
    QList<MyClassMemberInfo> studentlist;

    static MyClassMemberList fromDict(const QVariant& json);
};

class MyClassInfo {
public:
    QString classid;
    QString name;
    QString gradeid;
    QString gradename;
    QString teachercount;
    // memberid and membername describe a member, not the class, which has classid and name.
    QString memberid;
    QString membername;

    static MyClassInfo fromDict(const QVariant& json);
};

class MyClassList {
public:
    QString code;
    QString msg;
    // Holds classes, despite its name.
    QList<MyClassInfo> studentlist;

    static MyClassList fromDict(const QVariant& json);
};

class CourseClassListInfo {
public:
    QString classid;
    QString name;
    QString gradeid;
    QString gradename;
    QString studentcount;

    static CourseClassListInfo fromDict(const QVariant& json);
};

class CourseClassList {
public:
    QString code;
    QString msg;
    QList<CourseClassListInfo> list;

    static CourseClassList fromDict(const QVariant& json);
};

class GroupTeacherInfo {
public:
    // From the reply's "id"; the school has its own schoolId.
    QString groupid;
    QString name;
    QString membercount;
    QString grouptype;
    QString issender;
    QString schoolName;
    QString schoolId;
    QString studentcount;

    static GroupTeacherInfo fromDict(const QVariant& json);
};

class TeacherGroupList {
public:
    QString code;
    QString msg;
    // Holds teacher groups, from "schgrouplist".
    QList<GroupTeacherInfo> studentlist;

    static TeacherGroupList fromDict(const QVariant& json);
};

class GroupTeacherMemberInfo {
public:
    // From the reply's "id".
    QString groupmemberid;
    QString name;
    QString workno;
    QString mobile;
    QString position;
    QString membertype;
    // Kept as the reply's text; nothing here interprets it.
    QString bind;
    QStringList parentlist; //!< the "mobile" of each parent entry

    static GroupTeacherMemberInfo fromDict(const QVariant& json);
};

class GroupTeacherMemberList {
public:
    QString code;
    QString msg;
    // Holds group members; each may bring its own list of parents' mobiles.
    QList<GroupTeacherMemberInfo> studentlist;

    static GroupTeacherMemberList fromDict(const QVariant& json);
};

class GetAllTeacherInfo {
public:
    QString tearcherid;
    QString name;
    // Read from "usercode", not from "workno".
    QString workno;
    QString mobile;
    QString position;

    static GetAllTeacherInfo fromDict(const QVariant& json);
};

class GetAllTeacherList {
public:
    QString code;
    QString msg;
    // Holds teachers, from "memberlist".
    QList<GetAllTeacherInfo> studentlist;

    static GetAllTeacherList fromDict(const QVariant& json);
};

class GetTeacherListInfo {
public:
    QString tearchid;
    QString name;
    QString mobile;
    // Read from "membertypename", so it holds the member type's name.
    QString course;

    static GetTeacherListInfo fromDict(const QVariant& json);
};

class GetTeacherList {
public:
    QString code;
    QString msg;
    QList<GetTeacherListInfo> list;

    static GetTeacherList fromDict(const QVariant& json);
};

//! One teacher's profile; the last entry of "userinfolist" stands.
class teacher_info {
public:
    // code and msg come from the top level of the reply, the fields after them from an entry of
    // "userinfolist".
    QString code;
    QString msg;
    QString workno;
    QString name;
    QString mobile;
    QString schoolname;
    QString position;

    static teacher_info fromDict(const QVariant& json);
};

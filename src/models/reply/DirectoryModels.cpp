/*
 * Turns decoded JSON replies of the recipient directory into records. A row type and a list type
 * usually work as a pair: the list's table reads "code", "msg" and one array, and the array's
 * entries become rows of the member's element type. The tables are function-local statics, built
 * once at the first call and only read afterwards. GroupTeacherMemberInfo and teacher_info do more
 * than one table build, since they also walk a nested array by hand.
 */
#include "models/reply/DirectoryModels.h"

using namespace models;

LimitSchoolModel LimitSchoolModel::fromDict(const QVariant& json) {
    using M = LimitSchoolModel;
    // The reply calls these "id" and "name"; the members are schoolId and schoolname. The compiler
    // checks the member pointers but not the key strings, so a mistyped key would show only at run
    // time.
    static const fill::Table<M> table = {
        fill::textForm("canbatchsend", &M::canbatchsend),
        fill::textForm("id", &M::schoolId),
        fill::textForm("name", &M::schoolname),
    };
    return table.build(json);
}

LimitSchoolList LimitSchoolList::fromDict(const QVariant& json) {
    using M = LimitSchoolList;
    // The key "schoollist" must match the reply; the element type comes from the member, here
    // LimitSchoolModel.
    static const fill::Table<M> table = {
        fill::text("code", &M::code),
        fill::text("msg", &M::msg),
        fill::listOf("schoollist", &M::schoollist),
    };
    return table.build(json);
}

ClassListInfo ClassListInfo::fromDict(const QVariant& json) {
    using M = ClassListInfo;
    // "id" and "schoolid" go through integerText and the remaining keys through text; keep that
    // difference when adding or copying entries. The counts stay text as well.
    static const fill::Table<M> table = {
        fill::integerText("id", &M::classid),
        fill::text("name", &M::name),
        fill::text("gradeid", &M::gradeid),
        fill::text("gradename", &M::gradename),
        fill::text("studentcount", &M::studentcount),
        fill::text("teachercount", &M::teachercount),
        fill::text("parentcount", &M::parentcount),
        fill::text("schoolname", &M::schoolName),
        fill::text("membertype", &M::membertype),
        fill::integerText("schoolid", &M::schoolid),
    };
    return table.build(json);
}

ClassList ClassList::fromDict(const QVariant& json) {
    using M = ClassList;
    // The same "classlist" key appears in MyClassList and CourseClassList, each time with another
    // row type, so the caller must pick the type that fits the request.
    static const fill::Table<M> table = {
        fill::text("code", &M::code),
        fill::text("msg", &M::msg),
        fill::listOf("classlist", &M::classList),
    };
    return table.build(json);
}

MyClassMemberInfo MyClassMemberInfo::fromDict(const QVariant& json) {
    using M = MyClassMemberInfo;
    // The row's "id" is kept as teacherid and goes through integerText, as in GetTeacherListInfo.
    static const fill::Table<M> table = {
        fill::integerText("id", &M::teacherid),
        fill::text("name", &M::name),
        fill::text("mobile", &M::mobile),
        fill::text("course", &M::course),
    };
    return table.build(json);
}

MyClassMemberList MyClassMemberList::fromDict(const QVariant& json) {
    using M = MyClassMemberList;
    // "memberlist" fills studentlist, whose rows are MyClassMemberInfo; the member's name does not
    // tell the row type.
    static const fill::Table<M> table = {
        fill::text("code", &M::code),
        fill::text("msg", &M::msg),
        fill::listOf("memberlist", &M::studentlist),
    };
    return table.build(json);
}

MyClassInfo MyClassInfo::fromDict(const QVariant& json) {
    using M = MyClassInfo;
    // These rows also appear inside contacts: Chat_FriendInfo::schoolList has this element type,
    // so a change of keys here affects the "schoolinfolist" of a contact too. Unlike in
    // ClassListInfo, "id" is read with text.
    static const fill::Table<M> table = {
        fill::text("id", &M::classid),
        fill::text("name", &M::name),
        fill::text("gradeid", &M::gradeid),
        fill::text("gradename", &M::gradename),
        fill::text("teachercount", &M::teachercount),
        fill::text("memberid", &M::memberid),
        fill::text("membername", &M::membername),
    };
    return table.build(json);
}

MyClassList MyClassList::fromDict(const QVariant& json) {
    using M = MyClassList;
    // Here "classlist" goes to studentlist, so that member holds classes.
    static const fill::Table<M> table = {
        fill::text("code", &M::code),
        fill::text("msg", &M::msg),
        fill::listOf("classlist", &M::studentlist),
    };
    return table.build(json);
}

CourseClassListInfo CourseClassListInfo::fromDict(const QVariant& json) {
    using M = CourseClassListInfo;
    // A smaller row than ClassListInfo: of the counts only "studentcount" is read, and there is no
    // school.
    static const fill::Table<M> table = {
        fill::text("id", &M::classid),
        fill::text("name", &M::name),
        fill::text("gradeid", &M::gradeid),
        fill::text("gradename", &M::gradename),
        fill::text("studentcount", &M::studentcount),
    };
    return table.build(json);
}

CourseClassList CourseClassList::fromDict(const QVariant& json) {
    using M = CourseClassList;
    static const fill::Table<M> table = {
        fill::text("code", &M::code),
        fill::text("msg", &M::msg),
        fill::listOf("classlist", &M::list),
    };
    return table.build(json);
}

GroupTeacherInfo GroupTeacherInfo::fromDict(const QVariant& json) {
    using M = GroupTeacherInfo;
    // "membercount" and "studentcount" are separate keys and neither is derived from the other.
    // "issender" stays text, so compare it as text.
    static const fill::Table<M> table = {
        fill::text("id", &M::groupid),
        fill::text("name", &M::name),
        fill::text("membercount", &M::membercount),
        fill::text("grouptype", &M::grouptype),
        fill::text("issender", &M::issender),
        fill::text("schoolname", &M::schoolName),
        fill::text("schoolid", &M::schoolId),
        fill::text("studentcount", &M::studentcount),
    };
    return table.build(json);
}

TeacherGroupList TeacherGroupList::fromDict(const QVariant& json) {
    using M = TeacherGroupList;
    // The array key is "schgrouplist", unlike the "chatgrouplist" of the chat-group replies.
    static const fill::Table<M> table = {
        fill::text("code", &M::code),
        fill::text("msg", &M::msg),
        fill::listOf("schgrouplist", &M::studentlist),
    };
    return table.build(json);
}

GroupTeacherMemberInfo GroupTeacherMemberInfo::fromDict(const QVariant& json) {
    using M = GroupTeacherMemberInfo;
    // "id" is kept as groupmemberid. "parentlist" is not in this table because its entries are
    // objects of which only one value is wanted; the loop below collects it.
    static const fill::Table<M> table = {
        fill::text("id", &M::groupmemberid),
        fill::text("name", &M::name),
        fill::text("workno", &M::workno),
        fill::text("mobile", &M::mobile),
        fill::text("position", &M::position),
        fill::text("membertype", &M::membertype),
        fill::text("bind", &M::bind),
    };
    M member = table.build(json);
    // A parent entry that is no object, or has no "mobile", adds nothing.
    const QVariantMap dict = fill::dictOf(json);
    // The mobiles are appended in the order of the loop, and duplicates stay. Since entries can be
    // skipped, an index in member.parentlist need not match the index in the reply: of three
    // entries whose second has no "mobile", the third lands at index 1.
    for (const QVariant& parent : fill::toEntries(fill::value(dict, QStringLiteral("parentlist")))) {
        const QString mobile = fill::toText(fill::value(fill::dictOf(parent), QStringLiteral("mobile")));
        // The test is for null, not for empty, so a mobile that is present but empty is still
        // added.
        if (!mobile.isNull())
            member.parentlist.append(mobile);
    }
    return member;
}

GroupTeacherMemberList GroupTeacherMemberList::fromDict(const QVariant& json) {
    using M = GroupTeacherMemberList;
    static const fill::Table<M> table = {
        fill::text("code", &M::code),
        fill::text("msg", &M::msg),
        fill::listOf("memberlist", &M::studentlist),
    };
    return table.build(json);
}

GetAllTeacherInfo GetAllTeacherInfo::fromDict(const QVariant& json) {
    using M = GetAllTeacherInfo;
    // The work number comes from "usercode" here, whereas GroupTeacherMemberInfo and teacher_info
    // read it from "workno".
    static const fill::Table<M> table = {
        fill::text("id", &M::tearcherid),
        fill::text("name", &M::name),
        fill::text("usercode", &M::workno),
        fill::text("mobile", &M::mobile),
        fill::text("position", &M::position),
    };
    return table.build(json);
}

GetAllTeacherList GetAllTeacherList::fromDict(const QVariant& json) {
    using M = GetAllTeacherList;
    // Uses the same "memberlist" key as the lists of class and group members, but with
    // GetAllTeacherInfo rows.
    static const fill::Table<M> table = {
        fill::text("code", &M::code),
        fill::text("msg", &M::msg),
        fill::listOf("memberlist", &M::studentlist),
    };
    return table.build(json);
}

GetTeacherListInfo GetTeacherListInfo::fromDict(const QVariant& json) {
    using M = GetTeacherListInfo;
    // course is filled from "membertypename"; MyClassMemberInfo fills its own course from
    // "course".
    static const fill::Table<M> table = {
        fill::integerText("id", &M::tearchid),
        fill::text("name", &M::name),
        fill::text("mobile", &M::mobile),
        fill::text("membertypename", &M::course),
    };
    return table.build(json);
}

GetTeacherList GetTeacherList::fromDict(const QVariant& json) {
    using M = GetTeacherList;
    static const fill::Table<M> table = {
        fill::text("code", &M::code),
        fill::text("msg", &M::msg),
        fill::listOf("memberlist", &M::list),
    };
    return table.build(json);
}

teacher_info teacher_info::fromDict(const QVariant& json) {
    using M = teacher_info;
    // The reply is flat in one record but nested in JSON: "code" and "msg" stand at the top, the
    // profile inside "userinfolist". Hence two tables over the same type, each applied at its own
    // level.
    static const fill::Table<M> envelope = {
        fill::text("code", &M::code),
        fill::text("msg", &M::msg),
    };
    static const fill::Table<M> user = {
        fill::text("workno", &M::workno),
        fill::text("name", &M::name),
        fill::text("mobile", &M::mobile),
        fill::text("schoolname", &M::schoolname),
        fill::text("position", &M::position),
    };
    // The envelope is built first and makes the record; the profile is then filled into it. With
    // no usable entry in the list, only code and msg have been read.
    M info = envelope.build(json);
    for (const QVariant& entry : fill::toEntries(fill::value(fill::dictOf(json), QStringLiteral("userinfolist")))) {
        // Entries that are no objects, such as text or numbers, are passed over. Every object is
        // filled into the same record, so with two of them the second writes over the first.
        if (entry.typeId() == QMetaType::QVariantMap)
            user.fillInto(info, entry);
    }
    return info;
}

/*
 * Builds the records of students, children, parents and the user's profile from reply JSON. Simple
 * records run one table over one object. The others apply several tables to the same record, each
 * to a different object of the reply or only under a condition. A table writes all its fields on
 * every run, null for missing text keys, so a later run replaces the values of an earlier one
 * instead of merging with them.
 */
#include "models/reply/PeopleModels.h"

#include "platform/core/Format.h"
#include "platform/core/Log.h"

using namespace models;

namespace {

// The object entries of the array under `key`, in order.
QVariantList objectsUnder(const QVariant& json, const char* key) {
    QVariantList out;
    for (const QVariant& entry : fill::toEntries(fill::value(fill::dictOf(json), QString::fromLatin1(key)))) {
        // Dropping other entries here lets callers take first() as the first object: [null, {...}]
        // yields one element, the object.
        if (entry.typeId() == QMetaType::QVariantMap)
            out.append(entry);
    }
    return out;
}

} // namespace

StudentInfo StudentInfo::fromDict(const QVariant& json) {
    using M = StudentInfo;
    static const fill::Table<M> table = {
        fill::text("id", &M::studentid),
        fill::text("name", &M::name),
        fill::text("studentcode", &M::studentcode),
        fill::text("status", &M::status),
        fill::text("mobile", &M::mobile),
        fill::text("ckflag", &M::ckflag),
        fill::text("parentinfo", &M::parentinfo),
        fill::text("userid", &M::userid),
    };
    return table.build(json);
}

StudentList StudentList::fromDict(const QVariant& json) {
    using M = StudentList;
    static const fill::Table<M> table = {
        fill::text("code", &M::code),
        fill::text("msg", &M::msg),
        fill::listOf("memberlist", &M::studentlist),
    };
    return table.build(json);
}

Student_Info Student_Info::fromDict(const QVariant& json) {
    using M = Student_Info;
    // The fields are split by the object they stand in: the envelope in the reply itself, the user
    // in each "userinfolist" entry, the school one level deeper.
    static const fill::Table<M> envelope = {
        fill::text("code", &M::code),
        fill::text("msg", &M::msg),
    };
    static const fill::Table<M> user = {
        fill::text("id", &M::studentid),
        fill::text("name", &M::name),
        fill::text("usercode", &M::studentcode),
        fill::text("qqcard", &M::qqcard),
        fill::text("mobile", &M::mobile),
    };
    static const fill::Table<M> school = {
        fill::text("schoolname", &M::schoolname),
        fill::text("gradename", &M::gradename),
        fill::text("classname", &M::classname),
        fill::text("classteachername", &M::classteachername),
    };
    // The count stands under a key of four blanks; no reply carries it.
    static const fill::Table<M> count = {fill::integerText("    ", &M::studentcount)};

    M info = envelope.build(json);
    for (const QVariant& object : objectsUnder(json, "userinfolist")) {
        // Runs once per user object and rewrites all five user fields, so with two objects the
        // second one's values remain, including null for a key it lacks.
        user.fillInto(info, object);
        const QVariantList schools = objectsUnder(object, "schoolinfolist");
        // first() needs a non-empty list, hence the check.
        if (!schools.isEmpty())
            school.fillInto(info, schools.first());
        // A missing count reads as "0", so studentcount is "0" once there is a user object and
        // stays null when there is none.
        count.fillInto(info, object);
    }
    return info;
}

ChildInfo ChildInfo::fromDict(const QVariant& json) {
    using M = ChildInfo;
    static const fill::Table<M> school = {
        fill::text("schoolid", &M::schoolid),
        fill::text("schoolname", &M::schoolname),
        fill::text("gradeid", &M::gradeid),
        fill::text("gradename", &M::gradename),
        fill::text("classid", &M::classid),
        fill::text("classname", &M::classname),
    };
    static const fill::Table<M> child = {
        fill::text("id", &M::studentid),
        fill::text("name", &M::studentname),
    };
    M info;
    // Each school object overwrites all six fields. If the first has gradeid "3" and the second
    // has no gradeid, the result is null, not "3".
    for (const QVariant& object : objectsUnder(json, "schoolinfolist"))
        school.fillInto(info, object);
    // id and name stand beside "schoolinfolist", not inside it. The two tables share no member, so
    // their order does not matter.
    child.fillInto(info, json);
    return info;
}

ChildList ChildList::fromDict(const QVariant& json) {
    using M = ChildList;
    static const fill::Table<M> table = {
        fill::text("code", &M::code),
        fill::text("msg", &M::msg),
        fill::listOf("childlist", &M::childlist),
    };
    return table.build(json);
}

ParentClazz_other ParentClazz_other::fromDict(const QVariant& json) {
    using M = ParentClazz_other;
    // The two forms differ when a key is missing: parentid and schoolname become the text
    // "(null)", while parentname and clazzname become null.
    static const fill::Table<M> table = {
        fill::textForm("id", &M::parentid),
        fill::text("name", &M::parentname),
        fill::textForm("schoolname", &M::schoolname),
        fill::text("clazzName", &M::clazzname),
    };
    return table.build(json);
}

Clazz_other Clazz_other::fromDict(const QVariant& json) {
    using M = Clazz_other;
    // The school's name sits in a nested object and the class's own beside it, both under "name";
    // inside() keeps them apart.
    static const fill::Table<M> table = {
        fill::textForm("classId", &M::classId),
        fill::inside("school", {fill::text("name", &M::schoolname)}),
        fill::textForm("name", &M::clazzname),
    };
    M clazz = table.build(json);
    platform::log(platform::stringWithFormat(QStringLiteral("parentClazz.clazzname:%@"), {clazz.clazzname}));
    return clazz;
}

UserInfo UserInfo::fromDict(const QVariant& json) {
    using M = UserInfo;
    static const fill::Table<M> table = {
        fill::text("result", &M::result),
        fill::text("desc", &M::desc),
        fill::textForm("id", &M::user_id),
        fill::text("name", &M::user_name),
        fill::textForm("type", &M::type),
    };
    // Each list has a table of its own so that only the one matching the type is read; the other
    // stays empty even if the reply carries it.
    static const fill::Table<M> parents = {fill::listOf("parentClazz", &M::parentClazz)};
    static const fill::Table<M> classes = {fill::listOf("clazz", &M::ClassClazz)};
    M info = table.build(json);
    // type must already be filled by the main table. Its text form makes a JSON number 3 match
    // like the string "3"; a missing type becomes "(null)", matches neither branch and leaves both
    // lists empty.
    if (info.type == QLatin1String("3"))
        parents.fillInto(info, json);
    else if (info.type == QLatin1String("1"))
        classes.fillInto(info, json);
    return info;
}

ParentClazz ParentClazz::fromDict(const QVariant& json) {
    using M = ParentClazz;
    // A missing id becomes the text "(null)", so testing parentid or classid for emptiness does
    // not detect it.
    static const fill::Table<M> table = {
        fill::textForm("parentid", &M::parentid),
        fill::text("parentname", &M::parentname),
        fill::textForm("classid", &M::classid),
        fill::text("clazzname", &M::clazzname),
    };
    return table.build(json);
}

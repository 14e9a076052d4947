/*
 * Builds the contact and chat-group records from decoded JSON replies. Each fromDict holds a table
 * that pairs a reply key with the member it fills, and table.build() makes the record from it. The
 * list types carry the reply's "code" and "msg" next to their rows. Two records need a step after
 * the table: Chat_FriendInfo for its optional class list and GroupSetListInfo for its group name.
 */
#include "models/reply/ChatContactModels.h"

using namespace models;

Chat_FriendInfo Chat_FriendInfo::fromDict(const QVariant& json) {
    using M = Chat_FriendInfo;
    // The table is static, so it is built on the first call and shared by all later ones, which
    // matters as a list reply converts row after row. Note that the key "frienduserid" and the
    // member friendsuserid are spelled differently.
    static const fill::Table<M> table = {
        fill::textForm("frienduserid", &M::friendsuserid),
        fill::textForm("userid", &M::userid),
        fill::text("name", &M::name),
        fill::text("classname", &M::classname),
        fill::text("roleid", &M::roleid),
        fill::text("headurl", &M::headurl),
        fill::text("mobile", &M::mobile),
        fill::text("nickname", &M::nickname),
        fill::text("membername", &M::membername),
    };
    M person = table.build(json);
    const QVariant schools = fill::value(fill::dictOf(json), QStringLiteral("schoolinfolist"));
    // schoolList is set only when there is at least one entry, so a missing list and an empty one
    // both leave it without a value; test has_value() before reading it.
    if (!fill::toEntries(schools).isEmpty())
        person.schoolList = fill::toList<MyClassInfo>(schools);
    return person;
}

Chat_FriendList Chat_FriendList::fromDict(const QVariant& json) {
    using M = Chat_FriendList;
    // "userinfolist" is listed twice on purpose of both members: userlist and searchuserlist are
    // filled from the same rows, as separate copies.
    static const fill::Table<M> table = {
        fill::text("code", &M::code),
        fill::text("msg", &M::msg),
        fill::listOf("friendlist", &M::friendlist),
        fill::listOf("userinfolist", &M::userlist),
        fill::listOf("userinfolist", &M::searchuserlist),
        fill::listOf("friendnicknames", &M::friendnicknames),
        fill::listOf("chatgroupmembernames", &M::chatgroupmembernames),
        fill::listOf("teacherlist", &M::teacherlist),
    };
    return table.build(json);
}

Chat_GetUserName Chat_GetUserName::fromDict(const QVariant& json) {
    using M = Chat_GetUserName;
    static const fill::Table<M> table = {
        fill::text("code", &M::code),
        fill::text("msg", &M::msg),
        fill::text("name", &M::user_name),
    };
    return table.build(json);
}

GroupSetListInfo GroupSetListInfo::fromDict(const QVariant& json) {
    using M = GroupSetListInfo;
    // "xqgroupid" fills both groupid and xqgroupid, so the two agree after a reply. In
    // ChatGroupListInfo they come from different keys.
    static const fill::Table<M> table = {
        fill::text("xqgroupid", &M::groupid),
        fill::text("chatgroupid", &M::chatgroupid),
        fill::text("xqgroupid", &M::xqgroupid),
        fill::text("commonflag", &M::commonflag),
    };
    M group = table.build(json);
    // No key supplies the name, so it is set to non-null empty text; group_flag is left untouched
    // here.
    group.groupname = QStringLiteral("");
    return group;
}

GroupSetList GroupSetList::fromDict(const QVariant& json) {
    using M = GroupSetList;
    static const fill::Table<M> table = {
        fill::text("code", &M::code),
        fill::text("msg", &M::msg),
        fill::listOf("chatgrouplist", &M::userchatgroupsettinglist),
    };
    return table.build(json);
}

ChatGroupListInfo ChatGroupListInfo::fromDict(const QVariant& json) {
    using M = ChatGroupListInfo;
    // groupid comes from "id" and groupname from "gradename", while the reply's own "name" goes to
    // name; take care not to mix up the two names.
    static const fill::Table<M> table = {
        fill::text("id", &M::groupid),
        fill::text("gradename", &M::groupname),
        fill::text("xqgroupid", &M::xqgroupid),
        fill::text("name", &M::name),
        fill::text("schoolid", &M::schoolid),
        fill::text("schoolname", &M::schoolname),
    };
    return table.build(json);
}

ChatGroupList ChatGroupList::fromDict(const QVariant& json) {
    using M = ChatGroupList;
    static const fill::Table<M> table = {
        fill::text("code", &M::code),
        fill::text("msg", &M::msg),
        fill::listOf("chatgrouplist", &M::chatgrouplist),
    };
    return table.build(json);
}

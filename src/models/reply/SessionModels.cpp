/*
 * Builds value objects for schools, menus, unread counts, versions, tags, images and notices from
 * parsed JSON. Apart from schools, a static key table inside fromDict does the reading, and list
 * replies carry code and msg beside their entries. The school table sits in a shared function
 * instead, because the archive code derives its field list from it, so that replies and the keyed
 * archive rest on one definition.
 */
#include "models/reply/SessionModels.h"

using namespace models;

namespace {

// Shared by fromDict and schoolArchive. An entry needs the archived wrapper to be meant for the
// archive as well as for the reply; a new field without it would be a reply-only field.
const fill::Table<MySchoolInfo>& schoolTable() {
    static const fill::Table<MySchoolInfo> table = {
        fill::archived(fill::textForm("schoolid", &MySchoolInfo::schoolid)),
        fill::archived(fill::textForm("schoolname", &MySchoolInfo::schoolname)),
        fill::archived(fill::textForm("membertype", &MySchoolInfo::membertype)),
    };
    return table;
}
// Derived once from schoolTable, whose static is therefore constructed first. The returned
// reference stays valid because the list is itself a static.
const auto& schoolArchive() {
    static const auto fields = schoolTable().archivedTextFields();
    return fields;
}

} // namespace

MySchoolInfo MySchoolInfo::fromDict(const QVariant& json) { return schoolTable().build(json); }

// Writes with the same field list that initWithCoder reads, so the two directions stay in step
// when the table changes. Changing that list also affects how archives saved earlier are read
// back.
void MySchoolInfo::encodeWithCoder(KeyedArchive& coder) const {
    archive::encodeTextFields(*this, coder, schoolArchive());
}

MySchoolInfo MySchoolInfo::initWithCoder(const KeyedArchive& coder) {
    // Starts from null strings, and decoding then works on this object in place.
    MySchoolInfo info;
    archive::decodeTextFields(info, coder, schoolArchive());
    return info;
}

UserMenuModel UserMenuModel::fromDict(const QVariant& json) {
    using M = UserMenuModel;
    static const fill::Table<M> table = {
        fill::text("id", &M::menuid),
        fill::text("imgpath", &M::imgpath),
        fill::text("clienttype", &M::clienttype),
        fill::text("name", &M::name),
        fill::text("url", &M::url),
        fill::text("version", &M::version),
        fill::text("isMicroPortal", &M::isMicroPortal),
        fill::text("logoname", &M::logoname),
        fill::text("logo", &M::logo),
    };
    return table.build(json);
}

UserMenusList UserMenusList::fromDict(const QVariant& json) {
    using M = UserMenusList;
    // Each entry of menuinfolist becomes a UserMenuModel, while code and msg describe the reply as
    // a whole.
    static const fill::Table<M> table = {
        fill::text("code", &M::code),
        fill::text("msg", &M::msg),
        fill::listOf("menuinfolist", &M::menuinfolist),
    };
    return table.build(json);
}

UnreadModel UnreadModel::fromDict(const QVariant& json) {
    using M = UnreadModel;
    // The count stays text, so convert it before comparing: as strings, "10" sorts before "9".
    static const fill::Table<M> table = {
        fill::text("code", &M::code),
        fill::text("msg", &M::msg),
        fill::text("count", &M::numberCount),
    };
    return table.build(json);
}

VersionInfo VersionInfo::fromDict(const QVariant& json) {
    using M = VersionInfo;
    static const fill::Table<M> table = {
        fill::text("version", &M::version),
        fill::text("url", &M::url),
    };
    return table.build(json);
}

VersionList VersionList::fromDict(const QVariant& json) {
    using M = VersionList;
    // The single versioninfo object is wrapped in a list: {"versioninfo":{"version":"2.1"}} gives
    // one entry whose version is "2.1". Callers read that entry rather than a plain member.
    static const fill::Table<M> table = {
        fill::text("code", &M::code),
        fill::text("msg", &M::msg),
        fill::one("versioninfo", &M::versioninfoList),
    };
    return table.build(json);
}

GetTags GetTags::fromDict(const QVariant& json) {
    using M = GetTags;
    static const fill::Table<M> table = {
        fill::text("code", &M::code),
        fill::text("msg", &M::msg),
        fill::text("tags", &M::tags),
    };
    return table.build(json);
}

Getcoverimg Getcoverimg::fromDict(const QVariant& json) {
    using M = Getcoverimg;
    static const fill::Table<M> table = {
        fill::text("code", &M::code),
        fill::text("msg", &M::msg),
        fill::text("coverimg", &M::img),
    };
    return table.build(json);
}

UploadHeadImgInfo UploadHeadImgInfo::fromDict(const QVariant& json) {
    using M = UploadHeadImgInfo;
    static const fill::Table<M> table = {
        fill::text("code", &M::code),
        fill::text("msg", &M::msg),
        fill::text("headurl", &M::headurl),
        fill::text("filepath", &M::filepath),
    };
    return table.build(json);
}

MyNotifyInfo MyNotifyInfo::fromDict(const QVariant& json) {
    using M = MyNotifyInfo;
    // The upper-case keys must stay as they are, since Qt's string-keyed maps compare case: "ID"
    // here and "id" in the menu table are different keys.
    static const fill::Table<M> table = {
        fill::textForm("ID", &M::notifyid),
        fill::textForm("MSGTYPE", &M::msgtype),
        fill::textForm("TITLE", &M::title),
        fill::textForm("URL", &M::url),
        fill::textForm("CONTENT", &M::notify_content),
        fill::textForm("REQUESTDATE", &M::requestdate),
    };
    return table.build(json);
}

MyNotifyList MyNotifyList::fromDict(const QVariant& json) {
    using M = MyNotifyList;
    // The envelope keys are lower case even though the keys inside the msglist entries are upper
    // case.
    static const fill::Table<M> table = {
        fill::text("code", &M::code),
        fill::text("msg", &M::msg),
        fill::listOf("msglist", &M::msglist),
    };
    return table.build(json);
}

/*
 * Turns parsed JSON replies into plain value objects. A fromDict method pairs JSON keys with
 * members in a static table, which is built on the first call and reused afterwards, and the table
 * then fills a new object from the variant. Records nest in two ways: SNClass holds a whole
 * SNSchool, while UserInfo_Class_vt flattens its school into its own members. UserInfo_vt in turn
 * carries a list of those class records.
 */
#include "models/reply/SecondPlatformModels.h"

using namespace models;

SNSchool SNSchool::fromDict(const QVariant& json) {
    using M = SNSchool;
    // Both ids land in qint64 members, unlike the text ids of UserInfo_vt, so the kind of entry
    // has to follow the member's type.
    static const fill::Table<M> table = {
        fill::number("id", &M::schoolId),
        fill::valueText("name", &M::name),
        fill::number("remote_id", &M::remoteId),
        fill::valueText("city_name", &M::cityName),
    };
    return table.build(json);
}

SNClass SNClass::fromDict(const QVariant& json) {
    using M = SNClass;
    static const fill::Table<M> table = {
        fill::number("id", &M::classId),
        fill::valueText("name", &M::name),
        fill::number("remote_id", &M::remoteId),
        fill::object("school", &M::school),
    };
    return table.build(json);
}

OAuthToken_vt OAuthToken_vt::fromDict(const QVariant& json) {
    using M = OAuthToken_vt;
    // expires_in is kept as text, so it needs converting before it can be used in arithmetic.
    static const fill::Table<M> table = {
        fill::valueText("access_token", &M::access_token),
        fill::valueText("refresh_token", &M::refresh_token),
        fill::valueText("expires_in", &M::expires_in),
        fill::valueText("scope", &M::last_gettoken),
    };
    return table.build(json);
}

UserInfo_Class_vt UserInfo_Class_vt::fromDict(const QVariant& json) {
    using M = UserInfo_Class_vt;
    // The keys id, name, type and remote_id occur at two levels. Entries under inside read from
    // the nested school object but still write to this record: {"id":"5","school":{"id":"9"}}
    // gives class_id "5" and school_id "9".
    static const fill::Table<M> table = {
        fill::valueText("id", &M::class_id),
        fill::valueText("name", &M::class_name),
        fill::valueText("type", &M::class_type),
        fill::valueText("remote_id", &M::class_remote_id),
        fill::valueText("display_order", &M::class_display_order),
        fill::valueText("available_space", &M::class_available_space),
        fill::valueText("template_id", &M::class_template_id),
        fill::inside("school",
                     {
                         fill::valueText("id", &M::school_id),
                         fill::valueText("name", &M::school_name),
                         fill::valueText("type", &M::school_type),
                         fill::valueText("remote_id", &M::school_remote_id),
                         fill::valueText("province_add", &M::school_province_add),
                         fill::valueText("city_name", &M::school_city_name),
                     }),
    };
    return table.build(json);
}

UserInfo_vt UserInfo_vt::fromDict(const QVariant& json) {
    using M = UserInfo_vt;
    // The id is stored as text here; only clazz fills something other than a string, a list of
    // class records.
    static const fill::Table<M> table = {
        fill::valueText("id", &M::vt_id),
        fill::valueText("name", &M::vt_name),
        fill::valueText("type", &M::vt_type),
        fill::valueText("sex", &M::sex),
        fill::valueText("remote_id", &M::remote_id),
        fill::valueText("province_add", &M::province_add),
        fill::valueText("nickname", &M::nickname),
        fill::valueText("profile_url", &M::profile_url),
        fill::valueText("tel", &M::tel),
        fill::valueText("login_name", &M::login_name),
        fill::valueText("dn", &M::dn),
        fill::listOf("clazz", &M::user_class),
    };
    return table.build(json);
}

ResetPWD ResetPWD::fromDict(const QVariant& json) {
    static const fill::Table<ResetPWD> table = {fill::valueText("error", &ResetPWD::error)};
    return table.build(json);
}

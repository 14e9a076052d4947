/*
 * Keeps login state in two places: a user record in process memory, and entries in user defaults.
 * The record is filled through a field table and replaced as a whole. The defaults entries outlive
 * the process and are read back by getSchoolList, getpwd and token. setToken and setToken_other
 * both write "userName", so the later call decides its value.
 */
#include "serverclient/SNUser.h"

#include "models/crypto/XXTEncrypt.h"

#include "platform/core/AppHome.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/UserDefaults.h"

namespace serverclient {

namespace {
platform::UserDefaults& defaults()
{
    return platform::UserDefaults::standard();
}
// Holds the record behind currentUser, setCurrentUser and storeUser. It is created without a user
// on the first call and returned by reference, so the setters assign straight into it.
std::optional<SNUser>& current()
{
    static std::optional<SNUser> user;
    return user;
}
} // namespace

SNUser SNUser::fromDict(const QVariant& json)
{
    using M = SNUser;
    // Built once, on the first call, and reused for later replies. Some reply keys differ from the
    // members they fill: "profile_url" goes to profile, "province_add" to province and "clazz" to
    // clazzList.
    static const models::fill::Table<M> table = {
        models::fill::number("id", &M::userId),
        models::fill::valueText("name", &M::name),
        models::fill::number("type", &M::type),
        models::fill::valueText("profile_url", &M::profile),
        models::fill::valueText("sex", &M::sex),
        models::fill::number("remote_id", &M::remoteId),
        models::fill::valueText("province_add", &M::province),
        models::fill::valueText("login_name", &M::loginName),
        models::fill::valueText("dn", &M::dn),
        models::fill::listOf("clazz", &M::clazzList),
    };
    return table.build(json);
}

std::optional<SNUser> SNUser::currentUser()
{
    // The caller gets a copy, so changing it does not alter the held record; that takes
    // setCurrentUser.
    return current();
}

void SNUser::setCurrentUser(const std::optional<SNUser>& user)
{
    current() = user;
}

void SNUser::storeUser(const QVariant& json)
{
    // The optional holds a user after this, whatever the reply contained. Clearing it takes
    // setCurrentUser with an empty optional.
    current() = fromDict(json);
}

void SNUser::setToken(const OAuthToken_new& token)
{
    defaults().setString(token.accessToken, QStringLiteral("accessToken"));
    defaults().setString(token.name, QStringLiteral("userName"));
    defaults().setString(token.userid, QStringLiteral("userid"));
    defaults().setString(token.roleid, QStringLiteral("roleid"));
    defaults().synchronize();
}

void SNUser::setSchoolList(const OAuthToken_new& token)
{
    if (token.schoolinfolist.isEmpty())
        return;
    // The key and the archive format must stay matched with getSchoolList, which unarchives this
    // same entry.
    defaults().setObject(models::archive::archivedList(token.schoolinfolist), QStringLiteral("MY_ALL_SCHOOLARR"));
    defaults().synchronize();
}

QList<MySchoolInfo> SNUser::getSchoolList()
{
    return models::archive::unarchivedList<MySchoolInfo>(defaults().arrayForKey(QStringLiteral("MY_ALL_SCHOOLARR")));
}

void SNUser::setpwd(const QString& password)
{
    const QString cipher = XXTEncrypt::encodeDES(password);
    if (cipher.isNull())
        return; // too long to encipher: keep the earlier value rather than store nothing readable
    defaults().setString(cipher, QStringLiteral("pwd"));
    defaults().synchronize();
}

QString SNUser::getpwd()
{
    const QString stored = defaults().stringForKey(QStringLiteral("pwd"));
    if (stored.isEmpty())
        return QStringLiteral("");
    const QString plain = XXTEncrypt::decryptDES(stored);
    if (plain.isNull())
        return {};
    // The kept text is the half-open range from begin to end. For two spaces, "ab" and a tab,
    // begin stops at 2 and end at 4, so mid(2, 2) gives "ab". If all is blank, begin reaches end
    // and the result is empty. Blanks between other characters stay.
    qsizetype begin = 0, end = plain.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (begin < end && blank(plain.at(begin)))
        ++begin;
    while (end > begin && blank(plain.at(end - 1)))
        --end;
    return plain.mid(begin, end - begin);
}

std::optional<OAuthToken_new> SNUser::token()
{
    const QString stored = defaults().stringForKey(QStringLiteral("accessToken"));
    if (stored.isEmpty())
        return std::nullopt;
    // Only the access token is restored; the name, user id and role id that setToken stored are
    // not read here.
    OAuthToken_new t;
    t.accessToken = stored;
    return t;
}

void SNUser::setToken_other(const UserInfo* info)
{
    // Runs before the null check, so a null info passes a null text for "userName" and leaves the
    // other entries as they were.
    defaults().setString(info ? info->user_name : QString(), QStringLiteral("userName"));
    if (!info) {
        defaults().synchronize();
        return;
    }
    platform::NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("userlogged"));
    defaults().setString(info->type, QStringLiteral("type"));
    platform::log(platform::AppHome::documents());
    platform::log(platform::stringWithFormat(QStringLiteral("[info.parentClazz count]:%d"),
                                             {int(info->parentClazz.size())}));
    // Parallel lists: the same index in each describes the same parentClazz entry, so they must
    // grow together. Two entries give "parentclassid" the list "0", "0".
    QVariantList parentIds, parentClassIds, parentClassNames;
    for (const auto& p : info->parentClazz) {
        parentIds << p.parentid;
        parentClassIds << QStringLiteral("0");
        parentClassNames << p.clazzname;
    }
    defaults().setObject(parentIds, QStringLiteral("parentid"));
    defaults().setObject(parentClassIds, QStringLiteral("parentclassid"));
    defaults().setObject(parentClassNames, QStringLiteral("parentclassname"));
    // Type "1" takes "id" from the user and the class from the first ClassClazz entry. Other types
    // take "id" and "classname" from the first parentClazz entry with a fixed "classid": a first
    // parentid of "7" stores "id" 7 and "classid" 1. If the list concerned is empty, these three
    // entries keep their earlier values.
    if (info->type == QLatin1String("1")) {
        platform::log(platform::stringWithFormat(QStringLiteral("[ClassClazz count]:%d"),
                                                 {int(info->ClassClazz.size())}));
        if (!info->ClassClazz.isEmpty()) {
            const auto& clazz = info->ClassClazz.first();
            platform::log(platform::stringWithFormat(QStringLiteral("setValue:clazz.clazzname:%@"), {clazz.clazzname}));
            defaults().setString(info->user_id, QStringLiteral("id"));
            defaults().setString(clazz.classId, QStringLiteral("classid"));
            defaults().setString(clazz.clazzname, QStringLiteral("classname"));
        }
    } else if (!info->parentClazz.isEmpty()) {
        const auto& parent = info->parentClazz.first();
        defaults().setString(parent.parentid, QStringLiteral("id"));
        defaults().setString(QStringLiteral("1"), QStringLiteral("classid"));
        defaults().setString(parent.clazzname, QStringLiteral("classname"));
    }
    defaults().synchronize();
}

} // namespace serverclient

#include "serverclient/SNUser.h"

#include "serverclient/ResultMsg.h"

#include "models/crypto/XXTEncrypt.h"

#include "platform/core/AppHome.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/UserDefaults.h"

namespace serverclient {

namespace {
qint64 number(const QVariantMap& m, const char* key)
{
    return m.value(QString::fromLatin1(key)).toLongLong();
}
platform::UserDefaults& defaults()
{
    return platform::UserDefaults::standard();
}
std::optional<SNUser>& current()
{
    static std::optional<SNUser> user;
    return user;
}
} // namespace

SNSchool SNSchool::fromDict(const QVariant& json)
{
    const QVariantMap m = json.toMap();
    SNSchool s;
    s.schoolId = number(m, "id");
    s.name = textOf(m, "name");
    s.remoteId = number(m, "remote_id");
    s.cityName = textOf(m, "city_name");
    return s;
}

SNClass SNClass::fromDict(const QVariant& json)
{
    const QVariantMap m = json.toMap();
    SNClass c;
    c.classId = number(m, "id");
    c.name = textOf(m, "name");
    c.remoteId = number(m, "remote_id");
    c.school = SNSchool::fromDict(m.value(QStringLiteral("school")));
    return c;
}

SNUser SNUser::fromDict(const QVariant& json)
{
    const QVariantMap m = json.toMap();
    SNUser u;
    u.userId = number(m, "id");
    u.name = textOf(m, "name");
    u.type = number(m, "type");
    u.profile = textOf(m, "profile_url");
    u.sex = textOf(m, "sex");
    u.remoteId = number(m, "remote_id");
    u.province = textOf(m, "province_add");
    u.loginName = textOf(m, "login_name");
    u.dn = textOf(m, "dn");
    for (const QVariant& e : m.value(QStringLiteral("clazz")).toList())
        if (e.typeId() == QMetaType::QVariantMap)
            u.clazzList.append(SNClass::fromDict(e));
    return u;
}

std::optional<SNUser> SNUser::currentUser()
{
    return current();
}

void SNUser::setCurrentUser(const std::optional<SNUser>& user)
{
    current() = user;
}

void SNUser::storeUser(const QVariant& json)
{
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
    OAuthToken_new t;
    t.accessToken = stored;
    return t;
}

void SNUser::setToken_other(const UserInfo* info)
{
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
    QVariantList parentIds, parentClassIds, parentClassNames;
    for (const auto& p : info->parentClazz) {
        parentIds << p.parentid;
        parentClassIds << QStringLiteral("0");
        parentClassNames << p.clazzname;
    }
    defaults().setObject(parentIds, QStringLiteral("parentid"));
    defaults().setObject(parentClassIds, QStringLiteral("parentclassid"));
    defaults().setObject(parentClassNames, QStringLiteral("parentclassname"));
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

/*
 * Turns reply dictionaries into token objects, tolerating missing keys and mixed value types.
 * integerValue() reads numbers, booleans and text alike and reports through ok whether there was
 * anything to read. OAuthToken_new relies on that report to tell a code of 0 from no code at all,
 * then fills its fields from the nested user record.
 */
#include "serverclient/OAuthToken_new.h"

#include "serverclient/ResultMsg.h"

#include "platform/core/Format.h"

#include <QRegularExpression>
#include <cmath>

namespace serverclient {

int integerValue(const QVariant& value, bool* ok)
{
    if (ok)
        *ok = false;
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        const double d = value.toDouble();
        // Must come before the clamp, which passes NaN through; converting NaN to int is
        // undefined.
        if (!std::isfinite(d))
            return 0;
        if (ok)
            *ok = true;
        // Clamps before the cast for the same reason: 3.9 gives 3, -3.9 gives -3 and 1e12 gives
        // 2147483647.
        return int(std::clamp(std::trunc(d), -2147483648.0, 2147483647.0));
    }
    case QMetaType::Bool:
        if (ok)
            *ok = true;
        return value.toBool() ? 1 : 0;
    case QMetaType::QString: {
        static const QRegularExpression leading(QStringLiteral("^\\s*([+-]?\\d+)"));
        const auto m = leading.match(value.toString());
        if (!m.hasMatch())
            return 0;
        if (ok)
            *ok = true;
        // Twelve characters always fit a qint64, while a longer run could overflow and make
        // toLongLong() return 0. A text of twenty nines is cut to twelve and then clamped to
        // INT32_MAX.
        const qint64 v = m.captured(1).left(12).toLongLong();
        return int(std::clamp<qint64>(v, INT32_MIN, INT32_MAX));
    }
    default:
        return 0;
    }
}

OAuthToken_new OAuthToken_new::fromDict(const QVariantMap& json)
{
    OAuthToken_new t;
    bool ok = false;
    const int code = integerValue(json.value(QStringLiteral("code")), &ok);
    t.result = ok ? code : kNoResult;
    t.desc = textValue(json.value(QStringLiteral("msg")));
    const QVariant record = json.value(QStringLiteral("userinfo"));
    // Anything but an object becomes an empty map, so the reads below need no checks of their own.
    const QVariantMap info = record.typeId() == QMetaType::QVariantMap ? record.toMap() : QVariantMap();
    t.accessToken = textValue(info.value(QStringLiteral("access_token")));
    t.userid = platform::describe(textValue(info.value(QStringLiteral("userid"))));
    t.schoolid = platform::describe(textValue(info.value(QStringLiteral("schoolid"))));
    t.name = textValue(info.value(QStringLiteral("name")));
    t.mobile = textValue(info.value(QStringLiteral("mobile")));
    t.roleid = textValue(info.value(QStringLiteral("roleid")));
    t.username = textValue(info.value(QStringLiteral("username")));
    t.schoolname = textValue(info.value(QStringLiteral("schoolname")));
    t.headurl = textValue(info.value(QStringLiteral("headurl")));
    t.usercode = textValue(info.value(QStringLiteral("usercode")));
    // Tests the raw value, not t.userid, which has been through platform::describe(). An id of
    // blanks does not count.
    t.hasUserRecord = !textValue(info.value(QStringLiteral("userid"))).trimmed().isEmpty();
    for (const QVariant& element : info.value(QStringLiteral("schoolinfolist")).toList())
        if (element.typeId() == QMetaType::QVariantMap)
            t.schoolinfolist.append(MySchoolInfo::fromDict(element));
    return t;
}

OAuthToken_other OAuthToken_other::fromDict(const QVariantMap& json)
{
    OAuthToken_other t;
    t.result = integerValue(json.value(QStringLiteral("result")));
    t.desc = textValue(json.value(QStringLiteral("desc")));
    t.accessToken = textValue(json.value(QStringLiteral("access_token")));
    t.refreshToken = textValue(json.value(QStringLiteral("refresh_token")));
    return t;
}

} // namespace serverclient

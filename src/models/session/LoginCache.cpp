/*
 * Keeps one process-wide object of lists that screens read and write directly as public fields.
 * The refill functions turn server replies into those lists, replacing the former content, and
 * clearLoginCache empties them when the user changes. Nothing here locks the lists. The emoji test
 * and the time parser are static and leave this state alone.
 */
#include "models/session/LoginCache.h"

#include "foundation/DateFormatter.h"
#include "platform/core/ResetRegistry.h"

#include <unicode/uchar.h>

LoginCache& LoginCache::shareInstance() {
    static LoginCache instance; // thread-safe one-time initialisation
    return instance;
}

LoginCache::LoginCache() = default;

void LoginCache::clearLoginCache() {
    p_list.clear();
    p_schoollist.clear();
    sms_list.clear();
    class_list.clear();
    img_list.clear();
    classCircleRoleAry.clear();
}

void LoginCache::refillSchools(const QVariant& reply) {
    p_schoollist = models::fill::toList<MySchoolInfo>(
        models::fill::value(models::fill::dictOf(reply), QStringLiteral("schoollist")));
}

// A reply with another code leaves class_list as it was, so the picker keeps its earlier schools.
bool LoginCache::refillClassList(const LimitSchoolList& reply) {
    if (reply.code != QLatin1String("0"))
        return false;
    class_list = reply.schoollist;
    return true;
}

void LoginCache::refillRoles(const QVariant& reply) {
    using namespace models::fill;
    classCircleRoleAry.clear();
    for (const QVariant& entry : toEntries(value(dictOf(reply), QStringLiteral("rolelist")))) {
        // Entries that are not maps are skipped, so a malformed element costs only itself.
        if (entry.typeId() != QMetaType::QVariantMap)
            continue;
        const QVariantMap dict = entry.toMap();
        RoleInfo role;
        role.roleid = toText(value(dict, QStringLiteral("roleid")));
        role.rolename = toText(value(dict, QStringLiteral("rolename")));
        // Prepending puts this role first wherever the reply lists it: A, TEACHER_NoManager, B
        // becomes TEACHER_NoManager, A, B.
        if (role.roleid == QLatin1String("TEACHER_NoManager"))
            classCircleRoleAry.prepend(role);
        else
            classCircleRoleAry.append(role);
    }
}

bool LoginCache::isContainEmoji(const QString& text) {
    for (qsizetype i = 0; i < text.size();) {
        char32_t cp = text.at(i).unicode();
        qsizetype units = 1;
        // Characters above U+FFFF take two units: D83D DE00 is read as U+1F600 and i moves on by
        // 2. An unpaired surrogate is tested alone.
        if (QChar::isHighSurrogate(cp) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            cp = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            units = 2;
        }
        const UChar32 c = UChar32(cp);
        if (c == 0x20E3) // combining enclosing keycap: "1⃣", "#⃣"
            return true;
        // Unicode's plain Emoji property also covers digits and "#", so testing it would report
        // "1" as an emoji.
        if (u_hasBinaryProperty(c, UCHAR_EMOJI_PRESENTATION) || u_hasBinaryProperty(c, UCHAR_EXTENDED_PICTOGRAPHIC)
            || u_hasBinaryProperty(c, UCHAR_REGIONAL_INDICATOR))
            return true;
        i += units;
    }
    return false;
}

QDateTime LoginCache::timeFromString(const QString& text) {
    return DateFormatter(QStringLiteral("yyyy-MM-dd HH:mm:ss")).dateFromString(text);
}

namespace {
// Tests put this single instance back to its start state between cases.
const platform::RegisteredReset resetRegistration(platform::ResetStage::Models, "LoginCache",
                                                  [] { LoginCache::shareInstance() = LoginCache(); });
} // namespace

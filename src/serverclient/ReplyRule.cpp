/*
 * Judges a reply by the stored type and value of its "code" entry, without converting between text
 * and numbers first.
 */
#include "serverclient/ReplyRule.h"

#include <QVariantMap>

namespace serverclient {

bool replySucceeded(const QVariant& reply)
{
    if (reply.typeId() != QMetaType::QVariantMap)
        return false;
    const QVariantMap map = reply.toMap();
    const auto it = map.constFind(QStringLiteral("code"));
    if (it == map.constEnd())
        return false;
    const QVariant& code = *it;
    switch (code.typeId()) {
    // The text must match exactly: "0" passes, while "00", "0.0" and an empty text fail.
    case QMetaType::QString:
        return code.toString() == QLatin1String("0");
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return code.toLongLong() == 0;
    case QMetaType::Double:
        return code.toDouble() == 0.0;
    default:
        return false;
    }
}

} // namespace serverclient

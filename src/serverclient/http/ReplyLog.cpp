#include "serverclient/http/ReplyLog.h"

#include "platform/core/Format.h"
#include "platform/core/Log.h"

#include <QJsonDocument>
#include <QRegularExpression>

namespace serverclient {

QString maskedReplyText(const QString& json, qsizetype maxChars)
{
    // A key naming a secret, then its value: a text (maybe cut off by the
    // cut below, so its closing quote may be missing) or a bare number or word.
    static const QRegularExpression secret(
        QStringLiteral(R"re(("[^"\\]*(?:token|pwd|passw|secret|vcode)[^"\\]*"\s*:\s*)(?:"(?:[^"\\]|\\.)*"?|[-+.\w]+))re"),
        QRegularExpression::CaseInsensitiveOption);
    const bool cut = maxChars >= 0 && json.size() > maxChars;
    QString shown = cut ? json.left(maxChars) : json;
    if (cut && shown.size() > 0 && shown.back().isHighSurrogate())
        shown.chop(1);
    shown.replace(secret, QStringLiteral("\\1\"***\""));
    if (cut)
        shown += QStringLiteral("… (%1 characters in all)").arg(json.size());
    return shown;
}

QString replyText(const QVariant& reply)
{
    const QJsonDocument doc = QJsonDocument::fromVariant(reply);
    if (doc.isNull())
        return platform::describe(reply);
    return QString::fromUtf8(doc.toJson(QJsonDocument::Compact));
}

void logReply(const QString& format, const QString& json)
{
    if (platform::logDebugEnabled(kReplyLogCategory)) {
        platform::logDebugIn(kReplyLogCategory, platform::stringWithFormat(format, {maskedReplyText(json, -1)}));
        return;
    }
    if (platform::logEnabled(kReplyLogCategory))
        platform::logIn(kReplyLogCategory, platform::stringWithFormat(format, {maskedReplyText(json)}));
}

} // namespace serverclient

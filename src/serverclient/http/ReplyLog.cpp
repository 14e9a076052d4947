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

namespace {
//! The length in UTF-16 units of valid UTF-8 text: one per character, two
//! for one beyond the basic plane (a four-byte sequence).
qsizetype utf16Length(const QByteArray& utf8)
{
    qsizetype n = 0;
    for (const char c : utf8) {
        const auto b = uchar(c);
        if ((b & 0xC0) != 0x80)
            n += b >= 0xF0 ? 2 : 1;
    }
    return n;
}

//! What maskedReplyText(QString::fromUtf8(json), maxChars) gives, decoding
//! only as much as the line shows.
QString maskedReplyUtf8(const QByteArray& json, qsizetype maxChars)
{
    // A UTF-16 unit comes from at most 3 bytes: this many bytes, less a
    // character cut in two, hold more than maxChars of them.
    const qsizetype enough = maxChars < 0 || maxChars > json.size() / 3 ? json.size() : (maxChars + 2) * 3;
    if (enough >= json.size())
        return maskedReplyText(QString::fromUtf8(json), maxChars);
    qsizetype end = enough;
    while (end > 0 && (uchar(json.at(end)) & 0xC0) == 0x80)
        --end; // not inside a character
    const QString head = QString::fromUtf8(json.constData(), end);
    QString shown = maskedReplyText(head, maxChars);
    // The head's own length stands for the whole text's in the note.
    const QString note = QStringLiteral("… (%1 characters in all)");
    shown.chop(note.arg(head.size()).size());
    return shown + note.arg(utf16Length(json));
}
} // namespace

void logReply(const QString& format, const QByteArray& json)
{
    if (platform::logDebugEnabled(kReplyLogCategory)) {
        platform::logDebugIn(kReplyLogCategory, platform::stringWithFormat(format, {maskedReplyUtf8(json, -1)}));
        return;
    }
    if (platform::logEnabled(kReplyLogCategory))
        platform::logIn(kReplyLogCategory,
                        platform::stringWithFormat(format, {maskedReplyUtf8(json, kLoggedReplyChars)}));
}

} // namespace serverclient

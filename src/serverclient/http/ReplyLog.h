#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace serverclient {

//! The logging category of the server's reply dumps ("result = %@" and the
//! like), apart from the rest of the client's lines so a person can turn them
//! off: QT_LOGGING_RULES="schoolhome.serverclient.replies.info=false". Its
//! debug level (off unless turned on: "schoolhome.serverclient.replies.debug=true")
//! writes whole replies.
inline constexpr const char* kReplyLogCategory = "schoolhome.serverclient.replies";

//! How much of a reply a usual log line shows.
inline constexpr qsizetype kLoggedReplyChars = 4096;

//! A reply's JSON text as a log shows it: the value under every key that
//! names a token, a password, a secret or a verification code masked, then
//! cut after `maxChars` characters with the reply's whole length noted
//! (a negative `maxChars` keeps it whole).
QString maskedReplyText(const QString& json, qsizetype maxChars = kLoggedReplyChars);
//! A parsed reply (or any value) as compact JSON text.
QString replyText(const QVariant& reply);
//! Writes `format` ("result = %@") with the reply in the reply category: at
//! most kLoggedReplyChars of it, or the whole of it at the category's debug
//! level when that is on; masked either way.
void logReply(const QString& format, const QString& json);
//! The same for a reply's UTF-8 text: only the part a line shows is decoded.
void logReply(const QString& format, const QByteArray& json);

} // namespace serverclient

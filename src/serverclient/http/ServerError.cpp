/*
 * Turns a failure into one log text: a phrase for its kind, with the status number for HttpStatus,
 * then a colon and the description unless that is empty, as in "HTTP status 404: Not Found".
 */
#include "serverclient/http/ServerError.h"

namespace serverclient {

QString ServerError::toString() const
{
    QString kindText;
    switch (kind) {
    case Kind::Transport: kindText = QStringLiteral("transport error"); break;
    case Kind::TimedOut: kindText = QStringLiteral("request timed out"); break;
    case Kind::HttpStatus: kindText = QStringLiteral("HTTP status %1").arg(httpStatus); break;
    case Kind::ContentType: kindText = QStringLiteral("unacceptable content type"); break;
    case Kind::Unreadable: kindText = QStringLiteral("unreadable JSON"); break;
    case Kind::InvalidArgument: kindText = QStringLiteral("invalid argument"); break;
    }
    return description.isEmpty() ? kindText : kindText + QStringLiteral(": ") + description;
}

} // namespace serverclient

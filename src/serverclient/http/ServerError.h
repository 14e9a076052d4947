#pragma once

#include <QString>

namespace serverclient {

//! Why a request took the failure path.
struct ServerError {
    enum class Kind {
        Transport,   //!< no connection, reset, DNS...
        TimedOut,    //!< no answer within the transfer time-out
        HttpStatus,  //!< a status outside 200..299
        ContentType, //!< a body of a content type that is not accepted
        Unreadable,  //!< a body that is not JSON after the fix-ups
        InvalidArgument, //!< refused before any request was made
    };
    Kind kind = Kind::Transport;
    int httpStatus = 0;
    QString description;

    //! The text of the log lines ("get token failure,reason = %@").
    QString toString() const;
};

} // namespace serverclient

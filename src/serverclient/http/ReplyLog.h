#pragma once

namespace serverclient {

//! The logging category of the server's reply dumps ("result = %@" and the
//! like), apart from the rest of the client's lines so a person can turn them
//! off: QT_LOGGING_RULES="schoolhome.serverclient.replies.info=false".
inline constexpr const char* kReplyLogCategory = "schoolhome.serverclient.replies";

} // namespace serverclient

#pragma once

#include <QString>
#include <functional>

// The category of the lines a library logs: each library target of the build
// gets its own ("schoolhome.serverclient", "schoolhome.platform.ui", ...);
// programs and tests log as "schoolhome.app".
#ifndef SCHOOLHOME_LOG_CATEGORY
#define SCHOOLHOME_LOG_CATEGORY "schoolhome.app"
#endif

namespace platform {

//! Writes one plain line (worded by the caller: "result = %@" and the like)
//! under the logging category `category`: to stderr, or to the sink a test
//! installed. Categories are Qt logging categories at the info level, so a
//! person turns them off with the usual rules, e.g.
//! QT_LOGGING_RULES="schoolhome.serverclient.replies.info=false";
//! SCHOOLHOME_LOG_CATEGORIES=1 prefixes each console line with its category.
void logIn(const char* category, const QString& line);
//! Whether lines of `category` are written.
bool logEnabled(const char* category);
//! The same at the category's debug level, which is off unless a rule turns
//! it on (QT_LOGGING_RULES="<category>.debug=true"): for dumps too long for
//! the usual log.
void logDebugIn(const char* category, const QString& line);
bool logDebugEnabled(const char* category);

namespace {
//! The app's console log, in the category of the library it is called from.
inline void log(const QString& line)
{
    logIn(SCHOOLHOME_LOG_CATEGORY, line);
}
} // namespace

using LogSink = std::function<void(const QString&)>;
//! Replaces where lines go; an empty sink restores stderr. Returns the previous sink.
LogSink setLogSink(LogSink sink);

} // namespace platform

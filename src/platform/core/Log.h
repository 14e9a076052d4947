#pragma once

#include <QString>
#include <functional>

namespace platform {

//! The app's console log: one plain line per call, worded by the caller
//! ("result = %@" and the like). Tests install a sink to read the lines.
void log(const QString& line);

using LogSink = std::function<void(const QString&)>;
//! Replaces where lines go; an empty sink restores stderr. Returns the previous sink.
LogSink setLogSink(LogSink sink);

} // namespace platform

#include "platform/core/Log.h"

#include <cstdio>
#include <mutex>

namespace platform {
namespace {
std::mutex& sinkMutex()
{
    static std::mutex m;
    return m;
}
LogSink& sinkRef()
{
    static LogSink sink;
    return sink;
}
} // namespace

void log(const QString& line)
{
    LogSink sink;
    {
        std::lock_guard lock(sinkMutex());
        sink = sinkRef();
    }
    if (sink) {
        sink(line);
        return;
    }
    const QByteArray bytes = line.toUtf8();
    std::fprintf(stderr, "%s\n", bytes.constData());
}

LogSink setLogSink(LogSink sink)
{
    std::lock_guard lock(sinkMutex());
    LogSink previous = std::move(sinkRef());
    sinkRef() = std::move(sink);
    return previous;
}

} // namespace platform

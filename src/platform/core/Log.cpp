/*
 * Checks whether a line's category is switched on, then hands the line to the installed sink or
 * prints it to stderr. logIn() and logDebugIn() differ only in the level they ask about; both end
 * in write(). The sink and the category table each have a mutex of their own.
 */
#include "platform/core/Log.h"

#include <QByteArray>
#include <QHash>
#include <QLoggingCategory>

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

// One Qt logging category per name, made on first use and kept for the run
// (Qt keeps the name's pointer and applies the filter rules to it).
const QLoggingCategory& categoryNamed(const char* name)
{
    static std::mutex m;
    static QHash<QByteArray, const QLoggingCategory*> categories;
    std::lock_guard lock(m);
    const QByteArray key(name);
    if (const QLoggingCategory* c = categories.value(key))
        return *c;
    // The key's copy does not help here: the category needs a C string that lives as long as it
    // does, whatever becomes of the caller's.
    const char* kept = qstrdup(name);
    auto* c = new QLoggingCategory(kept, QtInfoMsg);
    categories.insert(key, c);
    return *c;
}
} // namespace

bool logEnabled(const char* category)
{
    return categoryNamed(category).isInfoEnabled();
}

namespace {
void write(const char* category, const QString& line)
{
    LogSink sink;
    {
        // The sink is copied under the lock and called outside it, so a sink that logs or calls
        // setLogSink() does not deadlock.
        std::lock_guard lock(sinkMutex());
        sink = sinkRef();
    }
    if (sink) {
        sink(line);
        return;
    }
    static const bool prefixed = qEnvironmentVariableIntValue("SCHOOLHOME_LOG_CATEGORIES") != 0;
    const QByteArray bytes = line.toUtf8();
    if (prefixed)
        std::fprintf(stderr, "[%s] %s\n", category, bytes.constData());
    else
        std::fprintf(stderr, "%s\n", bytes.constData());
}
} // namespace

void logIn(const char* category, const QString& line)
{
    if (logEnabled(category))
        write(category, line);
}

bool logDebugEnabled(const char* category)
{
    return categoryNamed(category).isDebugEnabled();
}

void logDebugIn(const char* category, const QString& line)
{
    if (logDebugEnabled(category))
        write(category, line);
}

LogSink setLogSink(LogSink sink)
{
    std::lock_guard lock(sinkMutex());
    LogSink previous = std::move(sinkRef());
    sinkRef() = std::move(sink);
    return previous;
}

} // namespace platform

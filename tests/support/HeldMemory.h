#pragma once
// What the test process holds of the system's memory, for tests that bound
// what a screen keeps per row of a long list: resident bytes, taken at two
// rests and compared. Large blocks (a reply's text, a server's send buffer)
// are given their own mappings, so a buffer freed between the two readings
// is gone from both, and only what stays behind counts.

#include "platform/core/FreeMemory.h"

#include <QFile>
#include <QtGlobal>

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <unistd.h>

namespace testsupport {

//! Whether this build's allocator is the C library's: under the address
//! sanitizer blocks are held back on purpose and pools work otherwise, so a
//! bound on what stays resident means nothing there.
inline bool residentMemoryMeasurable()
{
#if defined(__SANITIZE_ADDRESS__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return false;
#else
    return true;
#endif
#else
    return true;
#endif
}

//! Resident bytes of this process (/proc/self/statm); -1 when unreadable.
inline qint64 residentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : -1;
}

//! Bytes the C library has handed out and not had back, in every pool and
//! in the blocks mapped on their own: what the process holds, without the
//! free pages the pools keep (which make resident bytes noisy). -1 where
//! the C library does not tell.
inline qint64 heapInUseBytes()
{
#if defined(__GLIBC__)
    const struct mallinfo2 m = mallinfo2();
    return qint64(m.uordblks + m.hblkhd);
#else
    return -1;
#endif
}

//! Blocks of 256 KB and more in mappings of their own, whatever was freed
//! before (the C library otherwise raises that bound after a large free and
//! keeps the next large buffers in its pools).
inline void largeBlocksMapped()
{
    platform::keepLargeBlocksMapped();
}

} // namespace testsupport

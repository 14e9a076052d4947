#include "platform/ui/images/FontFiles.h"

#include <QFile>

#include <sys/mman.h>

namespace ui {

void releaseFontFilePages()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return;
    // "start-end perms offset device inode path", one mapping a line.
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 6 || !fields[1].startsWith("r") || fields[1].contains('w'))
            continue;
        const QByteArray path = fields.mid(5).join(' ').toLower();
        if (!path.endsWith(".ttf") && !path.endsWith(".ttc") && !path.endsWith(".otf") && !path.endsWith(".otc"))
            continue;
        const QList<QByteArray> range = fields[0].split('-');
        bool okStart = false, okEnd = false;
        const quintptr start = range.value(0).toULongLong(&okStart, 16);
        const quintptr end = range.value(1).toULongLong(&okEnd, 16);
        if (!okStart || !okEnd || end <= start)
            continue;
        // A read-only private mapping of a file: pages dropped here are read
        // again from the file when touched.
        void* at = reinterpret_cast<void*>(start);
        ::madvise(at, end - start, MADV_RANDOM);
        ::madvise(at, end - start, MADV_DONTNEED);
    }
}

} // namespace ui

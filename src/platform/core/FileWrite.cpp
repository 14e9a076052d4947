#include "platform/core/FileWrite.h"

#include "platform/core/RunLoop.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

namespace platform {

namespace {

//! The queue that pushes replaced files to the disk, in order.
DispatchQueue& diskQueue()
{
    static std::shared_ptr<DispatchQueue> queue = DispatchQueue::serial(QStringLiteral("cn.schoolhome.files.disk"));
    return *queue;
}

void syncToDisk(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::close(fd);
}

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, std::size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        left -= n;
    }
    return true;
}

} // namespace

bool replaceFileContents(const QString& path, const QByteArray& bytes)
{
    static std::atomic<unsigned> counter{0};
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temporary = target + ".tmp-" + QByteArray::number(qint64(::getpid())) + '-'
        + QByteArray::number(counter.fetch_add(1));
    // Owner-only from its creation on: the files of the home hold secrets.
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool written = writeAll(fd, bytes);
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || std::rename(temporary.constData(), target.constData()) != 0) {
        ::unlink(temporary.constData());
        return false;
    }
    // An existing file's mode goes with it: the new one is owner-only too.
    diskQueue().async([target] { syncToDisk(target); });
    return true;
}

void waitForFileWrites()
{
    diskQueue().waitIdle();
}

} // namespace platform

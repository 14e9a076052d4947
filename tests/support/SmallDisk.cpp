/*
 * Mounts a tmpfs over a folder, fills it, frees it or remounts it read-only, and reruns the
 * current test in a child process where that mount is possible. runCurrentTestInside starts the
 * child through unshare with an environment variable set to 1; inside() reads it, and the
 * constructor mounts only when it is there. The other calls work on the mounted folder, and the
 * destructor detaches it.
 */
#include "support/SmallDisk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace testsupport {

namespace {
constexpr const char* kInsideVariable = "SCHOOLHOME_SMALL_DISK_INSIDE";

QString fillerPath(const QString& folder) { return folder + QStringLiteral("/.filler"); }
} // namespace

SmallDisk::SmallDisk(const QString& folder, qint64 bytes) : folder_(folder)
{
    // Without this check a run as root would mount over the folder in the namespace it shares with
    // other processes.
    if (!inside()) {
        error_ = QStringLiteral("only inside the test's own mount namespace");
        return;
    }
    QDir().mkpath(folder_);
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    if (::mount("tmpfs", QFile::encodeName(folder_).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData()) != 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    mounted_ = true;
}

SmallDisk::~SmallDisk()
{
    // A lazy unmount succeeds even while files on the disk are still open, where a plain one would
    // fail as busy.
    if (mounted_)
        ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
}

bool SmallDisk::fill()
{
    const QByteArray path = QFile::encodeName(fillerPath(folder_));
    // Appending lets a second fill() go on behind the existing filler; writing over its blocks
    // would succeed without using up room.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(64 * 1024, 'f');
    // Large blocks first, then single bytes for the last part of a page.
    for (qsizetype size = block.size(); size >= 1; size /= 16) {
        // Each size, 65536, 4096, 256, 16 and 1, is written until a write falls short or fails; 1
        // / 16 is 0 and ends the outer loop.
        while (::write(fd, block.constData(), std::size_t(size)) == size) {
        }
    }
    ::close(fd);
    return freeBytes() == 0;
}

void SmallDisk::release()
{
    QFile::remove(fillerPath(folder_));
}

bool SmallDisk::setReadOnly(bool readOnly)
{
    if (!mounted_)
        return false;
    // A remount replaces the flags, so nosuid and nodev are given again; without options tmpfs
    // keeps its size. Turning it read-only fails while a file on it is open for writing.
    const unsigned long flags = MS_REMOUNT | MS_NOSUID | MS_NODEV | (readOnly ? MS_RDONLY : 0);
    return ::mount("tmpfs", QFile::encodeName(folder_).constData(), "tmpfs", flags, nullptr) == 0;
}

qint64 SmallDisk::freeBytes() const
{
    struct statvfs s {};
    if (::statvfs(QFile::encodeName(folder_).constData(), &s) != 0)
        return -1;
    return qint64(s.f_bavail) * qint64(s.f_frsize);
}

bool SmallDisk::inside()
{
    return qEnvironmentVariableIntValue(kInsideVariable) == 1;
}

SmallDisk::Outcome SmallDisk::runCurrentTestInside(QString* output)
{
    // Null outside a running test, so this must be called from one.
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const QString filter = QStringLiteral("--gtest_filter=%1.%2")
                               .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kInsideVariable), QStringLiteral("1"));
    // A user namespace of our own where unprivileged ones are allowed; else,
    // as root, a mount namespace alone.
    const QList<QStringList> ways{{QStringLiteral("--user"), QStringLiteral("--map-root-user"), QStringLiteral("--mount")},
                                  {QStringLiteral("--mount")}};
    QString refused;
    for (const QStringList& way : ways) {
        QProcess child;
        child.setProcessEnvironment(environment);
        // unshare complains on the error stream; merged, its refusal shows up in the text checked
        // below.
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QStringLiteral("unshare"),
                    way + QStringList{QCoreApplication::applicationFilePath(), filter});
        if (!child.waitForStarted(10000)) {
            *output = QStringLiteral("unshare cannot be started: ") + child.errorString();
            return Outcome::Unavailable;
        }
        if (!child.waitForFinished(180000)) {
            child.kill();
            child.waitForFinished();
            *output = QStringLiteral("the run on the small disk did not end\n") + QString::fromLocal8Bit(child.readAll());
            return Outcome::Failed;
        }
        const QString printed = QString::fromLocal8Bit(child.readAll());
        // unshare itself refuses before the test program runs.
        if (printed.startsWith(QLatin1String("unshare:"))) {
            refused += printed;
            continue;
        }
        *output = printed;
        // Exit code 0 is not enough: a skipped test, or a filter that matches none, ends with 0
        // too.
        if (child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
            printed.contains(QLatin1String("[  PASSED  ] 1 test")))
            return Outcome::Passed;
        return printed.contains(QLatin1String("[  SKIPPED ] 1 test")) ? Outcome::Unavailable : Outcome::Failed;
    }
    *output = QStringLiteral("no mount namespace for a small file system: ") + refused.trimmed();
    return Outcome::Unavailable;
}

} // namespace testsupport

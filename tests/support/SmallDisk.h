#pragma once
// A real small file system for full-disk tests: a tmpfs of a few MB mounted
// over a folder (the test's app home), in a mount namespace that only the
// test's own process sees. A test starts with
//
//     SCHOOLHOME_ON_SMALL_DISK();
//     testsupport::SmallDisk disk(home());
//
// Run by the suite, the macro runs the same test once more in a process of
// its own inside a new mount namespace (unshare), and takes that run's
// verdict; inside it, the rest of the test runs. Where no namespace can be
// made (no unprivileged user namespaces and no root), the test is skipped.

#include <QString>

#include <gtest/gtest.h>

namespace testsupport {

class SmallDisk {
public:
    //! Mounts a tmpfs of `bytes` over `folder` (made when missing).
    explicit SmallDisk(const QString& folder, qint64 bytes = 2 * 1024 * 1024);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    QString error() const { return error_; }
    //! Fills what is left of it with a file of its own, so that the next
    //! write that needs room fails; false when it could not.
    bool fill();
    //! Gives the room back.
    void release();
    //! Mounts the file system again read-only (true) or writable (false):
    //! a read-only disk even for root, whom file modes do not stop.
    bool setReadOnly(bool readOnly);
    //! Bytes the file system still has free.
    qint64 freeBytes() const;

    //! Whether this process is the run inside the namespace.
    static bool inside();
    enum class Outcome { Passed, Failed, Unavailable };
    //! Runs the current test again inside a new mount namespace; `output`
    //! gets what that run printed (or why it could not run).
    static Outcome runCurrentTestInside(QString* output);

private:
    QString folder_;
    QString error_;
    bool mounted_ = false;
};

} // namespace testsupport

#define SCHOOLHOME_ON_SMALL_DISK()                                                                  \
    do {                                                                                            \
        if (!::testsupport::SmallDisk::inside()) {                                                  \
            QString output_;                                                                        \
            switch (::testsupport::SmallDisk::runCurrentTestInside(&output_)) {                     \
            case ::testsupport::SmallDisk::Outcome::Passed: return;                                 \
            case ::testsupport::SmallDisk::Outcome::Unavailable: GTEST_SKIP() << output_.toStdString(); \
            case ::testsupport::SmallDisk::Outcome::Failed: FAIL() << output_.toStdString();        \
            }                                                                                       \
        }                                                                                           \
    } while (0)

#pragma once

#include "platform/core/NotificationCenter.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

//! Readable failure messages for Qt texts.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace testsupport {

//! Base fixture: each test gets its own app home, a virtual clock, every
//! single instance registered with platform::ResetRegistry put back to its
//! start state (before and after the test), and a record of the log lines
//! and notifications of its run. Screen tests use ScreenTest (ScreenTest.h).
class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    //! Moves the virtual clock on, firing due timers and delayed tasks.
    void advance(double seconds);
    //! Runs the main-queue tasks posted so far.
    void drain();
    //! Runs the Qt event loop (network, worker callbacks) until `done` or `timeoutMs`.
    [[nodiscard]] bool waitUntil(const std::function<bool()>& done, int timeoutMs = 20000);
    //! Runs the Qt event loop for `ms` of real time: the window in which
    //! something that must not happen (a second answer, a stray request)
    //! would show. Only for such checks, where no later event marks the end;
    //! to wait for something, use waitUntil().
    void quietFor(int ms);

    QString home() const;
    const QStringList& logLines() const { return logs_; }
    bool logged(const QString& needle) const;
    const std::vector<platform::Notification>& posted() const { return notifications_; }
    QStringList postedNames() const;

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QStringList logs_;
    std::vector<platform::Notification> notifications_;
};

} // namespace testsupport

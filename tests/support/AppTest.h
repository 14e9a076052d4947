#pragma once

#include "platform/core/NotificationCenter.h"

#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace testsupport {

//! Base fixture: each test gets its own app home, a virtual clock, and a record
//! of the log lines and notifications of its run.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    //! Moves the virtual clock on, firing due timers and delayed tasks.
    void advance(double seconds);
    //! Runs the main-queue tasks posted so far.
    void drain();
    //! Runs the Qt event loop (network, worker callbacks) until `done` or `timeoutMs`.
    bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000);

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

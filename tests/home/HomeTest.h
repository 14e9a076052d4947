#pragma once

#include "core/LoopbackServer.h"
#include "platform/testing/TestDriver.h"
#include "support/ScreenTest.h"

#include <QString>

#include <functional>

namespace ui {
class NavigationController;
class ViewController;
}

namespace hometest {

//! A screen test of the home folder: the loopback server with the home
//! fixtures (its address is also the web host), user 1001 logged in, and a
//! navigation controller whose root is a plain screen.
class HomeTest : public testsupport::ScreenTest {
protected:
    void SetUp() override;
    void TearDown() override;
    int requestsTo(const QString& path) const { return int(server().requestsTo(path).size()); }
    loopback::RecordedRequest lastTo(const QString& path) const;
    //! Runs the event loop, the main queue and due timers until `done`.
    [[nodiscard]] bool until(const std::function<bool()>& done, int timeoutMs = 20000);
    //! Until `count` requests reached `path` and their replies were handled.
    bool untilRequests(const QString& path, int count = 1);
    //! Pushes `screen` over the root and lets the push finish.
    void open(ui::ViewController* screen);
    ui::ViewController* top() const;
    //! Back on the top screen from one opened over it (it appears again).
    void comeBack();
    static void settle() { ui::TestDriver::settle(); }
    static QString overlayText();
    static QString alertMessage();

    ui::NavigationController* nav_ = nullptr;
    ui::ViewController* root_ = nullptr;
};

} // namespace hometest

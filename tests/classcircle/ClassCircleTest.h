#pragma once

#include "core/LoopbackServer.h"
#include "platform/testing/TestDriver.h"
#include "support/ScreenTest.h"

#include <functional>

namespace ui {
class NavigationController;
class ViewController;
}

namespace classcircletest {

//! A screen test of the class circle: the loopback server with the class
//! circle's fixtures, the user 2001 (李老师) logged in with one class, and a
//! navigation controller over a plain root screen.
class ClassCircleTest : public testsupport::ScreenTest {
protected:
    void SetUp() override;
    int requestsTo(const QString& path) const { return int(server().requestsTo(path).size()); }
    loopback::RecordedRequest lastTo(const QString& path) const;
    QString lastValue(const QString& path, const QString& key) const;
    [[nodiscard]] bool until(const std::function<bool()>& done, int timeoutMs = 20000);
    //! Until `count` requests reached `path` and their replies were handled.
    bool untilRequests(const QString& path, int count = 1);
    void open(ui::ViewController* screen);
    ui::ViewController* top() const;
    static QString overlayText();
    //! The screen checked against its reference once every post picture on it has come.
    void screenshot(const QString& name);

    ui::NavigationController* nav_ = nullptr;
    ui::ViewController* root_ = nullptr;
};

} // namespace classcircletest

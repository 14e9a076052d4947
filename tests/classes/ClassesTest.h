#pragma once

#include "core/LoopbackServer.h"
#include "platform/ui/TestDriver.h"
#include "support/ScreenTest.h"

#include <QJsonObject>
#include <QString>

namespace ui {
class NavigationController;
class TableView;
class ViewController;
}

namespace classestest {

//! A screen test of the classes screens: the common screen-test fixture,
//! the loopback server with the class fixtures, and a navigation controller
//! whose root is a plain screen (so that pops have somewhere to go).
class ClassesTest : public testsupport::ScreenTest {
protected:
    void SetUp() override;
    int requestsTo(const QString& path) const { return int(server().requestsTo(path).size()); }
    loopback::RecordedRequest lastTo(const QString& path) const;

    //! Runs the event loop, the main queue and due timers until `done`.
    bool until(const std::function<bool()>& done, int timeoutMs = 5000);
    //! Until `count` requests reached `path` and their replies were handled.
    bool untilRequests(const QString& path, int count = 1);

    //! Pushes `screen` over the root and lets the push finish.
    void open(ui::ViewController* screen);
    ui::ViewController* top() const;
    ui::NavigationController* nav() const { return nav_; }

    //! The overlay's text now (message or loading text), empty when none shows.
    static QString overlayText();
    static bool overlayShowsLoading();
    //! The texts of every row of a table, read through its data source.
    static QStringList rows(ui::TableView* table, int section = -1);
    static void screenshot(const QString& name) { screenshotForReview(name); }

    ui::NavigationController* nav_ = nullptr;
    ui::ViewController* root_ = nullptr;
};

} // namespace classestest

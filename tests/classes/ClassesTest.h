#pragma once

#include "support/ServerScreenTest.h"

#include <QImage>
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
class ClassesTest : public testsupport::ServerScreenTest {
protected:
    void SetUp() override;

    ui::ViewController* top() const;
    ui::NavigationController* nav() const { return nav_; }

    static bool overlayShowsLoading();
    //! The texts of every row of a table, read through its data source.
    static QStringList rows(ui::TableView* table, int section = -1);
    //! A picture of the screen for a person to look at.
    static QImage screenshot(const QString& name) { return screenshotForReview(name); }
    //! The bar is drawn as the app draws it: orange, with the white back arrow at its left.
    static bool barShowsTheAppsOrangeAndAWhiteBackArrow(const QImage& shot);
};

} // namespace classestest

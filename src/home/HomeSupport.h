#pragma once

#include <QColor>
#include <QString>

namespace ui {
class Button;
class Label;
class NavigationController;
class View;
class ViewController;
}

namespace home {

//! The navigation controller at the window's root (the main tabs'), else the
//! screen's own.
ui::NavigationController* rootNavigation(ui::ViewController* from);
//! The stored user id ("" when none).
QString storedUserId();
//! "#RRGGBB" as a colour.
QColor hex(const QString& text);
//! A one-button alert ("确定") without a title, or with one.
void showAlert(const QString& message, const QString& title = QString());
//! A custom bar button of `width` x `height` whose background image (or image,
//! when `asImage`) is `image`.
ui::Button* barButton(double width, double height, const QString& image, bool asImage = false);
//! Where a screen's content starts below a translucent navigation bar (64), else 0.
double contentTop(ui::ViewController* screen);
//! Loads the home folder's pictures and texts (once).
void loadResources();

} // namespace home

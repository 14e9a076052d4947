// The screen walk's keyboard rules (WalkKeyboardTest.cpp), run on every
// screen it opens.
#pragma once

#include <QStringList>

#include <functional>

namespace ui {
class NavigationController;
class ViewController;
} // namespace ui

namespace apptest::walk {

//! With each of the screen's fields editing (tapped as a person does):
//! - the drawn return key's title is the title of that field's return key
//!   kind, also after a click into another field, focused by code (the
//!   keyboard down or up), after Tab, after Return and the drawn return key,
//!   with its kind changed while it edits, and after a wheel notch;
//! - ten wheel notches down and back up leave the navigation bar (or the
//!   screen's own bar) where it was, and the wheel opens no band between
//!   the screen's last control and the keyboard.
//! Names what broke a rule; `settle` lets the screen's requests and
//! transitions finish. A Return that leaves the screen ends the round.
QStringList keyboardFaults(ui::ViewController* screen, ui::NavigationController* nav, const std::function<void()>& settle);

//! Wheels every scrollable area of the screen (lists, scroll and text views,
//! web pages) any number of notches either way, with no keyboard and with
//! the first field editing: the navigation bar, the tab bar and the bar the
//! screen draws itself stay where they were drawn.
QStringList wheelFaults(ui::ViewController* screen, ui::NavigationController* nav, const std::function<void()>& settle);

} // namespace apptest::walk

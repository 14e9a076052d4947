// The screen walk's reading rules (WalkReadingTest.cpp), run on every screen
// it opens at one phone size.
#pragma once

#include <QStringList>

namespace apptest::walk {

//! What a person with a screen reader hears on the phone now, walked as a
//! reader's object navigation walks the accessibility bus, checked against
//! what the screen draws:
//! - no node's name is a picture file's base name ("back", "yd");
//! - no push button (nor a cell with nothing in it to hear, which presses as
//!   one) is nameless;
//! - no node lies outside the part of the screen where it is drawn and
//!   uncovered (under a bar, a screen's own bottom bar, the status bar, an
//!   alert's dimming, or past the screen's edge);
//! - every text a label draws where it is seen is in some node's name;
//! - the order is the drawn order: the status bar, the navigation bar, the
//!   content line by line from the top of what is seen of each (a line left
//!   to right), the tab bar.
//! Each fault is named with its rule ("picture name: ...").
QStringList readingFaults();

} // namespace apptest::walk

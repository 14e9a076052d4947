#pragma once

#include "platform/testing/TestDriver.h"

namespace ui {

//! Double-clicks the centre of `view` as the window system delivers a double
//! click: press, release, then, 0.2 s after the first press, the second press
//! (marked as making a double click) and the double-click event, then its
//! release. False, with a miss reported, where tap() would be.
bool doubleClick(View* view, TestDriver::Where where = TestDriver::Where::current());
//! The same at a point of the phone screen.
void doubleClickAt(const Point& screenPoint);
//! The second click of a double click alone, for a test that lets the first
//! click's work run before it: the second press as the window system sends
//! it (within its double-click interval of the last click there), then its release.
void secondClickAt(const Point& screenPoint);

} // namespace ui

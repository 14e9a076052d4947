#pragma once

namespace ui {

class ViewController;

//! A screen whose view runs on under a translucent navigation bar: the scroll
//! view that is its view or the view's first subview gets the part of it the
//! bar covers as extra top inset; the share given before is taken back first,
//! so the screen's own insets stay as it set them.
void adjustScrollInsetsForBars(ViewController* screen);

} // namespace ui

#pragma once

namespace ui {
class ViewController;
}

//! Where the content of `screen` starts: below the status and navigation bars
//! when its navigation bar is shown, translucent and lies over the top of its
//! view; else 0 (no navigation controller, a hidden or opaque bar, a view
//! already laid out below the bar).
double contentTop(ui::ViewController* screen);

#pragma once

#include <functional>

class QWidget;

namespace ui {

//! Runs `work` once, just before `widget` paints for the first time (inside
//! that paint event, before the widget draws): what only a painted widget
//! needs stays out of the work before a screen's first frame, and out of it
//! for good while the widget stays hidden. Dropped with the widget.
void beforeFirstPaint(QWidget* widget, std::function<void()> work);

} // namespace ui

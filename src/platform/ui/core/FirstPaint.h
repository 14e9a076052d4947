#pragma once

#include <functional>

class QWidget;

namespace ui {

//! Runs `work` once, just before `widget` paints for the first time (inside
//! that paint event, before the widget draws): what only a painted widget
//! needs stays out of the work before a screen's first frame, and out of it
//! for good while the widget stays hidden. Dropped with the widget.
void beforeFirstPaint(QWidget* widget, std::function<void()> work);

//! Runs `work` once on the main thread, as soon as `widget`'s first paint is
//! done (queued behind that paint, so the frame reaches the screen first):
//! for launch work that nothing in the first frame needs. Dropped with the
//! widget.
void afterFirstFrame(QWidget* widget, std::function<void()> work);

} // namespace ui

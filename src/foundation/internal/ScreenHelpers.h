#pragma once

#include "platform/ui/controls/Button.h"

namespace ui {
class ViewController;
}

namespace foundation {

//! Dismisses the modal presentation the screen belongs to (the screen itself,
//! or the navigation controller it was presented in), animated.
void dismissPresentation(ui::ViewController* controller);

//! A plain text button for a navigation bar.
ui::Button* textBarButton(const QString& title, const ui::Rect& frame, std::function<void()> action);

} // namespace foundation

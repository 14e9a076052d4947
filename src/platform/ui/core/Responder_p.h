#pragma once

#include "platform/ui/core/Responder.h"

namespace ui {
//! Makes the first responder resign when it lies within `root`; with `force`
//! its should-end-editing hook is still asked but cannot keep the keyboard.
bool resignResponderWithin(QWidget* root, bool force);
//! Resigns `responder` whatever its should-end-editing hook answers (the hook
//! still runs, so a screen hears that editing ends): a view that leaves its
//! window, or a forced end of editing, takes the keyboard with it.
void resignForced(ResponderView* responder);
//! Whether `w` shows in its window: neither it nor a superview is hidden in
//! the phone's sense (the top-level window itself does not count).
bool showsInWindow(const QWidget* w);
//! Held while a field's return key is pressed. A field the return hands the
//! keyboard to that does not show (it or a superview hidden) passes it on to
//! the next field after it that shows, else editing ends: keys typed after
//! a return never go to a field no one sees.
class ReturnKeyPress {
public:
    ReturnKeyPress();
    ~ReturnKeyPress();
    ReturnKeyPress(const ReturnKeyPress&) = delete;
    ReturnKeyPress& operator=(const ReturnKeyPress&) = delete;
    static bool active();

private:
    bool was_;
};
//! Installs the accessibility factory of the kit's views (once); the
//! accessibility folder's, lent to every view through `coreHooks()`.
void installAccessibility();
//! A view with this property true is read through its parent and is no
//! node of its own on the accessibility bus (a button's title label).
inline constexpr const char* kReadByParent = "ui_readByParent";
//! The name a screen reader gives a control that shows only a picture: the
//! picture's name without its file extension ("back.png" reads "back").
QString spokenPictureName(const QString& imageName);
//! A view with this property true holds a Qt editor that is the field on
//! the bus: the view is a Grouping named only by an explicit label.
inline constexpr const char* kEditorInside = "ui_editorInside";
//! Set on a navigation controller's content area (the screens below its bar):
//! the keyboard manager lifts the screen there, and the bar stays.
inline constexpr const char* kBarContent = "ui_barContent";
} // namespace ui

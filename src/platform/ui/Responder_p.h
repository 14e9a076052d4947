#pragma once

#include "platform/ui/Responder.h"

namespace ui {
//! Installs the accessibility factory of the kit's views (once).
void installAccessibility();
//! A view with this property true is read through its parent and is no
//! node of its own on the accessibility bus (a button's title label).
inline constexpr const char* kReadByParent = "ui_readByParent";
//! A view with this property true holds a Qt editor that is the field on
//! the bus: the view is a Grouping named only by an explicit label.
inline constexpr const char* kEditorInside = "ui_editorInside";
} // namespace ui

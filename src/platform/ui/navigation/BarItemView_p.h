#pragma once

#include <QColor>

namespace ui {

class BarButtonItem;
class Button;
class View;

//! The button that stands for a title or image item on a navigation bar or a
//! toolbar: the item's title, image, enabled state and tag, `height` high,
//! tapping it triggers the item (as long as the item lives).
Button* makeBarItemButton(BarButtonItem* item, View* parent, const QColor& tint, double height);

} // namespace ui

#pragma once

#include <QString>

namespace ui {

class BarButtonItem;

//! The words a screen reader hears for the button of `item`, an item that
//! shows only a picture ("返回" for a back arrow); set it before the item
//! goes on a bar.
void setBarItemAccessibilityLabel(BarButtonItem* item, const QString& label);

} // namespace ui

#pragma once

#include "platform/ui/core/Geometry.h"

#include <QString>

namespace ui {
//! Where the key of the drawn keyboard titled `title` stands on the screen
//! while the keys show ("q", "1", "😀", "⌫" the delete key, "123"/"ABC"
//! between letters and digits, "拼音"/"表情" the space bar, the return key by
//! its title); null otherwise. For the test driver's clicks.
Rect keyboardKeyFrame(const QString& title);
} // namespace ui

#pragma once

#include "platform/ui/Image.h"

#include <QString>

namespace foundation {

//! A bundle image by name; where the app ships none, the library draws its own
//! stand-in for the names it uses (panels, buttons, check marks, icons).
ui::Image imageNamed(const QString& name);

} // namespace foundation

#pragma once

#include "platform/ui/images/Image.h"

#include <QString>

namespace foundation {

//! A bundle image by name, the foundation's own artwork included (the panels,
//! buttons, check marks and icons its views use).
ui::Image imageNamed(const QString& name);

} // namespace foundation

#pragma once

#include "platform/ui/Responder.h"

namespace ui {
//! Installs the accessibility factory of the kit's views (once).
void installAccessibility();
} // namespace ui

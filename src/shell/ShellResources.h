#pragma once

namespace shell {
//! Registers the shell's artwork and strings table (once; later calls do nothing).
void ensureResources();
}

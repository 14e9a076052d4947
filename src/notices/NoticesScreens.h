#pragma once

namespace notices {

//! Puts the notices tab and the notice screens into the shell's registry.
void registerScreens();

} // namespace notices

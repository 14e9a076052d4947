#pragma once

namespace app {

//! Every feature folder puts its screens into the shell's registry
//! (shell::ShellScreens), the shell's own last: a feature's screen under the
//! same name wins. The program calls it at launch; the screen walk of the
//! tests calls it to open every name the program's "--open" offers.
void registerFeatureScreens();

} // namespace app

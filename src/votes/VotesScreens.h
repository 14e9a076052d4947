#pragma once

namespace votes {

//! Puts the vote list ("投票调查", opened by the home grid), the vote detail for
//! vote notices and the other vote screens into the shell's registry.
void registerScreens();

} // namespace votes

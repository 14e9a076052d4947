#pragma once

namespace home {

//! Puts the home folder's screens into the shell's registry: the home tab and
//! the web-portal tab makers, and by name the screens no tab reaches.
//! Also registers the web pages' app schemes (before the first page opens).
void registerScreens();

} // namespace home

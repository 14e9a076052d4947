#pragma once

namespace classcircle {

//! Puts the class circle into the shell's registry: the feed "班级圈" (the
//! home grid opens it by that name), "classcircle.manage", "classcircle.favourites",
//! "classcircle.mine" and "classcircle.person:<user id>" by name.
void registerScreens();

//! The class circle's pictures are found once this ran.
void loadResources();

} // namespace classcircle

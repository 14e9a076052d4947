#pragma once

namespace classes {

//! Puts the classes screens into the shell's registry: the main tabs'
//! join-a-class maker, "我的班级" and the children list "子女管理" by name.
void registerScreens();

} // namespace classes

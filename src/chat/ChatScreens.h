#pragma once

namespace chat {

//! Puts the chat screen into the shell's registry: the opener hook, and the
//! screens "chat:<peer user id>" and "groupchat:<IM group id>".
void registerScreens();

} // namespace chat

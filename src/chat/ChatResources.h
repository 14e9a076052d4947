#pragma once

namespace chat {

//! Registers the chat's images and strings table (once); every chat view calls it.
void ensureChatResources();

} // namespace chat

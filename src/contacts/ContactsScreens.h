#pragma once

namespace contacts {

//! Puts the contact and IM-group screens into the shell: the group management
//! screen the chat's "管理" opens, the applications list's hand-over for the
//! IM glue, and the screens by name for "--open" ("friends", "addfriend",
//! "conversations", "applications", "chatgroups", "mygroups", "creategroup",
//! "groupdirectory", "chatroom", "groupdetail:<IM group id>",
//! "publicgroup:<IM group id>", "groupsettings:<IM group id>",
//! "groupbans:<IM group id>").
void registerScreens();

} // namespace contacts

#pragma once

namespace shell {

//! Posted to re-run the choice of the root screen (object: true after a login).
inline constexpr const char* kLoginStateChangeNotification = "loginStateChange";
//! Posted to register the push channel with the server.
inline constexpr const char* kPushChanelNotification = "pushchanel";

} // namespace shell

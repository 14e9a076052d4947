#pragma once
// Names the server client shares with the layers above it, spelled as the
// stored files and the other screens have them.

namespace serverclient {

// Notifications the reply rules post ("S1" and "S2" replies).
inline constexpr const char* kNewVersionNotification = "NewVersionNotification";
inline constexpr const char* kTakeOffLineNotification = "TakeOffLineNotification";

// User-defaults keys of the login state that the client reads.
inline constexpr const char* kLoginNameKey = "login_name";
inline constexpr const char* kDeviceTokenKey = "deviceTokenStr";

} // namespace serverclient

#pragma once

#include <QString>

#include <optional>

namespace platform {

//! Whether the network can be reached. Answers from the network interfaces
//! (an up, running, non-loopback interface with an address), which costs no
//! round trip and never blocks the UI; tests force an answer.
class Reachability {
public:
    static bool isReachable();
    //! Forces the answer; std::nullopt goes back to the real check.
    static void setOverride(std::optional<bool> reachable);
    //! The hardware address of the interface `name` ("AA:BB:CC:DD:EE:FF"),
    //! empty when there is no such interface or it has none.
    static QString hardwareAddress(const QString& name);
};

} // namespace platform

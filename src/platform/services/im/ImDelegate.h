#pragma once

#include "platform/services/im/ImTypes.h"

namespace platform::im {

//! A listener of the instant-messaging client's events. Every event arrives on
//! the UI thread through the main queue; a listener overrides what it needs.
class Delegate {
public:
    virtual ~Delegate() = default;

    // Account and connection.
    //! The automatic login of a launch is about to complete (error: it failed).
    virtual void willAutoLoginWithInfo(const LoginInfo& loginInfo, const OptionalError& error) {}
    //! The automatic login of a launch has completed (error: it failed).
    virtual void didAutoLoginWithInfo(const LoginInfo& loginInfo, const OptionalError& error) {}
    virtual void didConnectionStateChanged(ConnectionState state) {}
    //! The same account logged in on another device; this one is logged off.
    virtual void didLoginFromOtherDevice() {}
    //! Binding the device's push token to the account ended (error: it failed).
    virtual void didBindDeviceWithError(const OptionalError& error) {}
    //! A remote notification that the client was handed on.
    virtual void didReiveceRemoteNotificatison(const QVariantMap& userInfo) {}
};

} // namespace platform::im

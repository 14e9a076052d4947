#pragma once

namespace platform::audio {

//! The device's proximity sensor. There is none on a desktop: monitoring
//! cannot be switched on unless a test makes the sensor available.
//! State changes are posted as kStateDidChangeNotification on the default
//! notification centre while monitoring is on.
class ProximitySensor {
public:
    static constexpr const char* kStateDidChangeNotification = "UIDeviceProximityStateDidChangeNotification";

    //! Switches monitoring; stays off when there is no sensor.
    static void setMonitoringEnabled(bool enabled);
    static bool isMonitoringEnabled();
    //! True while something is close to the screen (false unless monitoring).
    static bool proximityState();

    //! Test hooks: give the device a sensor, and move something close or away
    //! (posts the notification when monitoring is on and the state changes).
    static void setAvailableForTesting(bool available);
    static void setStateForTesting(bool close);
    static void resetForTesting();
};

} // namespace platform::audio

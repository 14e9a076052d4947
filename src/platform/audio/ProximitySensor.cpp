/*
 * Holds the proximity state of the whole process in three flags that depend on each other:
 * monitoring can be on only while a sensor is available, and `close` can be set only while
 * monitoring is on. Since no sensor is available at the start, a test calls
 * setAvailableForTesting(true) first, then switches monitoring on, and then moves something close.
 */
#include "platform/audio/ProximitySensor.h"

#include "platform/core/NotificationCenter.h"
#include "platform/core/ResetRegistry.h"

#include <QString>

namespace platform::audio {
namespace {

struct State {
    bool available = false;
    bool monitoring = false;
    bool close = false;
};

State& state()
{
    static State s;
    return s;
}

} // namespace

void ProximitySensor::setMonitoringEnabled(bool enabled)
{
    State& s = state();
    if (!s.available)
        return;
    s.monitoring = enabled;
    // Cleared without a notification, so monitoring always restarts from "not close".
    if (!enabled)
        s.close = false;
}

bool ProximitySensor::isMonitoringEnabled()
{
    return state().monitoring;
}

bool ProximitySensor::proximityState()
{
    return state().monitoring && state().close;
}

void ProximitySensor::setAvailableForTesting(bool available)
{
    State& s = state();
    s.available = available;
    if (!available)
        s.monitoring = s.close = false;
}

void ProximitySensor::setStateForTesting(bool close)
{
    State& s = state();
    // Repeating the current state posts nothing.
    if (!s.monitoring || s.close == close)
        return;
    // Stored before posting, so an observer that asks proximityState() gets the new value.
    s.close = close;
    NotificationCenter::defaultCenter().postNotificationName(QString::fromLatin1(kStateDidChangeNotification));
}

void ProximitySensor::resetForTesting()
{
    state() = State();
}

} // namespace platform::audio

namespace {
// Tests put this single instance back to its start state between cases.
const platform::RegisteredReset resetRegistration(platform::ResetStage::Services, "proximity sensor",
                                                  [] { platform::audio::ProximitySensor::resetForTesting(); });
} // namespace

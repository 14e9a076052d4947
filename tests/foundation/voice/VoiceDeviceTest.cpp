/*
 * Checks the device manager's smaller services on the headless audio backend: the recording level
 * meter, the proximity sensor and the alert sounds. Each test sets the state of the simulated
 * device, calls the manager and then reads back both the manager's answer and the device's own
 * record. Sounds end only as the test moves the clock on.
 */
#include "VoiceFixture.h"

#include <cmath>

using namespace voicetest;
using platform::audio::HeadlessAudio;
using platform::audio::ProximitySensor;
using platform::audio::SystemSound;

namespace {

using VoiceDevice = VoiceTest;

// Keeps the reports in order, so a test sees how many came as well as their values.
struct Delegate : TSRWDeviceManagerDelegate {
    QList<bool> calls;
    void proximitySensorChanged(bool close) override { calls << close; }
};

TEST_F(VoiceDevice, MeterGivesThePeakLevelOfTheRunningRecording)
{
    EXPECT_EQ(manager().tsPeekRecorderVoiceMeter(), 0);
    EXPECT_FALSE(start(QStringLiteral("meter")));
    struct Case {
        double decibels, level;
    };
    // The level is 10^(dB / 20): -20 dB gives 0.1 and -160 dB gives 1e-8. The tolerance scales
    // with the level, or the smallest value would pass as 0.
    for (const Case c : {Case{0, 1.0}, Case{-20, 0.1}, Case{-160, 1e-8}}) {
        HeadlessAudio::setRecordingPeakPower(c.decibels);
        EXPECT_NEAR(manager().tsPeekRecorderVoiceMeter(), c.level, c.level * 1e-9) << c.decibels;
    }
    manager().cancelCurrentRecording();
    EXPECT_EQ(manager().tsPeekRecorderVoiceMeter(), 0);
    EXPECT_TRUE(manager().tsCheckMicrophoneAvailability());
}

TEST_F(VoiceDevice, WithoutASensorProximityCallsChangeNothing)
{
    EXPECT_FALSE(manager().isSupportProximitySensor());
    EXPECT_FALSE(manager().enableProximitySensor());
    EXPECT_FALSE(manager().isProximitySensorEnabled());
    EXPECT_FALSE(manager().disableProximitySensor());
    EXPECT_FALSE(ProximitySensor::isMonitoringEnabled());
}

TEST_F(VoiceDevice, SensorStateReachesTheDelegateAndDisableClearsIt)
{
    ProximitySensor::setAvailableForTesting(true);
    // The fixture reset the manager while there was no sensor; it has to be reset again to take
    // note of this one.
    manager().resetForTesting();
    ASSERT_TRUE(manager().isSupportProximitySensor());
    // The probe leaves monitoring off.
    EXPECT_FALSE(manager().isProximitySensorEnabled());
    Delegate delegate;
    manager().setDelegate(&delegate);
    EXPECT_TRUE(manager().enableProximitySensor());
    EXPECT_TRUE(manager().isProximitySensorEnabled());
    ProximitySensor::setStateForTesting(true);
    EXPECT_TRUE(manager().isCloseToUser());
    EXPECT_EQ(delegate.calls, QList<bool>{true});
    EXPECT_TRUE(manager().disableProximitySensor());
    EXPECT_FALSE(manager().isCloseToUser());
    EXPECT_FALSE(manager().isProximitySensorEnabled());
    // The manager is shared and outlives this local delegate, so the pointer must be cleared
    // before the test returns.
    manager().setDelegate(nullptr);
}

TEST_F(VoiceDevice, NewMessageSoundPlaysAndDisposesItself)
{
    const std::uint32_t id = manager().playNewMessageSound();
    ASSERT_NE(id, 0u);
    EXPECT_EQ(SystemSound::playedForTesting(), QList<SystemSound::SoundID>{id});
    EXPECT_EQ(SystemSound::liveSoundsForTesting(), 1);
    // The sound is still live right after the call and is disposed of once the clock has passed
    // its end.
    advance(1);
    EXPECT_EQ(SystemSound::liveSoundsForTesting(), 0);
    // Each alert is a sound of its own.
    EXPECT_NE(manager().playNewMessageSound(), id);

    manager().playVibration();
    EXPECT_TRUE(logged(QStringLiteral("vibrate")));
    EXPECT_EQ(SystemSound::playedForTesting().last(), SystemSound::kVibrate);
    advance(1);
}

} // namespace

// The device side of the manager: proximity sensor, microphone, new-message alert.
#include "foundation/voice/TSAudioRecorderUtil.h"
#include "foundation/voice/TSRWDeviceManager.h"
#include "platform/audio/AudioResources.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/ProximitySensor.h"
#include "platform/audio/SystemSound.h"
#include "platform/core/NotificationCenter.h"

#include <cmath>
#include <memory>

using platform::audio::ProximitySensor;
using platform::audio::SystemSound;

namespace {

//! Disposes a played sound (the vibration is no sound of ours to dispose).
void TSSystemSoundFinishedPlayingCallback(SystemSound::SoundID soundID)
{
    if (soundID != SystemSound::kVibrate)
        SystemSound::dispose(soundID);
}

} // namespace

void TSRWDeviceManager::probeProximitySensor()
{
    // Support is found by trying: monitoring is switched on and read back, and where there is no
    // sensor it stays off. It is switched off again so that the sensor runs only after
    // enableProximitySensor.
    ProximitySensor::setMonitoringEnabled(true);
    isSupportProximitySensor_ = ProximitySensor::isMonitoringEnabled();
    if (isSupportProximitySensor_)
        ProximitySensor::setMonitoringEnabled(false);
}

void TSRWDeviceManager::registerNotifications()
{
    // Registering twice must leave one observer. Without this the stored identifier would be
    // overwritten and the first observer could no longer be removed.
    unregisterNotifications();
    if (isSupportProximitySensor_)
        proximityObserver_ = platform::NotificationCenter::defaultCenter().addObserver(
            this, QString::fromLatin1(ProximitySensor::kStateDidChangeNotification),
            [this](const platform::Notification&) { sensorStateChanged(); });
}

void TSRWDeviceManager::unregisterNotifications()
{
    // Zero means no observer, so repeated calls and calls on a device without a sensor do nothing.
    if (proximityObserver_) {
        platform::NotificationCenter::defaultCenter().removeObserver(proximityObserver_);
        proximityObserver_ = 0;
    }
}

bool TSRWDeviceManager::isProximitySensorEnabled() const
{
    return isSupportProximitySensor_ && ProximitySensor::isMonitoringEnabled();
}

bool TSRWDeviceManager::enableProximitySensor()
{
    if (!isSupportProximitySensor_)
        return false;
    ProximitySensor::setMonitoringEnabled(true);
    return true;
}

bool TSRWDeviceManager::disableProximitySensor()
{
    if (!isSupportProximitySensor_)
        return false;
    ProximitySensor::setMonitoringEnabled(false);
    // The flag is cleared by hand, so nobody is taken to be close while monitoring is off. The
    // delegate is not told of this change.
    isCloseToUser_ = false;
    return true;
}

void TSRWDeviceManager::sensorStateChanged()
{
    // The flag is stored before the delegate is called, so a delegate that reads isCloseToUser()
    // sees the new state.
    isCloseToUser_ = ProximitySensor::proximityState();
    if (delegate_)
        delegate_->proximitySensorChanged(isCloseToUser_);
}

bool TSRWDeviceManager::tsCheckMicrophoneAvailability()
{
    auto& session = platform::audio::AudioSession::sharedInstance();
    // Where the session has no permission to ask for, recording counts as permitted.
    if (!session.offersRecordPermission())
        return true;
    // The flag is shared with the callback so that it outlives this call if the answer comes late.
    // The result is the answer given by the time the request returns, and false if there is none
    // yet.
    auto granted = std::make_shared<bool>(false);
    session.requestRecordPermission([granted](bool answer) { *granted = answer; });
    return *granted;
}

double TSRWDeviceManager::tsPeekRecorderVoiceMeter() const
{
    platform::audio::AudioRecorder* recorder = TSAudioRecorderUtil::recorder();
    if (!recorder || !recorder->isRecording())
        return 0;
    recorder->updateMeters();
    // Converts decibels to a linear amplitude, 10^(dB/20): 0 dB gives 1, -20 dB gives 0.1 and -60
    // dB gives 0.001. The meters are updated just before so that the peak is a current one.
    return std::pow(10.0, 0.05 * recorder->peakPowerForChannel(0));
}

std::uint32_t TSRWDeviceManager::playNewMessageSound()
{
    // The new-message sound ships in the messaging resource bundle.
    const QString path = platform::audio::pathForSound(QStringLiteral("Tessaro"), QStringLiteral("in"), QStringLiteral("wav"));
    // Zero tells the caller that no sound was played, whether the file was not found or the sound
    // could not be created.
    if (path.isNull())
        return 0;
    const SystemSound::SoundID soundID = SystemSound::create(path);
    if (soundID == 0)
        return 0;
    // The callback is set before playing starts and disposes the sound at its end, so the returned
    // identifier is of use only while the sound plays.
    SystemSound::addCompletion(soundID, TSSystemSoundFinishedPlayingCallback);
    SystemSound::play(soundID);
    return soundID;
}

void TSRWDeviceManager::playVibration()
{
    SystemSound::addCompletion(SystemSound::kVibrate, TSSystemSoundFinishedPlayingCallback);
    SystemSound::play(SystemSound::kVibrate);
}

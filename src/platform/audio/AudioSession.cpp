/*
 * Keeps the state of the app's one audio session: category, active flag and the counters that
 * tests read. Refused calls leave the earlier state as it was and explain themselves through
 * `error`. The microphone permission is not stored here but read from the service settings at each
 * question. At the end of the file a reset is registered for the shared instance.
 */
#include "platform/audio/AudioSession.h"

#include "platform/core/ResetRegistry.h"
#include "platform/services/ServiceSettings.h"

namespace platform::audio {

AudioSession& AudioSession::sharedInstance()
{
    static AudioSession session;
    return session;
}

bool AudioSession::setCategory(const QString& category, QString* error)
{
    if (category != QLatin1String(kCategoryAmbient) && category != QLatin1String(kCategoryPlayback)
        && category != QLatin1String(kCategoryRecord)) {
        if (error)
            *error = QStringLiteral("unknown audio session category %1").arg(category);
        return false;
    }
    category_ = category;
    return true;
}

bool AudioSession::setActive(bool active, bool notifyOthersOnDeactivation, QString* error)
{
    if (activationFails_) {
        if (error)
            *error = QStringLiteral("the audio session could not be %1").arg(active ? "activated" : "deactivated");
        return false;
    }
    // Counts successful calls, including those that repeat the current state.
    ++activationChanges_;
    active_ = active;
    // True only after a deactivation that asked for it; the next activation clears it.
    notifiedOthers_ = !active && notifyOthersOnDeactivation;
    return true;
}

void AudioSession::requestRecordPermission(const std::function<void(bool)>& answer)
{
    // The answer runs before this call returns, so callers must be ready for it by then.
    if (answer)
        answer(recordPermissionGranted());
}

bool AudioSession::recordPermissionGranted() const
{
    const QString v = ServiceSettings::value(QString::fromLatin1(ServiceSettings::kMediaMicrophone)).trimmed();
    // Only "denied" refuses, in any case and with spaces around it; an empty or other value
    // grants.
    return v.compare(QLatin1String("denied"), Qt::CaseInsensitive) != 0;
}

void AudioSession::resetForTesting()
{
    category_ = QString::fromLatin1(kCategoryAmbient);
    active_ = false;
    activationFails_ = false;
    notifiedOthers_ = false;
    activationChanges_ = 0;
}

} // namespace platform::audio

namespace {
// Tests put this single instance back to its start state between cases.
const platform::RegisteredReset resetRegistration(platform::ResetStage::Services, "audio session",
                                                  [] { platform::audio::AudioSession::sharedInstance().resetForTesting(); });
} // namespace

#pragma once

#include <QString>

#include <functional>

namespace platform::audio {

//! The shared audio session: a category and an active flag that the app
//! switches for recording, playback and idle. The stand-in keeps the state
//! and answers like the phone; it routes no audio itself.
class AudioSession {
public:
    static AudioSession& sharedInstance();

    static constexpr const char* kCategoryAmbient = "ambient";
    static constexpr const char* kCategoryPlayback = "playback";
    static constexpr const char* kCategoryRecord = "record";

    //! Sets one of the three categories; false (and `error`) for any other text.
    bool setCategory(const QString& category, QString* error = nullptr);
    QString category() const { return category_; }

    //! Activates or deactivates the session; on deactivation other audio can
    //! be told to resume. False (and `error`) when activation fails.
    bool setActive(bool active, bool notifyOthersOnDeactivation = false, QString* error = nullptr);
    bool isActive() const { return active_; }

    //! Whether the session offers the record-permission request (it does).
    bool offersRecordPermission() const { return true; }
    //! Asks for the record permission; the answer comes at once: granted,
    //! unless the media.microphone setting reads "denied" (a refused microphone).
    void requestRecordPermission(const std::function<void(bool granted)>& answer);
    bool recordPermissionGranted() const;

    //! Test hooks: make activation changes fail, read how often they ran,
    //! and go back to the start state (ambient, inactive).
    void setActivationFailsForTesting(bool fails) { activationFails_ = fails; }
    int activationChanges() const { return activationChanges_; }
    bool lastDeactivationNotifiedOthers() const { return notifiedOthers_; }
    void resetForTesting();

private:
    AudioSession() = default;
    QString category_ = QString::fromLatin1(kCategoryAmbient);
    bool active_ = false;
    bool activationFails_ = false;
    bool notifiedOthers_ = false;
    int activationChanges_ = 0;
};

} // namespace platform::audio

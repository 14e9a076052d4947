#pragma once

#include "foundation/voice/TSError.h"

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

//! The audio-session modes the voice operations switch between.
enum TSAudioSessionMode {
    TSAudioSessionModeAmbient = 0,  //!< idle (after playing or recording)
    TSAudioSessionModePlayback = 1, //!< playing
    TSAudioSessionModeRecord = 2,   //!< recording
};

//! Told when the proximity state changes (optional operation).
class TSRWDeviceManagerDelegate {
public:
    virtual ~TSRWDeviceManagerDelegate() = default;
    virtual void proximitySensorChanged(bool isCloseToUser) { }
};

//! The one device manager: voice recording to WAV and AMR, playback of AMR
//! voice messages, the audio session, the proximity sensor, the microphone
//! level and the new-message sound and vibration.
//!
//! Call it on the UI thread; every completion is delivered there, exactly once
//! per operation that takes one (stopPlaying and cancelCurrentRecording drop
//! theirs by design).
class TSRWDeviceManager {
public:
    using RecordStartCompletion = std::function<void(const TSOptionalError& error)>;
    //! AMR path (null on error), whole seconds, error (none on success).
    using RecordStopCompletion = std::function<void(const QString& amrPath, int seconds, const TSOptionalError& error)>;
    using PlayCompletion = std::function<void(const TSOptionalError& error)>;

    static TSRWDeviceManager& sharedInstance();

    // Recording --------------------------------------------------------
    //! Records into Library/appdata/chatbuffer/<fileName>.wav of the app home.
    void asyncStartRecordingWithFileName(const QString& fileName, RecordStartCompletion completion);
    void asyncStopRecordingWithCompletion(RecordStopCompletion completion);
    //! Drops the recording in progress and its file; no completion is called.
    void cancelCurrentRecording();
    bool isRecording() const;
    static double recordMinDuration() { return 1.0; }

    // Playback ---------------------------------------------------------
    //! Plays an AMR voice file through a WAV file kept beside it.
    void asyncPlayingWithPath(const QString& amrPath, PlayCompletion completion);
    //! Stops playback without calling its completion; the session goes idle.
    void stopPlaying();
    void stopPlayingWithChangeCategory(bool changeCategory);
    bool isPlaying() const;

    // Audio session and conversion --------------------------------------
    TSOptionalError setupAudioSessionCategory(TSAudioSessionMode mode, bool isActive);
    bool convertAMR(const QString& amrPath, const QString& wavPath);
    bool convertWAV(const QString& wavPath, const QString& amrPath);

    // Proximity sensor -------------------------------------------------
    bool isSupportProximitySensor() const { return isSupportProximitySensor_; }
    bool isProximitySensorEnabled() const;
    bool enableProximitySensor();
    bool disableProximitySensor();
    bool isCloseToUser() const { return isCloseToUser_; }
    //! Handler of the device's proximity-state notification.
    void sensorStateChanged();

    // Microphone -------------------------------------------------------
    //! Whether recording is permitted.
    bool tsCheckMicrophoneAvailability();
    //! Peak level of the running recording, 0 to 1 (0 when none runs).
    double tsPeekRecorderVoiceMeter() const;

    // New-message alert ------------------------------------------------
    //! Plays the new-message sound; gives its system-sound identifier.
    std::uint32_t playNewMessageSound();
    //! Vibrates once.
    void playVibration();

    TSRWDeviceManagerDelegate* delegate() const { return delegate_; }
    void setDelegate(TSRWDeviceManagerDelegate* delegate) { delegate_ = delegate; }

    //! The folder of voice files: <home>/Library/appdata/chatbuffer.
    static QString chatBufferFolder();

    //! The session category last set and the active state last reached.
    QString currentCategory() const { return currCategory_; }
    bool currentActive() const { return currActive_; }
    //! Test hook: forgets the session state and re-probes the proximity sensor
    //! (a fresh app home gets a fresh manager state).
    void resetForTesting();

    TSRWDeviceManager(const TSRWDeviceManager&) = delete;
    TSRWDeviceManager& operator=(const TSRWDeviceManager&) = delete;

private:
    TSRWDeviceManager();
    ~TSRWDeviceManager();
    void probeProximitySensor();
    void registerNotifications();
    void unregisterNotifications();

    QDateTime recorderStartDate_;
    QDateTime recorderEndDate_;
    QString currCategory_;
    bool currActive_ = false;
    bool isSupportProximitySensor_ = false;
    bool isCloseToUser_ = false;
    TSRWDeviceManagerDelegate* delegate_ = nullptr;
    std::uint64_t proximityObserver_ = 0;
    //! Bumped by every start, stop and cancel so a delayed stop of an older
    //! request does not touch a newer recording.
    std::uint64_t recordingGeneration_ = 0;
};

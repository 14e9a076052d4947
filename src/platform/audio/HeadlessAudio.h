#pragma once

#include <QString>

namespace platform::audio {

//! How the headless player ends its next playback.
enum class HeadlessPlayback {
    Finishes,    //!< reports a successful end after the file's duration
    Fails,       //!< reports an unsuccessful end after the file's duration
    DecodeError, //!< reports a decoding error halfway through
};

//! Test hooks of the headless backend.
class HeadlessAudio {
public:
    //! The next recorder reports an unsuccessful end when stopped.
    static void setNextRecordingFails(bool fails);
    //! The next recorder cannot be created.
    static void setNextRecorderCreationFails(bool fails);
    static void setNextPlayback(HeadlessPlayback outcome);
    //! Level in decibels the headless recorder reports (default -12).
    static void setRecordingPeakPower(double decibels);
    static void resetForTesting();

    // Used by the backend itself.
    static bool takeRecordingFails();
    static bool takeRecorderCreationFails();
    static HeadlessPlayback takePlayback();
    static double recordingPeakPower();
};

} // namespace platform::audio

#pragma once

#include "foundation/voice/TSError.h"
#include "platform/audio/AudioPlayer.h"

#include <functional>
#include <memory>

//! The one wrapper of the platform audio player. A player is present exactly
//! while a file is playing.
class TSAudioPlayerUtil {
public:
    using Completion = std::function<void(const TSOptionalError& error)>;

    static TSAudioPlayerUtil& sharedInstance();

    //! Plays a WAV file; the completion runs once, on the UI thread, with an
    //! error when the file could not be played to its end.
    static void asyncPlayingWithPath(const QString& path, Completion completion);
    //! Stops without calling the completion.
    static void stopCurrentPlaying();
    static bool isPlaying();
    //! The file being played, or a null text.
    static QString playingFilePath();

private:
    TSAudioPlayerUtil() = default;
    void play(const QString& path, Completion completion);
    void stop();
    void finish(const TSOptionalError& error);

    std::unique_ptr<platform::audio::AudioPlayer> player_;
    Completion playFinish_;
};

#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <functional>

namespace platform::audio {

//! Short system sounds by numeric identifier, as the phone's system-sound
//! services offer them: create one from a WAV file, register a completion,
//! play, dispose. The identifier kVibrate is the vibration.
class SystemSound {
public:
    using SoundID = std::uint32_t;
    using Completion = std::function<void(SoundID)>;
    static constexpr SoundID kVibrate = 4095;

    //! A sound for the file (a path or a ":/" resource); 0 when it cannot be read.
    static SoundID create(const QString& path);
    //! Runs `completion` on the UI thread each time the sound has played.
    static void addCompletion(SoundID id, Completion completion);
    static void removeCompletion(SoundID id);
    static void play(SoundID id);
    static void dispose(SoundID id);

    //! Test hooks: what was played since the last reset, and which sounds live.
    static QList<SoundID> playedForTesting();
    static int liveSoundsForTesting();
    static void resetForTesting();
};

} // namespace platform::audio

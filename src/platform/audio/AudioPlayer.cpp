/*
 * Checks a sound file and picks the player for it, and passes a player's end or failure on to its
 * owner. create() validates the WAV header before it asks for the backend, so a bad file is
 * refused without loading the device module. The subclasses call the report methods when playback
 * ends.
 */
#include "platform/audio/Failure_p.h"
#include "platform/audio/AudioPlayer.h"

#include "platform/audio/AudioBackend.h"
#include "platform/audio/DeviceAudio_p.h"
#include "platform/audio/HeadlessAudio_p.h"
#include "platform/audio/WavFile.h"

#include <QFileInfo>

namespace platform::audio {

void AudioPlayer::reportFinish(bool successfully)
{
    // Copy first: the handler may delete the player.
    const auto call = events_.didFinishPlaying;
    if (call)
        call(successfully);
}

void AudioPlayer::reportDecodeError(const QString& error)
{
    // Copied for the same reason as in reportFinish(): the handler may destroy this player and
    // events_ with it.
    const auto call = events_.decodeErrorDidOccur;
    if (call)
        call(error);
}

std::unique_ptr<AudioPlayer> AudioPlayer::create(const QString& path, QString* error)
{
    auto fail = [&](const QString& reason) { return failWith<AudioPlayer>(error, reason); };
    if (!QFileInfo(path).isFile())
        return fail(QStringLiteral("no file at %1").arg(path));
    WavInfo info;
    const WavStatus status = readWavFile(path, &info);
    // Format tag 1 is integer PCM. A float file or a 24-bit one is refused here, so the players
    // only meet 8 or 16 bits.
    if (status != WavStatus::Ok || !info.hasFormat || info.format.formatTag != 1 || info.format.channels < 1
        || info.format.channels > 8 || info.format.sampleRate < 1000 || info.format.sampleRate > 192000
        || (info.format.bitsPerSample != 8 && info.format.bitsPerSample != 16))
        return fail(QStringLiteral("%1 is no PCM WAV file").arg(path));
    if (currentBackend() == Backend::Device)
        return DevicePlayer::create(path, info, error);
    return std::make_unique<HeadlessPlayer>(path, info.durationSeconds());
}

} // namespace platform::audio

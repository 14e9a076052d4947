/*
 * Helpers that derive the path of a converted voice file and tell whether a WAV file holds any
 * sound.
 */
#include "foundation/voice/VoiceFiles_p.h"

#include "foundation/voice/AmrFileCodec.h"
#include "platform/audio/WavFile.h"

namespace voicefiles {

QString replaceExtension(const QString& path, const QString& extension)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // The dot must lie past the first character of the file name: "/a/b.wav" is cut to "/a/b",
    // while "/a.b/c" and "/a/.wav" are kept whole and only extended.
    const QString stem = dot > slash + 1 ? path.left(dot) : path;
    return stem + QLatin1Char('.') + extension;
}

bool wavHasFrames(const QString& path)
{
    platform::audio::WavInfo info;
    return platform::audio::readWavFile(path, &info) == platform::audio::WavStatus::Ok
        && info.dataSize >= std::uint32_t(kPCMFrameSize * 2);
}

} // namespace voicefiles

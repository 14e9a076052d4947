// Reads arbitrary bytes as a WAV file and encodes it, as after a recording.
#include "foundation/voice/AmrFileCodec.h"
#include "platform/audio/WavFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the channel and bit counts the caller passes.
    const int channels = (data[0] & 1) ? 2 : 1;
    const int bits = (data[0] & 2) ? 8 : 16;
    std::FILE* in = fmemopen(const_cast<std::uint8_t*>(data + 1), size - 1, "rb");
    if (!in)
        return 0;
    platform::audio::WavInfo info;
    platform::audio::readWavHeader(in, &info);
    std::FILE* out = std::tmpfile();
    if (!out) {
        std::fclose(in);
        return 0;
    }
    const int frames = TS_EncodeWAVEStreamToAMRStream(in, out, channels, bits);
    std::fclose(in);
    std::fseek(out, 0, SEEK_END);
    const long length = std::ftell(out);
    std::fclose(out);
    if (std::size_t(length) != 6 + std::size_t(frames) * 32 && frames > 0)
        std::abort();
    return 0;
}

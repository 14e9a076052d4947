// Decodes arbitrary bytes as a received AMR voice file.
#include "foundation/voice/AmrFileCodec.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::FILE* in = fmemopen(const_cast<std::uint8_t*>(data), size, "rb");
    if (!in)
        return 0;
    std::FILE* out = std::tmpfile();
    if (!out) {
        std::fclose(in);
        return 0;
    }
    const int frames = TS_DecodeAMRStreamToWAVEStream(in, out);
    std::fclose(in);
    std::fseek(out, 0, SEEK_END);
    const long length = std::ftell(out);
    std::fclose(out);
    // Every frame decoded is 320 bytes after the 48-byte header.
    if (frames > 0 && std::size_t(length) != 48 + std::size_t(frames) * 320)
        std::abort();
    return 0;
}

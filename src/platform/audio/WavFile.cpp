/*
 * Reads and writes WAV headers on C streams. Reading walks the chunks up to "data", keeping its
 * own position and checking it against the file's size, and collects format and sample position in
 * a WavInfo. Writing builds the whole header in memory and puts it out with a single call, leaving
 * the stream where the samples go.
 */
#include "platform/audio/WavFile.h"

#include <QFile>

#include <algorithm>
#include <cstring>

namespace platform::audio {
namespace {

// Puts the stream back where it was; returns -1 when the position or the end cannot be reached.
std::int64_t fileSize(std::FILE* f)
{
    const long here = std::ftell(f);
    if (here < 0 || std::fseek(f, 0, SEEK_END) != 0)
        return -1;
    const long end = std::ftell(f);
    std::fseek(f, here, SEEK_SET);
    return end;
}

} // namespace

double WavInfo::durationSeconds() const
{
    const std::uint32_t rate = format.byteRate();
    // With no "fmt " chunk read, the default format would be used here, so callers check hasFormat
    // first. A zero byte rate gives 0 instead of a division by zero.
    return rate ? double(dataSize) / rate : 0.0;
}

std::FILE* openFile(const QString& path, const char* mode)
{
    if (path.isEmpty())
        return nullptr;
    return std::fopen(QFile::encodeName(path).constData(), mode);
}

WavStatus readWavHeader(std::FILE* f, WavInfo* info)
{
    *info = WavInfo();
    if (std::fseek(f, 0, SEEK_SET) != 0)
        return WavStatus::Truncated;
    const std::int64_t size = fileSize(f);
    unsigned char riff[12];
    // An unknown size of -1 ends here as well.
    if (size < 12 || std::fread(riff, 1, 12, f) != 12)
        return WavStatus::Truncated;
    std::int64_t pos = 12;
    for (;;) {
        unsigned char head[8];
        if (pos + 8 > size || std::fread(head, 1, 8, f) != 8)
            return WavStatus::Truncated;
        pos += 8;
        // Read as signed: a size field of 0xFFFFFFFF becomes -1 and is refused.
        const std::int32_t declared = std::int32_t(getLE32(head + 4));
        if (declared < 0)
            return WavStatus::BadChunkSize;
        if (std::memcmp(head, "data", 4) == 0) {
            info->dataOffset = pos;
            // Sample data cut short is still accepted: 1000 declared bytes with 600 left give a
            // dataSize of 600.
            const std::int64_t left = size - pos;
            info->dataSize = std::uint32_t(std::min<std::int64_t>(declared, left));
            return WavStatus::Ok;
        }
        // Odd bodies are followed by a padding byte, so 5 declared bytes take up 6. The 64-bit sum
        // cannot overflow at the largest declared size.
        const std::int64_t body = std::int64_t(declared) + (declared & 1);
        // Checked here because fseek() may move past the end without an error. If only the padding
        // byte is missing the file counts as truncated; otherwise the declared size is wrong.
        if (pos + body > size)
            return declared <= size - pos ? WavStatus::Truncated : WavStatus::BadChunkSize;
        // A shorter "fmt " chunk is skipped like an unknown one and leaves hasFormat false. The
        // stored byte rate and block alignment are not kept, as WavFormat computes both.
        if (std::memcmp(head, "fmt ", 4) == 0 && declared >= 16) {
            unsigned char fmt[16];
            if (std::fread(fmt, 1, 16, f) != 16)
                return WavStatus::Truncated;
            info->format.formatTag = getLE16(fmt);
            info->format.channels = getLE16(fmt + 2);
            info->format.sampleRate = getLE32(fmt + 4);
            info->format.bitsPerSample = getLE16(fmt + 14);
            info->hasFormat = true;
            if (std::fseek(f, long(body - 16), SEEK_CUR) != 0)
                return WavStatus::Truncated;
        } else if (std::fseek(f, long(body), SEEK_CUR) != 0) {
            return WavStatus::Truncated;
        }
        pos += body;
    }
}

WavStatus readWavFile(const QString& path, WavInfo* info)
{
    std::FILE* f = openFile(path, "rb");
    if (!f) {
        *info = WavInfo();
        return WavStatus::CannotOpen;
    }
    const WavStatus status = readWavHeader(f, info);
    std::fclose(f);
    return status;
}

bool writeWavHeader(std::FILE* f, const WavFormat& format, std::uint32_t dataBytes, std::uint32_t fmtChunkSize)
{
    if (fmtChunkSize < 16)
        fmtChunkSize = 16;
    // Has room for a format block of up to 64 bytes; the usual 16 make a header of 44 bytes.
    unsigned char h[12 + 8 + 64 + 8] = {};
    const std::uint32_t total = wavHeaderSize(fmtChunkSize);
    if (total > sizeof h)
        return false;
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes: a 44-byte header with 16000 data bytes gives
    // 16036.
    putLE32(h + 4, total - 8 + dataBytes);
    std::memcpy(h + 8, "WAVE", 4);
    std::memcpy(h + 12, "fmt ", 4);
    putLE32(h + 16, fmtChunkSize);
    putLE16(h + 20, format.formatTag);
    putLE16(h + 22, format.channels);
    putLE32(h + 24, format.sampleRate);
    putLE32(h + 28, format.byteRate());
    putLE16(h + 32, format.blockAlign());
    putLE16(h + 34, format.bitsPerSample);
    // Bytes 36.. of a longer block (extra-size field, padding) stay zero.
    unsigned char* data = h + 20 + fmtChunkSize;
    std::memcpy(data, "data", 4);
    putLE32(data + 4, dataBytes);
    return std::fwrite(h, 1, total, f) == total;
}

} // namespace platform::audio

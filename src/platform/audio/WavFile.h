#pragma once

#include <QString>

#include <cstdint>
#include <cstdio>

namespace platform::audio {

//! The format block of a RIFF/WAVE file.
struct WavFormat {
    std::uint16_t formatTag = 1; //!< 1: integer PCM
    std::uint16_t channels = 1;
    std::uint32_t sampleRate = 8000;
    std::uint16_t bitsPerSample = 16;

    std::uint16_t blockAlign() const { return std::uint16_t(channels * (bitsPerSample / 8)); }
    std::uint32_t byteRate() const { return sampleRate * blockAlign(); }
    bool operator==(const WavFormat&) const = default;
};

//! Where a WAV file's samples are, as the chunk walk found them.
struct WavInfo {
    WavFormat format;
    bool hasFormat = false;          //!< a "fmt " chunk of at least 16 bytes was read
    std::int64_t dataOffset = 0;     //!< file offset of the first sample
    std::uint32_t dataSize = 0;      //!< declared size of the "data" chunk, clamped to the file

    double durationSeconds() const;
};

enum class WavStatus {
    Ok,
    Truncated,    //!< the file ends inside a header or before any "data" chunk
    BadChunkSize, //!< a chunk declares a negative size or runs past the file
    CannotOpen,
};

//! Walks the chunks of a WAV file from the stream's start: the 12-byte RIFF
//! header (its content is not relied on), then chunk headers, each body
//! skipped by its declared size (word-aligned) until the "data" chunk. Every
//! read is bounded by the file's size; sizes are signed and a negative one is
//! refused. On Ok the stream stands at the first sample.
WavStatus readWavHeader(std::FILE* file, WavInfo* info);
//! The same on a file by path.
WavStatus readWavFile(const QString& path, WavInfo* info);

//! Size of the header writeWavHeader() writes.
constexpr std::uint32_t wavHeaderSize(std::uint32_t fmtChunkSize = 16) { return 12 + 8 + fmtChunkSize + 8; }
//! Writes a header at the stream's current position: "RIFF", "WAVE", a
//! "fmt " chunk of `fmtChunkSize` bytes (16, or 20 with an extra-size field
//! and padding zeros) and the "data" chunk header for `dataBytes`.
bool writeWavHeader(std::FILE* file, const WavFormat& format, std::uint32_t dataBytes, std::uint32_t fmtChunkSize = 16);

//! Little-endian helpers shared by the audio code.
inline void putLE16(unsigned char* p, std::uint16_t v) { p[0] = v & 0xff; p[1] = v >> 8; }
inline void putLE32(unsigned char* p, std::uint32_t v)
{
    p[0] = v & 0xff; p[1] = (v >> 8) & 0xff; p[2] = (v >> 16) & 0xff; p[3] = v >> 24;
}
inline std::uint16_t getLE16(const unsigned char* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
inline std::uint32_t getLE32(const unsigned char* p)
{
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

//! Opens a file by a native (UTF-8) path.
std::FILE* openFile(const QString& path, const char* mode);

} // namespace platform::audio

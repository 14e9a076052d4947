/*
 * Builds WAV files in memory and reads and writes whole files for tests. tone makes the sample
 * bytes, and wavFile puts the headers before them with le16 and le32, low byte first as RIFF
 * requires. The header is written from the arguments alone, so channels and bits must match those
 * given to tone.
 */
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cmath>
#include <cstdint>
#include <numbers>

namespace voicetest {

inline void le16(QByteArray& b, std::uint16_t v) { b.append(char(v & 0xff)).append(char(v >> 8)); }
inline void le32(QByteArray& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xff));
}
inline std::uint32_t readLE32(const QByteArray& b, int at)
{
    // Going through uint8_t keeps a negative char from sign-extending: byte 0xFF must give 255,
    // not 0xFFFFFFFF. The caller keeps at + 3 inside the array.
    auto u = [&](int i) { return std::uint32_t(std::uint8_t(b[at + i])); };
    return u(0) | (u(1) << 8) | (u(2) << 16) | (u(3) << 24);
}

//! `samples` samples of a 16-bit tone, interleaved over `channels`.
inline QByteArray tone(int samples, int channels = 1, int bits = 16)
{
    QByteArray b;
    for (int i = 0; i < samples; ++i) {
        const double v = 0.4 * std::sin(2 * std::numbers::pi * 500 * i / 8000.0);
        for (int c = 0; c < channels; ++c) {
            // 16-bit samples are signed around 0, 8-bit ones unsigned around 128: the peak of 0.4
            // is stored as 13107 or as 179.
            if (bits == 16)
                le16(b, std::uint16_t(std::int16_t(std::lround(v * 32767))));
            else
                b.append(char(std::uint8_t(128 + std::lround(v * 127))));
        }
    }
    return b;
}

//! A WAV file: RIFF header, a "fmt " chunk of `fmtSize` bytes, extra chunks,
//! then the data chunk (left out when `withData` is false).
inline QByteArray wavFile(const QByteArray& data, int channels = 1, int bits = 16, int fmtSize = 16,
                          const QByteArray& extraChunks = {}, bool withData = true)
{
    QByteArray fmt;
    le16(fmt, 1);
    le16(fmt, std::uint16_t(channels));
    le32(fmt, 8000);
    le32(fmt, std::uint32_t(8000 * channels * bits / 8));
    le16(fmt, std::uint16_t(channels * bits / 8));
    le16(fmt, std::uint16_t(bits));
    // The fields above take 16 bytes; a fmtSize of 18 adds two zero bytes.
    fmt.append(QByteArray(fmtSize - 16, '\0'));
    QByteArray body("WAVE");
    body += "fmt ";
    le32(body, std::uint32_t(fmtSize));
    body += fmt + extraChunks;
    if (withData) {
        body += "data";
        le32(body, std::uint32_t(data.size()));
        body += data;
    }
    QByteArray out("RIFF");
    // The size leaves out "RIFF" and itself: 100 data bytes with a plain fmt chunk give 4 + 24 + 8
    // + 100 = 136.
    le32(out, std::uint32_t(body.size()));
    return out + body;
}

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace voicetest

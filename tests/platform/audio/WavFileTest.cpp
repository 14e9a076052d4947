/*
 * Checks the WAV header code in two ways: files written by writeWavHeader are read back from disk,
 * and headers put together byte by byte are parsed from memory. The helpers nest, with fmtBody()
 * inside chunk() inside riff(), and parse() hands the result to readWavHeader. Because chunk() can
 * declare a size other than the real one, the same helpers build both well-formed and lying files.
 */
#include "platform/audio/WavFile.h"

#include <QByteArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>

using namespace platform::audio;

namespace {

void le32(QByteArray& b, std::uint32_t v)
{
    unsigned char p[4];
    putLE32(p, v);
    b.append(reinterpret_cast<const char*>(p), 4);
}

// Writes the id, a size and the body. A declared size of 0 or more replaces the true one in the
// header; it is 64 bits wide so that 0xFFFFFFF0 stays positive and is not taken for the default
// -1. No pad byte is added after an odd body.
QByteArray chunk(const char* id, const QByteArray& body, std::int64_t declared = -1)
{
    QByteArray b(id, 4);
    le32(b, std::uint32_t(declared >= 0 ? declared : body.size()));
    b += body;
    return b;
}

// Describes 16-bit PCM; size must be at least 16, as the fields fill that many bytes, and the rest
// stays zero. For one channel at 8000 Hz the byte rate is 8000 * 2 * 1 = 16000 and the frame size
// 2.
QByteArray fmtBody(int size, std::uint16_t channels = 1, std::uint32_t rate = 8000)
{
    QByteArray b(size, '\0');
    auto* p = reinterpret_cast<unsigned char*>(b.data());
    putLE16(p, 1);
    putLE16(p + 2, channels);
    putLE32(p + 4, rate);
    putLE32(p + 8, rate * 2 * channels);
    putLE16(p + 12, 2 * channels);
    putLE16(p + 14, 16);
    return b;
}

QByteArray riff(const QByteArray& chunks)
{
    QByteArray b("RIFF");
    // The RIFF size counts what follows it: the four bytes of "WAVE" and the chunks.
    le32(b, std::uint32_t(chunks.size() + 4));
    return b + "WAVE" + chunks;
}

WavStatus parse(const QByteArray& bytes, WavInfo* info)
{
    // The stream reads straight from the array's memory, so bytes must outlive fclose(). Mode "rb"
    // writes nothing, which makes the const_cast acceptable.
    std::FILE* f = fmemopen(const_cast<char*>(bytes.constData()), std::size_t(bytes.size()), "rb");
    const WavStatus s = readWavHeader(f, info);
    std::fclose(f);
    return s;
}

} // namespace

TEST(WavFile, WrittenHeaderReadsBackForBothFormatSizes)
{
    for (std::uint32_t fmtSize : {16u, 20u}) {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("语音.wav"));
        std::FILE* f = openFile(path, "wb");
        ASSERT_NE(f, nullptr);
        ASSERT_TRUE(writeWavHeader(f, WavFormat{}, 640, fmtSize));
        const QByteArray samples(640, '\x11');
        std::fwrite(samples.constData(), 1, 640, f);
        std::fclose(f);
        WavInfo info;
        ASSERT_EQ(readWavFile(path, &info), WavStatus::Ok) << fmtSize;
        EXPECT_TRUE(info.hasFormat);
        EXPECT_EQ(info.format, WavFormat{});
        // A format chunk of 20 bytes moves the samples four bytes further than one of 16, so the
        // offset must follow the size and not be fixed.
        EXPECT_EQ(info.dataOffset, std::int64_t(wavHeaderSize(fmtSize)));
        EXPECT_EQ(info.dataSize, 640u);
        // 640 bytes at 16000 bytes a second last 0.04 s.
        EXPECT_DOUBLE_EQ(info.durationSeconds(), 0.04);
    }
}

TEST(WavFile, ChunksAreSkippedByTheirDeclaredSize)
{
    const QByteArray data(320, '\x22');
    struct Case {
        const char* name;
        QByteArray file;
        std::int64_t offset;
    };
    // The header declares 7 while the chunk takes up 8 + 7 + 1 = 16 bytes in the file. A reader
    // that ignored the pad byte would look for the next id one byte early.
    const QByteArray list = chunk("LIST", QByteArray(7, 'x')) + QByteArray(1, '\0'); // odd size, padded
    // Offsets are sums of the 12-byte RIFF header, 8 bytes for a chunk header and the bodies. The
    // odd case gives 12 + 24 + 16 + 8 = 60: the format chunk, the padded LIST chunk, then the data
    // header.
    const Case cases[] = {
        {"fmt 18", riff(chunk("fmt ", fmtBody(18)) + chunk("data", data)), 12 + 8 + 18 + 8},
        {"fmt 40", riff(chunk("fmt ", fmtBody(40)) + chunk("data", data)), 12 + 8 + 40 + 8},
        {"odd chunk before data", riff(chunk("fmt ", fmtBody(16)) + list + chunk("data", data)), 12 + 24 + 16 + 8},
        {"data first", riff(chunk("data", data)), 12 + 8},
    };
    for (const Case& c : cases) {
        WavInfo info;
        ASSERT_EQ(parse(c.file, &info), WavStatus::Ok) << c.name;
        EXPECT_EQ(info.dataOffset, c.offset) << c.name;
        EXPECT_EQ(info.dataSize, 320u) << c.name;
    }
}

// A size with its top bit set counts as negative: 0xFFFFFFF0 is -16 in 32 signed bits. Positive
// sizes past the end are refused for the format chunk but cut down for the data chunk, so a
// recording with a wrong length can still be read.
TEST(WavFile, HostileSizesAreRefusedOrBounded)
{
    const QByteArray data(100, '\x22');
    WavInfo info;
    // A negative chunk size.
    EXPECT_EQ(parse(riff(chunk("fmt ", fmtBody(16), 0xFFFFFFF0u) + chunk("data", data)), &info), WavStatus::BadChunkSize);
    // A chunk running past the end of the file.
    EXPECT_EQ(parse(riff(chunk("fmt ", fmtBody(16), 0x7FFFFFF0u) + chunk("data", data)), &info), WavStatus::BadChunkSize);
    // A negative data size.
    EXPECT_EQ(parse(riff(chunk("fmt ", fmtBody(16)) + chunk("data", data, 0x80000000u)), &info), WavStatus::BadChunkSize);
    // A data size beyond the file is clamped to what the file holds.
    ASSERT_EQ(parse(riff(chunk("fmt ", fmtBody(16)) + chunk("data", data, 100000)), &info), WavStatus::Ok);
    EXPECT_EQ(info.dataSize, 100u);
    // No data chunk, a cut header, too short for RIFF.
    EXPECT_EQ(parse(riff(chunk("fmt ", fmtBody(16))), &info), WavStatus::Truncated);
    // The whole file is 12 + 8 + 16 = 36 bytes. Cut at 30, the format chunk declares 16 bytes with
    // 10 left, so its size is what gets refused.
    EXPECT_EQ(parse(riff(chunk("fmt ", fmtBody(16))).left(30), &info), WavStatus::BadChunkSize);
    EXPECT_EQ(parse(riff(chunk("fmt ", fmtBody(16))).left(40), &info), WavStatus::Truncated);
    EXPECT_EQ(parse(QByteArray("RIFF"), &info), WavStatus::Truncated);
    // A format chunk too short to hold a format is skipped, not read.
    ASSERT_EQ(parse(riff(chunk("fmt ", QByteArray(8, '\x7f')) + chunk("data", data)), &info), WavStatus::Ok);
    // info is reused from earlier parses that did meet a full format chunk, so the reader must
    // also clear the flag.
    EXPECT_FALSE(info.hasFormat);
}

TEST(WavFile, MissingFileCannotOpen)
{
    WavInfo info;
    EXPECT_EQ(readWavFile(QStringLiteral("/nonexistent/x.wav"), &info), WavStatus::CannotOpen);
    EXPECT_EQ(readWavFile(QString(), &info), WavStatus::CannotOpen);
}

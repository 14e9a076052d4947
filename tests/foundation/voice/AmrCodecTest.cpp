/*
 * Drives the AMR file codec and the converter on top of it through real files in a temporary
 * folder. The encode and decode helpers write the input bytes to disk, call the codec by path and
 * read the output back, so a test sees both the returned frame count and the exact bytes. Later
 * tests feed AMR data made by the encoder into the decoder. The arithmetic is the same throughout:
 * 160 samples make one frame of 32 AMR bytes in mode 7, and one frame decodes to 320 WAV bytes.
 */
#include "foundation/voice/AmrFileCodec.h"
#include "foundation/voice/TSVoiceConverter.h"
#include "VoiceTestFiles.h"
#include "support/SmallDisk.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace voicetest;

namespace {

class AmrCodec : public ::testing::Test {
protected:
    // Each test gets its own fixture object and so its own folder; the same short names cannot
    // collide between tests.
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    // The codec takes paths as bytes in the file system's encoding. The returned temporary lives
    // until the end of the full call expression, which is long enough for the codec to use its
    // data.
    QByteArray n(const QString& p) const { return QFile::encodeName(p); }

    //! Encodes `wav` and gives the frame count and the AMR bytes.
    int encode(const QByteArray& wav, QByteArray* amr, int channels = 1, int bits = 16)
    {
        writeFile(path("in.wav"), wav);
        const int frames = TS_EncodeWAVEFileToAMRFile(n(path("in.wav")), n(path("out.amr")), channels, bits);
        *amr = readFile(path("out.amr"));
        return frames;
    }
    int decode(const QByteArray& amr, QByteArray* wav)
    {
        writeFile(path("in.amr"), amr);
        // One test decodes several times. Without this, the output of an earlier decode would be
        // read again when the current one writes nothing.
        QFile::remove(path("out.wav"));
        const int frames = TS_DecodeAMRFileToWAVEFile(n(path("in.amr")), n(path("out.wav")));
        *wav = readFile(path("out.wav"));
        return frames;
    }
    // Builds valid AMR input with the encoder itself: 3 frames come from 480 samples and take 6 +
    // 3 * 32 = 102 bytes.
    QByteArray modeSevenFrames(int count)
    {
        QByteArray amr;
        EXPECT_EQ(encode(wavFile(tone(count * 160)), &amr), count);
        return amr;
    }

    QTemporaryDir dir;
};

TEST_F(AmrCodec, FrameSizesFollowTheModeTable)
{
    // Sizes include the one header byte. Mode 7 has 244 speech bits, which fill 31 bytes, so its
    // frame is 32. Mode 8 is the silence descriptor, mode 15 the no-data frame, and the reserved
    // modes 9 to 14 give 0.
    const int expected[16] = {13, 14, 16, 18, 20, 21, 27, 32, 6, 0, 0, 0, 0, 0, 0, 1};
    for (int mode = 0; mode < 16; ++mode) {
        // Bits outside 3..6 do not matter.
        EXPECT_EQ(caclAMRFrameSize(static_cast<unsigned char>(mode << 3)), expected[mode]) << mode;
        // 0x84 sets bits 7 and 2. For mode 7 the byte is 0xbc, and (0xbc >> 3) & 15 is still 7.
        EXPECT_EQ(caclAMRFrameSize(static_cast<unsigned char>((mode << 3) | 0x84)), expected[mode]) << mode;
        // The encoder's table is compared for the speech modes 0 to 7 alone.
        if (mode < 8) {
            EXPECT_EQ(amrEncodeMode[mode].frameSize, expected[mode]);
        }
    }
    // Halves round up, and anything below a half rounds down.
    EXPECT_EQ(myround(2.5), 3);
    EXPECT_EQ(myround(2.49), 2);
}

TEST_F(AmrCodec, EncodesWholeFramesOfTheWav)
{
    struct Case {
        int samples, channels, bits, fmtSize, frames;
    };
    // The frame count follows the samples per channel, so stereo and 8-bit input give the same 20
    // frames as mono 16-bit. The last case is one sample short of a frame and leaves just the 6
    // magic bytes.
    const Case cases[] = {
        {3200, 1, 16, 16, 20}, // 0.4 s: 20 frames, 646 bytes
        {3250, 1, 16, 16, 20}, // the last 90 samples are dropped
        {3200, 1, 16, 20, 20}, // the format block the decoder writes
        {3200, 1, 16, 18, 20}, // a longer format block is skipped by its size
        {3200, 2, 16, 16, 20},
        {3200, 1, 8, 16, 20},
        {3200, 2, 8, 16, 20},
        {159, 1, 16, 16, 0},
    };
    for (const Case& c : cases) {
        QByteArray amr;
        // The channel and bit counts go both into the WAV header and to the encoder, so here the
        // two agree.
        const int frames = encode(wavFile(tone(c.samples, c.channels, c.bits), c.channels, c.bits, c.fmtSize), &amr,
                                  c.channels, c.bits);
        EXPECT_EQ(frames, c.frames) << c.samples << " " << c.channels << " " << c.bits << " " << c.fmtSize;
        EXPECT_EQ(amr.size(), 6 + 32 * c.frames);
        EXPECT_TRUE(amr.startsWith("#!AMR\n"));
        // Without frames the file ends after byte 5, and amr[6] would be out of range.
        if (c.frames) {
            EXPECT_EQ(std::uint8_t(amr[6]), 0x3c); // mode 7, quality bit set
        }
    }
}

TEST_F(AmrCodec, EncodeStopsAtTheDataChunk)
{
    QByteArray amr;
    // No data chunk: only the magic.
    EXPECT_EQ(encode(wavFile(tone(3200), 1, 16, 16, {}, false), &amr), 0);
    EXPECT_EQ(amr, QByteArray("#!AMR\n"));
    // A chunk after the samples is no sound.
    QByteArray trailing("LIST");
    le32(trailing, 3200);
    trailing += QByteArray(3200, '\x55');
    // 1600 samples are 10 frames. The 3200 trailing bytes would make 10 more if the encoder read
    // on to the end of the file, giving 20.
    EXPECT_EQ(encode(wavFile(tone(1600)) + trailing, &amr), 10);
    // A chunk before the data is skipped by its size.
    QByteArray fact("fact");
    le32(fact, 4);
    fact += QByteArray(4, '\0');
    EXPECT_EQ(encode(wavFile(tone(1600), 1, 16, 16, fact), &amr), 10);
    // Unsupported channel or bit counts give no frame.
    EXPECT_EQ(encode(wavFile(tone(3200)), &amr, 3, 16), 0);
    EXPECT_EQ(encode(wavFile(tone(3200)), &amr, 1, 24), 0);
    // A negative chunk size is refused.
    QByteArray bad = wavFile(tone(3200));
    // Bytes 16 to 19 hold the size of the format block, lowest byte first. They now read
    // 0xfffffff0, which is -16 as a signed number; a skip by that size would move backwards in the
    // file.
    bad[16] = '\xf0', bad[17] = '\xff', bad[18] = '\xff', bad[19] = '\xff';
    EXPECT_EQ(encode(bad, &amr), 0);
}

TEST_F(AmrCodec, DecodesToTheWavLayout)
{
    QByteArray wav;
    const QByteArray amr = modeSevenFrames(50);
    ASSERT_EQ(amr.size(), 6 + 1600);
    EXPECT_EQ(decode(amr, &wav), 50);
    // The header is 48 bytes: 12 for RIFF and WAVE, 8 + 20 for the format block, 8 for the data
    // chunk's head. The sound is 50 * 160 samples * 2 bytes = 16000.
    ASSERT_EQ(wav.size(), 48 + 16000);
    EXPECT_EQ(wav.left(4), QByteArray("RIFF"));
    // The RIFF size leaves out the first 8 bytes of the file: 16048 - 8 = 16040.
    EXPECT_EQ(readLE32(wav, 4), 16040u);
    EXPECT_EQ(wav.mid(8, 8), QByteArray("WAVEfmt "));
    EXPECT_EQ(readLE32(wav, 16), 20u);
    EXPECT_EQ(readLE32(wav, 20), 0x00010001u); // PCM, 1 channel
    EXPECT_EQ(readLE32(wav, 24), 8000u);
    EXPECT_EQ(readLE32(wav, 28), 16000u);
    EXPECT_EQ(readLE32(wav, 32), 0x00100002u); // block alignment 2, 16 bits
    // The format block is 4 bytes longer than the usual 16. These are the extra bytes, and they
    // push the data chunk from offset 36 to 40.
    EXPECT_EQ(readLE32(wav, 36), 0u);
    EXPECT_EQ(wav.mid(40, 4), QByteArray("data"));
    EXPECT_EQ(readLE32(wav, 44), 16000u);

    // The decoder's output reads back through the encoder.
    QByteArray again;
    EXPECT_EQ(encode(wav, &again), 50);
}

TEST_F(AmrCodec, DecodeSkipsDamageAndDropsAPartialLastFrame)
{
    const QByteArray amr = modeSevenFrames(3);
    QByteArray wav;
    // Three stray bytes sit between the first and second frame. Their mode bits are all 0, unlike
    // the 0x3c headers of the real frames, and the decoder must still find all three frames.
    QByteArray damaged = amr.left(6 + 32) + QByteArray("\x01\x02\x03", 3) + amr.mid(6 + 32);
    EXPECT_EQ(decode(damaged, &wav), 3);
    // The third frame now has 31 of its 32 bytes. The sizes in the header must count the two whole
    // frames, 2 * 320 = 640, and not the dropped one.
    EXPECT_EQ(decode(amr.left(amr.size() - 1), &wav), 2);
    EXPECT_EQ(wav.size(), 48 + 640);
    EXPECT_EQ(readLE32(wav, 44), 640u);
}

TEST_F(AmrCodec, DecodeOfNothingUsable)
{
    QByteArray wav;
    // Only the magic: a header for no frames.
    EXPECT_EQ(decode("#!AMR\n", &wav), 0);
    EXPECT_EQ(wav.size(), 48);
    EXPECT_EQ(readLE32(wav, 4), 40u);
    EXPECT_EQ(readLE32(wav, 44), 0u);
    // No magic: no output at all.
    EXPECT_EQ(decode("#!AMR-WB\n", &wav), 0);
    // The wide-band magic shares its first five bytes with "#!AMR\n", so the newline has to be
    // compared too. The header-only file of the decode above was removed by the helper.
    EXPECT_FALSE(QFile::exists(path("out.wav")));
    EXPECT_EQ(decode("", &wav), 0);
    // A first frame of a reserved mode has no size: no frame.
    for (int mode = 9; mode <= 14; ++mode)
        EXPECT_EQ(decode(QByteArray("#!AMR\n") + char(mode << 3) + QByteArray(40, '\x7f'), &wav), 0) << mode;
    // Silence descriptors and no-data frames have their real sizes.
    EXPECT_EQ(decode(QByteArray("#!AMR\n") + QByteArray("\x44\1\2\3\4\5\x44\1\2\3\4\5", 12), &wav), 2);
    // 0x44 >> 3 is mode 8 with 6 bytes a frame, so the 12 bytes above are 2 frames. 0x7c >> 3 is
    // mode 15 with 1 byte a frame, so 5 bytes are 5 frames.
    EXPECT_EQ(decode(QByteArray("#!AMR\n") + QByteArray(5, '\x7c'), &wav), 5);
    // Files that cannot be opened.
    EXPECT_EQ(TS_DecodeAMRFileToWAVEFile(n(path("missing.amr")), n(path("x.wav"))), 0);
    writeFile(path("ok.amr"), modeSevenFrames(1));
    // The input is a valid file here, which leaves the output path in a folder that does not exist
    // as the cause of the 0.
    EXPECT_EQ(TS_DecodeAMRFileToWAVEFile(n(path("ok.amr")), n(path("no/such/dir.wav"))), 0);
    EXPECT_EQ(TS_DecodeAMRFileToWAVEFile(nullptr, nullptr), 0);
    EXPECT_EQ(TS_EncodeWAVEFileToAMRFile(n(path("missing.wav")), n(path("x.amr")), 1, 16), 0);
}

TEST_F(AmrCodec, DecodeRefusesAStreamLongerThanAVoiceMessage)
{
    // One-byte no-data frames: 100 kB would decode to a 32 MB WAV.
    QByteArray wav;
    // The limit itself is still accepted; one frame more refuses the whole stream instead of
    // cutting it at the limit.
    EXPECT_EQ(decode(QByteArray("#!AMR\n") + QByteArray(kMaxDecodedFrames, '\x7c'), &wav), kMaxDecodedFrames);
    EXPECT_EQ(wav.size(), 48 + kMaxDecodedFrames * 320);
    EXPECT_EQ(decode(QByteArray("#!AMR\n") + QByteArray(kMaxDecodedFrames + 1, '\x7c'), &wav), 0);
    EXPECT_EQ(decode(QByteArray("#!AMR\n") + QByteArray(100 * 1024, '\x7c'), &wav), 0);
    // Bounds whatever a refused decode may have written before it gave up.
    EXPECT_LE(wav.size(), 48 + kMaxDecodedFrames * 320);
    writeFile(path("long.amr"), QByteArray("#!AMR\n") + QByteArray(100 * 1024, '\x7c'));
    EXPECT_EQ(TSVoiceConverter::amrToWav(path("long.amr"), path("long.wav")), 1);
}

TEST_F(AmrCodec, FileKindsAndConverterResults)
{
    writeFile(path("语音.amr"), modeSevenFrames(5));
    writeFile(path("a.mp3"), "ID3\x03rest");
    EXPECT_TRUE(TSVoiceConverter::isAMRFile(path("语音.amr")));
    EXPECT_FALSE(TSVoiceConverter::isAMRFile(path("a.mp3")));
    EXPECT_TRUE(TSVoiceConverter::isMP3File(path("a.mp3")));
    EXPECT_FALSE(TSVoiceConverter::isMP3File(path("missing")));
    EXPECT_EQ(isAMRFile(nullptr), 0);

    // Paths with Chinese characters work; success needs at least one frame.
    EXPECT_EQ(TSVoiceConverter::amrToWav(path("语音.amr"), path("语音.wav")), 0);
    EXPECT_EQ(readFile(path("语音.wav")).size(), 48 + 5 * 320);
    EXPECT_EQ(TSVoiceConverter::wavToAmr(path("语音.wav"), path("再次.amr")), 0);
    writeFile(path("empty.amr"), "#!AMR\n");
    EXPECT_EQ(TSVoiceConverter::amrToWav(path("empty.amr"), path("empty.wav")), 1);
    EXPECT_EQ(TSVoiceConverter::wavToAmr(path("missing.wav"), path("x.amr")), 1);
    // The codec alone writes a 48-byte header for this input, so the converter has to remove that
    // file itself.
    EXPECT_FALSE(QFile::exists(path("empty.wav"))) << "a failed conversion leaves no file";
}

TEST_F(AmrCodec, AConversionOnAFullDiskLeavesNoPartOfItsFile)
{
    SCHOOLHOME_ON_SMALL_DISK();
    // A local of the test body, so it is destroyed before the fixture's folder it is placed on.
    testsupport::SmallDisk disk(dir.path());
    ASSERT_TRUE(disk.mounted()) << disk.error().toStdString();
    // Both inputs are written before the disk is filled, so that the conversions can fail on their
    // output alone. 20 s are 1000 frames: 32006 bytes as AMR, 320048 as WAV.
    ASSERT_TRUE(writeFile(path("voice.wav"), wavFile(tone(8000 * 20)))); // 20 s
    ASSERT_TRUE(writeFile(path("voice.amr"), modeSevenFrames(1000)));
    ASSERT_TRUE(disk.fill());
    EXPECT_EQ(TSVoiceConverter::wavToAmr(path("voice.wav"), path("sent.amr")), 1);
    EXPECT_FALSE(QFile::exists(path("sent.amr")));
    EXPECT_EQ(TSVoiceConverter::amrToWav(path("voice.amr"), path("played.wav")), 1);
    EXPECT_FALSE(QFile::exists(path("played.wav")));
}

} // namespace

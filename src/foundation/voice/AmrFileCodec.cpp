/*
 * Converts between WAV and AMR one frame at a time, so memory use does not grow with the length of
 * the recording. Encoding writes the magic, then reads PCM frames until fewer than 160 samples are
 * left and appends each coded frame. Decoding checks the magic, takes the frame size from the
 * first header byte, and writes the WAV header twice, since the frame count is known only at the
 * end. The file functions open and close the streams around the stream functions. Failures are
 * reported as 0, the same result as for input without a single frame.
 */
#include "foundation/voice/AmrFileCodec.h"

#include "platform/audio/WavFile.h"

#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

namespace wav = platform::audio;

const AMREncodeMode amrEncodeMode[8] = {
    {4750, 13}, {5150, 14}, {5900, 16}, {6700, 18}, {7400, 20}, {7950, 21}, {10200, 27}, {12200, 32},
};

// Halves go up, as 30.5 to 31; this holds for values from zero up, which is what caclAMRFrameSize
// passes.
int myround(double x)
{
    return int(x + 0.5);
}

int caclAMRFrameSize(unsigned char frameHeader)
{
    // The mode sits in bits 3 to 6. Header 0x3C gives mode 7: 12200 / 50 / 8 is 30.5, rounded to
    // 31, and the outer rounding of 31.5 makes 32, as in the table.
    const int mode = (frameHeader >> 3) & 0x0f;
    if (mode < 8) {
        // The speech bits of one 20 ms frame rounded to bytes; the outer
        // rounding of n + 0.5 adds the header byte.
        return myround(myround(double(amrEncodeMode[mode].bitRate) / 50.0 / 8.0) + 0.5);
    }
    if (mode == 8)
        return 6; // silence descriptor: 39 bits
    if (mode == 15)
        return 1; // no data: the header alone
    return 0;
}

namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { if (f) std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File open(const char* path, const char* mode)
{
    // A null or empty path gives an empty handle, which callers treat like a failed open.
    return File(path && *path ? std::fopen(path, mode) : nullptr);
}

struct Encoder {
    // The argument 0 turns discontinuous transmission off, so silence is coded as ordinary speech
    // frames. The state may be null, which the caller has to check.
    void* state = Encoder_Interface_init(0);
    ~Encoder() { if (state) Encoder_Interface_exit(state); }
};

struct Decoder {
    void* state = Decoder_Interface_init();
    ~Decoder() { if (state) Decoder_Interface_exit(state); }
};

//! Positions the WAV stream at its first sample; the number of sample bytes
//! the "data" chunk holds (bounded by the file), 0 when there are none.
std::uint32_t SkipToPCMAudioData(std::FILE* wavFile)
{
    wav::WavInfo info;
    if (wav::readWavHeader(wavFile, &info) != wav::WavStatus::Ok)
        return 0;
    return info.dataSize;
}

//! Reads one frame of 160 samples as 16-bit mono; false when a whole frame
//! is not left (a partial frame at the end is dropped).
bool ReadPCMFrame(short speech[kPCMFrameSize], std::FILE* wavFile, int nChannels, int nBitsPerSample,
                  std::uint32_t* bytesLeft)
{
    // The layout comes from the caller and not from the WAV header, so the two must agree. This
    // test also keeps the read within the raw buffer.
    if ((nChannels != 1 && nChannels != 2) || (nBitsPerSample != 8 && nBitsPerSample != 16))
        return false;
    // From 160 bytes for 8-bit mono to 640 for 16-bit stereo, which is exactly the size of raw.
    const std::uint32_t want = std::uint32_t(kPCMFrameSize * nChannels * (nBitsPerSample / 8));
    // Counting down the data chunk keeps any chunks that follow it from being read as sound.
    if (*bytesLeft < want)
        return false;
    unsigned char raw[kPCMFrameSize * 2 * 2];
    if (std::fread(raw, 1, want, wavFile) != want)
        return false;
    *bytesLeft -= want;
    for (int i = 0; i < kPCMFrameSize; ++i) {
        if (nBitsPerSample == 16) {
            const std::int16_t left = std::int16_t(wav::getLE16(raw + i * 2 * nChannels));
            if (nChannels == 1) {
                speech[i] = left;
            } else {
                const std::int16_t right = std::int16_t(wav::getLE16(raw + i * 4 + 2));
                speech[i] = short(std::int16_t(std::uint16_t(left + right)) >> 1);
            }
        } else {
            speech[i] = short(raw[i * nChannels] * 128);
        }
    }
    return true;
}

bool WriteWAVEFileHeader(std::FILE* wavFile, int nFrames)
{
    // PCM, one channel, 8000 Hz, 16 bits: each frame adds 320 bytes of data, so 50 frames, one
    // second, give 16000.
    const wav::WavFormat format{1, 1, 8000, 16};
    // A 20-byte format block (extra-size field and padding), 48 bytes in all.
    return wav::writeWavHeader(wavFile, format, std::uint32_t(nFrames) * kPCMFrameSize * 2, 20);
}

//! Reads the first frame; its header byte and size hold for the whole file.
bool ReadAMRFrameFirst(std::FILE* amrFile, unsigned char frame[kMaxAMRFrameSize], int* stdFrameSize,
                       unsigned char* stdFrameHeader)
{
    std::memset(frame, 0, kMaxAMRFrameSize);
    if (std::fread(stdFrameHeader, 1, 1, amrFile) != 1)
        return false;
    *stdFrameSize = caclAMRFrameSize(*stdFrameHeader);
    // A reserved mode has no size, so the stream cannot be divided into frames and decoding ends
    // with no frames.
    if (*stdFrameSize <= 0)
        return false;
    frame[0] = *stdFrameHeader;
    // The header byte is already read. For a one-byte frame the rest is 0, and reading nothing
    // counts as success.
    const std::size_t rest = std::size_t(*stdFrameSize - 1);
    return std::fread(frame + 1, 1, rest, amrFile) == rest;
}

//! Reads the next frame: bytes before the next copy of the first header byte
//! are skipped as damage.
bool ReadAMRFrame(std::FILE* amrFile, unsigned char frame[kMaxAMRFrameSize], int stdFrameSize,
                  unsigned char stdFrameHeader)
{
    std::memset(frame, 0, kMaxAMRFrameSize);
    for (;;) {
        const int c = std::fgetc(amrFile);
        if (c == EOF)
            return false;
        if (static_cast<unsigned char>(c) == stdFrameHeader)
            break;
    }
    frame[0] = stdFrameHeader;
    const std::size_t rest = std::size_t(stdFrameSize - 1);
    return std::fread(frame + 1, 1, rest, amrFile) == rest;
}

int readMagic(const char* path, const char* magic, std::size_t size)
{
    File f = open(path, "rb");
    if (!f)
        return 0;
    // Holds the longest prefix asked for; size must not exceed 8. A file shorter than the prefix
    // gives 0.
    char head[8] = {};
    return std::fread(head, 1, size, f.get()) == size && std::memcmp(head, magic, size) == 0 ? 1 : 0;
}

} // namespace

int TS_EncodeWAVEStreamToAMRStream(std::FILE* wavFile, std::FILE* amrFile, int nChannels, int nBitsPerSample)
{
    if (std::fwrite(kAMRMagic, 1, kAMRMagicSize, amrFile) != std::size_t(kAMRMagicSize))
        return 0;
    // Without a readable header this is 0, so the loop ends at its first read and the output holds
    // the magic alone.
    std::uint32_t bytesLeft = SkipToPCMAudioData(wavFile);
    Encoder encoder;
    if (!encoder.state)
        return 0;
    int frames = 0;
    short speech[kPCMFrameSize];
    unsigned char amrFrame[kMaxAMRFrameSize * 2];
    for (;;) {
        std::memset(speech, 0, sizeof speech);
        if (!ReadPCMFrame(speech, wavFile, nChannels, nBitsPerSample, &bytesLeft))
            break;
        std::memset(amrFrame, 0, sizeof amrFrame);
        // MR122 is the 12.2 kbit/s mode, the last row of the table, whose frames take 32 bytes.
        const int bytes = Encoder_Interface_Encode(encoder.state, MR122, speech, amrFrame, 0);
        if (bytes <= 0 || bytes > kMaxAMRFrameSize
            || std::fwrite(amrFrame, 1, std::size_t(bytes), amrFile) != std::size_t(bytes))
            return 0;
        ++frames;
    }
    // Flushing brings out write errors still hidden in the stream's buffer before the frames are
    // reported as written.
    return std::fflush(amrFile) == 0 ? frames : 0;
}

int TS_DecodeAMRStreamToWAVEStream(std::FILE* amrFile, std::FILE* wavFile)
{
    char magic[kAMRMagicSize];
    if (std::fread(magic, 1, kAMRMagicSize, amrFile) != std::size_t(kAMRMagicSize)
        || std::memcmp(magic, kAMRMagic, kAMRMagicSize) != 0)
        return 0;
    // This header, for 0 frames, reserves the space ahead of the samples; the one written after
    // the loop has the same length and replaces it in place.
    if (std::fseek(wavFile, 0, SEEK_SET) != 0 || !WriteWAVEFileHeader(wavFile, 0))
        return 0;
    Decoder decoder;
    if (!decoder.state)
        return 0;
    unsigned char frame[kMaxAMRFrameSize];
    short pcm[kPCMFrameSize];
    int stdFrameSize = 0;
    unsigned char stdFrameHeader = 0;
    int frames = 0;
    bool more = ReadAMRFrameFirst(amrFile, frame, &stdFrameSize, &stdFrameHeader);
    while (more) {
        // Tested before decoding, so a stream of exactly 15000 frames still passes and the next
        // frame makes the result 0.
        if (frames >= kMaxDecodedFrames)
            return 0;
        std::memset(pcm, 0, sizeof pcm);
        Decoder_Interface_Decode(decoder.state, frame, pcm, 0);
        unsigned char out[kPCMFrameSize * 2];
        // WAV samples are little-endian, so a plain copy will do on such machines; others store
        // each sample byte by byte.
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(out, pcm, sizeof out);
        } else {
            for (int i = 0; i < kPCMFrameSize; ++i)
                wav::putLE16(out + 2 * i, std::uint16_t(pcm[i]));
        }
        if (std::fwrite(out, 1, sizeof out, wavFile) != sizeof out)
            return 0;
        ++frames;
        more = ReadAMRFrame(amrFile, frame, stdFrameSize, stdFrameHeader);
    }
    if (std::fseek(wavFile, 0, SEEK_SET) != 0 || !WriteWAVEFileHeader(wavFile, frames) || std::fflush(wavFile) != 0)
        return 0;
    return frames;
}

int TS_EncodeWAVEFileToAMRFile(const char* pchWAVEFilename, const char* pchAMRFileName, int nChannels,
                               int nBitsPerSample)
{
    File wavFile = open(pchWAVEFilename, "rb");
    if (!wavFile)
        return 0;
    File amrFile = open(pchAMRFileName, "wb");
    if (!amrFile)
        return 0;
    const int frames = TS_EncodeWAVEStreamToAMRStream(wavFile.get(), amrFile.get(), nChannels, nBitsPerSample);
    // Closing can still fail to write, so its result counts. Releasing the handle first keeps the
    // deleter from closing the file a second time.
    return std::fclose(amrFile.release()) == 0 ? frames : 0;
}

int TS_DecodeAMRFileToWAVEFile(const char* pchAMRFileName, const char* pchWAVEFilename)
{
    File amrFile = open(pchAMRFileName, "rb");
    if (!amrFile)
        return 0;
    // The magic is checked before the output is made.
    char magic[kAMRMagicSize];
    // Opening with "wb" empties an existing file, so input that is not AMR must be turned away
    // before that.
    if (std::fread(magic, 1, kAMRMagicSize, amrFile.get()) != std::size_t(kAMRMagicSize)
        || std::memcmp(magic, kAMRMagic, kAMRMagicSize) != 0)
        return 0;
    // The stream function reads the magic itself and needs the stream back at its start.
    std::rewind(amrFile.get());
    File wavFile = open(pchWAVEFilename, "wb");
    if (!wavFile)
        return 0;
    const int frames = TS_DecodeAMRStreamToWAVEStream(amrFile.get(), wavFile.get());
    return std::fclose(wavFile.release()) == 0 ? frames : 0;
}

int isAMRFile(const char* filePath)
{
    return readMagic(filePath, kAMRMagic, kAMRMagicSize);
}

int isMP3File(const char* filePath)
{
    return readMagic(filePath, "ID3", 3);
}

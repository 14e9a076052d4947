// WAV-to-AMR and AMR-to-WAV of a 60-second recording: the file codec against
// opencore-amr's own encode and decode of the same frames in memory, so the
// codec's own cost (file streams, framing, headers) shows as the difference.
#include "foundation/voice/AmrFileCodec.h"
#include "platform/audio/WavFile.h"

#include <benchmark/benchmark.h>
#include <opencore-amrnb/interf_dec.h>
#include <opencore-amrnb/interf_enc.h>

#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr int kSeconds = 60;
// Fifty frames a second, each 20 ms long, so the recording has 3,000 frames.
constexpr int kFrames = kSeconds * 50;

std::vector<short> speechLikeSamples()
{
    std::vector<short> s(std::size_t(kFrames) * kPCMFrameSize);
    for (std::size_t i = 0; i < s.size(); ++i) {
        const double t = double(i) / 8000.0;
        // A 220 Hz tone with a weaker one at 660 Hz, whose loudness swings three times a second
        // between 0.2 and 1.0 of full. The value stays within 0.3 * 1.0 * 1.5 = 0.45, which times
        // 20000 is 9000, well inside the range of a short.
        const double v = 0.3 * (0.6 + 0.4 * std::sin(2 * std::numbers::pi * 3 * t))
            * (std::sin(2 * std::numbers::pi * 220 * t) + 0.5 * std::sin(2 * std::numbers::pi * 660 * t));
        s[i] = short(std::lround(v * 20000));
    }
    return s;
}

// The input files of all the benchmarks. The samples are made by their member initialiser, so they
// are ready when the constructor's body writes them; the directory takes its files with it when it
// is destroyed.
struct Files {
    QTemporaryDir dir;
    QByteArray wav, amr, out;
    std::vector<short> samples = speechLikeSamples();

    Files()
    {
        wav = QFile::encodeName(dir.filePath(QStringLiteral("voice.wav")));
        amr = QFile::encodeName(dir.filePath(QStringLiteral("voice.amr")));
        out = QFile::encodeName(dir.filePath(QStringLiteral("out.wav")));
        std::FILE* f = std::fopen(wav.constData(), "wb");
        // The header wants the size in bytes and each sample has two, hence the doubling.
        platform::audio::writeWavHeader(f, platform::audio::WavFormat{}, std::uint32_t(samples.size() * 2));
        std::fwrite(samples.data(), 2, samples.size(), f);
        std::fclose(f);
        // Encodes once up front so that voice.amr exists for the decoding benchmarks even when a
        // filter runs them alone.
        TS_EncodeWAVEFileToAMRFile(wav.constData(), amr.constData(), 1, 16);
    }
};

Files& files()
{
    static Files f;
    return f;
}

QByteArray readAll(const QByteArray& path)
{
    QFile file(QFile::decodeName(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void BM_WavToAmrFile(benchmark::State& state)
{
    Files& f = files();
    for (auto _ : state)
        benchmark::DoNotOptimize(TS_EncodeWAVEFileToAMRFile(f.wav.constData(), f.amr.constData(), 1, 16));
    state.counters["frames"] = kFrames;
}

void BM_OpencoreEncodeOnly(benchmark::State& state)
{
    Files& f = files();
    unsigned char out[64];
    for (auto _ : state) {
        // An AMR encoder carries state from frame to frame, so each iteration starts a new one.
        // Its making and release are part of the time, and the decoder's baseline does the same.
        void* enc = Encoder_Interface_init(0);
        for (int i = 0; i < kFrames; ++i)
            benchmark::DoNotOptimize(Encoder_Interface_Encode(enc, MR122, f.samples.data() + i * kPCMFrameSize, out, 0));
        Encoder_Interface_exit(enc);
    }
}

void BM_AmrToWavFile(benchmark::State& state)
{
    Files& f = files();
    for (auto _ : state)
        benchmark::DoNotOptimize(TS_DecodeAMRFileToWAVEFile(f.amr.constData(), f.out.constData()));
}

void BM_OpencoreDecodeOnly(benchmark::State& state)
{
    // The file is read before the timing. It starts with the 6-byte AMR header, and a 12.2 kbit/s
    // frame takes 32 bytes, so frame 0 is at byte 6, frame 1 at 38, and the last one ends at 6 +
    // 3000 * 32 = 96,006.
    const QByteArray bytes = readAll(files().amr);
    short pcm[kPCMFrameSize];
    for (auto _ : state) {
        void* dec = Decoder_Interface_init();
        for (int i = 0; i < kFrames; ++i)
            Decoder_Interface_Decode(dec, reinterpret_cast<const unsigned char*>(bytes.constData()) + 6 + i * 32, pcm, 0);
        benchmark::DoNotOptimize(pcm);
        Decoder_Interface_exit(dec);
    }
}

//! The codec on in-memory streams: its own cost without the file system's.
template <class Codec>
void runOnStreams(benchmark::State& state, QByteArray input, std::size_t outputSize, Codec codec)
{
    // The buffer has 64 bytes to spare because a memory stream opened for writing also puts a null
    // byte after the data when there is room. It is allocated once, outside the timing.
    std::vector<char> output(outputSize + 64);
    for (auto _ : state) {
        // Each run uses up its streams, so they are opened anew every time. Closing the output
        // flushes what is still buffered, and so belongs to the measured work.
        std::FILE* src = fmemopen(input.data(), std::size_t(input.size()), "rb");
        std::FILE* dst = fmemopen(output.data(), output.size(), "wb");
        benchmark::DoNotOptimize(codec(src, dst));
        std::fclose(src);
        std::fclose(dst);
    }
}

void BM_WavToAmrStream(benchmark::State& state)
{
    runOnStreams(state, readAll(files().wav), std::size_t(6 + kFrames * 32),
                 [](std::FILE* in, std::FILE* out) { return TS_EncodeWAVEStreamToAMRStream(in, out, 1, 16); });
}

void BM_AmrToWavStream(benchmark::State& state)
{
    // Each frame decodes to 160 samples of two bytes, so 3,000 frames make 960,000 bytes; the
    // buffer size allows 48 more for what is written besides the samples.
    runOnStreams(state, readAll(files().amr), std::size_t(48 + kFrames * 320), TS_DecodeAMRStreamToWAVEStream);
}

} // namespace

BENCHMARK(BM_WavToAmrStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AmrToWavStream)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WavToAmrFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpencoreEncodeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AmrToWavFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpencoreDecodeOnly)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();

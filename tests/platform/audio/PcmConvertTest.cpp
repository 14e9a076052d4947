/*
 * Checks the sample conversions between capture or playback formats and the 8 kHz mono form.
 * Resampler output is compared with a tone computed directly at the target rate, and the type
 * conversions are checked by a round trip through fromMonoInt16, toMonoFloat and toInt16.
 */
#include "platform/audio/PcmConvert.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace platform::audio;

namespace {

// Starts at phase zero with a peak of 0.5. Tones made at two rates therefore describe the same
// signal, and resampled output can be compared index by index if the resampler adds no delay.
std::vector<float> sine(int rate, double freq, std::size_t count)
{
    std::vector<float> v(count);
    for (std::size_t i = 0; i < count; ++i)
        v[i] = float(0.5 * std::sin(2 * std::numbers::pi * freq * double(i) / rate));
    return v;
}

} // namespace

TEST(PcmConvert, ResamplesToTheWantedRateAcrossBlocks)
{
    for (int inRate : {48000, 44100, 16000, 8000, 4000}) {
        const std::vector<float> input = sine(inRate, 300, std::size_t(inRate)); // one second
        std::vector<float> whole, blocks;
        Resampler a(inRate, 8000);
        a.process(input.data(), input.size(), whole);
        Resampler b(inRate, 8000);
        // Blocks of 441 do not divide most of these rates: 16000 samples make 36 blocks and a rest
        // of 124. The resampler must carry its position and neighbouring samples from call to
        // call, or the seams would differ from the single pass.
        for (std::size_t i = 0; i < input.size(); i += 441)
            b.process(input.data() + i, std::min<std::size_t>(441, input.size() - i), blocks);
        EXPECT_NEAR(double(whole.size()), 8000, 2) << inRate;
        ASSERT_EQ(whole.size(), blocks.size()) << inRate;
        for (std::size_t i = 0; i < whole.size(); ++i)
            ASSERT_NEAR(whole[i], blocks[i], 1e-5) << inRate << " at " << i;
        // The 300 Hz tone survives: compare with the ideal 8 kHz signal.
        const std::vector<float> ideal = sine(8000, 300, whole.size());
        for (std::size_t i = 0; i < whole.size(); ++i)
            ASSERT_NEAR(whole[i], ideal[i], 0.03) << inRate << " at " << i;
    }
}

TEST(PcmConvert, MixesDownAndConvertsSampleTypes)
{
    // Three stereo frames: 1000 and 3000 average to 2000, while the two extreme pairs must come
    // back unchanged, without wrapping or clipping short.
    const std::int16_t stereo[] = {1000, 3000, -32768, -32768, 32767, 32767};
    const std::vector<float> mono = toMonoFloat(reinterpret_cast<const char*>(stereo), sizeof stereo, SampleType::Int16, 2);
    ASSERT_EQ(mono.size(), 3u);
    const std::vector<std::int16_t> back = toInt16(mono);
    EXPECT_EQ(back[0], 2000);
    EXPECT_EQ(back[1], -32768);
    EXPECT_EQ(back[2], 32767);

    const std::int16_t samples[] = {-32768, 0, 16384};
    for (SampleType type : {SampleType::UInt8, SampleType::Int16, SampleType::Int32, SampleType::Float}) {
        const QByteArray bytes = fromMonoInt16(samples, 3, type, 2);
        ASSERT_EQ(std::size_t(bytes.size()), 3 * 2 * bytesPerSample(type));
        const std::vector<std::int16_t> round = toInt16(toMonoFloat(bytes.constData(), std::size_t(bytes.size()), type, 2));
        ASSERT_EQ(round.size(), 3u);
        // An 8-bit sample has 256 levels over the 65536 of Int16, so one level spans 256 units;
        // the wider types may be off by one from rounding.
        const int tolerance = type == SampleType::UInt8 ? 256 : 1;
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(round[i], samples[i], tolerance) << int(type);
    }
    // Non-finite float input reads as silence; a partial frame is ignored.
    const float bad[] = {NAN, INFINITY, 0.25f};
    // With two channels the three floats make one whole frame, NAN and INFINITY, which gives a
    // single 0; the 0.25 is half a frame and is dropped.
    EXPECT_EQ(toMonoFloat(reinterpret_cast<const char*>(bad), sizeof bad, SampleType::Float, 2), std::vector<float>{0.0f});
}

/*
 * Converts between the raw sample bytes of audio devices and mono samples, and changes the sample
 * rate in between. toMonoFloat() yields the float samples that Resampler::process() and toInt16()
 * take, while fromMonoInt16() goes the other way, from 16-bit mono to device frames. Only
 * Resampler keeps state between calls, so each continuous stream needs its own instance.
 */
#include "platform/audio/PcmConvert.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace platform::audio {

std::size_t bytesPerSample(SampleType type)
{
    switch (type) {
    case SampleType::UInt8: return 1;
    case SampleType::Int16: return 2;
    case SampleType::Int32: return 4;
    case SampleType::Float: return 4;
    }
    return 2;
}

std::vector<float> toMonoFloat(const char* data, std::size_t bytes, SampleType type, int channels)
{
    std::vector<float> out;
    // Zero channels would make frameBytes zero and the division below invalid.
    if (channels < 1)
        return out;
    const std::size_t width = bytesPerSample(type);
    const std::size_t frameBytes = width * std::size_t(channels);
    // Integer division drops a partial frame: 10 bytes of 16-bit stereo give 2 frames, and the
    // last 2 bytes are ignored.
    const std::size_t frames = bytes / frameBytes;
    out.reserve(frames);
    for (std::size_t f = 0; f < frames; ++f) {
        float sum = 0;
        for (int c = 0; c < channels; ++c) {
            const char* p = data + f * frameBytes + std::size_t(c) * width;
            float v = 0;
            switch (type) {
            // Unsigned bytes have silence at 128: 0 becomes -1, 128 becomes 0 and 255 about 0.992.
            case SampleType::UInt8: v = (float(std::uint8_t(*p)) - 128.0f) / 128.0f; break;
            // Copied with memcpy because the byte pointer need not be aligned for the sample type.
            case SampleType::Int16: { std::int16_t s; std::memcpy(&s, p, 2); v = s / 32768.0f; break; }
            case SampleType::Int32: { std::int32_t s; std::memcpy(&s, p, 4); v = float(s / 2147483648.0); break; }
            // A NaN or infinity would spoil the whole frame's sum and has no valid integer in
            // toInt16(), so it becomes silence.
            case SampleType::Float: std::memcpy(&v, p, 4); if (!std::isfinite(v)) v = 0; break;
            }
            sum += v;
        }
        out.push_back(sum / float(channels));
    }
    return out;
}

std::vector<std::int16_t> toInt16(const std::vector<float>& samples)
{
    std::vector<std::int16_t> out(samples.size());
    // The upper limit is just below 1 because 1.0 * 32768 does not fit in 16 bits; 1.0 becomes
    // 32767 and -1.0 becomes -32768.
    for (std::size_t i = 0; i < samples.size(); ++i)
        out[i] = std::int16_t(std::lround(std::clamp(samples[i], -1.0f, 32767.0f / 32768.0f) * 32768.0f));
    return out;
}

QByteArray fromMonoInt16(const std::int16_t* samples, std::size_t count, SampleType type, int channels)
{
    channels = std::max(channels, 1);
    const std::size_t width = bytesPerSample(type);
    QByteArray out(qsizetype(count * width * std::size_t(channels)), '\0');
    char* p = out.data();
    for (std::size_t i = 0; i < count; ++i) {
        const std::int16_t s = samples[i];
        for (int c = 0; c < channels; ++c, p += width) {
            switch (type) {
            // The high byte moved to the unsigned range: -32768 gives 0, 0 gives 128 and 32767
            // gives 255.
            case SampleType::UInt8: *p = char(std::uint8_t((s >> 8) + 128)); break;
            case SampleType::Int16: std::memcpy(p, &s, 2); break;
            case SampleType::Int32: { const std::int32_t v = std::int32_t(s) << 16; std::memcpy(p, &v, 4); break; }
            case SampleType::Float: { const float v = s / 32768.0f; std::memcpy(p, &v, 4); break; }
            }
        }
    }
    return out;
}

// Rates below 1 are raised to 1 to keep the division valid. step_ is the distance in input samples
// between two outputs: 48000 to 16000 gives 3.
Resampler::Resampler(int inputRate, int outputRate)
    : inputRate_(std::max(inputRate, 1))
    , outputRate_(std::max(outputRate, 1))
    , step_(double(inputRate_) / double(outputRate_))
{
}

void Resampler::process(const float* input, std::size_t count, std::vector<float>& output)
{
    if (count == 0)
        return;
    if (isIdentity()) {
        output.insert(output.end(), input, input + count);
        return;
    }
    // Work on the last sample of the previous block followed by this block,
    // so interpolation runs across block borders.
    work_.clear();
    if (haveLast_)
        work_.push_back(last_);
    work_.insert(work_.end(), input, input + count);
    // Interpolation reads work_[i + 1], so the position must stay below the last index. A first
    // block of one sample therefore yields no output and is only remembered.
    const double end = double(work_.size() - 1);
    while (pos_ < end) {
        const std::size_t i = std::size_t(pos_);
        const float frac = float(pos_ - double(i));
        output.push_back(work_[i] * (1.0f - frac) + work_[i + 1] * frac);
        pos_ += step_;
    }
    // The last sample becomes index 0 of the next block, so the position moves back by as much.
    // With step 3 and a first block of 4 samples, sample 0 is output, the position goes from 3 to
    // 0, and the next block starts with sample 3.
    pos_ -= end;
    last_ = work_.back();
    haveLast_ = true;
}

} // namespace platform::audio

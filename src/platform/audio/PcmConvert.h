#pragma once

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::audio {

//! Sample encodings the device backends meet.
enum class SampleType { UInt8, Int16, Int32, Float };

std::size_t bytesPerSample(SampleType type);

//! Interleaved frames of `channels` channels mixed down to mono in [-1, 1].
//! A trailing partial frame is ignored.
std::vector<float> toMonoFloat(const char* data, std::size_t bytes, SampleType type, int channels);
//! Mono samples in [-1, 1] as 16-bit integers, clipped.
std::vector<std::int16_t> toInt16(const std::vector<float>& samples);
//! Mono 16-bit samples as interleaved frames of `channels` channels.
QByteArray fromMonoInt16(const std::int16_t* samples, std::size_t count, SampleType type, int channels);

//! A streaming linear-interpolation resampler of mono samples: feed it blocks
//! of any length, it keeps its position across blocks.
class Resampler {
public:
    Resampler(int inputRate, int outputRate);
    void process(const float* input, std::size_t count, std::vector<float>& output);
    bool isIdentity() const { return inputRate_ == outputRate_; }

private:
    int inputRate_;
    int outputRate_;
    double step_;
    double pos_ = 0;
    float last_ = 0;
    bool haveLast_ = false;
    std::vector<float> work_;
};

} // namespace platform::audio

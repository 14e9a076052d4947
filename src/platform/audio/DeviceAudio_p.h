/*
 * Declares the recorder and the player that work on real hardware. Both are built through
 * create(), which returns null when a device or file cannot be opened, so a finished object
 * already has its source or sink. Callers use them through the base classes, and device callbacks
 * enter through the private consume() and ended().
 */
#pragma once

#include "platform/audio/AudioPlayer.h"
#include "platform/audio/AudioRecorder.h"
#include "platform/audio/DeviceModule_p.h"
#include "platform/audio/PcmConvert.h"
#include "platform/audio/WavFile.h"

#include <cstdio>
#include <memory>

namespace platform::audio {

//! Records from the default microphone, 16-bit mono at the settings' rate,
//! resampled when the device cannot deliver that rate.
class DeviceRecorder final : public AudioRecorder {
public:
    static std::unique_ptr<AudioRecorder> create(const QString& path, const RecorderSettings& settings, QString* error);
    ~DeviceRecorder() override;

    bool record() override;
    void stop() override;
    bool isRecording() const override { return recording_; }
    double currentTime() const override;
    void updateMeters() override;
    // One level serves every channel, since the recording is mono at heart.
    double peakPowerForChannel(int channel) const override { return peak_; }

protected:
    void abortCapture() override;

private:
    DeviceRecorder(const QString& path, const RecorderSettings& settings);
    void consume(const char* data, qint64 bytes);

    // The format the microphone delivers, which may differ from the settings.
    device::PcmFormat input_;
    std::unique_ptr<device::Input> source_;
    std::unique_ptr<Resampler> resampler_;
    // Owned while capturing; null once stop() or abortCapture() has taken it.
    std::FILE* file_ = nullptr;
    std::uint32_t dataBytes_ = 0;
    bool writeFailed_ = false;
    bool recording_ = false;
    // Highest magnitude since the last updateMeters(), which turns it into peak_.
    std::int16_t runningPeak_ = 0;
    double peak_ = -160;
};

//! Plays a WAV file on the default output.
class DevicePlayer final : public AudioPlayer {
public:
    static std::unique_ptr<AudioPlayer> create(const QString& path, const WavInfo& info, QString* error);
    ~DevicePlayer() override;

    bool prepareToPlay() override { return true; }
    bool play() override;
    void stop() override;
    bool isPlaying() const override { return playing_; }

private:
    DevicePlayer(const QString& path, double duration) : AudioPlayer(path, duration) { }
    void ended(device::OutputEnd end, int code);

    QByteArray frames_;
    // Declared after frames_ and so destroyed before it.
    std::unique_ptr<device::Output> sink_;
    bool playing_ = false;
};

} // namespace platform::audio

#pragma once

#include "platform/audio/AudioPlayer.h"
#include "platform/audio/AudioRecorder.h"

#include <cstdint>

namespace platform::audio {

//! Records a generated voice-like signal for the platform-clock time that
//! passed between record() and stop().
class HeadlessRecorder final : public AudioRecorder {
public:
    static std::unique_ptr<AudioRecorder> create(const QString& path, const RecorderSettings& settings, QString* error);
    ~HeadlessRecorder() override = default;

    bool record() override;
    void stop() override;
    bool isRecording() const override { return recording_; }
    double currentTime() const override;
    void updateMeters() override;
    double peakPowerForChannel(int channel) const override { return peak_; }

protected:
    void abortCapture() override { recording_ = false; }

private:
    using AudioRecorder::AudioRecorder;
    bool recording_ = false;
    bool fails_ = false;
    std::int64_t startedMs_ = 0;
    std::int64_t recordedMs_ = 0;
    double peak_ = -160;
};

//! "Plays" a file by waiting its duration on the platform clock.
class HeadlessPlayer final : public AudioPlayer {
public:
    HeadlessPlayer(QString path, double duration) : AudioPlayer(std::move(path), duration) { }
    ~HeadlessPlayer() override;

    bool prepareToPlay() override { return true; }
    bool play() override;
    void stop() override;
    bool isPlaying() const override { return pending_ != 0; }

private:
    std::uint64_t pending_ = 0;
};

//! The samples the headless recorder writes for `count` samples at `rate`.
void generateVoiceSignal(std::int16_t* out, std::size_t count, double rate, std::size_t offset = 0);

} // namespace platform::audio

/*
 * Stands in for a microphone and a speaker, with the platform clock in place of sound hardware. A
 * recorder leaves an empty WAV file at creation, measures the time between record() and stop(),
 * and then fills the file with a generated tone of that length on a background queue. A player
 * sets one timer for the file's duration and reports when it fires. Tests steer both through
 * process-wide hooks, which are read when a recorder is created, a playback starts or the meters
 * are updated.
 */
#include "platform/audio/Failure_p.h"

#include "platform/audio/HeadlessAudio.h"
#include "platform/audio/HeadlessAudio_p.h"
#include "platform/audio/WavFile.h"
#include "platform/core/ResetRegistry.h"
#include "platform/core/RunLoop.h"

#include <atomic>
#include <cmath>
#include <numbers>
#include <vector>

namespace platform::audio {
namespace {

// The two flags and the playback outcome are one-shot: the take functions hand them out and put
// the default back. The peak level stays until it is set again or reset.
struct Hooks {
    std::atomic<bool> recordingFails{false};
    std::atomic<bool> creationFails{false};
    std::atomic<int> playback{int(HeadlessPlayback::Finishes)};
    std::atomic<double> peak{-12.0};
};

Hooks& hooks()
{
    static Hooks h;
    return h;
}

} // namespace

void HeadlessAudio::setNextRecordingFails(bool fails) { hooks().recordingFails = fails; }
void HeadlessAudio::setNextRecorderCreationFails(bool fails) { hooks().creationFails = fails; }
void HeadlessAudio::setNextPlayback(HeadlessPlayback outcome) { hooks().playback = int(outcome); }
void HeadlessAudio::setRecordingPeakPower(double decibels) { hooks().peak = decibels; }
// exchange() reads and clears in one step, so one armed failure reaches one recorder only.
bool HeadlessAudio::takeRecordingFails() { return hooks().recordingFails.exchange(false); }
bool HeadlessAudio::takeRecorderCreationFails() { return hooks().creationFails.exchange(false); }
HeadlessPlayback HeadlessAudio::takePlayback()
{
    return HeadlessPlayback(hooks().playback.exchange(int(HeadlessPlayback::Finishes)));
}
double HeadlessAudio::recordingPeakPower() { return hooks().peak; }

void HeadlessAudio::resetForTesting()
{
    hooks().recordingFails = false;
    hooks().creationFails = false;
    hooks().playback = int(HeadlessPlayback::Finishes);
    hooks().peak = -12.0;
}

// `offset` is the index of the first sample within the whole signal, so a signal made in blocks
// continues in phase: at rate 8000, offset 8000 starts at t = 1 s.
void generateVoiceSignal(std::int16_t* out, std::size_t count, double rate, std::size_t offset)
{
    // A 440 Hz tone under a 3 Hz swell: loud enough to meter, easy to check.
    for (std::size_t i = 0; i < count; ++i) {
        const double t = double(offset + i) / rate;
        // The swell runs from 0.3 * 0.2 = 0.06 to 0.3 * 1.0 = 0.3, so samples stay within about
        // 9830 and the 16-bit cast cannot overflow.
        const double envelope = 0.3 * (0.6 + 0.4 * std::sin(2 * std::numbers::pi * 3 * t));
        out[i] = std::int16_t(std::lround(32767 * envelope * std::sin(2 * std::numbers::pi * 440 * t)));
    }
}

// Recorder ---------------------------------------------------------------------

std::unique_ptr<AudioRecorder> HeadlessRecorder::create(const QString& path, const RecorderSettings& settings,
                                                        QString* error)
{
    // Checked before the file is opened, so a creation made to fail leaves an existing file at the
    // path untouched.
    if (HeadlessAudio::takeRecorderCreationFails())
        return failWith<AudioRecorder>(error, QStringLiteral("the recorder could not be created"));
    // The file exists from creation on, with a header for no samples, as the
    // phone's recorder leaves it.
    std::FILE* f = openFile(path, "wb");
    if (!f)
        return failWith<AudioRecorder>(error, QStringLiteral("cannot create %1").arg(path));
    WavFormat format;
    format.sampleRate = std::uint32_t(settings.sampleRate);
    format.channels = std::uint16_t(settings.channels);
    format.bitsPerSample = std::uint16_t(settings.bitDepth);
    const bool ok = writeWavHeader(f, format, 0);
    std::fclose(f);
    if (!ok)
        return failWith<AudioRecorder>(error, QStringLiteral("cannot write %1").arg(path));
    std::unique_ptr<HeadlessRecorder> r(new HeadlessRecorder(path, settings));
    // Claimed at creation, not in stop(): a failure armed later goes to the next recorder, and a
    // creation that failed above leaves it armed.
    r->fails_ = HeadlessAudio::takeRecordingFails();
    return r;
}

bool HeadlessRecorder::record()
{
    // A repeated call keeps the running start time. After a stop(), a new stretch begins and adds
    // to recordedMs_.
    if (!recording_) {
        recording_ = true;
        startedMs_ = Clock::nowMs();
    }
    return true;
}

double HeadlessRecorder::currentTime() const
{
    // Finished stretches plus the running one: 1500 ms recorded and 250 ms running give 1.75 s.
    const std::int64_t ms = recordedMs_ + (recording_ ? Clock::nowMs() - startedMs_ : 0);
    return double(ms) / 1000.0;
}

void HeadlessRecorder::updateMeters()
{
    // The level is sampled here only; peakPowerForChannel() returns this stored value until the
    // next update.
    peak_ = recording_ ? HeadlessAudio::recordingPeakPower() : -160.0;
}

void HeadlessRecorder::stop()
{
    if (recording_) {
        recordedMs_ += Clock::nowMs() - startedMs_;
        recording_ = false;
    }
    const std::size_t rate = std::size_t(settings().sampleRate);
    const std::size_t channels = std::size_t(std::max(settings().channels, 1));
    // Multiplied before dividing to keep fractions of a second: 1500 ms at 8000 Hz is 12000
    // samples.
    const std::size_t count = std::size_t(recordedMs_) * rate / 1000;
    // The block below captures these local copies. Naming a member inside it would capture `this`,
    // and the recorder may be gone by the time the queue runs it.
    const QString path = this->path();
    const bool fails = fails_;
    const WavFormat format{1, std::uint16_t(channels), std::uint32_t(rate), 16};
    auto reporter = this->reporter();
    // The phone finishes the file off the UI thread and reports from there.
    DispatchQueue::global().async([=] {
        std::vector<std::int16_t> mono(count);
        generateVoiceSignal(mono.data(), count, double(rate));
        std::vector<std::int16_t> frames;
        // Each mono sample is repeated once per channel, which gives interleaved frames with equal
        // channels.
        frames.reserve(count * channels);
        for (std::int16_t s : mono)
            frames.insert(frames.end(), channels, s);
        bool ok = false;
        const bool finished = reporter->finishFile([&] {
            std::FILE* f = openFile(path, "wb");
            if (!f)
                return false;
            // Two bytes per sample: 12000 stereo frames are 24000 values and 48000 bytes.
            const std::uint32_t bytes = std::uint32_t(frames.size() * 2);
            bool written = writeWavHeader(f, format, bytes) && std::fwrite(frames.data(), 2, frames.size(), f) == frames.size();
            // fclose() comes first in the expression so that the file is closed even after a
            // failed write; an error while flushing also counts as failure.
            return std::fclose(f) == 0 && written;
        }, &ok);
        // An armed failure changes only the reported result; the file is written in full all the
        // same.
        if (finished)
            reporter->finish(ok && !fails);
    });
}

// Player -----------------------------------------------------------------------

HeadlessPlayer::~HeadlessPlayer()
{
    // The timer's callback holds `this`, so it must be cancelled before the player goes.
    stop();
}

bool HeadlessPlayer::play()
{
    // Playing again while the timer runs neither restarts it nor uses up the next armed outcome.
    if (pending_)
        return true;
    const HeadlessPlayback outcome = HeadlessAudio::takePlayback();
    // A decode error comes halfway: after 2 s for a file of 4 s.
    const double wait = outcome == HeadlessPlayback::DecodeError ? duration() / 2 : duration();
    pending_ = MainQueue::after(wait, [this, outcome] {
        // Cleared before reporting, so isPlaying() is already false in the handler and a new
        // play() there is accepted.
        pending_ = 0;
        // The report may delete this player: nothing after it.
        if (outcome == HeadlessPlayback::DecodeError)
            reportDecodeError(QStringLiteral("the audio data could not be decoded"));
        else
            reportFinish(outcome == HeadlessPlayback::Finishes);
    });
    return true;
}

void HeadlessPlayer::stop()
{
    // A cancelled playback reports nothing, and the outcome it took is not armed again.
    if (pending_) {
        MainQueue::cancel(pending_);
        pending_ = 0;
    }
}

} // namespace platform::audio

namespace {
// Tests put this single instance back to its start state between cases.
const platform::RegisteredReset resetRegistration(platform::ResetStage::Services, "headless audio",
                                                  [] { platform::audio::HeadlessAudio::resetForTesting(); });
} // namespace

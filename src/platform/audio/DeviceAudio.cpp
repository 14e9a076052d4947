/*
 * Records and plays through the devices of the loaded audio module. A recorder converts each block
 * from the microphone to 16-bit samples and appends it behind a provisional WAV header, which
 * stop() has a worker replace with the final one. A player does the opposite in one go: create()
 * reads and converts the whole file, and play() hands the finished frames to the output. The
 * device callbacks hold a plain pointer to their recorder or player, so the source or sink must
 * not outlive it.
 */
#include "platform/audio/Failure_p.h"
#include "platform/audio/DeviceAudio_p.h"

#include "platform/core/Module.h"
#include "platform/core/RunLoop.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform::audio {

device::Devices* device::devices(QString* error)
{
    // Loaded once; the loader remembers a failure as well.
    return loadModule<Devices>(QStringLiteral("audiodevice"), error);
}

// Recorder ---------------------------------------------------------------------

DeviceRecorder::DeviceRecorder(const QString& path, const RecorderSettings& settings)
    : AudioRecorder(path, settings)
{
}

DeviceRecorder::~DeviceRecorder()
{
    // The source goes first, since its callback writes to file_. A recorder destroyed without
    // stop() closes the file with the provisional header still in it.
    source_.reset();
    if (file_)
        std::fclose(file_);
}

std::unique_ptr<AudioRecorder> DeviceRecorder::create(const QString& path, const RecorderSettings& settings,
                                                      QString* error)
{
    auto fail = [&](const QString& reason) { return failWith<AudioRecorder>(error, reason); };
    QString reason;
    device::Devices* devices = device::devices(&reason);
    if (!devices)
        return fail(reason);
    std::unique_ptr<DeviceRecorder> r(new DeviceRecorder(path, settings));
    DeviceRecorder* self = r.get();
    // The microphone is opened before the file, so a machine without one leaves no empty file
    // behind. `self` stays valid when `r` is returned, because only the pointer moves, not the
    // recorder.
    r->source_ = devices->openInput(device::PcmFormat{int(settings.sampleRate), 1, SampleType::Int16},
                                    [self](const char* data, qint64 bytes) { self->consume(data, bytes); }, &reason);
    if (!r->source_)
        return fail(reason);
    // The device may deliver another format than the one asked for, so the conversion follows what
    // it reports.
    r->input_ = r->source_->format();
    r->resampler_ = std::make_unique<Resampler>(r->input_.sampleRate, int(settings.sampleRate));
    r->file_ = openFile(path, "wb");
    if (!r->file_)
        return fail(QStringLiteral("cannot create %1").arg(path));
    // Provisional: one channel and no data. It reserves the header's space so that samples can
    // follow at once; stop() writes the real channel count and size.
    const WavFormat format{1, 1, std::uint32_t(settings.sampleRate), 16};
    if (!writeWavHeader(r->file_, format, 0))
        return fail(QStringLiteral("cannot write %1").arg(path));
    return r;
}

void DeviceRecorder::consume(const char* data, qint64 bytes)
{
    // Blocks that arrive after stop() or abortCapture() find no file and are dropped.
    if (!file_ || bytes <= 0)
        return;
    const std::vector<float> mono = toMonoFloat(data, std::size_t(bytes), input_.sampleType, input_.channels);
    std::vector<float> resampled;
    resampler_->process(mono.data(), mono.size(), resampled);
    const std::vector<std::int16_t> samples = toInt16(resampled);
    // The magnitude of -32768 is 32768, which does not fit 16 bits, so it counts as 32767.
    for (std::int16_t s : samples)
        runningPeak_ = std::max<std::int16_t>(runningPeak_, s == INT16_MIN ? INT16_MAX : std::int16_t(std::abs(s)));
    // Mono samples are written once per channel the settings ask for.
    const int channels = std::max(settings().channels, 1);
    const QByteArray frames = fromMonoInt16(samples.data(), samples.size(), SampleType::Int16, channels);
    if (std::fwrite(frames.constData(), 1, std::size_t(frames.size()), file_) != std::size_t(frames.size())) {
        // A failing disk would fail on each block; the flag limits this to one report and later
        // makes the finish report unsuccessful.
        if (!writeFailed_)
            reportEncodeError(QStringLiteral("cannot write %1").arg(path()));
        writeFailed_ = true;
    }
    dataBytes_ += std::uint32_t(frames.size());
}

bool DeviceRecorder::record()
{
    if (recording_)
        return true;
    if (!source_)
        return false;
    recording_ = source_->start();
    return recording_;
}

double DeviceRecorder::currentTime() const
{
    // Bytes per second at two bytes a sample. At 8000 Hz mono that is 16000, so 32000 bytes
    // written are 2 seconds. Time is thus counted in written audio, not by the clock.
    const double rate = settings().sampleRate * 2 * std::max(settings().channels, 1);
    return rate > 0 ? dataBytes_ / rate : 0;
}

void DeviceRecorder::updateMeters()
{
    // A peak of 16384 is half of full scale and gives about -6 dB. Zero has no logarithm, so
    // silence is set to -160. Clearing the running peak starts the next interval.
    peak_ = runningPeak_ > 0 ? 20.0 * std::log10(runningPeak_ / 32768.0) : -160.0;
    runningPeak_ = 0;
}

void DeviceRecorder::stop()
{
    recording_ = false;
    if (source_)
        source_->stop();
    // Ownership of the file passes to the worker. With file_ now null, a second stop() reports
    // nothing and neither abortCapture() nor the destructor closes it again.
    std::FILE* file = std::exchange(file_, nullptr);
    if (!file)
        return;
    const WavFormat format{1, std::uint16_t(std::max(settings().channels, 1)), std::uint32_t(settings().sampleRate), 16};
    // The size, the failure flag and the reporter are copied here, because the recorder may be
    // destroyed before the worker runs.
    const std::uint32_t bytes = dataBytes_;
    const bool failed = writeFailed_;
    auto reporter = this->reporter();
    // Finishing the file happens off the UI thread, as on the phone.
    DispatchQueue::global().async([=] {
        bool ok = false;
        const bool finished = reporter->finishFile([&] {
            return std::fseek(file, 0, SEEK_SET) == 0 && writeWavHeader(file, format, bytes);
        }, &ok);
        // fclose comes first in the expression so that it runs even after a failed header write or
        // a deletion. It also flushes buffered samples, so its failure counts as a failed
        // recording.
        ok = std::fclose(file) == 0 && ok;
        // A deleted recording is closed but not reported.
        if (finished)
            reporter->finish(ok && !failed);
    });
}

void DeviceRecorder::abortCapture()
{
    recording_ = false;
    if (source_)
        source_->stop();
    // After stop() the file belongs to the worker and file_ is null, so there is nothing to close
    // here.
    if (file_)
        std::fclose(std::exchange(file_, nullptr));
}

// Player -----------------------------------------------------------------------

std::unique_ptr<AudioPlayer> DevicePlayer::create(const QString& path, const WavInfo& info, QString* error)
{
    auto fail = [&](const QString& reason) { return failWith<AudioPlayer>(error, reason); };
    QString reason;
    device::Devices* devices = device::devices(&reason);
    if (!devices)
        return fail(reason);
    std::unique_ptr<DevicePlayer> p(new DevicePlayer(path, info.durationSeconds()));
    DevicePlayer* self = p.get();
    // Mono at the file's rate is a wish; the frames are built below for the format the sink really
    // has.
    p->sink_ = devices->openOutput(device::PcmFormat{int(info.format.sampleRate), 1, SampleType::Int16},
                                   [self](device::OutputEnd end, int code) { self->ended(end, code); }, &reason);
    if (!p->sink_)
        return fail(reason);
    std::FILE* f = openFile(path, "rb");
    if (!f)
        return fail(QStringLiteral("cannot open %1").arg(path));
    // The whole data chunk is read up front, so playing needs no further file access. A file
    // shorter than its header claims fails here instead of ending early.
    QByteArray raw(qsizetype(info.dataSize), '\0');
    const bool read = std::fseek(f, long(info.dataOffset), SEEK_SET) == 0
        && std::fread(raw.data(), 1, std::size_t(raw.size()), f) == std::size_t(raw.size());
    std::fclose(f);
    if (!read)
        return fail(QStringLiteral("cannot read %1").arg(path));

    // 8-bit WAV samples are unsigned and 16-bit ones signed. All channels become one, which is
    // resampled and then spread over the output's channels: an 8000 Hz stereo file on a 48000 Hz
    // stereo output ends up as 48000 Hz with both sides alike.
    const SampleType type = info.format.bitsPerSample == 8 ? SampleType::UInt8 : SampleType::Int16;
    const std::vector<float> mono = toMonoFloat(raw.constData(), std::size_t(raw.size()), type, info.format.channels);
    const device::PcmFormat output = p->sink_->format();
    Resampler resampler(int(info.format.sampleRate), output.sampleRate);
    std::vector<float> resampled;
    resampler.process(mono.data(), mono.size(), resampled);
    const std::vector<std::int16_t> samples = toInt16(resampled);
    p->frames_ = fromMonoInt16(samples.data(), samples.size(), output.sampleType, output.channels);
    return p;
}

DevicePlayer::~DevicePlayer() = default;

bool DevicePlayer::play()
{
    // A call during playback lets the sound run on instead of starting it again.
    if (playing_)
        return true;
    playing_ = true;
    return sink_->play(frames_);
}

void DevicePlayer::stop()
{
    if (!playing_)
        return;
    // Cleared before the sink is stopped, so an end that arrives during the call is ignored by
    // ended() and not reported.
    playing_ = false;
    sink_->stop();
}

void DevicePlayer::ended(device::OutputEnd end, int code)
{
    if (!playing_)
        return;
    // Cleared before the reports, so a handler sees the player as idle and may call play() again.
    playing_ = false;
    // The reports may delete this player: nothing after them.
    switch (end) {
    case device::OutputEnd::Finished: reportFinish(true); break;
    case device::OutputEnd::Interrupted: reportFinish(false); break;
    case device::OutputEnd::DeviceFailed:
        reportDecodeError(QStringLiteral("the audio output failed (%1)").arg(code));
        break;
    }
}

} // namespace platform::audio

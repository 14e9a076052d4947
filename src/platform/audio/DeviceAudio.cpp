#include "platform/audio/Failure_p.h"
#include "platform/audio/DeviceAudio_p.h"

#include "platform/core/RunLoop.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QAudioSource>
#include <QMediaDevices>

#include <algorithm>
#include <cmath>
#include <vector>

namespace platform::audio {

SampleType sampleTypeOf(const QAudioFormat& format)
{
    switch (format.sampleFormat()) {
    case QAudioFormat::UInt8: return SampleType::UInt8;
    case QAudioFormat::Int32: return SampleType::Int32;
    case QAudioFormat::Float: return SampleType::Float;
    default: return SampleType::Int16;
    }
}

// Recorder ---------------------------------------------------------------------

//! Where the audio source pushes its bytes.
class DeviceRecorder::Sink final : public QIODevice {
public:
    explicit Sink(DeviceRecorder* owner) : owner_(owner) { open(QIODevice::WriteOnly); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override
    {
        owner_->consume(data, len);
        return len;
    }

private:
    DeviceRecorder* owner_;
};

DeviceRecorder::DeviceRecorder(const QString& path, const RecorderSettings& settings)
    : AudioRecorder(path, settings)
{
}

DeviceRecorder::~DeviceRecorder()
{
    if (source_)
        source_->stop();
    if (file_)
        std::fclose(file_);
}

std::unique_ptr<AudioRecorder> DeviceRecorder::create(const QString& path, const RecorderSettings& settings,
                                                      QString* error)
{
    auto fail = [&](const QString& reason) { return failWith<AudioRecorder>(error, reason); };
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull())
        return fail(QStringLiteral("no audio input"));
    QAudioFormat wanted;
    wanted.setSampleRate(int(settings.sampleRate));
    wanted.setChannelCount(1);
    wanted.setSampleFormat(QAudioFormat::Int16);
    std::unique_ptr<DeviceRecorder> r(new DeviceRecorder(path, settings));
    r->input_ = device.isFormatSupported(wanted) ? wanted : device.preferredFormat();
    if (!r->input_.isValid())
        return fail(QStringLiteral("the audio input offers no usable format"));
    r->resampler_ = std::make_unique<Resampler>(r->input_.sampleRate(), int(settings.sampleRate));
    r->file_ = openFile(path, "wb");
    if (!r->file_)
        return fail(QStringLiteral("cannot create %1").arg(path));
    const WavFormat format{1, 1, std::uint32_t(settings.sampleRate), 16};
    if (!writeWavHeader(r->file_, format, 0))
        return fail(QStringLiteral("cannot write %1").arg(path));
    r->source_ = std::make_unique<QAudioSource>(device, r->input_);
    r->sink_ = std::make_unique<Sink>(r.get());
    return r;
}

void DeviceRecorder::consume(const char* data, qint64 bytes)
{
    if (!file_ || bytes <= 0)
        return;
    const std::vector<float> mono = toMonoFloat(data, std::size_t(bytes), sampleTypeOf(input_), input_.channelCount());
    std::vector<float> resampled;
    resampler_->process(mono.data(), mono.size(), resampled);
    const std::vector<std::int16_t> samples = toInt16(resampled);
    for (std::int16_t s : samples)
        runningPeak_ = std::max<std::int16_t>(runningPeak_, s == INT16_MIN ? INT16_MAX : std::int16_t(std::abs(s)));
    // Mono samples are written once per channel the settings ask for.
    const int channels = std::max(settings().channels, 1);
    const QByteArray frames = fromMonoInt16(samples.data(), samples.size(), SampleType::Int16, channels);
    if (std::fwrite(frames.constData(), 1, std::size_t(frames.size()), file_) != std::size_t(frames.size())) {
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
    if (source_->state() == QAudio::SuspendedState)
        source_->resume();
    else
        source_->start(sink_.get());
    recording_ = source_->error() == QAudio::NoError;
    return recording_;
}

double DeviceRecorder::currentTime() const
{
    const double rate = settings().sampleRate * 2 * std::max(settings().channels, 1);
    return rate > 0 ? dataBytes_ / rate : 0;
}

void DeviceRecorder::updateMeters()
{
    peak_ = runningPeak_ > 0 ? 20.0 * std::log10(runningPeak_ / 32768.0) : -160.0;
    runningPeak_ = 0;
}

void DeviceRecorder::stop()
{
    recording_ = false;
    if (source_)
        source_->stop();
    std::FILE* file = std::exchange(file_, nullptr);
    if (!file)
        return;
    const WavFormat format{1, std::uint16_t(std::max(settings().channels, 1)), std::uint32_t(settings().sampleRate), 16};
    const std::uint32_t bytes = dataBytes_;
    const bool failed = writeFailed_;
    auto reporter = this->reporter();
    // Finishing the file happens off the UI thread, as on the phone.
    DispatchQueue::global().async([=] {
        bool ok = false;
        const bool finished = reporter->finishFile([&] {
            return std::fseek(file, 0, SEEK_SET) == 0 && writeWavHeader(file, format, bytes);
        }, &ok);
        ok = std::fclose(file) == 0 && ok;
        if (finished)
            reporter->finish(ok && !failed);
    });
}

void DeviceRecorder::abortCapture()
{
    recording_ = false;
    if (source_)
        source_->stop();
    if (file_)
        std::fclose(std::exchange(file_, nullptr));
}

// Player -----------------------------------------------------------------------

std::unique_ptr<AudioPlayer> DevicePlayer::create(const QString& path, const WavInfo& info, QString* error)
{
    auto fail = [&](const QString& reason) { return failWith<AudioPlayer>(error, reason); };
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return fail(QStringLiteral("no audio output"));
    std::FILE* f = openFile(path, "rb");
    if (!f)
        return fail(QStringLiteral("cannot open %1").arg(path));
    QByteArray raw(qsizetype(info.dataSize), '\0');
    const bool read = std::fseek(f, long(info.dataOffset), SEEK_SET) == 0
        && std::fread(raw.data(), 1, std::size_t(raw.size()), f) == std::size_t(raw.size());
    std::fclose(f);
    if (!read)
        return fail(QStringLiteral("cannot read %1").arg(path));

    const SampleType type = info.format.bitsPerSample == 8 ? SampleType::UInt8 : SampleType::Int16;
    const std::vector<float> mono = toMonoFloat(raw.constData(), std::size_t(raw.size()), type, info.format.channels);
    std::unique_ptr<DevicePlayer> p(new DevicePlayer(path, info.durationSeconds()));
    QAudioFormat wanted;
    wanted.setSampleRate(int(info.format.sampleRate));
    wanted.setChannelCount(1);
    wanted.setSampleFormat(QAudioFormat::Int16);
    p->output_ = device.isFormatSupported(wanted) ? wanted : device.preferredFormat();
    if (!p->output_.isValid())
        return fail(QStringLiteral("the audio output offers no usable format"));
    Resampler resampler(int(info.format.sampleRate), p->output_.sampleRate());
    std::vector<float> resampled;
    resampler.process(mono.data(), mono.size(), resampled);
    const std::vector<std::int16_t> samples = toInt16(resampled);
    p->buffer_.setData(fromMonoInt16(samples.data(), samples.size(), sampleTypeOf(p->output_), p->output_.channelCount()));
    p->buffer_.open(QIODevice::ReadOnly);
    p->sink_ = std::make_unique<QAudioSink>(device, p->output_);
    DevicePlayer* raw_p = p.get();
    QObject::connect(p->sink_.get(), &QAudioSink::stateChanged, p->sink_.get(), [raw_p] { raw_p->stateChanged(); });
    return p;
}

DevicePlayer::~DevicePlayer()
{
    if (sink_) {
        sink_->disconnect();
        sink_->stop();
        // The player may be dropped from inside the sink's own signal.
        sink_.release()->deleteLater();
    }
}

bool DevicePlayer::play()
{
    if (playing_)
        return true;
    buffer_.seek(0);
    playing_ = true;
    sink_->start(&buffer_);
    return sink_->error() == QAudio::NoError;
}

void DevicePlayer::stop()
{
    if (!playing_)
        return;
    playing_ = false;
    sink_->stop();
}

void DevicePlayer::stateChanged()
{
    if (!playing_)
        return;
    const QAudio::State state = sink_->state();
    const QAudio::Error error = sink_->error();
    if (state == QAudio::IdleState && buffer_.atEnd()) {
        playing_ = false;
        sink_->stop();
        // The report may delete this player: nothing after it.
        reportFinish(true);
    } else if (state == QAudio::StoppedState && error != QAudio::NoError) {
        playing_ = false;
        if (error == QAudio::FatalError || error == QAudio::OpenError)
            reportDecodeError(QStringLiteral("the audio output failed (%1)").arg(int(error)));
        else
            reportFinish(false);
    }
}

} // namespace platform::audio

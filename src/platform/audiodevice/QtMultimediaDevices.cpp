// The audio devices of the machine through Qt Multimedia, behind the device
// seam of platform/audio.
#include "platform/audio/DeviceModule_p.h"
#include "platform/core/MediaBackend_p.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QAudioSource>
#include <QBuffer>
#include <QIODevice>
#include <QMediaDevices>
#include <QSoundEffect>

namespace platform::audio::device {

namespace {

QAudioFormat::SampleFormat qtSampleFormat(SampleType type)
{
    switch (type) {
    case SampleType::UInt8: return QAudioFormat::UInt8;
    case SampleType::Int32: return QAudioFormat::Int32;
    case SampleType::Float: return QAudioFormat::Float;
    case SampleType::Int16: break;
    }
    return QAudioFormat::Int16;
}

// A valid format that reaches the default case is 16-bit; pcmFormat() turns invalid ones away
// beforehand.
SampleType sampleTypeOf(const QAudioFormat& format)
{
    switch (format.sampleFormat()) {
    case QAudioFormat::UInt8: return SampleType::UInt8;
    case QAudioFormat::Int32: return SampleType::Int32;
    case QAudioFormat::Float: return SampleType::Float;
    default: return SampleType::Int16;
    }
}

QAudioFormat qtFormat(const PcmFormat& format)
{
    QAudioFormat f;
    f.setSampleRate(format.sampleRate);
    f.setChannelCount(format.channels);
    f.setSampleFormat(qtSampleFormat(format.sampleType));
    return f;
}

PcmFormat pcmFormat(const QAudioFormat& format)
{
    if (!format.isValid())
        return {};
    return PcmFormat{format.sampleRate(), format.channelCount(), sampleTypeOf(format)};
}

//! The wanted format when the device takes it, else the device's own.
QAudioFormat chooseFormat(const QAudioDevice& device, const PcmFormat& wanted)
{
    // The fallback may differ from the wanted format in rate, channels and sample type, and may
    // even be invalid. Callers check isValid(), and users of the opened device ask its format()
    // for what is really in use.
    const QAudioFormat asked = qtFormat(wanted);
    return device.isFormatSupported(asked) ? asked : device.preferredFormat();
}

//! Where the audio source pushes its bytes.
class ConsumerDevice final : public QIODevice {
public:
    // Opened at once, because the audio source can only write to a device that is already open.
    explicit ConsumerDevice(Consumer consume) : consume_(std::move(consume)) { open(QIODevice::WriteOnly); }

protected:
    // Nothing can be read back; QIODevice requires the override.
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override
    {
        // The bytes belong to the caller and are lent for this call only, so a consumer copies
        // what it wants to keep.
        consume_(data, len);
        // Reporting the full length tells the source that nothing is left to write again.
        return len;
    }

private:
    Consumer consume_;
};

class QtInput final : public Input {
public:
    QtInput(const QAudioDevice& device, const QAudioFormat& format, Consumer consume)
        : format_(format), source_(device, format), sink_(std::move(consume))
    {
    }
    // sink_ is declared after source_ and so destroyed before it; stopping here keeps the source
    // from writing into a sink that is gone.
    ~QtInput() override { source_.stop(); }

    PcmFormat format() const override { return pcmFormat(format_); }
    bool start() override
    {
        // A suspended source continues where it was; in other states it is started anew with the
        // sink.
        if (source_.state() == QAudio::SuspendedState)
            source_.resume();
        else
            source_.start(&sink_);
        // Covers only errors known right after starting, such as a device that would not open.
        return source_.error() == QAudio::NoError;
    }
    void stop() override { source_.stop(); }

private:
    QAudioFormat format_;
    QAudioSource source_;
    ConsumerDevice sink_;
};

// Plays one block of frames at a time and calls the end handler at most once for each play().
// playing_ guards this: it is set before the sink starts and cleared before a stop or a report, so
// state changes the class causes itself are ignored.
class QtOutput final : public Output {
public:
    QtOutput(const QAudioDevice& device, const QAudioFormat& format, EndHandler ended)
        : format_(format), sink_(new QAudioSink(device, format)), ended_(std::move(ended))
    {
        QObject::connect(sink_, &QAudioSink::stateChanged, sink_, [this] { stateChanged(); });
    }
    ~QtOutput() override
    {
        // Disconnected before stopping, because stop() changes the state and the slot would run on
        // an output being destroyed. Stopping also ends the sink's use of buffer_, which goes
        // before the sink does.
        sink_->disconnect();
        sink_->stop();
        // The output may be dropped from inside the sink's own signal.
        sink_->deleteLater();
    }

    PcmFormat format() const override { return pcmFormat(format_); }
    bool play(const QByteArray& frames) override
    {
        // QBuffer ignores setData() while it is open, so the buffer is closed first.
        buffer_.close();
        buffer_.setData(frames);
        buffer_.open(QIODevice::ReadOnly);
        // Set before start(), which can already change the state; stateChanged() would otherwise
        // drop that change.
        playing_ = true;
        sink_->start(&buffer_);
        return sink_->error() == QAudio::NoError;
    }
    void stop() override
    {
        // Cleared first, so a requested stop is not reported as an end.
        playing_ = false;
        sink_->stop();
    }

private:
    void stateChanged()
    {
        if (!playing_)
            return;
        const QAudio::State state = sink_->state();
        const QAudio::Error error = sink_->error();
        // The sink also goes idle when it runs short of data; only with the buffer read to its end
        // is the playback over.
        if (state == QAudio::IdleState && buffer_.atEnd()) {
            // stop() below changes the state again and may re-enter this method, which then
            // returns at the playing_ check.
            playing_ = false;
            sink_->stop();
            // The handler may delete this output: nothing after it.
            ended_(OutputEnd::Finished, 0);
        } else if (state == QAudio::StoppedState && error != QAudio::NoError) {
            playing_ = false;
            // Fatal and open errors mean the device itself failed; other errors count as an
            // interruption. The handler gets Qt's error number in both cases.
            const bool failed = error == QAudio::FatalError || error == QAudio::OpenError;
            ended_(failed ? OutputEnd::DeviceFailed : OutputEnd::Interrupted, int(error));
        }
    }

    QAudioFormat format_;
    QBuffer buffer_;
    // Owned, but released through deleteLater() in the destructor, hence no smart pointer.
    QAudioSink* sink_;
    EndHandler ended_;
    bool playing_ = false;
};

class QtEffect final : public Effect {
public:
    explicit QtEffect(const QUrl& source) : effect_(new QSoundEffect) { effect_->setSource(source); }
    // A sound may be dropped from its own completion: the effect finishes
    // its call stack first.
    ~QtEffect() override { effect_->deleteLater(); }
    void play() override { effect_->play(); }

private:
    QSoundEffect* effect_;
};

} // namespace

// The plugin's root object: Q_INTERFACES lets a loader cast it to Devices. As the class is defined
// in a .cpp file, its generated moc code is included at the end.
class QtMultimediaDevices : public QObject, public Devices {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID SCHOOLHOME_AUDIODEVICE_IID)
    Q_INTERFACES(platform::audio::device::Devices)
public:
    // The media backend has to be chosen before Qt Multimedia is first used, and the constructor
    // runs ahead of every device query below.
    QtMultimediaDevices() { platform::media::chooseMediaBackend(); }
    bool hasDefaultInput() override { return !QMediaDevices::defaultAudioInput().isNull(); }
    bool hasDefaultOutput() override { return !QMediaDevices::defaultAudioOutput().isNull(); }

    // Takes the default device of this moment, so a later change of default affects only inputs
    // opened afterwards. The returned input is idle until start(); on failure the result is null
    // and the reason goes to `error`.
    std::unique_ptr<Input> openInput(const PcmFormat& wanted, Consumer consume, QString* error) override
    {
        const QAudioDevice device = QMediaDevices::defaultAudioInput();
        if (device.isNull())
            return fail<Input>(error, QStringLiteral("no audio input"));
        const QAudioFormat format = chooseFormat(device, wanted);
        // Reached when the device refuses the wanted format and has no valid preferred one either.
        if (!format.isValid())
            return fail<Input>(error, QStringLiteral("the audio input offers no usable format"));
        return std::make_unique<QtInput>(device, format, std::move(consume));
    }

    // Follows the same steps as openInput(); `ended` is kept by the output and serves every play()
    // on it.
    std::unique_ptr<Output> openOutput(const PcmFormat& wanted, EndHandler ended, QString* error) override
    {
        const QAudioDevice device = QMediaDevices::defaultAudioOutput();
        if (device.isNull())
            return fail<Output>(error, QStringLiteral("no audio output"));
        const QAudioFormat format = chooseFormat(device, wanted);
        if (!format.isValid())
            return fail<Output>(error, QStringLiteral("the audio output offers no usable format"));
        return std::make_unique<QtOutput>(device, format, std::move(ended));
    }

    std::unique_ptr<Effect> createEffect(const QUrl& source) override { return std::make_unique<QtEffect>(source); }

private:
    // T appears only in the return type, so each call has to name it. A null `error` is allowed
    // and drops the reason.
    template <class T>
    static std::unique_ptr<T> fail(QString* error, const QString& reason)
    {
        if (error)
            *error = reason;
        return nullptr;
    }
};

} // namespace platform::audio::device

#include "QtMultimediaDevices.moc"

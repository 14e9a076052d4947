/*
 * Holds what all recorders share: the settings check, the choice of backend and the reporting of a
 * recording's end. The events live in a Reporter behind a shared pointer, because a worker may
 * finish the file after the recorder is gone. Its mutex guards the events and the deleted flag,
 * and orders finishing a file against deleting it.
 */
#include "platform/audio/Failure_p.h"
#include "platform/audio/AudioRecorder.h"

#include "platform/audio/AudioBackend.h"
#include "platform/audio/DeviceAudio_p.h"
#include "platform/audio/HeadlessAudio_p.h"

#include <QFile>

namespace platform::audio {

void AudioRecorder::Reporter::finish(bool ok) const
{
    std::function<void(bool)> call;
    {
        std::lock_guard lock(mutex);
        call = events.didFinishRecording;
    }
    // Called after the lock is released: a handler that calls setEvents() or deleteRecording()
    // takes the same non-recursive mutex and would deadlock.
    if (call)
        call(ok);
}

void AudioRecorder::Reporter::encodeError(const QString& error) const
{
    std::function<void(const QString&)> call;
    {
        std::lock_guard lock(mutex);
        call = events.encodeErrorDidOccur;
    }
    if (call)
        call(error);
}

bool AudioRecorder::Reporter::finishFile(const std::function<bool()>& write, bool* written)
{
    // Held while `write` runs, so deleteRecording() either waits for the write to end or sets the
    // flag first and the write is skipped. `written` is left untouched in that case.
    std::lock_guard lock(mutex);
    if (deleted)
        return false;
    *written = write();
    return true;
}

void AudioRecorder::deleteRecording()
{
    // Capture ends first, so no block arrives for a file that is about to be removed.
    abortCapture();
    std::lock_guard lock(reporter_->mutex);
    reporter_->deleted = true;
    reporter_->events = {};
    QFile::remove(path_);
}

AudioRecorder::AudioRecorder(QString path, RecorderSettings settings)
    : path_(std::move(path))
    , settings_(std::move(settings))
    , reporter_(std::make_shared<Reporter>())
{
}

AudioRecorder::~AudioRecorder() = default;

void AudioRecorder::setEvents(Events events)
{
    std::lock_guard lock(reporter_->mutex);
    reporter_->events = std::move(events);
}

void AudioRecorder::reportFinish(bool successfully) const
{
    reporter_->finish(successfully);
}

void AudioRecorder::reportEncodeError(const QString& error) const
{
    reporter_->encodeError(error);
}

std::unique_ptr<AudioRecorder> AudioRecorder::create(const QString& path, const RecorderSettings& settings,
                                                     QString* error)
{
    if (settings.formatID != QLatin1String("lpcm") || settings.bitDepth != 16 || settings.channels < 1
        || settings.channels > 2 || settings.sampleRate < 1000 || settings.sampleRate > 192000)
        return failWith<AudioRecorder>(error, QStringLiteral("unsupported recorder settings"));
    if (currentBackend() == Backend::Device)
        return DeviceRecorder::create(path, settings, error);
    return HeadlessRecorder::create(path, settings, error);
}

} // namespace platform::audio

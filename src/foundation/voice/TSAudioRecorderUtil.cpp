/*
 * Runs one recording at a time for the whole process, through static calls that forward to a
 * single instance. Starting creates a platform recorder and tags its finish report with a
 * generation number. Stopping only stores the completion and asks the recorder to end; the
 * completion runs later, when the finish report arrives on the main queue. Cancelling raises the
 * generation, so that a report already queued is ignored.
 */
#include "foundation/voice/TSAudioRecorderUtil.h"

#include "foundation/voice/VoiceFiles_p.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"

TSAudioRecorderUtil& TSAudioRecorderUtil::sharedInstance()
{
    static TSAudioRecorderUtil instance;
    return instance;
}

void TSAudioRecorderUtil::asyncStartRecordingWithPreparePath(const QString& path, StartCompletion completion)
{
    sharedInstance().start(path, std::move(completion));
}

void TSAudioRecorderUtil::asyncStopRecordingWithCompletion(StopCompletion completion)
{
    sharedInstance().stop(std::move(completion));
}

void TSAudioRecorderUtil::cancelCurrentRecording()
{
    sharedInstance().cancel();
}

bool TSAudioRecorderUtil::isRecording()
{
    return sharedInstance().recorder_ != nullptr;
}

platform::audio::AudioRecorder* TSAudioRecorderUtil::recorder()
{
    return sharedInstance().recorder_.get();
}

const platform::audio::RecorderSettings& TSAudioRecorderUtil::recordSetting()
{
    // Built on the first call and kept, so the returned reference stays valid. At 8000 Hz a 20 ms
    // AMR frame is the 160 samples the file codec reads.
    if (!recordSetting_) {
        platform::audio::RecorderSettings s;
        s.sampleRate = 8000.0;
        s.formatID = QStringLiteral("lpcm");
        s.bitDepth = 16;
        s.channels = 1;
        recordSetting_ = s;
    }
    return *recordSetting_;
}

void TSAudioRecorderUtil::start(const QString& path, StartCompletion completion)
{
    const QString wavPath = voicefiles::replaceExtension(path, QStringLiteral("wav"));
    QString reason;
    auto recorder = platform::audio::AudioRecorder::create(wavPath, recordSetting(), &reason);
    if (!recorder) {
        platform::log(QStringLiteral("recorder: %1").arg(reason));
        recorder_.reset();
        // Called before start returns, as on success, so the caller must be ready for it within
        // its own call.
        if (completion)
            completion(TSError::make(QStringLiteral("error.initRecorderFail"), tserror::NotFound));
        return;
    }
    recorder_ = std::move(recorder);
    // The finish handler captures this number by value: if recording 1 is replaced by 2, a late
    // report carrying 1 no longer matches.
    const std::uint64_t generation = ++generation_;
    startDate_ = platform::Clock::currentDateTime();
    recorder_->setMeteringEnabled(true);
    // The platform reports from the thread that finished the file; the
    // handling always runs on the UI thread.
    recorder_->setEvents({
        [this, generation](bool ok) {
            platform::MainQueue::async([this, generation, ok] { audioRecorderDidFinishRecording(generation, ok); });
        },
        [this](const QString& error) {
            platform::MainQueue::async([this, error] { audioRecorderEncodeErrorDidOccur(error); });
        },
    });
    recorder_->record();
    if (completion)
        completion(std::nullopt);
}

void TSAudioRecorderUtil::stop(StopCompletion completion)
{
    if (!recorder_) {
        // With nothing to stop, the caller gets a null path at once instead of waiting for a
        // report.
        if (completion)
            completion(QString());
        return;
    }
    // Stored before stop is called, so the completion is in place whenever the report arrives. The
    // recorder stays until then, and isRecording stays true.
    recordFinish_ = std::move(completion);
    // The platform recorder finishes the file on a background queue.
    recorder_->stop();
}

void TSAudioRecorderUtil::audioRecorderDidFinishRecording(std::uint64_t generation, bool successfully)
{
    if (generation != generation_ || !recorder_)
        return;
    // Read before the recorder is released, since the path comes from it.
    const QString path = successfully ? recorder_->path() : QString();
    // The completion is taken out and the recorder released before the call, so the completion may
    // start a new recording without having it cleared here.
    StopCompletion finish = std::exchange(recordFinish_, {});
    recorder_.reset();
    if (finish)
        finish(path);
}

void TSAudioRecorderUtil::audioRecorderEncodeErrorDidOccur(const QString& error)
{
    platform::log(QStringLiteral("audioRecorderEncodeErrorDidOccur"));
}

void TSAudioRecorderUtil::cancel()
{
    // Covers a report already on the main queue; clearEvents below detaches the handlers before
    // the file is deleted.
    ++generation_;
    if (recorder_) {
        recorder_->clearEvents();
        recorder_->deleteRecording();
    }
    recorder_.reset();
    // A completion waiting from an earlier stop is dropped without being called.
    recordFinish_ = {};
}

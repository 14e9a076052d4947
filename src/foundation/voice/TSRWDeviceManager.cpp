/*
 * Runs voice recording and playback over one shared audio session. An operation switches the
 * session to its mode, hands the work to the recorder or player utility, and sets the session back
 * to ambient and inactive when that work ends or fails. Recordings are captured as WAV and
 * delivered as AMR; playback turns the AMR back into a WAV beside it. The utilities hold the
 * running recording and playback, while the manager keeps the start time, the last session state
 * and a generation number that makes outdated delayed stops do nothing.
 */
#include "foundation/voice/TSRWDeviceManager.h"

#include "foundation/voice/TSAudioPlayerUtil.h"
#include "foundation/voice/TSAudioRecorderUtil.h"
#include "foundation/voice/TSVoiceConverter.h"
#include "foundation/voice/VoiceFiles_p.h"
#include "platform/audio/AudioSession.h"
#include "platform/core/AppHome.h"
#include "platform/core/Log.h"
#include "platform/core/ResetRegistry.h"
#include "platform/core/RunLoop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

using platform::audio::AudioSession;

TSError error(const char* key, int code)
{
    return TSError::make(QString::fromLatin1(key), code);
}

} // namespace

TSRWDeviceManager& TSRWDeviceManager::sharedInstance()
{
    static TSRWDeviceManager instance;
    // Registered once it exists: a program that never records makes none.
    static const bool registered = [] {
        // The hook can name `instance` without capturing it because the object has static storage.
        // Since `registered` is static too, later calls skip this and the reset is added once.
        platform::ResetRegistry::add(platform::ResetStage::Foundation, QStringLiteral("TSRWDeviceManager"),
                                     [] { instance.resetForTesting(); });
        return true;
    }();
    (void)registered;
    return instance;
}

TSRWDeviceManager::TSRWDeviceManager()
{
    // The probe has to come first: registerNotifications subscribes only when the probe has found
    // a sensor.
    probeProximitySensor();
    registerNotifications();
}

TSRWDeviceManager::~TSRWDeviceManager()
{
    unregisterNotifications();
}

QString TSRWDeviceManager::chatBufferFolder()
{
    return platform::AppHome::resolve(QStringLiteral("Library/appdata/chatbuffer"));
}

void TSRWDeviceManager::resetForTesting()
{
    // The utilities are called directly, not through cancelCurrentRecording and stopPlaying, so
    // the audio session is not switched here; its remembered state is merely forgotten below.
    TSAudioRecorderUtil::cancelCurrentRecording();
    TSAudioPlayerUtil::stopCurrentPlaying();
    // A delayed stop still queued from before the reset now finds another number and does nothing.
    ++recordingGeneration_;
    recorderStartDate_ = recorderEndDate_ = QDateTime();
    currCategory_.clear();
    currActive_ = false;
    isCloseToUser_ = false;
    delegate_ = nullptr;
    // The observer is taken off before the probe switches monitoring on and off, so no state
    // change caused by the probe reaches the handler.
    unregisterNotifications();
    probeProximitySensor();
    registerNotifications();
}

// Audio session ---------------------------------------------------------------

TSOptionalError TSRWDeviceManager::setupAudioSessionCategory(TSAudioSessionMode mode, bool isActive)
{
    // Calls the session only for what differs from the remembered state. Going from active
    // playback to inactive ambient sets both the category and the active flag; asking for inactive
    // ambient again then touches neither. That is why the callers below can request idle without
    // checking first.
    AudioSession& session = AudioSession::sharedInstance();
    const bool activeChanged = isActive != currActive_;
    QString category;
    switch (mode) {
    case TSAudioSessionModeRecord: category = QString::fromLatin1(AudioSession::kCategoryRecord); break;
    case TSAudioSessionModePlayback: category = QString::fromLatin1(AudioSession::kCategoryPlayback); break;
    // Ambient is handled here together with values outside the enumeration.
    default: category = QString::fromLatin1(AudioSession::kCategoryAmbient); break;
    }
    if (category != currCategory_)
        session.setCategory(category);
    if (activeChanged) {
        QString reason;
        if (!session.setActive(isActive, !isActive, &reason)) {
            platform::log(QStringLiteral("audio session: %1").arg(reason));
            return error("error.initPlayerFail", tserror::NotFound);
        }
        // Only a change that took effect counts.
        currActive_ = isActive;
    }
    currCategory_ = category;
    return std::nullopt;
}

// Conversion ------------------------------------------------------------------

bool TSRWDeviceManager::convertAMR(const QString& amrPath, const QString& wavPath)
{
    // The source is checked before the converter runs, so a missing AMR file leaves an existing
    // WAV file at the target path untouched.
    if (!QFileInfo(amrPath).isFile())
        return false;
    // A file that decodes to no frame is no voice: leave no output behind
    // that a later play would take for a ready WAV file.
    if (TSVoiceConverter::amrToWav(amrPath, wavPath) != 0 || !QFileInfo(wavPath).isFile()) {
        QFile::remove(wavPath);
        return false;
    }
    return true;
}

bool TSRWDeviceManager::convertWAV(const QString& wavPath, const QString& amrPath)
{
    if (!QFileInfo(wavPath).isFile())
        return false;
    // Success needs both a zero result and a file on disk. In the other cases the output is
    // removed, so a caller that gets false has no AMR file to send.
    if (TSVoiceConverter::wavToAmr(wavPath, amrPath) != 0 || !QFileInfo(amrPath).isFile()) {
        QFile::remove(amrPath);
        return false;
    }
    return true;
}

// Recording -------------------------------------------------------------------

bool TSRWDeviceManager::isRecording() const
{
    return TSAudioRecorderUtil::isRecording();
}

void TSRWDeviceManager::asyncStartRecordingWithFileName(const QString& fileName, RecordStartCompletion completion)
{
    // A second start is refused before any state changes, so the running recording keeps its start
    // time, generation and session.
    if (isRecording()) {
        if (completion)
            completion(error("error.recordStoping", tserror::RecordStoping));
        return;
    }
    if (fileName.isEmpty()) {
        if (completion)
            completion(error("error.notFound", tserror::NotFound));
        return;
    }
    setupAudioSessionCategory(TSAudioSessionModeRecord, true);
    // After a too-short stop and a cancel, a new recording may begin while the old delayed stop is
    // still queued. The new number keeps that stop from ending this recording.
    ++recordingGeneration_;
    // The time is taken before the recorder is asked to start, so the measured length includes the
    // time the start itself takes.
    recorderStartDate_ = platform::Clock::currentDateTime();
    const QString folder = chatBufferFolder();
    platform::AppHome::ensureDir(folder);
    const QString path = folder + QLatin1Char('/') + fileName;
    TSAudioRecorderUtil::asyncStartRecordingWithPreparePath(path, [this, completion](const TSOptionalError& err) {
        // A recording that never started leaves the session idle.
        if (err)
            setupAudioSessionCategory(TSAudioSessionModeAmbient, false);
        if (completion)
            completion(err);
    });
}

void TSRWDeviceManager::asyncStopRecordingWithCompletion(RecordStopCompletion completion)
{
    if (!isRecording()) {
        if (completion)
            completion(QString(), 0, error("error.recordNotBegin", tserror::RecordNotBegin));
        return;
    }
    recorderEndDate_ = platform::Clock::currentDateTime();
    const qint64 elapsedMs = recorderStartDate_.msecsTo(recorderEndDate_);
    // The path is read before the stop, because a failed stop reports a null path and the leftover
    // file must still be found and removed.
    const QString wavPath = TSAudioRecorderUtil::recorder()->path();

    // The limit works out at 1000 ms: 999 ms is too short and 1000 ms passes. If the clock was set
    // back meanwhile, the span is negative and also counts as too short.
    if (elapsedMs < qint64(recordMinDuration() * 1000)) {
        if (completion)
            completion(QString(), 0, error("error.recordTooShort", tserror::RecordTooShort));
        // The short recording runs on for a moment, then is stopped and
        // dropped; a cancel or a new recording in between takes it over.
        const std::uint64_t generation = recordingGeneration_;
        // The caller has its error already; this only ends the recording. After a stop at 300 ms
        // the timer fires at about 1300 ms. A further stop request at 1100 ms measures from the
        // same start, is long enough, delivers the recording and makes this timer outdated.
        platform::MainQueue::after(recordMinDuration(), [this, generation, wavPath] {
            if (generation != recordingGeneration_)
                return;
            TSAudioRecorderUtil::asyncStopRecordingWithCompletion([this, wavPath](const QString&) {
                QFile::remove(wavPath);
                setupAudioSessionCategory(TSAudioSessionModeAmbient, false);
            });
        });
        return;
    }

    // Fractions are dropped, so 2999 ms is reported as 2 seconds. The check above keeps the result
    // at 1 or more.
    const int seconds = int(elapsedMs / 1000);
    // A delayed stop of an earlier too-short request has nothing left to do.
    ++recordingGeneration_;
    TSAudioRecorderUtil::asyncStopRecordingWithCompletion([this, completion, seconds, wavPath](const QString& recordPath) {
        // The session goes idle before the completion is called, so a completion that starts
        // playing or recording at once does not have its session switched off afterwards.
        setupAudioSessionCategory(TSAudioSessionModeAmbient, false);
        if (recordPath.isNull()) {
            // The recorder did not finish the file: nothing usable is left.
            QFile::remove(wavPath);
            if (completion)
                completion(QString(), 0, error("error.initRecorderFail", tserror::NotFound));
            return;
        }
        const QString amrPath = voicefiles::replaceExtension(recordPath, QStringLiteral("amr"));
        if (!convertWAV(recordPath, amrPath)) {
            // The WAV file stays: the recording itself is not lost.
            if (completion)
                completion(QString(), 0, error("error.initRecorderFail", tserror::ConvertFail));
            return;
        }
        // The WAV goes only once the AMR exists. A later playback makes a new WAV from the AMR.
        QFile::remove(recordPath);
        if (completion)
            completion(amrPath, seconds, std::nullopt);
    });
}

void TSRWDeviceManager::cancelCurrentRecording()
{
    // This must be asked before the cancel, which ends the recording. Without a recording the
    // session is left alone, so a cancel during playback does not silence it.
    const bool wasRecording = isRecording();
    ++recordingGeneration_;
    TSAudioRecorderUtil::cancelCurrentRecording();
    if (wasRecording)
        setupAudioSessionCategory(TSAudioSessionModeAmbient, false);
}

// Playback --------------------------------------------------------------------

bool TSRWDeviceManager::isPlaying() const
{
    return TSAudioPlayerUtil::isPlaying();
}

void TSRWDeviceManager::asyncPlayingWithPath(const QString& amrPath, PlayCompletion completion)
{
    // When one message replaces another, the session is already set for playback and is left as it
    // is, without going idle in between. The replaced message gets no completion.
    if (isPlaying())
        TSAudioPlayerUtil::stopCurrentPlaying();
    else
        setupAudioSessionCategory(TSAudioSessionModePlayback, true);

    const QString wavPath = voicefiles::replaceExtension(amrPath, QStringLiteral("wav"));
    // A kept WAV file is reused unless it holds no sound (an earlier failed
    // conversion); then it is made again.
    if (!voicefiles::wavHasFrames(wavPath) && !convertAMR(amrPath, wavPath)) {
        // The session was made active before the conversion was tried, so this early exit has to
        // set it idle itself.
        setupAudioSessionCategory(TSAudioSessionModeAmbient, false);
        if (completion)
            completion(error("error.initRecorderFail", tserror::ConvertFail));
        return;
    }
    TSAudioPlayerUtil::asyncPlayingWithPath(wavPath, [this, completion](const TSOptionalError& err) {
        // Idle comes first here too: a completion that plays the next message activates the
        // session again, and that must be the last change.
        setupAudioSessionCategory(TSAudioSessionModeAmbient, false);
        if (completion)
            completion(err);
    });
}

void TSRWDeviceManager::stopPlaying()
{
    stopPlayingWithChangeCategory(true);
}

void TSRWDeviceManager::stopPlayingWithChangeCategory(bool changeCategory)
{
    // With changeCategory false the session keeps its category and stays active, so the caller has
    // to follow with an operation that sets it, or set it idle itself.
    TSAudioPlayerUtil::stopCurrentPlaying();
    if (changeCategory)
        setupAudioSessionCategory(TSAudioSessionModeAmbient, false);
}

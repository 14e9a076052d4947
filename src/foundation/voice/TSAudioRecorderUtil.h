#pragma once

#include "foundation/voice/TSError.h"
#include "platform/audio/AudioRecorder.h"

#include <QDateTime>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

//! The one wrapper of the platform audio recorder. A recorder is present
//! exactly while a recording is under way, from the start until its end
//! has been reported.
class TSAudioRecorderUtil {
public:
    using StartCompletion = std::function<void(const TSOptionalError& error)>;
    //! The recorded WAV path, or a null text when the recording did not end well.
    using StopCompletion = std::function<void(const QString& recordPath)>;

    static TSAudioRecorderUtil& sharedInstance();

    //! Records into `path` with its extension replaced by "wav".
    static void asyncStartRecordingWithPreparePath(const QString& path, StartCompletion completion);
    //! Stops; the completion runs on the UI thread once the file is finished.
    static void asyncStopRecordingWithCompletion(StopCompletion completion);
    //! Drops the recording and its file; no completion.
    static void cancelCurrentRecording();
    static bool isRecording();
    static platform::audio::AudioRecorder* recorder();

    //! The settings every recording uses: 8 kHz, linear PCM, 16 bits, mono.
    const platform::audio::RecorderSettings& recordSetting();

private:
    TSAudioRecorderUtil() = default;
    void start(const QString& path, StartCompletion completion);
    void stop(StopCompletion completion);
    void cancel();
    void audioRecorderDidFinishRecording(std::uint64_t generation, bool successfully);
    void audioRecorderEncodeErrorDidOccur(const QString& error);

    std::unique_ptr<platform::audio::AudioRecorder> recorder_;
    std::optional<platform::audio::RecorderSettings> recordSetting_;
    StopCompletion recordFinish_;
    QDateTime startDate_;
    QDateTime endDate_;
    //! Tells the reports of the current recorder from those of a dropped one.
    std::uint64_t generation_ = 0;
};

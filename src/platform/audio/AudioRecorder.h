#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <mutex>

namespace platform::audio {

//! Settings of a recording. The recorder always writes a RIFF/WAVE file of
//! integer PCM in this format, converting from the device when it must.
struct RecorderSettings {
    double sampleRate = 8000;
    QString formatID = QStringLiteral("lpcm"); //!< linear PCM, the only format written
    int bitDepth = 16;
    int channels = 1;
};

//! A recorder of one file, like the phone's: create it for a path, record,
//! stop. The end of a recording is reported through the events, on the
//! thread where the recorder finishes the file (not necessarily the UI
//! thread); a recorder whose events were cleared reports nothing more.
class AudioRecorder {
public:
    struct Events {
        std::function<void(bool successfully)> didFinishRecording;
        std::function<void(const QString& error)> encodeErrorDidOccur;
    };

    //! A recorder writing to `path`; null (and `error`) when the file cannot
    //! be created or the settings are not supported.
    static std::unique_ptr<AudioRecorder> create(const QString& path, const RecorderSettings& settings,
                                                 QString* error = nullptr);
    virtual ~AudioRecorder();

    QString path() const { return path_; }
    const RecorderSettings& settings() const { return settings_; }

    //! Starts or resumes recording; false when it cannot.
    virtual bool record() = 0;
    //! Ends the recording; the file is finished asynchronously and then
    //! didFinishRecording is reported.
    virtual void stop() = 0;
    virtual bool isRecording() const = 0;
    //! Seconds recorded so far.
    virtual double currentTime() const = 0;

    void setMeteringEnabled(bool enabled) { metering_ = enabled; }
    bool isMeteringEnabled() const { return metering_; }
    //! Refreshes the levels read by peakPowerForChannel().
    virtual void updateMeters() = 0;
    //! Peak level in decibels since the last update: 0 is full scale, -160 silence.
    virtual double peakPowerForChannel(int channel) const = 0;

    //! Ends the recording without finishing it and removes its file; no end
    //! is reported, and a file being finished off the UI thread is not
    //! written after this returns.
    void deleteRecording();

    //! Becomes (or, with empty events, stops being) the recorder's delegate.
    void setEvents(Events events);
    void clearEvents() { setEvents({}); }

protected:
    AudioRecorder(QString path, RecorderSettings settings);
    //! Thread-safe reports; they do nothing once the events are cleared.
    void reportFinish(bool successfully) const;
    void reportEncodeError(const QString& error) const;

    //! Stops capturing without finishing the file (deleteRecording()).
    virtual void abortCapture() = 0;

    //! What a worker needs to finish the file and report after the recorder
    //! itself is gone.
    struct Reporter {
        mutable std::mutex mutex;
        Events events;
        bool deleted = false;
        //! Runs `write` unless the recording was deleted, serialised with
        //! deleteRecording(); false when it was deleted.
        bool finishFile(const std::function<bool()>& write, bool* written);
        void finish(bool ok) const;
        void encodeError(const QString& error) const;
    };
    std::shared_ptr<Reporter> reporter() const { return reporter_; }

private:
    QString path_;
    RecorderSettings settings_;
    bool metering_ = false;
    std::shared_ptr<Reporter> reporter_;
};

} // namespace platform::audio

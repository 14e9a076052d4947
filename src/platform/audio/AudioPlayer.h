#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace platform::audio {

//! A player of one WAV file, like the phone's. Its events are reported on
//! the UI thread, after the call that caused them has returned.
class AudioPlayer {
public:
    struct Events {
        std::function<void(bool successfully)> didFinishPlaying;
        std::function<void(const QString& error)> decodeErrorDidOccur;
    };

    //! A player of the WAV file at `path`; null (and `error`) when the file
    //! is missing, is no PCM WAV file or no output can take it.
    static std::unique_ptr<AudioPlayer> create(const QString& path, QString* error = nullptr);
    virtual ~AudioPlayer() = default;

    QString path() const { return path_; }
    double duration() const { return duration_; }

    virtual bool prepareToPlay() = 0;
    virtual bool play() = 0;
    //! Stops without reporting an end.
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;

    void setEvents(Events events) { events_ = std::move(events); }
    void clearEvents() { events_ = {}; }

protected:
    AudioPlayer(QString path, double duration) : path_(std::move(path)), duration_(duration) { }
    void reportFinish(bool successfully);
    void reportDecodeError(const QString& error);

private:
    QString path_;
    double duration_ = 0;
    Events events_;
};

} // namespace platform::audio

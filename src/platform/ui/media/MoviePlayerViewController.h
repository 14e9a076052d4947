#pragma once

#include "platform/ui/screens/ViewController.h"

#include <QUrl>

#include <memory>

namespace ui {

namespace movieplayer {
class Player;
}
class Button;
class Label;
class View;

//! The system movie player screen: the movie on black, a "完成" button that
//! closes it, a play/pause button and the time. Presented full screen; it
//! plays as it appears and closes itself when the movie has played to its end.
//!
//! Playback comes from the "movieplayer" module (Qt Multimedia), loaded on the
//! first movie. Without the module, without a media backend or with a file
//! that cannot be played, the screen says "无法播放视频" and only closes.
class MoviePlayerViewController : public ViewController {
    Q_OBJECT
public:
    enum class MovieSourceType { Unknown = 0, File = 1, Streaming = 2 };

    explicit MoviePlayerViewController(const QUrl& contentURL, QObject* parent = nullptr);
    ~MoviePlayerViewController() override;

    //! Whether movies can be played on this machine (module and media backend
    //! there); `reason` says why not. Loads the module on the first call.
    static bool canPlayMovies(QString* reason = nullptr);

    QUrl contentURL() const { return contentURL_; }
    MovieSourceType movieSourceType() const { return sourceType_; }
    void setMovieSourceType(MovieSourceType type) { sourceType_ = type; }
    //! Loads the module and opens the movie, once; playing starts on appearing.
    void prepareToPlay();
    void play();
    void pause();
    bool isPlaying() const;
    //! True once the movie has played to its end.
    bool hasEnded() const;
    //! Why nothing plays (no module, no backend, a file that cannot be read); empty otherwise.
    QString unavailableReason() const { return reason_; }

    Button* doneButton() const { return doneButton_; }
    Button* playButton() const { return playButton_; }
    Label* timeLabel() const { return timeLabel_; }
    //! "无法播放视频" when the movie cannot be played, else hidden.
    Label* messageLabel() const { return messageLabel_; }
    //! "m:ss / m:ss" for a position and a duration in milliseconds.
    static QString timeText(qint64 positionMs, qint64 durationMs);

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidLayoutSubviews() override;

private:
    void playerChanged();
    void showUnavailable(const QString& reason);
    void close();

    QUrl contentURL_;
    MovieSourceType sourceType_ = MovieSourceType::Unknown;
    std::unique_ptr<movieplayer::Player> player_;
    bool prepared_ = false;
    bool closing_ = false;
    QString reason_;
    View* topBar_ = nullptr;
    Button* doneButton_ = nullptr;
    Button* playButton_ = nullptr;
    Label* timeLabel_ = nullptr;
    Label* messageLabel_ = nullptr;
};

} // namespace ui

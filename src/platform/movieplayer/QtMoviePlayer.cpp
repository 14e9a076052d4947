// Movies through Qt Multimedia: a video widget over a media player with its
// audio output. Built as the "movieplayer" module.
#include "platform/core/MediaBackend_p.h"
#include "platform/ui/media/MoviePlayerModule_p.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QPointer>
#include <QVideoWidget>

namespace {

using ui::movieplayer::State;

// Joins a video widget, a media player and its audio output. The player's signals all end in
// changed(), which carries no details: the handler is expected to ask state(), positionMs() and
// the rest again.
class QtPlayer final : public ui::movieplayer::Player {
public:
    QtPlayer(const QUrl& file, QWidget* parent) : surface_(new QVideoWidget(parent))
    {
        surface_->setAspectRatioMode(Qt::KeepAspectRatio);
        surface_->setAttribute(Qt::WA_TransparentForMouseEvents); // taps belong to the screen
        player_ = std::make_unique<QMediaPlayer>();
        audio_ = std::make_unique<QAudioOutput>();
        player_->setAudioOutput(audio_.get());
        player_->setVideoOutput(surface_.data());
        // Connected before setSource(), so that a failure or status change it raises at once is
        // not lost.
        QObject::connect(player_.get(), &QMediaPlayer::errorOccurred, player_.get(),
                         [this](QMediaPlayer::Error error, const QString& text) {
                             if (error == QMediaPlayer::NoError)
                                 return;
                             // Never cleared again: after one error state() stays Failed and
                             // play() does nothing, so another try needs a new player.
                             error_ = text.isEmpty() ? QStringLiteral("the movie cannot be played") : text;
                             changed();
                         });
        QObject::connect(player_.get(), &QMediaPlayer::mediaStatusChanged, player_.get(), [this] { changed(); });
        QObject::connect(player_.get(), &QMediaPlayer::playbackStateChanged, player_.get(), [this] { changed(); });
        QObject::connect(player_.get(), &QMediaPlayer::durationChanged, player_.get(), [this] { changed(); });
        QObject::connect(player_.get(), &QMediaPlayer::positionChanged, player_.get(), [this] { changed(); });
        player_->setSource(file);
    }
    ~QtPlayer() override
    {
        // The handler and signals go first, so stop() cannot call out of an object being
        // destroyed. The player goes before the audio output and widget it uses.
        handler_ = nullptr;
        player_->disconnect();
        player_->stop();
        player_.reset();
        audio_.reset();
        delete surface_.data(); // null when its parent took it along
    }
    QWidget* widget() override { return surface_; }
    void play() override
    {
        if (!error_.isEmpty())
            return;
        // Played to its end: from the start again.
        if (player_->mediaStatus() == QMediaPlayer::EndOfMedia)
            player_->setPosition(0);
        player_->play();
    }
    void pause() override { player_->pause(); }
    State state() const override
    {
        // The order of the tests matters. Errors win over everything, and the end of the movie is
        // checked before the playback state, which is then Stopped and would read as Ready.
        if (!error_.isEmpty() || player_->mediaStatus() == QMediaPlayer::InvalidMedia)
            return State::Failed;
        if (player_->mediaStatus() == QMediaPlayer::EndOfMedia)
            return State::Ended;
        switch (player_->playbackState()) {
        case QMediaPlayer::PlayingState:
            return State::Playing;
        case QMediaPlayer::PausedState:
            return State::Paused;
        case QMediaPlayer::StoppedState:
            break;
        }
        const auto status = player_->mediaStatus();
        // A stopped player is Loading until its media has arrived; loaded but not started, or
        // stopped midway, is Ready.
        return status == QMediaPlayer::LoadingMedia || status == QMediaPlayer::NoMedia ? State::Loading : State::Ready;
    }
    qint64 durationMs() const override { return player_->duration(); }
    qint64 positionMs() const override { return player_->position(); }
    QString errorText() const override
    {
        // Invalid media may be reported by status alone; this keeps a text available whenever
        // state() says Failed.
        if (error_.isEmpty() && player_->mediaStatus() == QMediaPlayer::InvalidMedia)
            return QStringLiteral("the movie cannot be read");
        return error_;
    }
    void setChangeHandler(std::function<void()> handler) override { handler_ = std::move(handler); }

private:
    void changed()
    {
        // Empty until setChangeHandler() is called, although the constructor's setSource() may
        // already send signals.
        if (handler_)
            handler_();
    }
    // The parent widget may delete the surface first; the pointer then turns null, and the
    // destructor does not delete it twice.
    QPointer<QVideoWidget> surface_;
    std::unique_ptr<QMediaPlayer> player_;
    std::unique_ptr<QAudioOutput> audio_;
    QString error_;
    std::function<void()> handler_;
};

} // namespace

// The plugin object of the "movieplayer" module: canPlay() tells whether Qt Multimedia has a
// backend, and createPlayer() makes one player per movie.
class QtMoviePlayerModule : public QObject, public ui::movieplayer::Module {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID SCHOOLHOME_MOVIEPLAYER_IID)
    Q_INTERFACES(ui::movieplayer::Module)
public:
    // Done in the constructor, so the choice comes before canPlay() or createPlayer() builds the
    // module's first QMediaPlayer.
    QtMoviePlayerModule() { platform::media::chooseMediaBackend(); }
    bool canPlay(QString* reason) override
    {
        // Availability is asked of a player object, so a short-lived one is made without a source.
        QMediaPlayer probe;
        if (probe.isAvailable())
            return true;
        if (reason)
            *reason = QStringLiteral("no media backend is available (Qt Multimedia found no plugin)");
        return false;
    }
    std::unique_ptr<ui::movieplayer::Player> createPlayer(const QUrl& file, QWidget* parent) override
    {
        // The caller owns the player, and deleting it also deletes its widget, even when that has
        // a parent.
        return std::make_unique<QtPlayer>(file, parent);
    }
};

#include "QtMoviePlayer.moc"

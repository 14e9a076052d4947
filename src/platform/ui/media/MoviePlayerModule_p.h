#pragma once

// The seam between the kit's movie player screen and Qt Multimedia. Qt
// Multimedia (and the codec libraries it pulls in) lives in the "movieplayer"
// module (platform/movieplayer), which ui::MoviePlayerViewController loads the
// first time a movie is to be played, so a launch never maps it. Only Qt
// types cross this seam: the module links Qt Multimedia and nothing of ours.

#include <QObject>
#include <QString>
#include <QUrl>
#include <QtPlugin>

#include <functional>
#include <memory>

class QWidget;

namespace ui::movieplayer {

//! Where one movie's playback stands.
enum class State { Loading, Ready, Playing, Paused, Ended, Failed };

//! One movie and the surface that shows it.
class Player {
public:
    virtual ~Player() = default;
    //! The video surface (a child of the parent given at creation). The player
    //! deletes it when it goes, unless the parent went first.
    virtual QWidget* widget() = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual State state() const = 0;
    virtual qint64 durationMs() const = 0;
    virtual qint64 positionMs() const = 0;
    //! Why the movie cannot be played (Failed), else empty.
    virtual QString errorText() const = 0;
    //! Called on the UI thread after every change of state, duration or position.
    virtual void setChangeHandler(std::function<void()> handler) = 0;
};

class Module {
public:
    virtual ~Module() = default;
    //! Whether this machine can play movies at all (a media backend is there);
    //! `reason` says why not.
    virtual bool canPlay(QString* reason) = 0;
    virtual std::unique_ptr<Player> createPlayer(const QUrl& file, QWidget* parent) = 0;
};

} // namespace ui::movieplayer

#define SCHOOLHOME_MOVIEPLAYER_IID "schoolhome.ui.MoviePlayer/1"
Q_DECLARE_INTERFACE(ui::movieplayer::Module, SCHOOLHOME_MOVIEPLAYER_IID)

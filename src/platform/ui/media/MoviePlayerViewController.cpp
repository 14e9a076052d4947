/*
 * Runs one movie on a black screen with a bar, a clock and a play button. viewDidLoad builds the
 * controls and calls prepareToPlay, which loads the playback module, creates the player inside the
 * screen's view and installs playerChanged as its change handler. From then on the buttons and the
 * appearance callbacks only ask for play or pause; the clock, the button's picture and the closing
 * at the end follow from the state the player reports. A failure at any step goes to
 * showUnavailable, which keeps the reason and hides the play button.
 */
#include "platform/ui/media/MoviePlayerViewController.h"

#include "platform/core/Log.h"
#include "platform/core/Module.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/media/MoviePlayerModule_p.h"

namespace ui {

namespace {

using PlayState = movieplayer::State;

movieplayer::Module* module(QString* error)
{
    // Loaded once; the loader remembers a failure as well.
    return platform::loadModule<movieplayer::Module>(QStringLiteral("movieplayer"), error);
}

const QString kUnplayable = QStringLiteral("无法播放视频");
constexpr double kBarHeight = 64;
constexpr double kPlaySize = 56;

} // namespace

MoviePlayerViewController::MoviePlayerViewController(const QUrl& contentURL, QObject* parent)
    : ViewController(parent), contentURL_(contentURL)
{
}

MoviePlayerViewController::~MoviePlayerViewController()
{
    // The handler holds a plain this pointer, and player_ is destroyed only after this body, so it
    // is detached first to keep a late change from reaching a half-destroyed screen.
    if (player_)
        player_->setChangeHandler(nullptr);
}

bool MoviePlayerViewController::canPlayMovies(QString* reason)
{
    // The loader writes into a local string because the caller may pass no `reason`.
    QString error;
    movieplayer::Module* m = module(&error);
    if (!m) {
        if (reason)
            *reason = error;
        return false;
    }
    return m->canPlay(reason);
}

QString MoviePlayerViewController::timeText(qint64 positionMs, qint64 durationMs)
{
    // Negative times count as 0 and fractions of a second are dropped. Minutes run on past an
    // hour: 3725000 ms is 3725 s and reads 62:05.
    auto clock = [](qint64 ms) {
        const qint64 s = std::max<qint64>(0, ms) / 1000;
        return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
    };
    return clock(positionMs) + QStringLiteral(" / ") + clock(durationMs);
}

void MoviePlayerViewController::viewDidLoad()
{
    View* v = view();
    v->setBackgroundColor(Qt::black);

    // Views made with an empty Rect get their place in viewDidLayoutSubviews.
    messageLabel_ = new Label(Rect());
    messageLabel_->setTextColor(Qt::white);
    messageLabel_->setFont(Font::systemFont(16));
    messageLabel_->setTextAlignment(TextAlignment::Center);
    messageLabel_->setHidden(true);
    v->addSubview(messageLabel_);

    topBar_ = new View(Rect());
    topBar_->setBackgroundColor(QColor(0, 0, 0, 150));
    v->addSubview(topBar_);
    doneButton_ = new Button(Rect(8, 24, 56, 34));
    doneButton_->setTitle(QStringLiteral("完成"));
    doneButton_->setTitleColor(Qt::white);
    doneButton_->setTitleColor(QColor(160, 160, 160), StateHighlighted);
    doneButton_->setFont(Font::boldSystemFont(16));
    doneButton_->setAccessibilityLabel(QStringLiteral("完成"));
    doneButton_->addAction(ControlEvent::TouchUpInside, [this] { close(); });
    topBar_->addSubview(doneButton_);
    timeLabel_ = new Label(Rect());
    timeLabel_->setTextColor(Qt::white);
    timeLabel_->setFont(Font::systemFont(13));
    timeLabel_->setTextAlignment(TextAlignment::Right);
    timeLabel_->setText(timeText(0, 0));
    topBar_->addSubview(timeLabel_);

    playButton_ = new Button(Rect(0, 0, kPlaySize, kPlaySize));
    playButton_->setImageNamed(QStringLiteral("moviePlay"));
    playButton_->setImageNamed(QStringLiteral("moviePause"), StateSelected);
    playButton_->setAccessibilityLabel(QStringLiteral("播放"));
    // The button's selected look is not switched here; playerChanged sets it once the player
    // reports the new state.
    playButton_->addAction(ControlEvent::TouchUpInside, [this] { isPlaying() ? pause() : play(); });
    v->addSubview(playButton_);

    // Comes last because a failure or the first playerChanged writes to the labels and the button
    // made above.
    prepareToPlay();
}

void MoviePlayerViewController::viewDidLayoutSubviews()
{
    const Rect b = view()->bounds();
    topBar_->setFrame(Rect(0, 0, b.width(), kBarHeight));
    timeLabel_->setFrame(Rect(b.width() - 118, 24, 110, 34));
    messageLabel_->setFrame(Rect(0, b.height() / 2 - 20, b.width(), 40));
    // Centred, 24 above the bottom edge: in a 320 x 568 view the button lands at x 132, y 488.
    playButton_->setFrame(Rect((b.width() - kPlaySize) / 2, b.height() - kPlaySize - 24, kPlaySize, kPlaySize));
    // The surface is a plain QWidget placed by hand. It starts below the top bar, so a height of
    // 568 leaves it 504.
    if (player_)
        if (QWidget* surface = player_->widget())
            surface->setGeometry(0, int(kBarHeight), int(b.width()), int(b.height() - kBarHeight));
}

void MoviePlayerViewController::prepareToPlay()
{
    if (prepared_)
        return;
    // Set before view(), whose loading runs viewDidLoad and so this method again. It also stays
    // set after a failure, so a movie that could not be opened is not tried a second time.
    prepared_ = true;
    View* v = view(); // loads the view (and comes back here once, a no-op)
    if (!contentURL_.isValid() || contentURL_.isEmpty()) {
        showUnavailable(QStringLiteral("no movie to play"));
        return;
    }
    QString reason;
    movieplayer::Module* m = module(&reason);
    // Either call can fill `reason`: the loader when there is no module, canPlay when the module
    // finds no way to play.
    if (!m || !m->canPlay(&reason)) {
        showUnavailable(reason);
        return;
    }
    player_ = m->createPlayer(contentURL_, v);
    if (!player_) {
        showUnavailable(QStringLiteral("the movie module made no player"));
        return;
    }
    if (QWidget* surface = player_->widget()) {
        surface->show();
        surface->lower(); // under the bars and buttons
    }
    // Changes made before this line had no handler to report to, so playerChanged is called once
    // by hand below. The layout request gives the new surface its geometry.
    player_->setChangeHandler([this] { playerChanged(); });
    v->setNeedsLayout();
    playerChanged();
}

void MoviePlayerViewController::viewDidAppear(bool)
{
    play();
}

void MoviePlayerViewController::viewWillDisappear(bool)
{
    pause();
}

void MoviePlayerViewController::play()
{
    // Does nothing after the first time, so play() also works before the view was ever loaded.
    prepareToPlay();
    if (player_ && player_->state() != PlayState::Failed)
        player_->play();
}

void MoviePlayerViewController::pause()
{
    if (player_)
        player_->pause();
}

bool MoviePlayerViewController::isPlaying() const { return player_ && player_->state() == PlayState::Playing; }

bool MoviePlayerViewController::hasEnded() const { return player_ && player_->state() == PlayState::Ended; }

void MoviePlayerViewController::playerChanged()
{
    if (!player_)
        return;
    const PlayState state = player_->state();
    // Failure is handled first, so the clock and the button keep their last values. The end comes
    // last, after the final time is shown.
    if (state == PlayState::Failed) {
        showUnavailable(player_->errorText());
        return;
    }
    timeLabel_->setText(timeText(player_->positionMs(), player_->durationMs()));
    playButton_->setSelected(state == PlayState::Playing);
    if (state == PlayState::Ended)
        close();
}

void MoviePlayerViewController::showUnavailable(const QString& reason)
{
    // The first reason wins and is logged once, however often the player reports Failed. A
    // non-empty reason_ is the mark for that, which is why an empty reason is replaced by a fixed
    // text.
    if (!reason_.isEmpty())
        return;
    reason_ = reason.isEmpty() ? QStringLiteral("the movie cannot be played") : reason;
    platform::log(QStringLiteral("MoviePlayer: %1: %2").arg(contentURL_.toString(), reason_));
    messageLabel_->setText(kUnplayable);
    messageLabel_->setHidden(false);
    playButton_->setHidden(true);
    if (player_)
        if (QWidget* surface = player_->widget())
            surface->hide();
}

void MoviePlayerViewController::close()
{
    if (closing_)
        return;
    // Set before pause(), which may make the player report a change; with the movie in Ended that
    // would lead back here. It also keeps the done button and the end of the movie from dismissing
    // the screen twice.
    closing_ = true;
    pause();
    if (presentingViewController())
        dismissViewController(true);
}

} // namespace ui

#include "foundation/voice/TSAudioPlayerUtil.h"

#include "platform/core/Log.h"

#include <QFileInfo>

TSAudioPlayerUtil& TSAudioPlayerUtil::sharedInstance()
{
    static TSAudioPlayerUtil instance;
    return instance;
}

void TSAudioPlayerUtil::asyncPlayingWithPath(const QString& path, Completion completion)
{
    sharedInstance().play(path, std::move(completion));
}

void TSAudioPlayerUtil::stopCurrentPlaying()
{
    sharedInstance().stop();
}

bool TSAudioPlayerUtil::isPlaying()
{
    return sharedInstance().player_ != nullptr;
}

QString TSAudioPlayerUtil::playingFilePath()
{
    const auto& player = sharedInstance().player_;
    return player && player->isPlaying() ? player->path() : QString();
}

void TSAudioPlayerUtil::play(const QString& path, Completion completion)
{
    // One file at a time: a new request drops the old one without its completion.
    stop();
    playFinish_ = std::move(completion);
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
        finish(TSError::make(QStringLiteral("error.notFound"), tserror::NotFound));
        return;
    }
    QString reason;
    player_ = platform::audio::AudioPlayer::create(path, &reason);
    if (!player_) {
        platform::log(QStringLiteral("player: %1").arg(reason));
        finish(TSError::make(QStringLiteral("error.initPlayerFail"), tserror::NotFound));
        return;
    }
    player_->setEvents({
        [this](bool ok) {
            // A player that ends unsuccessfully did not play the file.
            finish(ok ? TSOptionalError() : TSError::make(QStringLiteral("error.palyFail"), tserror::NotFound));
        },
        [this](const QString& error) {
            platform::log(QStringLiteral("player: %1").arg(error));
            finish(TSError::make(QStringLiteral("error.palyFail"), tserror::NotFound));
        },
    });
    player_->prepareToPlay();
    player_->play();
}

void TSAudioPlayerUtil::finish(const TSOptionalError& error)
{
    // Exactly one call per request: the completion is taken before it runs
    // (it may start the next play).
    Completion call = std::exchange(playFinish_, {});
    if (player_) {
        player_->clearEvents();
        player_.reset();
    }
    if (call)
        call(error);
}

void TSAudioPlayerUtil::stop()
{
    if (player_) {
        player_->clearEvents();
        player_->stop();
        player_.reset();
    }
    playFinish_ = {};
}

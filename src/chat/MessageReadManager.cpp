#include "chat/MessageReadManager.h"

#include "foundation/voice/TSRWDeviceManager.h"
#include "platform/core/ResetRegistry.h"
#include "platform/services/im/ImClient.h"
#include "platform/ui/Image.h"
#include "platform/ui/ViewController.h"

#include <QPointer>
#include <QUrl>

namespace chat {

namespace {

MessageReadManager::Presenter& presenter()
{
    static MessageReadManager::Presenter p;
    return p;
}

QPointer<ui::ViewController>& lastBrowser()
{
    static QPointer<ui::ViewController> b;
    return b;
}

std::mutex& instanceLock()
{
    static std::mutex m;
    return m;
}

const platform::RegisteredReset resetRegistration(platform::ResetStage::Features, "MessageReadManager",
                                                  [] { MessageReadManager::defaultManager().reset(); });

} // namespace

MessageReadManager& MessageReadManager::defaultManager()
{
    static MessageReadManager* instance = nullptr;
    std::lock_guard<std::mutex> lock(instanceLock());
    if (!instance)
        instance = new MessageReadManager();
    return *instance;
}

void MessageReadManager::setBrowserPresenter(Presenter p) { presenter() = std::move(p); }

ui::ViewController* MessageReadManager::photoNavigationController() const { return lastBrowser().data(); }

void MessageReadManager::reset()
{
    audioMessageModel_.reset();
    photos_.clear();
    lastBrowser().clear();
}

void MessageReadManager::showBrowserWithImages(const QList<BrowserPhoto>& images)
{
    if (!images.isEmpty()) {
        QList<BrowserPhoto> photos;
        for (const BrowserPhoto& p : images)
            if (p.isValid())
                photos << p;
        photos_ = photos;
    }
    if (presenter())
        lastBrowser() = presenter()(photos_);
}

bool MessageReadManager::prepareMessageAudioModel(const MessageModelPtr& model, const UpdateCompletion& updateCompletion)
{
    if (!model || model->type != kBodyVoice)
        return false;
    MessageModelPtr previous = audioMessageModel_;
    audioMessageModel_ = model;
    bool started = false;
    if (!model->isPlaying) {
        model->isPlaying = true;
        if (previous && previous != model)
            previous->isPlaying = false;
        started = true;
        if (!model->isPlayed) {
            model->isPlayed = true;
            if (const auto& message = model->message) {
                bool save = false;
                {
                    const auto guard = message->lock();
                    if (!message->ext.isEmpty() && !message->ext.value(QStringLiteral("isPlayed")).toBool()) {
                        message->ext.insert(QStringLiteral("isPlayed"), true);
                        save = true;
                    }
                }
                if (save)
                    platform::im::Client::shared().updateMessageExtToDB(message);
            }
        }
    } else {
        model->isPlaying = false;
        audioMessageModel_.reset();
        TSRWDeviceManager::sharedInstance().stopPlaying();
    }
    if (updateCompletion)
        updateCompletion(previous, started ? model : MessageModelPtr());
    return started;
}

MessageModelPtr MessageReadManager::stopMessageAudioModel()
{
    MessageModelPtr result;
    if (audioMessageModel_ && audioMessageModel_->type == kBodyVoice) {
        if (audioMessageModel_->isPlaying)
            result = audioMessageModel_;
        audioMessageModel_->isPlaying = false;
        audioMessageModel_.reset();
    }
    return result;
}

} // namespace chat

/*
 * Presents chat pictures full screen and tracks which voice model is playing. A photo list is
 * filtered, stored in the single instance and passed to a replaceable presenter, whose returned
 * screen is remembered through a guarded pointer. For voice, a tap moves the playing flag from the
 * previous model to the new one and marks the message as played, while a tap on the playing model
 * stops it. A reset registered at start-up clears the photos, the voice model and the remembered
 * screen, but leaves the presenter installed.
 */
#include "chat/MessageReadManager.h"

#include "foundation/voice/TSRWDeviceManager.h"
#include "platform/core/ResetRegistry.h"
#include "platform/services/im/ImClient.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/media/PictureBrowser.h"
#include "platform/ui/core/Window.h"
#include "platform/ui/screens/ViewController.h"

#include <QPointer>
#include <QUrl>

namespace chat {

namespace {

// The kit's picture browser, full screen in a navigation stack of its own,
// fading in over the key window's root screen.
ui::ViewController* presentKitBrowser(const QList<BrowserPhoto>& photos)
{
    // Without a key window or root screen nothing is created, and the caller gets null.
    ui::Window* window = ui::Window::keyWindow();
    ui::ViewController* root = window ? window->rootViewController() : nullptr;
    if (!root)
        return nullptr;
    auto* browser = new ui::PictureBrowserViewController();
    for (const BrowserPhoto& p : photos) {
        ui::BrowserPicture picture;
        picture.image = p.image;
        picture.url = p.url;
        browser->pictures << picture;
    }
    browser->index = 0;
    auto* nav = new ui::NavigationController(browser);
    nav->setNavigationBarHidden(true);
    nav->modalTransitionStyle = ui::ModalTransitionStyle::CrossDissolve;
    root->presentViewController(nav, true);
    return nav;
}

MessageReadManager::Presenter& presenter()
{
    // Function-local, so it is initialised on first use and does not depend on the order in which
    // other files' statics are set up.
    static MessageReadManager::Presenter p = presentKitBrowser;
    return p;
}

QPointer<ui::ViewController>& lastBrowser()
{
    // Becomes null by itself when the browser screen is destroyed, so photoNavigationController()
    // does not return a dangling pointer.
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
    // Guards the creation, so two threads asking at once get the same object. The instance is not
    // deleted at exit.
    std::lock_guard<std::mutex> lock(instanceLock());
    if (!instance)
        instance = new MessageReadManager();
    return *instance;
}

void MessageReadManager::setBrowserPresenter(Presenter p) { presenter() = std::move(p); }

ui::ViewController* MessageReadManager::photoNavigationController() const { return lastBrowser().data(); }

void MessageReadManager::reset()
{
    // Only drops references: a browser on screen is not dismissed and a sound is not stopped here.
    audioMessageModel_.reset();
    photos_.clear();
    lastBrowser().clear();
}

void MessageReadManager::showBrowserWithImages(const QList<BrowserPhoto>& images)
{
    // An empty list shows the stored photos again. A non-empty list replaces them even if no entry
    // is valid, which leaves the stored list empty.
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
    // Kept before the member is overwritten, for the callback. With A playing, a tap on B clears
    // A's flag, reports (A, B) and returns true; a second tap on B stops the sound, reports (B,
    // null) and returns false.
    MessageModelPtr previous = audioMessageModel_;
    audioMessageModel_ = model;
    bool started = false;
    if (!model->isPlaying) {
        model->isPlaying = true;
        if (previous && previous != model)
            previous->isPlaying = false;
        started = true;
        // Done on the first play only. The message's ext is changed under its lock, and only when
        // it is non-empty and not yet marked, so replays cause no further store writes.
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
                // Runs after the lock's scope has ended.
                if (save)
                    platform::im::Client::shared().updateMessageExtToDB(message);
            }
        }
    } else {
        model->isPlaying = false;
        audioMessageModel_.reset();
        TSRWDeviceManager::sharedInstance().stopPlaying();
    }
    // Called last, when flags and the tracked model already have their final values.
    if (updateCompletion)
        updateCompletion(previous, started ? model : MessageModelPtr());
    return started;
}

MessageModelPtr MessageReadManager::stopMessageAudioModel()
{
    MessageModelPtr result;
    if (audioMessageModel_ && audioMessageModel_->type == kBodyVoice) {
        // A tracked model that is not playing is still forgotten, but is not returned.
        if (audioMessageModel_->isPlaying)
            result = audioMessageModel_;
        audioMessageModel_->isPlaying = false;
        audioMessageModel_.reset();
    }
    return result;
}

} // namespace chat

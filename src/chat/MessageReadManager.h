#pragma once

#include "chat/MessageModel.h"

#include "platform/ui/images/Image.h"

#include <QList>
#include <QUrl>

#include <functional>
#include <mutex>

namespace ui {
class ViewController;
}

namespace chat {

//! One photo of the browser: a picture, or the URL of one (a local file or a
//! remote address).
struct BrowserPhoto {
    ui::Image image;
    QUrl url;
    static BrowserPhoto fromImage(const ui::Image& image) { return BrowserPhoto{image, {}}; }
    static BrowserPhoto fromURL(const QUrl& url) { return BrowserPhoto{{}, url}; }
    bool isValid() const { return !image.isNull() || url.isValid(); }
};

//! Opens chat pictures full screen and keeps the one voice message that is
//! playing. One instance for the process.
class MessageReadManager {
public:
    using UpdateCompletion = std::function<void(const MessageModelPtr& previous, const MessageModelPtr& current)>;

    static MessageReadManager& defaultManager();

    //! Pictures or URLs: when the list is not empty it replaces the photos
    //! (empty entries are skipped). Then the browser is presented over the
    //! root screen of the key window.
    void showBrowserWithImages(const QList<BrowserPhoto>& images);
    //! YES when `model` is a voice model that is to start playing now; NO when
    //! it is no voice or was the one playing (it is stopped, sound included).
    bool prepareMessageAudioModel(const MessageModelPtr& model, const UpdateCompletion& updateCompletion);
    //! The model that was playing, or null; the sound is the caller's to stop.
    MessageModelPtr stopMessageAudioModel();

    MessageModelPtr audioMessageModel() const { return audioMessageModel_; }
    QList<BrowserPhoto> photos() const { return photos_; }
    //! The browser screen last presented (null before the first).
    ui::ViewController* photoNavigationController() const;

    //! How the browser is made and shown (the kit's picture browser); tests
    //! and the app install it.
    using Presenter = std::function<ui::ViewController*(const QList<BrowserPhoto>& photos)>;
    static void setBrowserPresenter(Presenter presenter);

    void reset();

private:
    MessageReadManager() = default;
    MessageModelPtr audioMessageModel_;
    QList<BrowserPhoto> photos_;
};

} // namespace chat

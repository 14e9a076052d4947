#pragma once

#include "platform/ui/screens/ViewController.h"
#include "platform/ui/web/WebView.h"

#include <QPointer>

#include <memory>

namespace platform::net {
class Manager;
}

namespace platform {
class Timer;
}
namespace ui {
class ImageView;
class ProgressView;
class GestureRecognizer;
}

namespace home {

//! A self-contained web page: a thin progress bar, its own offline copy of
//! the page's document, a failure picture that reloads on a tap, saving a
//! picture of the page after a long press, app-store links handed to the
//! system, and the page bridge's share data with a share button.
class QKWebViewController : public ui::ViewController {
    Q_OBJECT
public:
    QKWebViewController(const QString& webPath, const QString& webTitle);
    ~QKWebViewController() override;

    QString webPath;
    QString webTitle;
    bool hasTabbar = false;
    bool allowLongPress = false;
    bool showParseTitle = false;
    bool showBackItem = false;
    bool showMoreItem = false;
    bool showActivity = false;

    QPointer<ui::WebView> zWebView;
    QPointer<ui::ImageView> failImageView;
    QPointer<ui::ProgressView> progressView;
    QString imagepath;
    QString contentStr;

    //! The file the page's document is kept in: tmp/WebView/ and the MD5 of the full address.
    static QString getFileName(const QString& address);
    //! Keeps the document of `address` once (in the background); an existing file stays.
    void saveWebViewToFile(const QString& address);

    bool shouldStartLoad(const ui::URLRequest& request, ui::WebNavigationType type);
    void webViewDidStartLoad();
    void webViewDidFinishLoad();
    void webViewDidFailLoad(const ui::WebError& error);
    void startProgress();
    void incrementProgress();
    void completeProgress();
    void reset();
    void shareButtonClick();
    void backAction();
    void reloadWebView();
    void handleLongTouch();
    void savePicture();
    static void showAlert(const QString& message);

    unsigned loadingCount = 0;
    unsigned maxLoadCount = 0;
    bool interactive = false;
    float progress = 0;
    QString currentURL;
    QString parseTitle;
    QString parseUrl;
    int gesState = 0;
    QString imgURL;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void afterLoadEnded(bool failed);
    std::shared_ptr<platform::Timer> timer_;
    platform::net::Manager* network_ = nullptr;
    ui::GestureRecognizer* tapGesture_ = nullptr;
    bool failed_ = false;
};

} // namespace home

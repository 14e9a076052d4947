/*
 * Shows one web page with a progress bar, a stored copy for offline use, picture saving by long
 * press and a share button. viewDidLoad() wires the web view's callbacks and picks the source,
 * network or stored copy. The page reports back by navigating to addresses that are not real
 * pages, which shouldStartLoad() picks up: touches, the end of loading and share data. The start,
 * finish and fail callbacks count loads to move the bar, and completeProgress() has those counts
 * reset for the next page.
 */
#include "home/QKWebViewController.h"

#include "foundation/Common.h"
#include "foundation/hud/LoadingClass.h"
#include "foundation/NSStringExtensions.h"
#include "home/HomeSupport.h"
#include "home/PageBridge.h"
#include "home/WebPageStore.h"
#include "platform/ui/navigation/BarItemLabel.h"
#include "platform/core/AppHome.h"
#include "platform/core/FileWrite.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/media/PhotoLibrary.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Gesture.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/screens/NavigationItem.h"
#include "platform/ui/controls/ProgressView.h"
#include "platform/ui/core/Window.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include "platform/core/Net.h"
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace home {

namespace {
// No page lives here. afterLoadEnded() has a page that is still loading add a hidden frame with
// this address, and shouldStartLoad() takes the request for it as the sign that loading is over.
const QString kCompleteURL = QStringLiteral("webviewprogressproxy:///complete");

// Turns touches into navigations such as myweb:touch:start:12:30, which split at the colons into
// five parts. The coordinates are relative to the viewport, as elementFromPoint() expects them.
const char* kTouchScript =
    "document.addEventListener('touchstart',function(e){var t=e.touches[0];"
    "location.href='myweb:touch:start:'+t.clientX+':'+t.clientY;},false);"
    "document.addEventListener('touchmove',function(e){var t=e.touches[0];"
    "location.href='myweb:touch:move:'+t.clientX+':'+t.clientY;},false);"
    "document.addEventListener('touchcancel',function(e){location.href='myweb:touch:cancel';},false);"
    "document.addEventListener('touchend',function(e){location.href='myweb:touch:end';},false);";

// What a page may hand us: its own copy as the page store keeps one, a picture as a chat's.
constexpr qint64 kMaxPageBytes = WebPageStore::kMaximumCopyBytes;
constexpr qint64 kMaxPictureBytes = 20 * 1024 * 1024;

platform::net::Request limitedRequest(const QString& address, qint64 maxBytes)
{
    platform::net::Request request{QUrl(address)};
    request.maxBodyBytes = maxBytes;
    return request;
}
} // namespace

QKWebViewController::QKWebViewController(const QString& path, const QString& title) : webPath(path), webTitle(title)
{
    loadResources();
}

QKWebViewController::~QKWebViewController()
{
    if (timer_)
        timer_->invalidate();
    // The callbacks hold a bare `this`, so they are cleared before the object goes; the web view
    // could otherwise still call into it.
    if (zWebView) {
        zWebView->shouldStartLoad = nullptr;
        zWebView->didStartLoad = nullptr;
        zWebView->didFinishLoad = nullptr;
        zWebView->didFailLoad = nullptr;
    }
    delete network_;
}

// Saving and offline loading both name the file through this method and must pass the same address
// string, or the copy is not found.
QString QKWebViewController::getFileName(const QString& address)
{
    // One file per full address: pages that differ in host or query are different pages.
    return platform::AppHome::tmp() + QStringLiteral("/WebView/QK_") + Util::md5Hash(address) + QStringLiteral(".html");
}

void QKWebViewController::saveWebViewToFile(const QString& address)
{
    const QString path = getFileName(address);
    if (QFile::exists(path))
        return;
    if (!network_)
        network_ = new platform::net::Manager;
    platform::net::Reply* reply = network_->get(limitedRequest(address, kMaxPageBytes));
    QObject::connect(reply, &platform::net::Reply::finished, reply, [reply, path] {
        reply->deleteLater();
        const int status = reply->statusCode();
        const QByteArray data = reply->readAll();
        // Only a 2xx answer with content is kept. A stored 404 page would otherwise stand in for
        // the real one while its file exists, because an existing file is not fetched again.
        if (reply->error() != platform::net::Error::None || status < 200 || status >= 300 || data.isEmpty())
            return;
        QDir().mkpath(QFileInfo(path).absolutePath());
        platform::replaceFileContents(path, data);
    });
}

void QKWebViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    view()->setBackgroundColor(Qt::white);
    setTitle(webTitle);
    const double w = view()->bounds().width();
    const double h = view()->bounds().height();
    failImageView = new ui::ImageView(ui::Image::named(QStringLiteral("webLoadFail")), view());
    failImageView->setCenter(ui::Point(w / 2, h / 2));
    failImageView->setHidden(true);
    if (webPath.contains(QLatin1String("needshare=true"))) {
        auto* share = barButton(23, 23, QStringLiteral("share.png"));
        share->setAccessibilityLabel(QStringLiteral("分享"));
        share->addAction(ui::ControlEvent::TouchUpInside, [this] { shareButtonClick(); });
        navigationItem()->setRightBarButtonItem(ui::BarButtonItem::withCustomView(share));
    }
    const double top = contentTop(this);
    // Takes the height the bars leave: with a view 667 high, a top of 64 and a tab bar, 667 - 64 -
    // 49 = 554.
    zWebView = new ui::WebView(ui::Rect(0, top, w, h - top - (hasTabbar ? 49 : 0)), view());
    zWebView->setScalesPageToFit(true);
    // Set before the first load below, so that the callbacks see that load from its start.
    zWebView->shouldStartLoad = [this](const ui::URLRequest& r, ui::WebNavigationType t) { return shouldStartLoad(r, t); };
    zWebView->didStartLoad = [this] { webViewDidStartLoad(); };
    zWebView->didFinishLoad = [this] { webViewDidFinishLoad(); };
    zWebView->didFailLoad = [this](const ui::WebError& e) { webViewDidFailLoad(e); };

    const QString saved = getFileName(webPath);
    if (Common::isHasNetWork() != 0) {
        saveWebViewToFile(webPath);
        zWebView->loadRequest(ui::URLRequest(QUrl(webPath)));
    } else if (QFile::exists(saved)) {
        QFile file(saved);
        file.open(QIODevice::ReadOnly);
        // The real address is given as the base, so relative links in the copy resolve against it
        // and not against the file's folder.
        zWebView->loadHTMLString(QString::fromUtf8(file.readAll()), QUrl(webPath));
    } else {
        LoadingClass::shared().showContent(QStringLiteral("通讯失败，请检查网络是否正常"));
        zWebView->loadRequest(ui::URLRequest(QUrl(webPath)));
        // Leaves before the progress bar is made, which is one reason why the other methods test
        // progressView for null.
        return;
    }
    progressView = new ui::ProgressView(ui::Rect(0, top, w, 1), view());
    progressView->setProgressTintColor(Qt::white);
    progressView->setProgress(0);
}

void QKWebViewController::viewWillAppear(bool animated)
{
    ui::ViewController::viewWillAppear(animated);
    if (failImageView)
        failImageView->setHidden(true);
    // As the only screen of its stack it has nothing to pop back to, so it gets its own button,
    // whose action can dismiss the whole stack.
    if (navigationController() && navigationController()->count() == 1) {
        auto* back = ui::BarButtonItem::withImage(QStringLiteral("back"), [this] { backAction(); });
        ui::setBarItemAccessibilityLabel(back, QStringLiteral("返回"));
        navigationItem()->setLeftBarButtonItem(back);
    }
}

void QKWebViewController::backAction()
{
    if (presentingViewController() || (navigationController() && navigationController()->presentingViewController())) {
        (navigationController() ? static_cast<ui::ViewController*>(navigationController()) : this)->dismissViewController(true);
        return;
    }
    if (navigationController())
        navigationController()->popViewController(true);
}

bool QKWebViewController::shouldStartLoad(const ui::URLRequest& request, ui::WebNavigationType type)
{
    const QString address = request.absoluteString();
    const QStringList parts = address.split(QLatin1Char(':'));
    if (parts.size() == 5 && parts.first() == QLatin1String("getiosparam")) {
        imagepath = parts.at(2) + QLatin1Char(':') + parts.at(3);
        contentStr = NSStringUrlEncode::urlDecode(parts.at(4));
    }
    if (address == kCompleteURL) {
        completeProgress();
        return false;
    }
    const QUrl url = request.url;
    const QUrl current = zWebView ? zWebView->request().url : QUrl();
    // A jump inside the page, from /b to /b#c, loads no new page, so it must not change
    // currentURL.
    QUrl withoutFragment = url;
    withoutFragment.setFragment(QString());
    const bool fragmentJump = url.hasFragment() && withoutFragment == current;
    const bool http = url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
    // afterLoadEnded() compares currentURL with the web view's request to tell whether the page
    // itself is done. Noting the address of a frame here would make the two differ.
    if (!fragmentJump && http && request.isMainFrame() && type != ui::WebNavigationType::BackForward)
        currentURL = address;
    if (url.host().toLower().endsWith(QLatin1String("itunes.apple.com"))) {
        Common::openURL(url);
        return false;
    }
    if (parts.first() == QLatin1String("myweb")) {
        // value() gives an empty string for a missing part, where at() must not be called out of
        // range, so a short address just falls through to the refusal.
        if (parts.value(1) == QLatin1String("touch")) {
            const QString what = parts.value(2);
            if (what == QLatin1String("start") && parts.size() >= 5) {
                // 1 stands for a finger down, 2 for moving and 4 for lifted; handleLongTouch()
                // goes ahead only on 1.
                gesState = 1;
                const double x = parts.at(3).toDouble();
                const double y = parts.at(4).toDouble();
                imgURL.clear();
                QPointer<QKWebViewController> self(this);
                zWebView->evaluateJavaScript(QString::asprintf("document.elementFromPoint(%f, %f).tagName", x, y),
                                             [self, x, y](const QString& tag) {
                                                 if (!self || tag != QLatin1String("IMG"))
                                                     return;
                                                 // Holds a script, not an address: savePicture() runs
                                                 // it to get the picture's address.
                                                 self->imgURL = QString::asprintf("document.elementFromPoint(%f, %f).src", x, y);
                                                 if (self->allowLongPress) {
                                                     // The tag name may arrive after the finger has moved
                                                     // or left. The timer then still starts, and the
                                                     // gesState test in handleLongTouch() makes it do
                                                     // nothing.
                                                     self->timer_ = platform::Timer::scheduled(
                                                         0.5, false, [self](platform::Timer&) {
                                                             if (self)
                                                                 self->handleLongTouch();
                                                         });
                                                 }
                                             });
            } else if (what == QLatin1String("move")) {
                gesState = 2;
            } else if (what == QLatin1String("end")) {
                if (timer_)
                    timer_->invalidate();
                timer_.reset();
                gesState = 4;
            }
        }
        return false;
    }
    return true;
}

void QKWebViewController::webViewDidStartLoad()
{
    ++loadingCount;
    // The peak number of loads open at once, against which incrementProgress() measures those
    // still open.
    maxLoadCount = std::max(maxLoadCount, loadingCount);
    startProgress();
}

void QKWebViewController::startProgress()
{
    if (progressView)
        progressView->setHidden(false);
    // Shows some progress at once, without pulling back a bar that is already further along.
    if (progress < 0.1f) {
        progress = 0.1f;
        if (progressView)
            progressView->setProgress(progress, true);
    }
    platform::log(QString::asprintf("startProgress-progress is %.2f", double(progress)));
}

void QKWebViewController::incrementProgress()
{
    const float ceiling = interactive ? 0.9f : 0.5f;
    // Moves by the share of loads still open: from 0.1 with a ceiling of 0.5 and one of two loads
    // open, the step is 0.4 * 1 / 2 = 0.2 and the bar reaches 0.3. With no load counted the step
    // is 0, which avoids a division by zero.
    const float step = maxLoadCount ? (ceiling - progress) * float(loadingCount) / float(maxLoadCount) : 0.0f;
    float next = progress + step;
    if (std::isnan(next) || next > ceiling)
        next = ceiling;
    progress = next;
    if (progressView)
        progressView->setProgress(progress, true);
}

void QKWebViewController::completeProgress()
{
    progress = 1;
    if (progressView)
        progressView->setProgress(1, true);
    platform::log(QString::asprintf("************* _progressView.progress is %.2f", double(progress)));
    QPointer<QKWebViewController> self(this);
    // The full bar stays visible for a second before reset() hides it and clears the counts.
    platform::MainQueue::after(1.0, [self] {
        if (self)
            self->reset();
    });
}

void QKWebViewController::reset()
{
    loadingCount = 0;
    maxLoadCount = 0;
    interactive = false;
    progress = 0;
    if (progressView) {
        progressView->setProgress(0, true);
        progressView->setHidden(true);
    }
}

void QKWebViewController::afterLoadEnded(bool failed)
{
    // Lowered before incrementProgress(), which works with the loads still open. The test for 0
    // matters because reset() may have cleared the count while a load was running.
    if (loadingCount > 0)
        --loadingCount;
    incrementProgress();
    QPointer<QKWebViewController> self(this);
    zWebView->evaluateJavaScript(QStringLiteral("document.readyState"), [self, failed](const QString& state) {
        if (!self)
            return;
        if (state == QLatin1String("interactive")) {
            // The document is parsed but its images and the like may still be loading: the ceiling
            // rises to 0.9, and the page's load event is left to finish the bar through the hidden
            // frame.
            self->interactive = true;
            self->zWebView->evaluateJavaScript(
                QStringLiteral("window.addEventListener('load',function() { var iframe = document.createElement('iframe'); "
                               "iframe.style.display = 'none'; iframe.src = '%1'; document.body.appendChild(iframe);  }, false);")
                    .arg(kCompleteURL));
        } else if (state == QLatin1String("complete")) {
            // Unless the load failed or no address was noted, the bar completes only when the web
            // view's request is the last main-frame address seen by shouldStartLoad(), so the end
            // of an earlier load does not fill it.
            if (failed || self->currentURL.isEmpty() || self->currentURL == self->zWebView->request().absoluteString())
                self->completeProgress();
        }
    });
}

void QKWebViewController::webViewDidFinishLoad()
{
    afterLoadEnded(false);
    failed_ = false; // the reload tap is off again
    if (failImageView)
        failImageView->setHidden(true);
    zWebView->setHidden(false);
    QPointer<QKWebViewController> self(this);
    zWebView->evaluateJavaScript(QStringLiteral("document.title"), [self](const QString& title) {
        if (!self)
            return;
        platform::log(QStringLiteral("title=") + title);
        if (self->showParseTitle) {
            self->setTitle(title);
            self->parseTitle = title;
        }
    });
    zWebView->evaluateJavaScript(QStringLiteral("document.location.href"), [self](const QString& href) {
        if (!self)
            return;
        self->parseUrl = href;
        platform::log(QStringLiteral("currentURL=") + redactedURL(QUrl(self->currentURL)));
    });
    // Listeners belong to one document and go with it, so a newly loaded page needs them again.
    zWebView->evaluateJavaScript(QString::fromLatin1(kTouchScript));
}

void QKWebViewController::webViewDidFailLoad(const ui::WebError&)
{
    afterLoadEnded(true);
    if (failImageView)
        failImageView->setHidden(false);
    zWebView->setHidden(true);
    failed_ = true;
    // The tap is installed once and stays; failed_ decides whether it does anything, so taps on a
    // page that loaded cause no reload.
    if (!tapGesture_)
        tapGesture_ = view()->onTap([this] {
            if (failed_)
                reloadWebView();
        });
}

void QKWebViewController::reloadWebView()
{
    zWebView->setHidden(false);
    zWebView->loadRequest(ui::URLRequest(QUrl(webPath)));
}

void QKWebViewController::handleLongTouch()
{
    timer_.reset();
    if (!allowLongPress || imgURL.isEmpty() || gesState != 1)
        return;
    auto* sheet = new ui::ActionSheet(QString(), nullptr, QStringLiteral("取消"), QString(), {});
    sheet->addButton(QStringLiteral("保存到手机"), this, [this] { savePicture(); });
    sheet->showInView(ui::Window::keyWindow());
}

void QKWebViewController::savePicture()
{
    QPointer<QKWebViewController> self(this);
    // Runs the script kept in imgURL, so the element at the touched point is looked up again now,
    // not remembered from the time of the touch.
    zWebView->evaluateJavaScript(imgURL, [self](const QString& src) {
        if (!self)
            return;
        if (!self->network_)
            self->network_ = new platform::net::Manager;
        platform::net::Reply* reply = self->network_->get(limitedRequest(src, kMaxPictureBytes));
        QObject::connect(reply, &platform::net::Reply::finished, reply, [reply] {
            reply->deleteLater();
            QImage image;
            const bool ok = reply->error() == platform::net::Error::None && image.loadFromData(reply->readAll());
            bool saved = false;
            if (ok) {
                // Whole or not at all: a full disk says "保存失败..." and leaves no part of a picture.
                const QString name = QStringLiteral("/IMG_%1.jpg").arg(QDateTime::currentMSecsSinceEpoch());
                // Encoded again as JPEG whatever the source format was, so the content fits the
                // .jpg name.
                const QByteArray jpeg = ui::Image(image).jpegData(0.75);
                saved = !jpeg.isEmpty()
                        && platform::replaceFileContents(platform::media::PhotoLibrary::folder() + name, jpeg);
            }
            showAlert(saved ? QStringLiteral("保存成功！") : QStringLiteral("保存失败..."));
        });
    });
}

void QKWebViewController::showAlert(const QString& message)
{
    auto* alert = new ui::AlertView(QStringLiteral("提示"), message, nullptr, QStringLiteral("确定"));
    alert->show();
}

void QKWebViewController::shareButtonClick()
{
    if (!zWebView)
        return;
    // A local bridge is enough: share() copies what it needs into its callbacks before it returns,
    // and the share entry is static.
    PageBridge bridge;
    bridge.imagepath = imagepath;
    bridge.contentStr = contentStr;
    bridge.share(*zWebView);
}

} // namespace home

#pragma once

#include "platform/ui/core/View.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QUrl>

#include <functional>
#include <memory>

namespace ui {

namespace webengine {
class Page;
}

enum class URLRequestCachePolicy {
    UseProtocolCachePolicy,
    ReloadIgnoringLocalCacheData,
    ReturnCacheDataElseLoad,
    //! Answer from a stored copy only, never from the network (offline pages).
    ReturnCacheDataDontLoad,
};

//! A request for a page: URL, cache policy, time-out, method, headers, body.
struct URLRequest {
    URLRequest() = default;
    explicit URLRequest(const QUrl& url, URLRequestCachePolicy policy = URLRequestCachePolicy::UseProtocolCachePolicy,
                        double timeout = 60)
        : url(url), cachePolicy(policy), timeoutInterval(timeout)
    {
    }
    QUrl url;
    URLRequestCachePolicy cachePolicy = URLRequestCachePolicy::UseProtocolCachePolicy;
    //! Seconds after which a load that has not ended fails with the time-out error.
    double timeoutInterval = 60;
    QString httpMethod = QStringLiteral("GET");
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray httpBody;
    //! The top-level page the request belongs to: equal to `url` for a page,
    //! the page's URL for a frame inside it.
    QUrl mainDocumentURL;

    //! The URL as text, percent-encoded as it travels ("getiosparam:getUserId:57").
    QString absoluteString() const { return url.toString(QUrl::FullyEncoded); }
    bool isMainFrame() const { return mainDocumentURL.isEmpty() || mainDocumentURL == url; }
};

enum class WebNavigationType { LinkClicked, FormSubmitted, BackForward, Reload, FormResubmitted, Other };

//! Why a load failed, in the phone's URL error codes (domain "NSURLErrorDomain").
struct WebError {
    static constexpr int kCancelled = -999;
    static constexpr int kUnknown = -1;
    static constexpr int kTimedOut = -1001;
    static constexpr int kCannotFindHost = -1003;
    static constexpr int kCannotConnectToHost = -1004;
    static constexpr int kNotConnectedToInternet = -1009;
    static constexpr int kResourceUnavailable = -1008;
    static constexpr int kEngineUnavailable = -1002;

    QString domain = QStringLiteral("NSURLErrorDomain");
    int code = 0;
    QString localizedDescription;
    QUrl failingURL;
};

//! A request for a URL of a scheme the app serves itself (see
//! WebView::setSchemeHandler). Answer it once, on the UI thread, at once or
//! later; an answer after the page went away is dropped.
class WebSchemeTask {
public:
    virtual ~WebSchemeTask() = default;
    virtual URLRequest request() const = 0;
    //! Serves `data` as the response (MIME type such as "text/html").
    virtual void didReceive(const QByteArray& mimeType, const QByteArray& data) = 0;
    //! Fails the request (not found, or another failure).
    virtual void didFail(bool notFound = true) = 0;
    virtual void redirect(const QUrl& to) = 0;
};

//! Kinds of resources an intercepted request fetches.
enum class WebResourceType { MainFrame, SubFrame, Stylesheet, Script, Image, Font, Media, Xhr, Other };

//! A request a page is about to make, as the request interceptor sees it.
struct WebInterceptedRequest {
    QUrl url;
    QUrl firstPartyURL;
    QString httpMethod;
    WebResourceType resourceType = WebResourceType::Other;
    WebNavigationType navigationType = WebNavigationType::Other;
    // What the interceptor decides:
    bool block = false;
    //! Fetch this URL in place (requests without a body only), e.g. a page
    //! stored for offline use, served through an app scheme.
    QUrl redirectTo;
    QList<QPair<QByteArray, QByteArray>> extraHeaders;
};

//! A page of the web, shown in a view (the phone's web view).
//!
//! The browser engine is the largest memory cost of the app, so nothing of it
//! loads until the first page opens (loadRequest/loadHTMLString on any web
//! view); making a WebView, reading its title or running script before that
//! touches nothing of it.
//!
//! Navigation: shouldStartLoad sees every navigation, top level and frames,
//! the app's own URL schemes included ("getiosparam:getUserId:57"; register a
//! scheme with registerScheme() before the first page opens), and refuses it
//! by returning false. A refused navigation reports no start or failure.
//!
//! Script: the phone ran script synchronously and returned its value as text.
//! Here evaluateJavaScript() returns at once and hands the value, as the same
//! text, to `completion` on the main queue; completions come in the order the
//! scripts were issued. Code written for the synchronous call keeps its
//! behaviour when the rest of the step moves into the completion:
//!
//!     // before: title = web.stringByEvaluating("document.title"); share(title);
//!     web->evaluateJavaScript(QStringLiteral("document.title"),
//!                             [this](const QString& title) { share(title); });
//!
//! Completions of a web view that is deleted first never run. Scripts fired
//! for their effect alone take no completion.
class WebView : public View {
    Q_OBJECT
public:
    explicit WebView(const Rect& frame = {}, QWidget* parent = nullptr);
    ~WebView() override;

    // Loading --------------------------------------------------------------
    void loadRequest(const URLRequest& request);
    void loadHTMLString(const QString& html, const QUrl& baseURL = {});
    void stopLoading();
    void reload();
    void goBack();
    void goForward();
    bool canGoBack() const;
    bool canGoForward() const;
    bool isLoading() const { return loading_; }
    //! The request of the page shown or loading now (its URL follows links).
    URLRequest request() const { return request_; }
    //! The page's own title (document.title), empty before a page.
    QString title() const;
    //! Fraction of the current load (0 to 1).
    double estimatedProgress() const { return progress_; }

    // Script -----------------------------------------------------------------
    void evaluateJavaScript(const QString& script, std::function<void(const QString& result)> completion = {});
    //! Scripts sent to the page whose completion has not run yet.
    int scriptsRunning() const { return scriptsRunning_; }
    //! The text the phone's web view gives for a script value (numbers as JS
    //! prints them, booleans "true"/"false", null and undefined "").
    static QString scriptResultText(const QVariant& value);

    // Look ---------------------------------------------------------------------
    bool scalesPageToFit() const { return scalesPageToFit_; }
    //! Kept for the screens that set it; the engine lays pages out at the view's width.
    void setScalesPageToFit(bool scales) { scalesPageToFit_ = scales; }
    //! Phone numbers and links turned into links: the engine does none, so off is all there is.
    void setDataDetectorTypes(int types) { dataDetectors_ = types; }

    // Hooks (all optional; unset ones do nothing) --------------------------------
    //! Asked for every navigation; false refuses it (see above).
    std::function<bool(const URLRequest& request, WebNavigationType type)> shouldStartLoad;
    std::function<void()> didStartLoad;
    std::function<void()> didFinishLoad;
    std::function<void(const WebError& error)> didFailLoad;
    //! The load's progress, 0 to 1 (1 when it ends); see WebProgressView.
    std::function<void(double progress)> progressChanged;
    std::function<void(const QString& title)> titleChanged;

    // The app's URL schemes and requests (process-wide) -------------------------
    //! Makes navigations to `scheme` reach shouldStartLoad and lets a scheme
    //! handler serve it. Call before the first page opens (later calls are
    //! logged and have no effect). `hostForm`: "scheme://host/path" URLs whose
    //! relative links resolve as http's do; else the path form "scheme:a:b".
    static void registerScheme(const QString& scheme, bool hostForm = false);
    //! Serves requests for a registered scheme (null: they fail as not found).
    static void setSchemeHandler(const QString& scheme, std::function<void(std::shared_ptr<WebSchemeTask>)> handler);
    //! Sees every request of every page before it goes out (UI thread).
    static void setRequestInterceptor(std::function<void(WebInterceptedRequest&)> interceptor);
    static void deleteAllCookies();
    //! Whether the engine has been loaded in this process.
    static bool isEngineLoaded();
    //! The engine's widget inside this view (null until it shows a page).
    QWidget* engineWidget() const;
    //! A group on the accessibility bus whose one child is the page's document.
    QAccessible::Role accessibleRole() const override { return QAccessible::Grouping; }

protected:
    void layoutSubviews() override;

private:
    class Client;
    friend class Client;
    bool ensurePage();
    bool decide(const QUrl& url, int kind, bool mainFrame);
    void started(const QUrl& url);
    void ended(const QUrl& url, int end, int code, const QString& text);
    void reportProgress(double p);
    void failWith(int code, const QString& text, const QUrl& url);
    void armTimeout(double seconds);
    void startEngineLoad(const URLRequest& request, bool retry = false);
    //! Runs `then` once the page has answered `script` (or after a short wait),
    //! while `load` is still the current load.
    void afterPageAnswers(const QString& script, std::uint64_t load, std::function<void()> then);

    std::unique_ptr<Client> client_;
    std::unique_ptr<webengine::Page> page_;
    URLRequest request_;
    QList<QUrl> refused_;
    QUrl allowed_; //!< the last main-frame navigation let through, until it starts
    //! A load started while a navigation was refused: started again once if
    //! the refused navigation's tear-down cancels it.
    QUrl retryAfterRefusal_;
    QUrl htmlBase_;
    //! The identity of the current load: each loadRequest()/loadHTMLString()
    //! takes the next number; reports and delayed work of earlier loads are
    //! dropped by it.
    std::uint64_t load_ = 0;
    //! The engine has not yet told the start of the current load.
    bool awaitingStart_ = false;
    //! The current load was started again after the engine cancelled it.
    bool retried_ = false;
    //! The engine told the current load cancelled; it starts again unless its
    //! end comes after all before the page answers.
    bool retryPending_ = false;
    bool htmlPending_ = false;
    bool loading_ = false;
    int scriptsRunning_ = 0;
    bool deciding_ = false;
    bool stoppedByTimeout_ = false;
    double progress_ = 0;
    std::uint64_t timeout_ = 0;
    bool scalesPageToFit_ = false;
    int dataDetectors_ = 0;
};

//! The thin load-progress bar of the web screens (2 points along the bottom
//! of the navigation bar): setProgress() moves it, animated; at 1 it fades
//! out, and the next load's first report brings it back from the start.
class WebProgressView : public View {
    Q_OBJECT
public:
    explicit WebProgressView(const Rect& frame = {}, QWidget* parent = nullptr);
    double progress() const { return progress_; }
    void setProgress(double progress, bool animated = true);
    void setProgressBarColor(const QColor& color);
    QColor progressBarColor() const { return color_; }
    //! Seconds the full bar stays before it fades out.
    static constexpr double kFadeDelay = 0.1;
    static constexpr double kFadeDuration = 0.27;

protected:
    void layoutSubviews() override;

private:
    double progress_ = 0;
    QColor color_ = QColor(22, 126, 251);
    View* bar_ = nullptr;
};

} // namespace ui

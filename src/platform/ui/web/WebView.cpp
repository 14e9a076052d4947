#include "platform/ui/web/WebView.h"

#include "platform/core/Log.h"
#include "platform/core/Module.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/web/WebEngineBackend_p.h"

#include <QCoreApplication>
#include <QHash>
#include <QOpenGLContext>
#include <QPointer>
#include <QWidget>

#include <cmath>

namespace ui {

namespace {

using namespace webengine;

//! How long a load waits for the page's answer before it starts anyway.
constexpr double kPageAnswerWait = 0.5;

//! The mouse as a finger: the engine sends a page mouse events only, and the
//! pages written for the phone listen for touches (a press held on a picture,
//! a swipe). A left button's press, its moves past a tap's slack (10 points)
//! and its release reach the page as touchstart, touchmove and touchend on
//! the pressed element, beside the mouse events; a real touch is left alone.
const char* const kMouseAsTouch = R"JS((function(){
if (window.__mouseAsTouch) return; window.__mouseAsTouch = true;
var down = null;
function send(type, e) {
  var p = {identifier: 1, target: down.target, clientX: e.clientX, clientY: e.clientY,
           pageX: e.pageX, pageY: e.pageY, screenX: e.screenX, screenY: e.screenY};
  var ev, touch = p, now = type == 'touchend' ? [] : null;
  try { touch = new Touch(p); } catch (x) {}
  var list = now || [touch];
  try {
    ev = new TouchEvent(type, {bubbles: true, cancelable: true, touches: list, targetTouches: list, changedTouches: [touch]});
  } catch (x) {
    ev = new Event(type, {bubbles: true, cancelable: true});
    Object.defineProperty(ev, 'touches', {value: list});
    Object.defineProperty(ev, 'targetTouches', {value: list});
    Object.defineProperty(ev, 'changedTouches', {value: [touch]});
  }
  down.target.dispatchEvent(ev);
}
document.addEventListener('mousedown', function(e) {
  if (e.button !== 0 || e.sourceCapabilities && e.sourceCapabilities.firesTouchEvents) return;
  down = {target: e.target, x: e.clientX, y: e.clientY, moved: false};
  send('touchstart', e);
}, true);
document.addEventListener('mousemove', function(e) {
  if (!down) return;
  if (!down.moved && Math.abs(e.clientX - down.x) <= 10 && Math.abs(e.clientY - down.y) <= 10) return;
  down.moved = true;
  send('touchmove', e);
}, true);
document.addEventListener('mouseup', function(e) {
  if (!down || e.button !== 0) return;
  send('touchend', e);
  down = null;
}, true);
})();)JS";

struct EngineState {
    QList<SchemeSpec> schemes;
    QHash<QByteArray, std::function<void(std::shared_ptr<WebSchemeTask>)>> handlers;
    std::function<void(WebInterceptedRequest&)> interceptor;
    Engine* engine = nullptr;
    bool tried = false;
};

EngineState& engineState()
{
    static EngineState s;
    return s;
}

WebResourceType resourceType(ResourceKind kind) { return static_cast<WebResourceType>(int(kind)); }
WebNavigationType navigationType(NavigationKind kind) { return static_cast<WebNavigationType>(int(kind)); }

class SchemeTaskAdapter : public WebSchemeTask {
public:
    explicit SchemeTaskAdapter(std::shared_ptr<SchemeTask> task) : task_(std::move(task)) {}
    URLRequest request() const override
    {
        URLRequest r(task_->url());
        r.httpMethod = QString::fromLatin1(task_->method());
        r.headers = task_->headers();
        return r;
    }
    void didReceive(const QByteArray& mimeType, const QByteArray& data) override { task_->reply(mimeType, data); }
    void didFail(bool notFound) override { task_->fail(notFound); }
    void redirect(const QUrl& to) override { task_->redirect(to); }

private:
    std::shared_ptr<SchemeTask> task_;
};

void installHandler(Engine* engine, const QByteArray& scheme)
{
    engine->setSchemeHandler(scheme, [scheme](std::shared_ptr<SchemeTask> task) {
        const auto& handler = engineState().handlers.value(scheme);
        if (!handler) {
            task->fail(true);
            return;
        }
        handler(std::make_shared<SchemeTaskAdapter>(std::move(task)));
    });
}

} // namespace
} // namespace ui

// Qt Gui's global share context, the one Qt::AA_ShareOpenGLContexts makes
// when it is set before the application object.
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace ui {
namespace {

//! The engine draws its pages with the GL contexts of the app's windows,
//! shared through one global context. Setting Qt::AA_ShareOpenGLContexts
//! before the application object would set GL up at launch (on a real
//! display more than doubling the start-up time and the memory at the first
//! frame), so the context is made here, just before the engine loads (the
//! engine looks for it when its library is loaded). Without GL (the
//! offscreen platform, a display without it) the engine draws in software.
void prepareSharedGLContext()
{
    if (QOpenGLContext::globalShareContext())
        return;
    // Widgets that draw with GL (the engine's page view) share with the global
    // context only under this attribute. Qt warns that it comes after the
    // application object; here that is the intent, so the warning is dropped.
    static QtMessageHandler previous = nullptr;
    previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (!text.contains(QLatin1String("must be set before QCoreApplication is created")) && previous)
            previous(type, context, text);
    });
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    qInstallMessageHandler(previous);
    // The engine reads the context's format even when it could not be made
    // (it then draws in software), as it would after Qt's own set-up.
    auto* context = new QOpenGLContext(qApp);
    context->setFormat(QSurfaceFormat::defaultFormat());
    if (!context->create())
        platform::log(QStringLiteral("WebView: no OpenGL context; pages are drawn in software"));
    qt_gl_set_global_share_context(context);
}

//! Loads the engine plugin once; null when it cannot be loaded (logged).
Engine* engine()
{
    EngineState& s = engineState();
    if (s.tried)
        return s.engine;
    s.tried = true;
    prepareSharedGLContext();
    QString error;
    auto* e = platform::loadModule<Engine>(QStringLiteral("webengine"), &error);
    QStringList notes;
    const bool started = e && e->start(s.schemes, &notes);
    if (!started) {
        platform::log(QStringLiteral("WebView: the web engine could not be started: %1")
                          .arg(e ? notes.join(QStringLiteral("; ")) : error));
        return nullptr;
    }
    for (const QString& note : notes)
        platform::log(QStringLiteral("WebView: ") + note);
    s.engine = e;
    for (const SchemeSpec& spec : s.schemes)
        installHandler(e, spec.name);
    e->setInterceptor([](InterceptedRequest& r) {
        const auto& interceptor = engineState().interceptor;
        if (!interceptor)
            return;
        WebInterceptedRequest w;
        w.url = r.url;
        w.firstPartyURL = r.firstPartyUrl;
        w.httpMethod = QString::fromLatin1(r.method);
        w.resourceType = resourceType(r.resource);
        w.navigationType = navigationType(r.navigation);
        interceptor(w);
        r.block = w.block;
        r.redirectTo = w.redirectTo;
        r.extraHeaders = w.extraHeaders;
    });
    return e;
}

//! The phone's wording for the network errors a load can end with.
WebError errorFor(int engineCode, const QString& engineText, const QUrl& url)
{
    WebError e;
    e.failingURL = url;
    switch (engineCode) {
    case -3: // aborted
        e.code = WebError::kCancelled;
        e.localizedDescription = QStringLiteral("已取消");
        break;
    case -7:   // timed out
    case -118: // connection timed out
        e.code = WebError::kTimedOut;
        e.localizedDescription = QStringLiteral("请求超时。");
        break;
    case -105: // name not resolved
    case -137: // name resolution failed
        e.code = WebError::kCannotFindHost;
        e.localizedDescription = QStringLiteral("未能找到使用指定主机名的服务器。");
        break;
    case -102: // connection refused
    case -104: // connection failed
    case -109: // address unreachable
        e.code = WebError::kCannotConnectToHost;
        e.localizedDescription = QStringLiteral("未能连接到服务器。");
        break;
    case -106: // internet disconnected
        e.code = WebError::kNotConnectedToInternet;
        e.localizedDescription = QStringLiteral("似乎已断开与互联网的连接。");
        break;
    case -6: // file or scheme resource not found
        e.code = WebError::kResourceUnavailable;
        e.localizedDescription = QStringLiteral("资源不可用。");
        break;
    default:
        e.code = WebError::kUnknown;
        e.localizedDescription = engineText.isEmpty() ? QStringLiteral("未知错误") : engineText;
        break;
    }
    return e;
}

} // namespace

class WebView::Client : public PageClient {
public:
    explicit Client(WebView* owner) : owner_(owner) {}
    bool acceptNavigation(const QUrl& url, NavigationKind kind, bool mainFrame) override
    {
        return owner_->decide(url, int(kind), mainFrame);
    }
    void loadStarted(const QUrl& url) override { owner_->started(url); }
    void loadProgress(int percent) override
    {
        if (owner_->loading_)
            owner_->reportProgress(qBound(0, percent, 100) / 100.0);
    }
    void loadEnded(const QUrl& url, LoadEnd end, int code, const QString& text) override
    {
        owner_->ended(url, int(end), code, text);
    }
    void titleChanged(const QString& title) override
    {
        if (owner_->titleChanged)
            owner_->titleChanged(title);
    }
    void pageProcessEnded(bool crashed, int exitCode) override
    {
        // The page is gone with its process: told as a failed load of the
        // current request; the next load brings a new process.
        platform::log(QStringLiteral("WebView: the page's process ended (%1, exit code %2)")
                          .arg(crashed ? QStringLiteral("abnormally") : QStringLiteral("normally"))
                          .arg(exitCode));
        WebView* w = owner_;
        platform::MainQueue::cancel(w->timeout_);
        w->timeout_ = 0;
        w->retryAfterRefusal_.clear();
        w->retryPending_ = false;
        w->allowed_.clear();
        w->refused_.clear();
        w->htmlPending_ = false;
        w->stoppedByTimeout_ = false;
        w->awaitingStart_ = false;
        if (w->loading_)
            w->reportProgress(1.0);
        w->failWith(WebError::kUnknown, QStringLiteral("网页进程已结束"), w->request_.url);
    }

private:
    WebView* owner_;
};

WebView::WebView(const Rect& frame, QWidget* parent) : View(frame, parent), client_(std::make_unique<Client>(this))
{
    setBackgroundColor(Qt::white);
}

WebView::~WebView()
{
    platform::MainQueue::cancel(timeout_);
    // The hooks may point into a screen that is going away with this view.
    shouldStartLoad = nullptr;
    didStartLoad = nullptr;
    didFinishLoad = nullptr;
    didFailLoad = nullptr;
    progressChanged = nullptr;
    titleChanged = nullptr;
    page_.reset();
}

bool WebView::ensurePage()
{
    if (page_)
        return true;
    Engine* e = engine();
    if (!e)
        return false;
    page_ = e->createPage(client_.get(), this);
    if (!page_)
        return false;
    QWidget* w = page_->widget();
    w->setGeometry(rect());
    w->show();
    return true;
}

QWidget* WebView::engineWidget() const { return page_ ? page_->widget() : nullptr; }

void WebView::layoutSubviews()
{
    if (page_)
        page_->widget()->setGeometry(rect());
}

void WebView::loadRequest(const URLRequest& request)
{
    const std::uint64_t load = ++load_;
    URLRequest r = request;
    r.mainDocumentURL = r.url;
    if (deciding_) {
        // Asked from inside shouldStartLoad (the offline rule loads the page
        // again and refuses the link): the engine takes it once the page has
        // let go of the refused navigation, unless a later request has taken
        // its place by then. The page hears of the refusal after the decision
        // and tells the engine it stopped loading; a load that has started by
        // then is taken for stopped with it, and may stay pending in the
        // engine, which then ignores the navigations the page starts itself.
        // So the page stops loading first (it is being replaced anyway), and
        // the load starts when its answer comes back. Should the engine still
        // cancel it, it is started again once (see ended()).
        // A page too busy to answer soon does not hold the load up.
        afterPageAnswers(QStringLiteral("window.stop(); 0"), load, [this, r] {
            startEngineLoad(r);
            retryAfterRefusal_ = request_.url;
        });
        return;
    }
    startEngineLoad(r);
}

void WebView::afterPageAnswers(const QString& script, std::uint64_t load, std::function<void()> then)
{
    // On the next turn (after the decision or report in progress), unless a
    // later request has taken the load's place by then: the page is left
    // alone, and `then` runs once, when the page answers or after a short
    // wait for a page too busy to.
    QPointer<WebView> self(this);
    auto once = std::make_shared<bool>(false);
    auto run = [self, load, once, then = std::move(then)] {
        if (*once || !self || self->load_ != load)
            return;
        *once = true;
        then();
    };
    platform::MainQueue::async([self, load, script, run] {
        if (!self || self->load_ != load)
            return;
        if (!self->page_) {
            run();
            return;
        }
        self->page_->runJavaScript(script, [run](const QVariant&) { platform::MainQueue::async(run); });
        platform::MainQueue::after(kPageAnswerWait, run);
    });
}

void WebView::startEngineLoad(const URLRequest& r, bool retry)
{
    retryAfterRefusal_.clear();
    retryPending_ = false;
    if (!retry)
        retried_ = false;
    awaitingStart_ = false;
    allowed_.clear();
    request_ = r;
    htmlPending_ = false;
    if (!r.url.isValid() || r.url.isEmpty()) {
        failWith(WebError::kResourceUnavailable, QStringLiteral("不支持的URL"), r.url);
        return;
    }
    if (!ensurePage()) {
        failWith(WebError::kEngineUnavailable, QStringLiteral("网页引擎不可用"), r.url);
        return;
    }
    awaitingStart_ = true;
    armTimeout(r.timeoutInterval);
    page_->load(r.url, r.httpMethod.toLatin1(), r.headers, r.httpBody);
}

void WebView::loadHTMLString(const QString& html, const QUrl& baseURL)
{
    ++load_;
    retryAfterRefusal_.clear();
    retryPending_ = false;
    awaitingStart_ = false;
    const QUrl base = baseURL.isEmpty() ? QUrl(QStringLiteral("about:blank")) : baseURL;
    request_ = URLRequest(base);
    request_.mainDocumentURL = base;
    if (!ensurePage()) {
        failWith(WebError::kEngineUnavailable, QStringLiteral("网页引擎不可用"), base);
        return;
    }
    htmlBase_ = base;
    htmlPending_ = true;
    page_->setHtml(html, baseURL);
}

void WebView::armTimeout(double seconds)
{
    platform::MainQueue::cancel(timeout_);
    timeout_ = 0;
    if (seconds <= 0)
        return;
    QPointer<WebView> self(this);
    const QUrl url = request_.url;
    const std::uint64_t load = load_;
    timeout_ = platform::MainQueue::after(seconds, [self, url, load] {
        if (!self)
            return;
        self->timeout_ = 0;
        if (self->load_ != load)
            return;
        self->stoppedByTimeout_ = true;
        if (self->page_)
            self->page_->stop();
        // The engine's stop report may come later or not at all; the time-out is told now.
        self->failWith(WebError::kTimedOut, QStringLiteral("请求超时。"), url);
    });
}

void WebView::stopLoading()
{
    retryAfterRefusal_.clear();
    retryPending_ = false;
    if (awaitingStart_) {
        // Stopped before the engine started it: nothing of it is told.
        awaitingStart_ = false;
        platform::MainQueue::cancel(timeout_);
        timeout_ = 0;
    }
    if (page_)
        page_->stop();
}

void WebView::reload()
{
    if (page_)
        page_->reload();
}

void WebView::goBack()
{
    if (page_)
        page_->back();
}

void WebView::goForward()
{
    if (page_)
        page_->forward();
}

bool WebView::canGoBack() const { return page_ && page_->canGoBack(); }

bool WebView::canGoForward() const { return page_ && page_->canGoForward(); }

QString WebView::title() const { return page_ ? page_->title() : QString(); }

bool WebView::decide(const QUrl& url, int kind, bool mainFrame)
{
    URLRequest r(url);
    r.cachePolicy = request_.cachePolicy;
    r.timeoutInterval = request_.timeoutInterval;
    if (mainFrame && htmlPending_ && url.scheme() == QLatin1String("data")) {
        // The page of loadHTMLString() is asked for under its base URL.
        r.url = htmlBase_;
    }
    r.mainDocumentURL = mainFrame ? r.url : (page_ ? page_->url() : request_.url);
    bool allow = true;
    if (shouldStartLoad) {
        deciding_ = true;
        QPointer<WebView> self(this);
        allow = shouldStartLoad(r, static_cast<WebNavigationType>(kind));
        if (!self)
            return false;
        deciding_ = false;
    }
    if (!mainFrame)
        return allow;
    if (!allow) {
        refused_ << url;
        if (refused_.size() > 16)
            refused_.removeFirst();
        return false;
    }
    refused_.removeAll(url);
    allowed_ = url;
    if (!(htmlPending_ && url.scheme() == QLatin1String("data"))) {
        htmlPending_ = false;
        const URLRequest previous = request_;
        request_ = r;
        if (previous.url == url) {
            // The load that loadRequest() started keeps its method, headers and policy.
            request_ = previous;
        }
    }
    return true;
}

void WebView::started(const QUrl& url)
{
    if (refused_.contains(url))
        return;
    allowed_.clear();
    awaitingStart_ = false;
    loading_ = true;
    stoppedByTimeout_ = false;
    progress_ = 0;
    if (didStartLoad)
        didStartLoad();
    reportProgress(0.1);
}

void WebView::ended(const QUrl& url, int end, int code, const QString& text)
{
    if (refused_.removeOne(url))
        return;
    const auto how = static_cast<LoadEnd>(end);
    // An end that is a failure without an error is a load the engine dropped
    // without committing it: it is cancelled, as one that says so.
    const bool cancelled = how == LoadEnd::Stopped || (how == LoadEnd::Failed && (code == -3 || code == 0));
    // The load asked for while refusing a navigation, or any load the engine
    // cancels before it started it, fell to the tear-down of a refused
    // navigation: start it again, once, and tell nothing.
    const bool tornDown = cancelled && !stoppedByTimeout_ && !url.isEmpty() && url == request_.url
                          && ((!retryAfterRefusal_.isEmpty() && url == retryAfterRefusal_) || (awaitingStart_ && !retried_));
    if (tornDown) {
        platform::log(QStringLiteral("WebView: a load cancelled by a refused navigation's tear-down starts again"));
        retryAfterRefusal_.clear();
        retried_ = true;
        loading_ = false;
        platform::MainQueue::cancel(timeout_);
        timeout_ = 0;
        // The engine may have told the end of what the page stopped while
        // the load itself goes on: it starts again only once the page has
        // answered a script round trip without that load's end coming
        // meanwhile (a second load of the address would stay pending beside
        // it, and the first one's end would be told for it).
        const URLRequest again = request_;
        retryPending_ = true;
        afterPageAnswers(QStringLiteral("0"), load_, [this, again] {
            if (retryPending_)
                startEngineLoad(again, true);
        });
        return;
    }
    if (retryPending_ && url == request_.url) {
        // The load that seemed cancelled finished after all: it is the one
        // told. Another end of it leaves the restart to come.
        if (how != LoadEnd::Succeeded)
            return;
        retryPending_ = false;
        if (awaitingStart_)
            started(url);
    } else if (awaitingStart_) {
        // Until the engine starts the current load, what ends at another
        // address is an earlier load, cancelled by the current one. The current
        // load's own end may come without a start when the engine gave that
        // start to another URL (or cancelled it again after its retry).
        if (url.isEmpty() || (url != request_.url && url != allowed_))
            return;
        started(url);
    } else if (!loading_) {
        // A load that follows a refused one may come without a start report of
        // its own (the engine gave it to the refused URL): it starts now.
        if (url.isEmpty() || url != allowed_)
            return;
        started(url);
    }
    retryAfterRefusal_.clear();
    loading_ = false;
    platform::MainQueue::cancel(timeout_);
    timeout_ = 0;
    if (url.scheme() == QLatin1String("data"))
        htmlPending_ = false;
    // An HTTP error status still shows the server's page, as on the phone.
    if (how == LoadEnd::Succeeded || (how == LoadEnd::Failed && code >= 400)) {
        if (page_)
            page_->runJavaScript(QString::fromLatin1(kMouseAsTouch), [](const QVariant&) {});
        reportProgress(1.0);
        if (didFinishLoad)
            didFinishLoad();
        return;
    }
    if (stoppedByTimeout_) {
        stoppedByTimeout_ = false;
        return; // told when the time-out fired
    }
    reportProgress(1.0);
    if (didFailLoad)
        didFailLoad(how == LoadEnd::Stopped ? errorFor(-3, text, url) : errorFor(code, text, url));
}

void WebView::failWith(int code, const QString& text, const QUrl& url)
{
    loading_ = false;
    WebError e;
    e.code = code;
    e.localizedDescription = text;
    e.failingURL = url;
    QPointer<WebView> self(this);
    const std::uint64_t load = load_;
    // Told on the next turn, as the engine's own reports are, unless another
    // load has been asked for by then.
    platform::MainQueue::async([self, e, load] {
        if (self && self->load_ == load && self->didFailLoad)
            self->didFailLoad(e);
    });
}

void WebView::reportProgress(double p)
{
    if (p < progress_ && p < 1.0)
        return;
    if (std::abs(p - progress_) < 1e-9 && p != 0.1)
        return;
    progress_ = p;
    if (progressChanged)
        progressChanged(p);
}

QString WebView::scriptResultText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QString("");
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (std::isnan(d))
            return QStringLiteral("NaN");
        if (std::isinf(d))
            return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
        if (d == std::floor(d) && std::abs(d) < 1e21)
            return QString::number(qint64(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toString();
    case QMetaType::QVariantList: {
        QStringList parts;
        for (const QVariant& v : value.toList())
            parts << scriptResultText(v);
        return parts.join(QLatin1Char(','));
    }
    case QMetaType::QVariantMap:
        return QStringLiteral("[object Object]");
    default:
        return value.toString();
    }
}

void WebView::evaluateJavaScript(const QString& script, std::function<void(const QString&)> completion)
{
    QPointer<WebView> self(this);
    ++scriptsRunning_;
    auto deliver = [self, completion](const QString& text) {
        platform::MainQueue::async([self, completion, text] {
            if (!self)
                return;
            --self->scriptsRunning_;
            if (completion)
                completion(text);
        });
    };
    if (!page_) {
        // No page yet: nothing runs, and the value is the empty text, as on the phone.
        deliver(QString(""));
        return;
    }
    page_->runJavaScript(script, [deliver](const QVariant& v) { deliver(scriptResultText(v)); });
}

void WebView::registerScheme(const QString& scheme, bool hostForm)
{
    EngineState& s = engineState();
    const QByteArray name = scheme.toLower().toLatin1();
    for (const SchemeSpec& spec : s.schemes)
        if (spec.name == name)
            return;
    if (s.tried) {
        platform::log(QStringLiteral("WebView: scheme %1 registered after the first page; it has no effect").arg(scheme));
        return;
    }
    s.schemes << SchemeSpec{name, hostForm};
}

void WebView::setSchemeHandler(const QString& scheme, std::function<void(std::shared_ptr<WebSchemeTask>)> handler)
{
    engineState().handlers.insert(scheme.toLower().toLatin1(), std::move(handler));
}

void WebView::setRequestInterceptor(std::function<void(WebInterceptedRequest&)> interceptor)
{
    engineState().interceptor = std::move(interceptor);
}

void WebView::deleteAllCookies()
{
    if (Engine* e = engineState().engine)
        e->deleteAllCookies();
}

bool WebView::isEngineLoaded() { return engineState().engine != nullptr; }

// WebProgressView -------------------------------------------------------------

WebProgressView::WebProgressView(const Rect& frame, QWidget* parent) : View(frame, parent)
{
    setUserInteractionEnabled(false);
    bar_ = new View(Rect(0, 0, 0, frame.height()), this);
    bar_->setBackgroundColor(color_);
    setAccessibilityLabel(QString());
}

void WebProgressView::setProgressBarColor(const QColor& color)
{
    color_ = color;
    bar_->setBackgroundColor(color);
}

void WebProgressView::layoutSubviews()
{
    bar_->setFrame(Rect(0, 0, width() * progress_, height()));
}

void WebProgressView::setProgress(double progress, bool animated)
{
    progress = qBound(0.0, progress, 1.0);
    const bool growing = progress > progress_;
    const double duration = animated && growing ? kFadeDuration : 0;
    if (progress < progress_) {
        // A new load: start again from the left edge.
        bar_->removeAllAnimations();
        bar_->setFrame(Rect(0, 0, 0, height()));
    }
    progress_ = progress;
    const Rect target(0, 0, width() * progress, height());
    View* bar = bar_;
    View::animate(duration, [bar, target] { bar->setFrame(target); });
    if (progress >= 1.0) {
        View::animate(animated ? kFadeDuration : 0, kFadeDelay, AnimationOptions{}, [bar] { bar->setAlpha(0); },
                      [bar = QPointer<View>(bar)](bool finished) {
                          if (bar && finished)
                              bar->setFrame(Rect(0, 0, 0, bar->height()));
                      });
    } else {
        View::animate(animated ? kFadeDuration : 0, [bar] { bar->setAlpha(1); });
    }
}

} // namespace ui

// The web view's engine on Qt WebEngine, loaded by the kit on the first page.
#include "platform/ui/web/WebEngineBackend_p.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QLibraryInfo>
#include <QPointer>
#include <QWebEngineCookieStore>
#include <QWebEngineHistory>
#include <QWebEngineHttpRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <QWebEngineView>

#include <unistd.h>

namespace ui::webengine {

namespace {

// Typed addresses and redirects have no kind of their own here; they come out as Other.
NavigationKind navigationKind(QWebEnginePage::NavigationType type)
{
    switch (type) {
    case QWebEnginePage::NavigationTypeLinkClicked:
        return NavigationKind::LinkClicked;
    case QWebEnginePage::NavigationTypeFormSubmitted:
        return NavigationKind::FormSubmitted;
    case QWebEnginePage::NavigationTypeBackForward:
        return NavigationKind::BackForward;
    case QWebEnginePage::NavigationTypeReload:
        return NavigationKind::Reload;
    default:
        return NavigationKind::Other;
    }
}

// A navigation preload fetches a frame's document while its service worker starts, so it counts as
// the frame itself. A site icon counts as an image, and types without a case, such as workers and
// pings, end as Other.
ResourceKind resourceKind(QWebEngineUrlRequestInfo::ResourceType type)
{
    switch (type) {
    case QWebEngineUrlRequestInfo::ResourceTypeMainFrame:
    case QWebEngineUrlRequestInfo::ResourceTypeNavigationPreloadMainFrame:
        return ResourceKind::MainFrame;
    case QWebEngineUrlRequestInfo::ResourceTypeSubFrame:
    case QWebEngineUrlRequestInfo::ResourceTypeNavigationPreloadSubFrame:
        return ResourceKind::SubFrame;
    case QWebEngineUrlRequestInfo::ResourceTypeStylesheet:
        return ResourceKind::Stylesheet;
    case QWebEngineUrlRequestInfo::ResourceTypeScript:
        return ResourceKind::Script;
    case QWebEngineUrlRequestInfo::ResourceTypeImage:
    case QWebEngineUrlRequestInfo::ResourceTypeFavicon:
        return ResourceKind::Image;
    case QWebEngineUrlRequestInfo::ResourceTypeFontResource:
        return ResourceKind::Font;
    case QWebEngineUrlRequestInfo::ResourceTypeMedia:
        return ResourceKind::Media;
    case QWebEngineUrlRequestInfo::ResourceTypeXhr:
        return ResourceKind::Xhr;
    default:
        return ResourceKind::Other;
    }
}

// Interceptors get navigation types from an enum separate from the page's, so this repeats
// navigationKind(). Keep the two in step, or one click would reach the client and the interceptor
// as different kinds.
NavigationKind interceptedNavigation(QWebEngineUrlRequestInfo::NavigationType type)
{
    switch (type) {
    case QWebEngineUrlRequestInfo::NavigationTypeLink:
        return NavigationKind::LinkClicked;
    case QWebEngineUrlRequestInfo::NavigationTypeFormSubmitted:
        return NavigationKind::FormSubmitted;
    case QWebEngineUrlRequestInfo::NavigationTypeBackForward:
        return NavigationKind::BackForward;
    case QWebEngineUrlRequestInfo::NavigationTypeReload:
        return NavigationKind::Reload;
    default:
        return NavigationKind::Other;
    }
}

class EnginePage : public QWebEnginePage {
public:
    EnginePage(QWebEngineProfile* profile, PageClient* client, QObject* parent)
        : QWebEnginePage(profile, parent), client_(client)
    {
    }

protected:
    // The engine waits for this answer, and false drops the navigation. The client is borrowed and
    // called without a check, so it must be set and must outlive the page.
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override
    {
        return client_->acceptNavigation(url, navigationKind(type), isMainFrame);
    }
    // Page console lines stay out of the app's log.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}

private:
    PageClient* client_;
};

// Joins one view and its page to a PageClient. The view owns the page, but the view itself may be
// deleted here or by its parent widget, whichever comes first; the guarded pointer tells the
// destructor which happened.
class QtPage : public Page {
public:
    QtPage(QWebEngineProfile* profile, PageClient* client, QWidget* parent) : client_(client)
    {
        view_ = new QWebEngineView(parent);
        page_ = new EnginePage(profile, client, view_);
        // A failed load leaves the last page in place, as the phone's web view does.
        page_->settings()->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
        // Otherwise a page that starts loading could take the keyboard focus from the widget the
        // user is typing in.
        page_->settings()->setAttribute(QWebEngineSettings::FocusOnNavigationEnabled, false);
        view_->setPage(page_);
        // view_ is the context of this and the following connections, so they end with the view
        // even when its parent deletes it, and the destructor can cut them all in one call.
        QObject::connect(page_, &QWebEnginePage::loadingChanged, view_, [this](const QWebEngineLoadingInfo& info) {
            switch (info.status()) {
            case QWebEngineLoadingInfo::LoadStartedStatus:
                client_->loadStarted(info.url());
                break;
            case QWebEngineLoadingInfo::LoadSucceededStatus:
                client_->loadEnded(info.url(), LoadEnd::Succeeded, 0, QString());
                break;
            case QWebEngineLoadingInfo::LoadFailedStatus:
                client_->loadEnded(info.url(), LoadEnd::Failed, info.errorCode(), info.errorString());
                break;
            case QWebEngineLoadingInfo::LoadStoppedStatus:
                client_->loadEnded(info.url(), LoadEnd::Stopped, info.errorCode(), info.errorString());
                break;
            }
        });
        QObject::connect(page_, &QWebEnginePage::loadProgress, view_, [this](int p) { client_->loadProgress(p); });
        QObject::connect(page_, &QWebEnginePage::titleChanged, view_,
                         [this](const QString& t) { client_->titleChanged(t); });
        QObject::connect(page_, &QWebEnginePage::renderProcessTerminated, view_,
                         [this](QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
                             client_->pageProcessEnded(status != QWebEnginePage::NormalTerminationStatus, exitCode);
                         });
    }
    ~QtPage() override
    {
        // A null view_ means the parent has already deleted the view and the page with it, so
        // neither may be touched. Otherwise the signals are cut first: taking down the view can
        // end a running load, and its last signals would still reach the client through this
        // half-destroyed object.
        if (view_) {
            QObject::disconnect(page_, nullptr, view_, nullptr);
            delete view_.data();
        }
    }

    QWidget* widget() override { return view_; }
    void load(const QUrl& url, const QByteArray& method, const Headers& headers, const QByteArray& body) override
    {
        // Case does not matter: "post" and "POST" both become Post. Any other method goes out as
        // Get.
        QWebEngineHttpRequest request(url, method.toUpper() == "POST" ? QWebEngineHttpRequest::Post
                                                                      : QWebEngineHttpRequest::Get);
        for (const auto& h : headers)
            request.setHeader(h.first, h.second);
        if (!body.isEmpty())
            request.setPostData(body);
        page_->load(request);
    }
    void setHtml(const QString& html, const QUrl& baseUrl) override { page_->setHtml(html, baseUrl); }
    void stop() override { page_->triggerAction(QWebEnginePage::Stop); }
    void back() override { page_->history()->back(); }
    void forward() override { page_->history()->forward(); }
    void reload() override { page_->triggerAction(QWebEnginePage::Reload); }
    bool canGoBack() const override { return page_->history()->canGoBack(); }
    bool canGoForward() const override { return page_->history()->canGoForward(); }
    QString title() const override { return page_->title(); }
    QUrl url() const override { return page_->url(); }
    void runJavaScript(const QString& script, std::function<void(const QVariant&)> done) override
    {
        // The result arrives after this method has returned, so the callback is moved into the
        // closure. An empty callback is allowed: the script still runs and its result is dropped.
        page_->runJavaScript(script, [done = std::move(done)](const QVariant& v) {
            if (done)
                done(v);
        });
    }
    void setZoomFactor(double factor) override { page_->setZoomFactor(factor); }

private:
    PageClient* client_;
    QPointer<QWebEngineView> view_;
    EnginePage* page_ = nullptr;
};

// One custom-scheme request, which takes a single answer from reply(), fail() or redirect(). A
// handler may keep the task and answer later; if the engine has dropped the job by then, the
// answer is ignored.
class QtSchemeTask : public SchemeTask {
public:
    // Address, method and headers are copied now, so the getters keep working after the engine has
    // deleted the job.
    explicit QtSchemeTask(QWebEngineUrlRequestJob* job) : job_(job), url_(job->requestUrl()), method_(job->requestMethod())
    {
        const auto h = job->requestHeaders();
        for (auto it = h.begin(); it != h.end(); ++it)
            headers_ << qMakePair(it.key(), it.value());
    }
    QUrl url() const override { return url_; }
    QByteArray method() const override { return method_; }
    Headers headers() const override { return headers_; }
    void reply(const QByteArray& mimeType, const QByteArray& data) override
    {
        // job_ turns null when the engine deletes the job, for example after a cancelled load.
        // answered_ covers a second answer to a job that still exists: a fail() after this reply()
        // does nothing.
        if (!job_ || answered_)
            return;
        answered_ = true;
        // The engine reads the buffer after this method returns, so it cannot live on the stack.
        // As a child of the job it is freed together with it.
        auto* buffer = new QBuffer(job_);
        buffer->setData(data);
        buffer->open(QIODevice::ReadOnly);
        job_->reply(mimeType.isEmpty() ? QByteArrayLiteral("application/octet-stream") : mimeType, buffer);
    }
    void fail(bool notFound) override
    {
        if (!job_ || answered_)
            return;
        answered_ = true;
        job_->fail(notFound ? QWebEngineUrlRequestJob::UrlNotFound : QWebEngineUrlRequestJob::RequestFailed);
    }
    void redirect(const QUrl& to) override
    {
        if (!job_ || answered_)
            return;
        answered_ = true;
        job_->redirect(to);
    }

private:
    QPointer<QWebEngineUrlRequestJob> job_;
    QUrl url_;
    QByteArray method_;
    Headers headers_;
    bool answered_ = false;
};

// Stays installed in the profile while its function can be swapped. With no function set, a
// request fails as not found instead of waiting for an answer.
class ForwardingSchemeHandler : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    SchemeHandler handler;
    void requestStarted(QWebEngineUrlRequestJob* job) override
    {
        auto task = std::make_shared<QtSchemeTask>(job);
        if (handler)
            handler(task);
        else
            task->fail(true);
    }
};

class ForwardingInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    Interceptor interceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        if (!interceptor)
            return;
        // The engine's info object is valid only during this call, so the decision has to be
        // complete when the function returns. The function gets the request in r and writes its
        // decision into the same record, which is then carried back.
        InterceptedRequest r;
        r.url = info.requestUrl();
        r.firstPartyUrl = info.firstPartyUrl();
        r.method = info.requestMethod();
        r.resource = resourceKind(info.resourceType());
        r.navigation = interceptedNavigation(info.navigationType());
        interceptor(r);
        for (const auto& h : r.extraHeaders)
            info.setHttpHeader(h.first, h.second);
        // A block wins over a redirect. A redirect to the address already requested is skipped, as
        // it would repeat the request without end: a function that sends both /a and /b to /b
        // redirects the first once and lets the second through.
        if (r.block)
            info.block(true);
        else if (r.redirectTo.isValid() && r.redirectTo != r.url)
            info.redirect(r.redirectTo);
    }
};

} // namespace

// The plugin object, owner of the one profile its pages share. profile_ also marks the state:
// while it is null, createPage() returns nothing and scheme handlers are queued. Pages must be
// destroyed before this object, because a profile has to outlive its pages.
class QtWebEngineBackend : public QObject, public Engine {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID SCHOOLHOME_WEBENGINE_IID)
    Q_INTERFACES(ui::webengine::Engine)
public:
    bool start(const QList<SchemeSpec>& schemes, QStringList* notes) override
    {
        // Once started, a further call changes nothing: its schemes are ignored and no notes are
        // added.
        if (profile_)
            return true;
        // Qt WebEngine ends the whole program when it cannot find its helper
        // process: look first, and let the pages fail instead.
        const QString helper = helperProcess();
        if (helper.isEmpty()) {
            if (notes)
                *notes << QStringLiteral("its helper process QtWebEngineProcess is missing");
            return false;
        }
        // The engine's sandbox does not run for root, and the engine ends the
        // program rather than run without it unless told: as root the pages
        // run unsandboxed, as Chromium-based programs are started for root.
        if (::geteuid() == 0) {
            // The engine reads its environment when it comes up, so this must happen before the
            // profile is created. A choice already made there is kept, and the note is added
            // either way.
            if (!sandboxDisabled())
                qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
            if (notes)
                *notes << QStringLiteral("running as root: the web pages run without the engine's sandbox");
        }
        // On Linux the engine builds no accessibility tree of its pages unless
        // told: a screen reader would hear an empty document. With it the tree
        // is still built only while a reader is on (Qt's accessibility active).
        if (!qEnvironmentVariableIsSet("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY"))
            qputenv("QTWEBENGINE_ENABLE_LINUX_ACCESSIBILITY", "1");
        // Schemes must be registered before the profile brings the engine up; later registrations
        // are refused.
        for (const SchemeSpec& spec : schemes) {
            // An unknown scheme comes back as a default one without a name, so a non-empty name
            // means it is already registered. That table belongs to the process, not to this
            // object.
            if (!QWebEngineUrlScheme::schemeByName(spec.name).name().isEmpty())
                continue;
            QWebEngineUrlScheme scheme(spec.name);
            scheme.setSyntax(spec.hostForm ? QWebEngineUrlScheme::Syntax::Host : QWebEngineUrlScheme::Syntax::Path);
            scheme.setFlags(QWebEngineUrlScheme::CorsEnabled);
            QWebEngineUrlScheme::registerScheme(scheme);
        }
        // Kept in memory: pages, cookies and storage go with the run.
        profile_ = new QWebEngineProfile(this);
        interceptor_ = new ForwardingInterceptor(this);
        profile_->setUrlRequestInterceptor(interceptor_);
        for (const SchemeSpec& spec : schemes) {
            auto* h = new ForwardingSchemeHandler(this);
            handlers_.insert(spec.name, h);
            profile_->installUrlSchemeHandler(spec.name, h);
        }
        // profile_ is set by now, so these calls go straight to handlers_ and do not insert into
        // the hash being walked. A queued handler whose scheme is not in the list finds no entry
        // and is dropped.
        for (auto it = pendingHandlers_.begin(); it != pendingHandlers_.end(); ++it)
            setSchemeHandler(it.key(), it.value());
        pendingHandlers_.clear();
        return true;
    }
    std::unique_ptr<Page> createPage(PageClient* client, QWidget* parent) override
    {
        if (!profile_)
            return nullptr;
        return std::make_unique<QtPage>(profile_, client, parent);
    }
    void setSchemeHandler(const QByteArray& scheme, SchemeHandler handler) override
    {
        // Handlers may be given before start(). They wait here by scheme name, and a later one for
        // the same name replaces the earlier.
        if (!profile_) {
            pendingHandlers_.insert(scheme, std::move(handler));
            return;
        }
        // Only schemes passed to start() have an entry; a handler for another name is ignored. An
        // empty handler removes the old one, and requests then fail as not found.
        if (auto* h = handlers_.value(scheme))
            h->handler = std::move(handler);
    }
    void setInterceptor(Interceptor interceptor) override
    {
        if (interceptor_)
            interceptor_->interceptor = std::move(interceptor);
    }
    void deleteAllCookies() override
    {
        // Without a profile there is nothing to delete, since cookies live only in its memory.
        if (profile_)
            profile_->cookieStore()->deleteAllCookies();
    }

private:
    // Either setting counts: a non-empty QTWEBENGINE_DISABLE_SANDBOX, or the switch anywhere among
    // the flags, as in "--disable-gpu --no-sandbox".
    static bool sandboxDisabled()
    {
        return !qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")
               || qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS").contains(QLatin1String("--no-sandbox"));
    }
    //! Where Qt WebEngine will look for its helper process, as it looks (empty: nowhere).
    static QString helperProcess()
    {
        const QString name = QStringLiteral("QtWebEngineProcess");
        const QString fromEnvironment = qEnvironmentVariable("QTWEBENGINEPROCESS_PATH");
        // A path from the environment replaces the standard places rather than going before them:
        // if it names no executable, the result is empty even when Qt's own directory holds the
        // helper. Without it, Qt's directory is tried before the program's.
        const QStringList candidates = !fromEnvironment.isEmpty()
                                           ? QStringList{fromEnvironment}
                                           : QStringList{QLibraryInfo::path(QLibraryInfo::LibraryExecutablesPath)
                                                             + QLatin1Char('/') + name,
                                                         QCoreApplication::applicationDirPath() + QLatin1Char('/') + name};
        for (const QString& path : candidates)
            if (QFileInfo(path).isExecutable())
                return path;
        return QString();
    }

    QWebEngineProfile* profile_ = nullptr;
    ForwardingInterceptor* interceptor_ = nullptr;
    QHash<QByteArray, ForwardingSchemeHandler*> handlers_;
    QHash<QByteArray, SchemeHandler> pendingHandlers_;
};

} // namespace ui::webengine

#include "QtWebEngineBackend.moc"

#pragma once

// The seam between the web view of the kit and the browser engine. The engine
// (Qt WebEngine, which maps some 30 MB on load alone) lives in a plugin that
// ui::WebView loads the first time a page opens, so a run that never shows a
// web page never loads it. Only Qt types cross this seam: the plugin links Qt
// WebEngine and nothing of ours.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <QtPlugin>

#include <functional>
#include <memory>

class QWidget;

namespace ui::webengine {

using Headers = QList<QPair<QByteArray, QByteArray>>;

//! Kinds of navigation, in the order of the phone's navigation types.
enum class NavigationKind { LinkClicked = 0, FormSubmitted, BackForward, Reload, FormResubmitted, Other };

//! Kinds of resources a request fetches.
enum class ResourceKind { MainFrame = 0, SubFrame, Stylesheet, Script, Image, Font, Media, Xhr, Other };

//! How a main-frame load ended.
enum class LoadEnd { Succeeded, Failed, Stopped };

//! What the kit hears from one page.
class PageClient {
public:
    virtual ~PageClient() = default;
    //! Every navigation, top level and frames, custom schemes included; false refuses it.
    virtual bool acceptNavigation(const QUrl& url, NavigationKind kind, bool mainFrame) = 0;
    virtual void loadStarted(const QUrl& url) = 0;
    virtual void loadProgress(int percent) = 0;
    //! `errorCode` is the engine's (negative network errors, or an HTTP status).
    virtual void loadEnded(const QUrl& url, LoadEnd end, int errorCode, const QString& errorText) = 0;
    virtual void titleChanged(const QString& title) = 0;
    //! The process that ran the page ended (crashed, killed, out of memory):
    //! the page is gone; the next load starts a new one.
    virtual void pageProcessEnded(bool crashed, int exitCode) = 0;
};

//! One page and the widget that shows it.
class Page {
public:
    virtual ~Page() = default;
    virtual QWidget* widget() = 0;
    virtual void load(const QUrl& url, const QByteArray& method, const Headers& headers, const QByteArray& body) = 0;
    virtual void setHtml(const QString& html, const QUrl& baseUrl) = 0;
    virtual void stop() = 0;
    virtual void back() = 0;
    virtual void forward() = 0;
    virtual void reload() = 0;
    virtual bool canGoBack() const = 0;
    virtual bool canGoForward() const = 0;
    virtual QString title() const = 0;
    virtual QUrl url() const = 0;
    //! Runs `script` in the main frame; `done` gets its value (asynchronously,
    //! on the UI thread), or is dropped when the page goes first.
    virtual void runJavaScript(const QString& script, std::function<void(const QVariant&)> done) = 0;
    virtual void setZoomFactor(double factor) = 0;
};

//! One request the engine is about to make; the interceptor may block it,
//! redirect it (requests without a body) or add headers.
struct InterceptedRequest {
    QUrl url;
    QUrl firstPartyUrl;
    QByteArray method;
    ResourceKind resource = ResourceKind::Other;
    NavigationKind navigation = NavigationKind::Other;
    bool block = false;
    QUrl redirectTo;
    Headers extraHeaders;
};

//! A request for a URL of a scheme the app serves itself. Answer it once, on
//! the UI thread, now or later; answers after the page went are dropped.
class SchemeTask {
public:
    virtual ~SchemeTask() = default;
    virtual QUrl url() const = 0;
    virtual QByteArray method() const = 0;
    virtual Headers headers() const = 0;
    virtual void reply(const QByteArray& mimeType, const QByteArray& data) = 0;
    virtual void fail(bool notFound) = 0;
    virtual void redirect(const QUrl& to) = 0;
};

//! An app URL scheme: "getiosparam:getUserId:57" has the path form; the host
//! form ("pagecache://host/path") resolves relative links like http does.
struct SchemeSpec {
    QByteArray name;
    bool hostForm = false;
};

using SchemeHandler = std::function<void(std::shared_ptr<SchemeTask>)>;
using Interceptor = std::function<void(InterceptedRequest&)>;

//! The engine, one per process.
class Engine {
public:
    virtual ~Engine() = default;
    //! Call once, before the first page; `schemes` are the app's own URL
    //! schemes (navigations to them reach acceptNavigation). False when the
    //! engine cannot run here (`notes` says why); `notes` also gets the lines
    //! worth a log entry of a start that went through.
    virtual bool start(const QList<SchemeSpec>& schemes, QStringList* notes) = 0;
    virtual std::unique_ptr<Page> createPage(PageClient* client, QWidget* parent) = 0;
    virtual void setSchemeHandler(const QByteArray& scheme, SchemeHandler handler) = 0;
    virtual void setInterceptor(Interceptor interceptor) = 0;
    virtual void deleteAllCookies() = 0;
};

} // namespace ui::webengine

#define SCHOOLHOME_WEBENGINE_IID "schoolhome.ui.WebEngine/2"
Q_DECLARE_INTERFACE(ui::webengine::Engine, SCHOOLHOME_WEBENGINE_IID)

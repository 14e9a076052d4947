#pragma once

#include "home/WebPageStore.h"
#include "platform/ui/web/WebView.h"

#include <QString>

#include <functional>
#include <memory>

namespace home {

//! How the platform's web pages talk to the app's web screens, and which
//! ordinary navigations a web screen lets its web view make.
//!
//! A page navigates to "getiosparam:..." URLs: five parts
//! ("getiosparam:<word>:<picture scheme>:<rest of picture URL>:<encoded text>")
//! hand over the share data; "getiosparam:getUserId:<id>" and
//! "getiosparam:getUserIdNoNewid" ask for the logged-in user's id, which is
//! answered by calling the page's newsuserview()/setSessionUser() with the
//! values as JavaScript string literals, and only for pages of the
//! platform's web hosts. A "getiosparam:" URL is always refused once handled:
//! it never becomes a navigation. Links with "needpop=true" open in a new
//! bridged page (where the screen offers it), with "&userid=<id>" appended
//! for links to the platform's web hosts only. Offline, a navigation to a stored page opens
//! the stored copy; one to a page not stored is refused and the current
//! request loads again.
class PageBridge {
public:
    //! Share data of the page shown now; null until the page sends some, and
    //! cleared when a new top-level page starts.
    QString imagepath;
    QString contentStr;
    //! The request the screen last told its web view to load.
    ui::URLRequest m_urlRequest;
    std::shared_ptr<WebPageStore> m_urlCache;

    //! Pop-out links: set by the screens that open them (null: "needpop=true"
    //! links are ordinary navigations). Gets the link with the user id and the title.
    std::function<void(const QString& url, const QString& title)> openPopOut;
    //! Title for every pop-out page in place of the link's "title=" (empty: none).
    QString popOutTitle;
    //! Runs script in the page (default: the web view's evaluateJavaScript).
    std::function<void(ui::WebView& web, const QString& script)> runScript;
    //! Tells the web view to load a request (default: its loadRequest).
    std::function<void(ui::WebView& web, const ui::URLRequest& request)> loader;

    //! The answer to the web view's shouldStartLoad.
    bool shouldStartLoad(ui::WebView& web, const ui::URLRequest& request);
    //! A new top-level page began: the earlier page's share data goes.
    void pageStarted();

    //! Builds m_urlRequest for `url` (default policy, 30 s), asks the store
    //! (offline with a copy: answer from the copy only) and loads it.
    void load(ui::WebView& web, const QUrl& url);

    //! The share button: title from document.title, text from the share data
    //! or the page's visible text, the page's link and picture, handed to the
    //! app's page-sharing entry.
    void share(ui::WebView& web);

    //! The title a pop-out link gives its page: its "title=" value decoded, else "微门户".
    static QString titleFromLink(const QString& url);
    //! A JavaScript string literal holding `text` exactly.
    static QString scriptLiteral(const QString& text);
    //! The page-sharing entry (link, title, text, picture address); the home
    //! folder points it at the application delegate's.
    static std::function<void(const QString& link, const QString& title, const QString& text, const QString& image)>&
    shareEntry();
    static QString userId();
};

} // namespace home

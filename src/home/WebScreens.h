#pragma once

#include "foundation/screens/BaseViewControllers.h"
#include "home/PageBridge.h"
#include "platform/ui/screens/ViewController.h"
#include "platform/ui/web/WebView.h"

#include <QPointer>

#include <functional>
#include <memory>

namespace ui {
class BarButtonItem;
class Button;
}

namespace home {

//! What the three bridged web screens share: the web view filling the
//! screen's view, its page bridge and cache, and the 2-point progress bar
//! along the bottom of the navigation bar (there while the screen shows).
class WebScreenParts {
public:
    //! Makes the web view in `in` and the progress bar; `hooks` is the screen.
    void setUp(ui::ViewController* screen, ui::View* in);
    void attachProgress(ui::ViewController* screen);
    void detachProgress();

    QPointer<ui::WebView> web;
    QPointer<ui::WebProgressView> progress;
    PageBridge bridge;
};

//! A web page with the page bridge (share data and the user-id commands; no
//! pop-out links), a back button, a share button for "needshare=true" pages
//! and a progress bar. Opened for a poster (presented in its own navigation
//! controller) and for pop-out links of the other web screens.
class JSBridgeHtmlViewController : public ui::ViewController {
    Q_OBJECT
public:
    JSBridgeHtmlViewController();
    ~JSBridgeHtmlViewController() override;

    //! Shows the title and loads the page a moment later (0.2 s, then 0.3 s).
    void loadUrl(const QString& url, const QString& title);
    void setTitle(const QString& title);
    void doLoad();
    void createShareButton(bool on);
    void shareAction();
    void backAction();

    QString titleStr;
    QString isPureHtml;
    QUrl uurl;
    ui::WebView* webView() const { return parts_.web; }
    PageBridge& bridge() { return parts_.bridge; }
    ui::BarButtonItem* shareItem() const;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void webViewDidFinishLoad();
    WebScreenParts parts_;
    ui::BarButtonItem* share_ = nullptr;
};

//! A page of the platform's web host pushed onto the root navigation
//! controller (the home grid's pages, the settings' favourites and help):
//! the whole page bridge with pop-out links pushed as bridged pages, a back
//! button that walks the page history when `isPureHtml` is "YES", and a right
//! button that is the share button on "needshare=true" pages, else the home
//! button (which runs `mRefreshDataBlock` and closes the page).
class HtmlViewerController : public ui::ViewController {
    Q_OBJECT
public:
    HtmlViewerController();
    ~HtmlViewerController() override;

    void loadUrl(const QString& url, const QString& bulletinChildenName);
    void setTitle(const QString& title);
    void setRightButton(bool share);
    void shareBtnClicked();
    void backAction();
    void closeBtnClicked();
    void doLoad();
    //! Low memory: the pages held in memory go; the stored pages stay.
    void didReceiveMemoryWarning();

    QString titleStr;
    QString isPureHtml;
    QUrl uurl;
    std::function<void()> mRefreshDataBlock;
    ui::WebView* web() const { return parts_.web; }
    PageBridge& bridge() { return parts_.bridge; }
    //! Whether the right button is the share button now.
    bool showsShareButton() const { return shareShown_; }
    ui::BarButtonItem* rightItem() const;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    WebScreenParts parts_;
    bool shareShown_ = false;
};

//! The web-portal tab ("微门户"): the user's channel page with the whole page
//! bridge; pop-out links open as bridged pages presented over the tab.
class AddNewTypeViewController : public BaseViewController {
    Q_OBJECT
public:
    AddNewTypeViewController();
    ~AddNewTypeViewController() override;

    QString requestUrl;
    QString titleStr;
    void loadWebView();
    void createLeftButton(bool on);
    void creatRightButton(bool on);
    void shareAction();
    void backAction();
    void closeBtnClicked();
    ui::WebView* mWebView() const { return parts_.web; }
    PageBridge& bridge() { return parts_.bridge; }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    WebScreenParts parts_;
};

} // namespace home

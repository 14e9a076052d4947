#pragma once

#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/screens/ViewController.h"

namespace ui {
class Button;
class ImageView;
class Label;
}

namespace shell {

//! The row of the settings menu: an icon, a title and the arrow "list_arrow.png".
class SettingViewTableViewCell : public ui::TableViewCell {
    Q_OBJECT
public:
    explicit SettingViewTableViewCell(ui::CellStyle style = ui::CellStyle::Default,
                                      const QString& reuseIdentifier = QStringLiteral("SettingViewTableViewCell"));
    ui::ImageView* cellImg = nullptr;
    ui::Label* titleLabel = nullptr;
    ui::ImageView* arrowView() const { return arrow_; }

private:
    ui::ImageView* arrow_ = nullptr;
};

//! The settings tab: profile, classes, children; favourites, recommend,
//! contact; the web-page cache, the version and help; logout at the foot.
class SettingViewController : public ui::ViewController,
                              public ui::TableViewDataSource,
                              public ui::TableViewDelegate,
                              public ui::AlertViewDelegate {
    Q_OBJECT
public:
    SettingViewController();

    static constexpr int kClearCacheAlertTag = 9999;
    static constexpr int kNewVersionAlertTag = 10000;
    static constexpr int kUpToDateAlertTag = 10001;
    //! Seconds between the end of the chat log-off and the login page.
    static constexpr double kLogoutHold = 3.0;

    void logout();
    void versioncheck();
    void checkversion();
    //! Megabytes of the web-page cache (tmp/WebView).
    static float getCacheSize();
    static qint64 fileSizeAtPath(const QString& path);
    static void creatWebViewCacheFile();
    //! The title of the cache row, "清除缓存 （%.2fM）".
    static QString cacheTitle();

    ui::TableView* tableView() const { return m_tableView; }
    ui::Button* logoutButton() const { return logoutButton_; }

    int numberOfSections(ui::TableView&) override { return 3; }
    int numberOfRows(ui::TableView&, int) override { return 3; }
    ui::TableViewCell* cellForRow(ui::TableView& table, const ui::IndexPath& ip) override;
    double heightForRow(ui::TableView&, const ui::IndexPath&) override { return 50; }
    double heightForHeader(ui::TableView&, int) override { return 10; }
    void didSelectRow(ui::TableView& table, const ui::IndexPath& ip) override;
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void push(ui::ViewController* screen);
    void clearCache();
    ui::TableView* m_tableView = nullptr;
    ui::Button* logoutButton_ = nullptr;
};

//! The contact page ("联系我们") and the recommend page ("推荐给好友"): a call
//! button, a mail button and a logout button.
class ContactUSViewController : public ui::ViewController, public ui::AlertViewDelegate {
    Q_OBJECT
public:
    enum class Kind { Contact, Recommend };
    explicit ContactUSViewController(Kind kind = Kind::Contact);

    void backPage();
    void checkversion();
    void clean();
    void logout();
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

    QString phoneNumber() const;
    QString mailAddress() const;

protected:
    void viewDidLoad() override;

private:
    void openLink(const QString& link, const QString& failureTitle);
    Kind kind_;
};

//! The recommend page.
class ContactUS_NewViewController : public ContactUSViewController {
    Q_OBJECT
public:
    ContactUS_NewViewController() : ContactUSViewController(Kind::Recommend) {}
};

//! The logout of the settings tab and the contact pages: the chat service is
//! left (unbinding the push token), the login state reset, and after a short
//! hold the login page comes. `hint` shows while the chat log-off runs; the
//! screen stays responsive throughout, but the window takes no touches.
void logoutSession(ui::ViewController* screen);

} // namespace shell

#pragma once
// The notices tab: one table in three modes (inbox, sent box, send menu)
// under a header of three buttons, the unread count on the tab item and the
// app icon, and the start of every send flow.

#include "models/ReplyModels.h"
#include "notices/NoticeBoxes.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/lists/RefreshControl.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/screens/ViewController.h"
#include "shell/ShellScreens.h"

#include <QPointer>

#include <memory>

namespace notices {

class XxtPageViewController : public ui::ViewController,
                              public shell::NoticesTab,
                              public ui::TableViewDataSource,
                              public ui::TableViewDelegate {
    Q_OBJECT
public:
    XxtPageViewController();
    ~XxtPageViewController() override;

    //! The boxes' rows, paging and requests, drawn by this screen.
    NoticeBoxes& boxes() { return *boxes_; }
    const NoticeBoxes& boxes() const { return *boxes_; }

    ui::TableView* listTableView = nullptr;
    bool m_firstShowReceiveBox = true;
    QString m_role;
    ui::Label* m_warningLabel = nullptr;

    ui::Button* bt1 = nullptr;
    ui::Button* bt2 = nullptr;
    ui::Button* bt3 = nullptr;
    ui::ImageView* img_1 = nullptr;
    ui::ImageView* img_2 = nullptr;
    ui::ImageView* img_3 = nullptr;
    ui::Label* separateLine1 = nullptr;
    ui::Label* separateLine2 = nullptr;
    ui::RefreshHeader* refreshHeader() const { return header_; }
    ui::RefreshFooter* refreshFooter() const { return footer_; }

    // Header buttons and modes.
    void bt1_click();
    void bt2_click();
    void bt3_click();
    void receiveNewMsg();

    // shell::NoticesTab
    void sendRequestToGetUnreadSMSNumber() override;
    void setupRefresh() override;
    void searchxxtAction() override;
    void enterSearchVC();

    // Lists.
    void headerRereshing();
    void footerRereshing();

    // Unread count and opening.
    void showBadge();
    void enterReceiveMsgDetail(const RecevieSMSListInfo& notice);

    // Send menu.
    //! The layout's send actions sms_1: to sms_7: (1 to 7).
    void sms_action(int number);
    void startFlow(const QString& title);
    void sendRequestToGetSchoolList(const QString& msgType);
    void enterTeacherGroupVC(const QString& mode);
    void enterMyClassTeacherVC(const QString& mode);
    void enterSchoolSelectVC(const QList<LimitSchoolModel>& schools);

    // Table.
    int numberOfSections(ui::TableView&) override;
    int numberOfRows(ui::TableView&, int section) override;
    ui::TableViewCell* cellForRow(ui::TableView&, const ui::IndexPath&) override;
    bool canEditRow(ui::TableView&, const ui::IndexPath&) override;
    void commitEditingStyle(ui::TableView&, ui::CellEditingStyle, const ui::IndexPath&) override;
    double heightForRow(ui::TableView&, const ui::IndexPath&) override;
    double heightForFooter(ui::TableView&, int section) override;
    ui::View* viewForFooter(ui::TableView&, int section) override;
    void didSelectRow(ui::TableView&, const ui::IndexPath&) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

private:
    void refreshHeaderArt();
    //! The header and the list follow the boxes' mode.
    void modeChanged();
    void endHeader();
    void showRows();

    std::unique_ptr<NoticeBoxes> boxes_;
    ui::View* content_ = nullptr;
    QPointer<ui::RefreshHeader> header_;
    QPointer<ui::RefreshFooter> footer_;
};

} // namespace notices

#pragma once
// The notices tab: one table in three modes (inbox, sent box, send menu)
// under a header of three buttons, the unread count on the tab item and the
// app icon, and the start of every send flow.

#include "serverclient/http/JSONReplyOperation.h"
#include "models/ReplyModels.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/lists/RefreshControl.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/screens/ViewController.h"
#include "shell/ShellScreens.h"

#include <QPointer>

#include <algorithm>
#include <memory>
#include <vector>
#include <QStringList>
#include <QVariantList>

namespace notices {

//! The modes of the notices tab.
enum NoticeBoxMode { NoticeBoxInbox = 1, NoticeBoxSent = 2, NoticeBoxSendMenu = 3 };

class XxtPageViewController : public ui::ViewController,
                              public shell::NoticesTab,
                              public ui::TableViewDataSource,
                              public ui::TableViewDelegate {
    Q_OBJECT
public:
    XxtPageViewController();
    ~XxtPageViewController() override;

    // Rows of the box on screen: one notice per section.
    QList<RecevieSMSListInfo> receivedRows;
    QList<SendSMSListInfo> sentRows;
    QVariantList sms_list;
    QString m_msgId = QStringLiteral("0");
    QString dtype = QString(QLatin1String(""));
    bool search_flag = false;
    int m_ReceCommentViewtype = 0;
    int cur_bt = NoticeBoxInbox;
    ui::TableView* listTableView = nullptr;
    qint64 receviePushNum = 0;
    bool m_firstShowReceiveBox = true;
    QString m_role;
    ui::Label* m_warningLabel = nullptr;
    QStringList m_sendSmsList;
    bool m_isDeleteMessage = false;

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
    void page_show();
    void getReceiveBoxMessageList(const QString& msgId, const QString& size, const QString& direction);
    void getSendSMSList(const QString& msgId, const QString& size, const QString& direction);
    void sendRequestToGetRecevieSMSList(const QString& msgId, const QString& size, const QString& direction);
    void sendRequestToGetSendSMSList(const QString& msgId, const QString& size, const QString& direction);
    void sendRequestToSearchMsgOfReceiveBox(const QString& msgId, const QString& size, const QString& direction);
    void getSearchSendSMSList(const QString& msgId, const QString& size, const QString& direction);
    void goReceList(const QList<RecevieSMSListInfo>& list);
    void goReceList(const QList<SendSMSListInfo>& list);
    void headerRereshing();
    void footerRereshing();
    void deleteMsg(int section);
    int rowCount() const;

    // Unread count and opening.
    void showBadge();
    void sendRequestToReadMessage(const RecevieSMSListInfo& notice);
    void enterReceiveMsgDetail(const RecevieSMSListInfo& notice);

    // Send menu.
    void sendRequestToGetRightOfSendNotice();
    //! The layout's send actions sms_1: to sms_7: (1 to 7).
    void sms_action(int number);
    void startFlow(const QString& title);
    void sendRequestToGetSchoolList(const QString& msgType);
    void enterTeacherGroupVC(const QString& mode);
    void enterMyClassTeacherVC(const QString& mode);
    void enterSchoolSelectVC(const QList<LimitSchoolModel>& schools);
    //! The send-menu title of a rights position, its image and its kind.
    static QString menuTitle(int position);
    static QString menuImage(const QString& title);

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
    void boxButton(int mode);
    void refreshHeaderArt();
    void endHeader();
    //! What a failed list request does: the hint over the list, the refresh ended.
    serverclient::JSONReplyOperation::Failure listRequestFailed(const QString& hint);
    void showRows();
    //! Whether a reply asked for in `mode` under `generation` still belongs on screen.
    bool current(int mode, quint64 generation) const;
    //! A search page of either box: shown while it still belongs on screen.
    template <typename Reply>
    void showSearchReply(int mode, quint64 generation, int append, const Reply& reply);
    //! A list page of either box: whether it still belongs on screen and the
    //! server gave it (else the refresh ends, after "获取数据失败" for a refusal).
    bool listReplyUsable(int mode, quint64 generation, const QString& code);
    //! Without a network: the stored copy of a box's first page (a page
    //! further down shows nothing more).
    template <typename Info>
    void showOfflineCopy(QList<Info>& rows, const QString& copyKey, const QString& direction);
    //! Keeps a list request while it runs. A first page (`append` 0) makes
    //! every earlier page moot (its reply would be replaced or dropped), so
    //! those are cancelled and their replies not read; the overlay stays up
    //! for the new one.
    void track(const std::shared_ptr<serverclient::JSONReplyOperation>& request, int append);
    //! A list request whose reply has not been handled yet.
    bool listPending() const;

    ui::View* content_ = nullptr;
    std::vector<std::weak_ptr<serverclient::JSONReplyOperation>> listRequests_;
    QPointer<ui::RefreshHeader> header_;
    QPointer<ui::RefreshFooter> footer_;
    quint64 generation_ = 0;
};

} // namespace notices

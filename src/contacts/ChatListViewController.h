#pragma once

#include "contacts/BelowBars.h"

#include "foundation/screens/BaseViewControllers.h"
#include "platform/services/im/ImClient.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/lists/TableView.h"

#include <QPointer>
#include <QUrl>

namespace ui {
class RefreshHeader;
}

namespace contacts {

class ListSearch;

//! One conversation row: picture, name, summary, time and the unread badge
//! over the picture's corner. The owner sets the properties; layout shows them.
class ChatListCell : public ui::TableViewCell {
    Q_OBJECT
public:
    explicit ChatListCell(ui::CellStyle style = ui::CellStyle::Default, const QString& reuseIdentifier = {});

    QString name() const { return name_; }
    void setName(const QString& name);
    QString detailMsg;
    QString time;
    qint64 unreadCount = 0;
    QUrl imageURL;                          //!< kept only
    ui::ImageView* placeholderImage = nullptr; //!< kept only

    ui::Label* timeLabel = nullptr;
    ui::Label* unreadLabel = nullptr;
    ui::Label* detailLabel = nullptr;
    ui::View* lineView = nullptr;

    static double heightForRow() { return 60; }
    //! The badge's font size for a count (13 up to 9, 12 up to 98, then 10).
    static double badgeFontSize(qint64 count);

    void setSelected(bool selected, bool animated = false) override;
    void setHighlighted(bool highlighted, bool animated = false) override;

protected:
    void layoutSubviews() override;

private:
    QString name_;
};

//! What the conversation list shows of one conversation.
struct ConversationSummary {
    //! The summary of the latest message: its text, "[图片]", "[位置]", "[声音]" or nothing.
    static QString subTitle(const platform::im::MessagePtr& latest);
    //! The row's summary line: for a group, the sender ("我" for the user, else
    //! the cached member name) and a colon before the summary.
    static QString detail(const platform::im::ConversationPtr& conversation, const platform::im::MessagePtr& latest);
};

//! Sorts conversations newest first by their latest messages (none counts as
//! 0), strictly: equal times keep their order.
QList<platform::im::ConversationPtr> sortConversations(QList<platform::im::ConversationPtr> conversations);

//! The conversation list ("会话"): the IM conversations, newest first, with
//! summaries, times and unread badges; a header while the IM connection is lost.
class ChatListViewController : public BaseScreen,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate,
                               public ui::AlertViewDelegate,
                               public platform::im::Delegate {
    Q_OBJECT
public:
    ChatListViewController();
    ~ChatListViewController() override;

    QList<platform::im::ConversationPtr> dataSource;
    ui::TableView* tableView() const { return table_; }
    ui::View* networkStateView();
    ui::Label* warningLabel() const { return warning_; }
    ListSearch* search() const { return search_; }

    QList<platform::im::ConversationPtr> loadDataSource() const;
    void refreshDataSource();
    void networkChanged(platform::im::ConnectionState state);
    void getContactList_byUser(const QString& ids);
    void backPage();
    void registerNotifications();
    void unregisterNotifications();

    int numberOfRows(ui::TableView&, int) override { return int(dataSource.size()); }
    ui::TableViewCell* cellForRow(ui::TableView&, const ui::IndexPath&) override;
    double heightForRow(ui::TableView&, const ui::IndexPath&) override { return ChatListCell::heightForRow(); }
    void didSelectRow(ui::TableView&, const ui::IndexPath&) override;
    bool canEditRow(ui::TableView&, const ui::IndexPath&) override { return true; }
    void commitEditingStyle(ui::TableView&, ui::CellEditingStyle, const ui::IndexPath&) override;
    void alertViewClickedButtonAtIndex(ui::AlertView&, int buttonIndex) override;

    // IM events while on display.
    void didUnreadMessagesCountChanged() override { refreshDataSource(); }
    void didUpdateConversationList(const QList<platform::im::ConversationPtr>&) override { refreshDataSource(); }
    void didReceiveMessage(const platform::im::MessagePtr&) override { refreshDataSource(); }
    void didConnectionStateChanged(platform::im::ConnectionState state) override
    {
        networkChanged(state);
        refreshDataSource(); // a login that completes late brings the stored conversations
    }
    void didAutoLoginWithInfo(const platform::im::LoginInfo&, const platform::im::OptionalError&) override
    {
        refreshDataSource();
    }
    //! The joined groups come after the login: a group row named by its id
    //! until then takes the group's name.
    void didUpdateGroupList(const QList<platform::im::Group>&, const platform::im::OptionalError&) override
    {
        refreshDataSource();
    }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void fill(ChatListCell* cell, const platform::im::ConversationPtr& c, int row, bool inResults);

    ui::TableView* table_ = nullptr;
    QPointer<ui::View> network_;
    ui::Label* warning_ = nullptr;
    ListSearch* search_ = nullptr;
    ui::RefreshHeader* refresh_ = nullptr;
    QString delete_id;
    bool registered_ = false;
};

} // namespace contacts

#pragma once

#include "platform/services/im/ImClient.h"
#include "platform/services/im/ImDelegate.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/screens/ViewController.h"

#include <QList>
#include <QPointer>

class TSSearchBar;
class TSSearchDisplayController;

namespace ui {
class Label;
class RefreshHeader;
class TextView;
}

namespace home {

//! One conversation of the short list: name, avatar placeholder, a summary of
//! the last message, its time and the unread badge (hidden at 0). Rows are 60 high.
class HomeChatRow : public ui::TableViewCell {
    Q_OBJECT
public:
    explicit HomeChatRow(const QString& reuseIdentifier);
    void setName(const QString& name);
    void setPlaceholderImage(const QString& image);
    void setDetailMsg(const QString& text);
    void setTime(const QString& text);
    void setUnreadCount(int count);
    QString name() const;
    QString detailMsg() const;
    QString time() const;
    int unreadCount() const { return unread_; }
    static constexpr double kHeight = 60;

protected:
    void layoutSubviews() override;

private:
    ui::Label* name_ = nullptr;
    ui::Label* detail_ = nullptr;
    ui::Label* time_ = nullptr;
    ui::Label* badge_ = nullptr;
    int unread_ = 0;
};

//! The home screen's short conversation list of an earlier home layout: the
//! three newest conversations with search over all of them, pull to refresh,
//! a lost-connection banner, swipe to delete and opening the chat; and four
//! summary panels (the latest pushed message, the latest school notice with
//! the unread count, the newest platform message, the pushed-message list).
//! No tab shows it; it opens by name ("首页会话列表").
class HomeConversationList : public ui::ViewController,
                             public ui::TableViewDataSource,
                             public ui::TableViewDelegate,
                             public platform::im::Delegate {
    Q_OBJECT
public:
    HomeConversationList();
    ~HomeConversationList() override;

    QList<platform::im::ConversationPtr> loadDataSource() const;
    void refreshDataSource();
    static QString lastMessageTimeByConversation(const platform::im::ConversationPtr& conversation);
    static int unreadMessageCountByConversation(const platform::im::ConversationPtr& conversation);
    static QString subTitleMessageByConversation(const platform::im::ConversationPtr& conversation);
    //! The name a conversation's row shows (contact cache, group subject, else its id).
    QString nameFor(const platform::im::ConversationPtr& conversation, bool lookUpContact) const;
    void openConversation(const platform::im::ConversationPtr& conversation, bool fromSearch);
    void registerNotifications();
    void unregisterNotifications();
    void networkChanged(unsigned state);
    void search(const QString& text);

    // Summary panels.
    void showPushNotif();
    void showxxtNotif(const QVariant& notice);
    void getNoticeListData();
    void showChatList();

    QList<platform::im::ConversationPtr> dataSource;
    QList<platform::im::ConversationPtr> searchResults;
    ui::TableView* tableView = nullptr;
    TSSearchBar* searchBar = nullptr;
    TSSearchDisplayController* searchController = nullptr;
    ui::RefreshHeader* slimeView = nullptr;
    ui::View* networkStateView = nullptr;
    ui::Label* notify_content = nullptr;
    ui::Label* pushNotifNum = nullptr;
    ui::Label* xxt_num = nullptr;
    ui::Label* xxt_title = nullptr;
    ui::Label* xxt_re_time = nullptr;
    ui::Label* xxt_content2 = nullptr;
    ui::View* xxt_sms_empty_view = nullptr;
    ui::View* xxt_notice_view = nullptr;
    ui::View* xxt_chat_empty_view = nullptr;
    ui::Label* notice_title = nullptr;
    ui::Label* notice_time = nullptr;
    ui::Label* notice_content = nullptr;

    int numberOfRows(ui::TableView&, int) override;
    ui::TableViewCell* cellForRow(ui::TableView& table, const ui::IndexPath& ip) override;
    double heightForRow(ui::TableView&, const ui::IndexPath&) override { return HomeChatRow::kHeight; }
    void didSelectRow(ui::TableView& table, const ui::IndexPath& ip) override;
    bool canEditRow(ui::TableView&, const ui::IndexPath&) override { return true; }
    void commitEditingStyle(ui::TableView& table, ui::CellEditingStyle style, const ui::IndexPath& ip) override;

    void didUnreadMessagesCountChanged() override { refreshDataSource(); }
    void didUpdateGroupList(const QList<platform::im::Group>&, const platform::im::OptionalError&) override
    {
        refreshDataSource();
    }
    void didUpdateConversationList(const QList<platform::im::ConversationPtr>&) override { refreshDataSource(); }

protected:
    void viewDidLoad() override;

private:
    ui::TableViewCell* rowFor(ui::TableView& table, const platform::im::ConversationPtr& c, int index, bool lookUp,
                              const QString& reuse);
    void buildPanels(double width);
    bool registered_ = false;
};

} // namespace home

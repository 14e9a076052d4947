#pragma once

#include "contacts/BelowBars.h"

#include "foundation/cells/BaseTableViewCell.h"
#include "models/reply/ChatContactModels.h"
#include "platform/services/im/ImMessage.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/screens/ViewController.h"

namespace ui {
class TextField;
}

namespace contacts {

//! A search result row: avatar, name and the friendship state ("添加", "已添加", "待审核").
class AddFriendCell : public BaseTableViewCell {
    Q_OBJECT
public:
    explicit AddFriendCell(const QString& reuseIdentifier = QStringLiteral("AddFriendCell"));
    ui::Label* addLabel = nullptr;

protected:
    void layoutSubviews() override;
};

//! Finds users on the platform server by name or mobile number and sends one
//! of them an IM friend request.
class AddFriendViewController : public Screen,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate,
                                public ui::AlertViewDelegate {
    Q_OBJECT
public:
    AddFriendViewController();

    enum class RowStatus { Pending, Friend, Addable };
    //! The request message: the user's name, ",", the text (no blank).
    static QString requestMessage(const QString& text);

    QList<platform::im::Buddy> buddyList;
    QList<Chat_FriendInfo> dataSource;
    ui::TextField* textField();
    ui::TableView* tableView() const { return table_; }

    void searchAction();
    void getContactList(const QString& text, bool flag);
    bool didBuddyExist(const QString& userid) const;
    bool hasSendBuddyRequest(const QString& userid) const;
    RowStatus statusOf(const Chat_FriendInfo& row) const;
    void sendFriendApplyAtIndexPath(const ui::IndexPath& ip, const QString& message);

    int numberOfRows(ui::TableView&, int) override { return int(dataSource.size()) + 1; }
    ui::TableViewCell* cellForRow(ui::TableView&, const ui::IndexPath&) override;
    double heightForRow(ui::TableView&, const ui::IndexPath&) override { return 50; }
    void didSelectRow(ui::TableView&, const ui::IndexPath&) override;
    void alertViewClickedButtonAtIndex(ui::AlertView&, int buttonIndex) override;

protected:
    void viewDidLoad() override;

private:
    ui::TableView* table_ = nullptr;
    ui::TextField* field_ = nullptr;
    ui::IndexPath selectedIndexPath{-1, -1};
};

} // namespace contacts

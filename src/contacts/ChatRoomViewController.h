#pragma once

#include "contacts/BelowBars.h"

#include "platform/services/im/ImClient.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/screens/ViewController.h"

class GroupInfoCell;
namespace ui {
class Label;
class RefreshHeader;
}

namespace contacts {

class ListSearch;

//! The chat-group list ("聊天组"): the IM groups the user is in and the contact
//! cache knows, each with its frequent-use mark; a last row for group creation
//! (users other than parents) and a button to the group directory.
class ChatRoomViewController : public Screen,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate,
                               public platform::im::Delegate {
    Q_OBJECT
public:
    ChatRoomViewController();
    ~ChatRoomViewController() override;

    QList<platform::im::Group> dataSource;
    ui::TableView* tableView() const { return table_; }
    ui::Label* noDataLabel() const { return noDateLab_; }
    bool changeInFlight() const { return bt_flag; }

    void reloadDataSource();
    //! The frequent-use button of row `row`.
    void del_info(int row);
    void setGroup(const QString& groupId, const QString& groupname, const QString& flag, int row);
    void seacherChatRoom();
    void createChatRoom();
    void createGroupSuccess(const QVariant& object);

    int numberOfRows(ui::TableView&, int) override;
    ui::TableViewCell* cellForRow(ui::TableView&, const ui::IndexPath&) override;
    double heightForRow(ui::TableView&, const ui::IndexPath&) override { return 50; }
    void didSelectRow(ui::TableView&, const ui::IndexPath&) override;

    void groupDidUpdateInfo(const platform::im::Group&, const platform::im::OptionalError& error) override
    {
        if (!error)
            reloadDataSource();
    }
    void didUpdateGroupList(const QList<platform::im::Group>&, const platform::im::OptionalError&) override
    {
        reloadDataSource();
    }

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    static void paintMark(GroupInfoCell* cell, bool common);
    bool showsNewGroupRow() const;

    ui::TableView* table_ = nullptr;
    ui::Label* noDateLab_ = nullptr;
    ui::RefreshHeader* refresh_ = nullptr;
    ListSearch* search_ = nullptr;
    bool bt_flag = false;
    bool listening_ = false;
};

} // namespace contacts

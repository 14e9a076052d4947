#pragma once

#include "contacts/BelowBars.h"
// The smaller group screens: the user's IM groups, the chat-room form, a
// group's settings and its ban list.

#include "foundation/screens/BaseViewControllers.h"
#include "foundation/screens/TSChooseViewController.h"
#include "platform/services/im/ImClient.h"
#include "platform/ui/overlays/ProgressOverlay.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/screens/ViewController.h"

#include <QPointer>

class TSTextView;
namespace ui {
class RefreshHeader;
class ScrollView;
class Switch;
class TextField;
}

namespace contacts {

class ContactView;
class ListSearch;

//! The IM groups the user has joined, as the IM client holds them, with a
//! search field; buttons to group creation and the group directory.
class GroupListViewController : public Screen,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate,
                                public platform::im::Delegate {
    Q_OBJECT
public:
    GroupListViewController();
    ~GroupListViewController() override;
    QList<platform::im::Group> dataSource;
    ui::TableView* tableView() const { return table_; }
    ListSearch* search() const { return search_; }
    ui::RefreshHeader* refreshHeader() const { return refresh_; }

    void reloadDataSource();
    void createGroup();
    void showPublicGroupList();

    int numberOfRows(ui::TableView&, int) override { return int(dataSource.size()); }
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

private:
    ui::TableView* table_ = nullptr;
    ListSearch* search_ = nullptr;
    ui::RefreshHeader* refresh_ = nullptr;
};

//! A form that makes a private IM group ("创建聊天组") from a name, a
//! description and the members picked; the IM client alone keeps it.
class CreateChatRoomViewController : public Screen, public TSChooseViewDelegate {
    Q_OBJECT
public:
    ui::TextField* textField() const { return textField_; }
    TSTextView* textView() const { return textView_; }
    void addContacts();
    void viewControllerDidFinishSelectedSources(TSChooseViewController&, const QVariantList& chosen) override;

protected:
    void viewDidLoad() override;

private:
    ui::TextField* textField_ = nullptr;
    TSTextView* textView_ = nullptr;
};

//! The user's settings for one group: blocking its messages (members) and
//! the push prompt of its messages.
class GroupSettingViewController : public Screen,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate {
    Q_OBJECT
public:
    explicit GroupSettingViewController(const platform::im::Group& group);
    platform::im::Group group;
    bool isOwner = false;
    ui::Switch* pushSwitch() const { return push_; }
    ui::Switch* blockSwitch() const { return block_; }
    ui::TableView* tableView() const { return table_; }

    void pushSwitchChanged();
    void blockSwitchChanged();
    void saveAction();
    void isIgnoreGroup(bool ignore);

    int numberOfRows(ui::TableView&, int) override;
    ui::TableViewCell* cellForRow(ui::TableView&, const ui::IndexPath&) override;
    double heightForRow(ui::TableView&, const ui::IndexPath&) override { return 50; }
    void didSelectRow(ui::TableView& t, const ui::IndexPath& ip) override { t.deselectRow(ip, true); }

protected:
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

private:
    bool blocked() const;
    //! Shows the saving overlay of one request; `finishSaving` takes it off
    //! with that request's result hint. Both requests of a save may be in
    //! flight at once, each with its own overlay.
    QPointer<ui::ProgressOverlay> startSaving();
    void finishSaving(QPointer<ui::ProgressOverlay> overlay, bool failed);
    ui::TableView* table_ = nullptr;
    ui::Switch* push_ = nullptr;
    ui::Switch* block_ = nullptr;
    QList<QPointer<ui::ProgressOverlay>> saving_;
};

//! The ban list of a group as member tiles; a long press starts the delete
//! mode in which a tile's button lifts that user's ban.
class GroupBansViewController : public BaseScreen {
    Q_OBJECT
public:
    explicit GroupBansViewController(const platform::im::Group& group);
    platform::im::Group group;
    bool isEditing = false;
    bool isUpdate = false;
    ui::ScrollView* scrollView() const { return grid_; }
    QList<ContactView*> tiles() const;

    void fetchGroupBans();
    void refreshScrollView();
    void setScrollViewEditing(bool editing);
    void longPressAction();
    void tapView();
    void unblock(int index);
    void back();

protected:
    void viewDidLoad() override;

private:
    ui::ScrollView* grid_ = nullptr;
};

} // namespace contacts

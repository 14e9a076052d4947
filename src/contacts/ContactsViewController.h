#pragma once

#include "contacts/BelowBars.h"

#include "foundation/IndexedCollation.h"
#include "foundation/screens/BaseViewControllers.h"
#include "models/reply/ChatContactModels.h"
#include "platform/services/im/ImDelegate.h"
#include "platform/services/im/ImMessage.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/lists/TableView.h"

#include <QHash>
#include <QSet>
#include <QPointer>
#include <QVariantList>

namespace ui {
class GestureRecognizer;
class Label;
}

namespace contacts {

class ApplyViewController;
class ChatRoomViewController;
class ListSearch;

//! A friend's letter-section row: the user name and the pinyin of its display name.
struct FriendEntry {
    QString username;
    QString displayName;
    QString pinyin;
};

//! Files friends into the letter sections of `collation` by the pinyin of
//! their display names, each section ordered by pinyin (then name, stable).
//! A friend whose name gives no pinyin goes into no section.
QList<QList<FriendEntry>> sortFriendSections(const QList<FriendEntry>& friends, const IndexedCollation& collation);

//! The friend list: the entries to the applications list and the chat-group
//! list, the common groups, and the friends in pinyin letter sections under
//! their cached names, with remarks (long press), delete (swipe), the
//! unread-applications badge and a search of the friends' user names.
class ContactsViewController : public BaseScreen,
                               public ui::TableViewDataSource,
                               public ui::TableViewDelegate,
                               public ui::AlertViewDelegate,
                               public platform::im::Delegate {
    Q_OBJECT
public:
    ContactsViewController();
    ~ContactsViewController() override;

    QList<QList<FriendEntry>> dataSource;
    QStringList sectionTitles;
    //! The friends shown (user names), in the order of the IM buddy list.
    QStringList contactsSource;
    QList<GroupSetListInfo> group_dataSource;
    QVariantList applysArray;

    ui::TableView* tableView() const { return table_; }
    ui::Label* unapplyCountLabel();
    ui::Label* warningLabel() const { return warning_; }
    ListSearch* search() const { return search_; }

    void showpage();
    void reloadDataSource();
    void loadclassset();
    void getContactList_byUser(const QString& ids);
    void addFriendAction();
    void reloadApplyView();
    void reloadGroupView();
    //! The remark prompt for the friend row at `ip`.
    void remarkFriendAt(const ui::IndexPath& ip);
    void addfriendsnickname(const QString& username, const QString& nickname);
    void chat_delfriend(const QString& username);
    //! The friend at a row of a letter section; null when there is none.
    QString friendAt(const ui::IndexPath& ip) const;

    int numberOfSections(ui::TableView&) override { return int(dataSource.size()) + 2; }
    int numberOfRows(ui::TableView&, int section) override;
    ui::TableViewCell* cellForRow(ui::TableView&, const ui::IndexPath&) override;
    double heightForRow(ui::TableView&, const ui::IndexPath&) override { return 50; }
    double heightForHeader(ui::TableView&, int section) override;
    ui::View* viewForHeader(ui::TableView&, int section) override;
    QStringList sectionIndexTitles(ui::TableView&) override { return sectionTitles; }
    int sectionForSectionIndexTitle(ui::TableView&, const QString&, int index) override { return index + 2; }
    void didSelectRow(ui::TableView&, const ui::IndexPath&) override;
    bool canEditRow(ui::TableView&, const ui::IndexPath&) override;
    void commitEditingStyle(ui::TableView&, ui::CellEditingStyle, const ui::IndexPath&) override;
    void alertViewClickedButtonAtIndex(ui::AlertView&, int buttonIndex) override;

    void didUpdateBuddyList(const QList<platform::im::Buddy>& buddyList, bool changedBuddies, bool isAdd) override;
    void didFetchedBuddyList(const QList<platform::im::Buddy>& buddyList, const platform::im::OptionalError& error) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    void refresh();
    //! Asks the server for the friends' names: at each appearance, and whenever
    //! the rows show a friend without a name not asked for since.
    void askForNames();
    void longPressToDo(ui::GestureRecognizer& recognizer);
    void deleteFriend(const QString& username);
    bool inFriendSection(const ui::IndexPath& ip) const;

    ui::TableView* table_ = nullptr;
    ui::Label* warning_ = nullptr;
    ui::Label* badge_ = nullptr;
    ListSearch* search_ = nullptr;
    QPointer<ApplyViewController> applyController;
    QPointer<ChatRoomViewController> groupController;
    bool flag = false;
    //! The friend whose delete waits for the confirmation (kept by name, not by row).
    QString pendingDelete_;
    //! Display names of the cached friends, read once per rebuild.
    QHash<QString, QString> names_;
    QHash<QString, QString> heads_;
    //! The names asked for since the screen last appeared.
    QSet<QString> namesAsked_;
    bool namesDue_ = false;
};

} // namespace contacts

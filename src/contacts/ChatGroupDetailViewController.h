#pragma once

#include "contacts/BelowBars.h"

#include "foundation/screens/TSChooseViewController.h"
#include "platform/services/im/ImClient.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/screens/ViewController.h"

#include <QHash>
#include <QPointer>

namespace ui {
class Button;
class GestureRecognizer;
class LongPressGestureRecognizer;
class ScrollView;
}

namespace contacts {

class ContactView;

//! The group management screen ("群管理") of a group chat: the member grid with
//! its add cell and (for the owner) a delete mode, the group id, owner,
//! description, school and the user's own group nickname; clearing the
//! messages and dissolving (owner) or leaving (members).
class ChatGroupDetailViewController : public Screen,
                                      public ui::TableViewDataSource,
                                      public ui::TableViewDelegate,
                                      public ui::AlertViewDelegate,
                                      public TSChooseViewDelegate,
                                      public platform::im::Delegate {
    Q_OBJECT
public:
    explicit ChatGroupDetailViewController(const QString& groupId);
    explicit ChatGroupDetailViewController(const platform::im::Group& group);
    ~ChatGroupDetailViewController() override;

    platform::im::Group chatGroup;
    int occupantType = 1;
    QStringList dataSource;
    QHash<QString, QString> menmberNameDic;
    QString schoolName;

    ui::TableView* tableView() const { return table_; }
    ui::ScrollView* scrollView();
    ui::Button* addButton() const { return addButton_; }
    ui::Button* clearButton() const { return clearButton_; }
    ui::Button* dissolveButton() const { return dissolveButton_; }
    ui::Button* exitButton() const { return exitButton_; }
    //! The member tiles in the grid, in order.
    QList<ContactView*> tiles() const;
    bool isDeleteMode() const;

    void fetchGroupInfo();
    void reloadDataSource();
    void getContactList_byUser(const QString& ids);
    void refreshScrollView();
    void refreshFooterView();
    void groupBansChanged();
    void setScrollViewEditing(bool editing);
    //! A long press on the owner's grid (toggles the delete mode).
    void deleteContactBegin();
    //! A finished tap on the screen (ends the delete mode).
    void tapView();

    // Changes.
    void addContact();
    void removeMember(const QString& member);
    void editNickname();
    void groupsetmembernickname(const QString& memberId, const QString& nickname);
    void clearAction();
    void dissolveAction();
    void exitAction();
    void setGroup(const QString& groupId, const QString& flag, int type);

    void viewControllerDidFinishSelectedSources(TSChooseViewController&, const QVariantList& chosen) override;
    void alertViewClickedButtonAtIndex(ui::AlertView&, int buttonIndex) override;

    int numberOfRows(ui::TableView&, int) override { return 6; }
    ui::TableViewCell* cellForRow(ui::TableView&, const ui::IndexPath&) override;
    double heightForRow(ui::TableView&, const ui::IndexPath&) override;
    void didSelectRow(ui::TableView&, const ui::IndexPath&) override;

protected:
    void viewDidLoad() override;

private:
    QString ownerLabel() const;
    QString ownNickname() const;
    QString description() const;
    void chat_groupdismiss(const QString& groupId);
    //! A refused dissolve step: finishes at the chat server when the platform
    //! has already removed the group, else ends the chain with the refusal.
    void finishDissolveIfGone(const QString& groupId, const QString& refusal,
                              const std::function<void(const QString&)>& stop);
    static void destroyAtChatServer(QPointer<ChatGroupDetailViewController> self, const QString& groupId);
    void chat_groupdelperson(const QString& groupId, const QString& memberId);
    void applyGroup(const platform::im::Group& group);
    static std::function<void(const QString&)> chainStep(QPointer<ChatGroupDetailViewController> self);

    ui::TableView* table_ = nullptr;
    QPointer<ui::ScrollView> grid_;
    QPointer<ui::TableViewCell> gridCell_;
    ui::Button* addButton_ = nullptr;
    ui::LongPressGestureRecognizer* longPress_ = nullptr;
    ui::View* footer_ = nullptr;
    ui::Button* clearButton_ = nullptr;
    ui::Button* dissolveButton_ = nullptr;
    ui::Button* exitButton_ = nullptr;
    bool addShown_ = false;
    bool leaving_ = false;
};

} // namespace contacts

#pragma once

#include "contacts/BelowBars.h"

#include "foundation/screens/TSChooseViewController.h"
#include "platform/ui/overlays/PopoverListView.h"
#include "platform/ui/screens/ViewController.h"

#include <QMap>
#include <QPointer>
#include <optional>

class TSTextView;
namespace ui {
class Button;
class TextField;
}

namespace contacts {

//! The form that makes an IM group for one of the user's schools: a name of
//! at most 10 characters, a description, the school from a popover list and the
//! members from the member picker. "确定" runs the chain: the server checks the
//! name for the school, the IM client makes the group (style 2), the server
//! records it with its members, the chat-group cache keeps it.
class CreateGroupViewController : public Screen,
                                  public TSChooseViewDelegate,
                                  public ui::PopoverListViewDataSource,
                                  public ui::PopoverListViewDelegate {
    Q_OBJECT
public:
    CreateGroupViewController();

    ui::TextField* textField() const { return textField_; }
    TSTextView* textView() const { return textView_; }
    ui::Button* schoolButton() const { return school_; }
    ui::Button* doneButton() const { return done_; }
    ui::PopoverListView* listView() const { return listView_; }
    QString my_schoolid;
    std::optional<QStringList> source;
    bool isPublic = false;
    bool isMemberOn = false;
    //! Whether the creation chain is under way ("确定" does nothing then).
    bool isCreating() const { return creating_; }

    void backAction();
    void onClick();
    void addContacts();
    void doneAction();
    void textDidChange();

    void viewControllerDidFinishSelectedSources(TSChooseViewController& chooser, const QVariantList& chosen) override;
    int popoverListViewNumberOfRows(ui::PopoverListView&, int) override { return int(dict_.size()); }
    ui::TableViewCell* popoverListViewCellForRow(ui::PopoverListView&, const ui::IndexPath&) override;
    void popoverListViewDidSelectRow(ui::PopoverListView&, const ui::IndexPath&) override;
    void popoverListViewDidDeselectRow(ui::PopoverListView&, const ui::IndexPath&) override;

protected:
    void viewDidLoad() override;

private:
    void checkgroup(const QString& name);
    void chat_creategroup(const QString& groupId, const QString& name, const QString& memberids);
    static void registerGroup(QPointer<CreateGroupViewController> self, const QString& groupId, const QString& name,
                              const QString& memberids, const QString& schoolid);
    void finishChain();

    ui::TextField* textField_ = nullptr;
    TSTextView* textView_ = nullptr;
    ui::Button* school_ = nullptr;
    ui::Button* done_ = nullptr;
    QMap<QString, QString> dict_;
    QPointer<ui::PopoverListView> listView_;
    ui::IndexPath selectedIndexPath{0, 0};
    bool creating_ = false;
};

} // namespace contacts

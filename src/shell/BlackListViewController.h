#pragma once

#include "platform/services/im/ImDelegate.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/screens/ViewController.h"

#include <QList>
#include <QStringList>

namespace ui {
class RefreshHeader;
}

namespace shell {

//! The chat users the user has blocked, in sections by the first letter of
//! the name's pinyin; deleting a row unblocks that user.
class BlackListViewController : public ui::ViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate,
                                public platform::im::Delegate {
    Q_OBJECT
public:
    BlackListViewController();
    ~BlackListViewController() override;

    //! Sections of names: one per index title and one more, always empty.
    QList<QStringList> sortDataArray(const QStringList& names);
    void reloadDataSource();

    const QList<QStringList>& dataSource() const { return dataSource_; }
    const QStringList& sectionTitles() const { return sectionTitles_; }
    ui::TableView* tableView() const { return tableView_; }
    //! The user names waiting for the service to confirm their unblocking.
    const QStringList& unblocking() const { return unblocking_; }

    int numberOfSections(ui::TableView&) override { return int(dataSource_.size()); }
    int numberOfRows(ui::TableView&, int section) override;
    ui::TableViewCell* cellForRow(ui::TableView& table, const ui::IndexPath& ip) override;
    double heightForRow(ui::TableView&, const ui::IndexPath&) override { return 50; }
    double heightForHeader(ui::TableView&, int section) override;
    ui::View* viewForHeader(ui::TableView&, int section) override;
    QStringList sectionIndexTitles(ui::TableView&) override;
    int sectionForSectionIndexTitle(ui::TableView&, const QString& title, int index) override;
    bool canEditRow(ui::TableView&, const ui::IndexPath&) override { return true; }
    ui::CellEditingStyle editingStyleForRow(ui::TableView&, const ui::IndexPath&) override
    {
        return ui::CellEditingStyle::Delete;
    }
    void commitEditingStyle(ui::TableView& table, ui::CellEditingStyle style, const ui::IndexPath& ip) override;

    void didUpdateBlockedList(const QStringList& blockedList) override;
    void didFailToUnblockBuddy(const QString& username, const platform::im::Error& error) override;

protected:
    void viewDidLoad() override;
    void viewWillLayoutSubviews() override;

private:
    QList<QStringList> dataSource_;
    QStringList sectionTitles_;
    QStringList unblocking_;
    ui::TableView* tableView_ = nullptr;
    ui::RefreshHeader* refresh_ = nullptr;
};

} // namespace shell

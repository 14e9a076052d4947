/*
 * Declares a screen that feeds its own table from dataSource, which a search replaces as a whole.
 * The search field is made on demand, while the table and the pull control exist only after
 * viewDidLoad.
 */
#pragma once

#include "contacts/BelowBars.h"

#include "models/reply/ChatContactModels.h"
#include "platform/services/im/ImMessage.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/screens/ViewController.h"

namespace ui {
class RefreshHeader;
class TextField;
}

namespace contacts {

//! The group directory: searches the server's chat groups of the user's
//! school by name and opens a found group's public detail.
class PublicGroupListViewController : public Screen,
                                      public ui::TableViewDataSource,
                                      public ui::TableViewDelegate {
    Q_OBJECT
public:
    explicit PublicGroupListViewController(const QList<platform::im::Group>& termArray = {});

    QList<platform::im::Group> termArray;
    // The row count is read straight from this list, so a change to it needs a reloadData on the
    // table.
    QList<ChatGroupListInfo> dataSource;
    ui::TextField* textField();
    ui::TableView* tableView() const { return table_; }

    void searchAction();
    // Its reply reloads table_ without a null check, so the view must be loaded before this is
    // called.
    void getContactList(const QString& groupname);

    int numberOfRows(ui::TableView&, int) override { return int(dataSource.size()); }
    ui::TableViewCell* cellForRow(ui::TableView&, const ui::IndexPath&) override;
    double heightForRow(ui::TableView&, const ui::IndexPath&) override { return 50; }
    void didSelectRow(ui::TableView&, const ui::IndexPath&) override;

protected:
    void viewDidLoad() override;

private:
    ui::TableView* table_ = nullptr;
    // Null until textField() first makes it, so use that method to reach it.
    ui::TextField* field_ = nullptr;
    ui::RefreshHeader* refresh_ = nullptr;
};

} // namespace contacts

/*
 * Declares a screen that is its own table data source, table delegate and alert delegate, so rows,
 * taps and the answer to the join question all come back to one object. Its state fills in steps:
 * the id at construction, the group from a fetch, the owner's name from a further request.
 */
#pragma once

#include "contacts/BelowBars.h"

#include "platform/services/im/ImMessage.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/screens/ViewController.h"

#include <optional>

namespace ui {
class Button;
class Label;
}

namespace contacts {

//! One IM group found in the directory: picture, name, owner, description and
//! a button that joins it (style 3) or applies to its owner (style 2).
class PublicGroupDetailViewController : public Screen,
                                        public ui::TableViewDataSource,
                                        public ui::TableViewDelegate,
                                        public ui::AlertViewDelegate {
    Q_OBJECT
public:
    explicit PublicGroupDetailViewController(const QString& groupId);

    QString groupId;
    // Empty until a fetch brings a group with an id; joinAction does nothing while it is empty.
    std::optional<platform::im::Group> group;
    // Blank until the owner lookup succeeds, and the owner row is blank with it.
    QString ownerName;
    bool isHaveSendRequest = false;
    // This and the two accessors below return null before viewDidLoad has run.
    ui::Label* nameLabel() const { return nameLabel_; }
    ui::Button* footerButton() const { return join_; }
    ui::TableView* tableView() const { return table_; }

    void fetchGroupInfo();
    void reloadSubviewsInfo();
    bool isJoined(const std::optional<platform::im::Group>& g) const;
    void joinAction();
    void joinGroup(const QString& id);
    void applyJoinGroup(const QString& id, const QString& name, const QString& message);

    // Row 0 is the owner and row 1 the description; cellForRow and didSelectRow rely on this
    // order.
    int numberOfRows(ui::TableView&, int) override { return 2; }
    ui::TableViewCell* cellForRow(ui::TableView&, const ui::IndexPath&) override;
    double heightForRow(ui::TableView&, const ui::IndexPath&) override { return 50; }
    void didSelectRow(ui::TableView&, const ui::IndexPath&) override;
    void alertViewClickedButtonAtIndex(ui::AlertView&, int buttonIndex) override;

protected:
    void viewDidLoad() override;

private:
    QString description() const;
    ui::TableView* table_ = nullptr;
    ui::Label* nameLabel_ = nullptr;
    ui::Button* join_ = nullptr;
};

} // namespace contacts

/*
 * Declares the screen that lists a parent's children and the cell that draws one of them. The
 * screen acts as the table's data source and delegate and also answers the unbind alert and the
 * binding screen, so all of them work on the same m_array. Row height is shared out: the cell's
 * static heightFor gives the base and heightForRow adds the gap.
 */
#pragma once

#include "classes/BindKidsViewController.h"
#include "foundation/screens/BaseViewControllers.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/lists/TableView.h"

#include <QVariantList>

namespace ui {
class Button;
class Label;
}

//! One child with its classes.
class ManageKidsViewCell : public ui::TableViewCell {
    Q_OBJECT
public:
    ManageKidsViewCell(const QString& reuseIdentifier, double width);
    void reloadData(const QVariantMap& child);
    //! The height of a child's row (without the gap under it).
    static double heightFor(const QVariantMap& child);

    // Null until the first reloadData; each later call deletes the old button and sets a new one.
    ui::Button* unbindBtn = nullptr;
    ui::View* bottomView = nullptr;

private:
    double width_ = 0;
};

//! "子女管理": the parent's children, unbinding, and binding one more.
class ManageKidsViewController : public QKBaseViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate,
                                 public ui::AlertViewDelegate,
                                 public BindKidsViewControllerDeleagte {
    Q_OBJECT
public:
    ManageKidsViewController() = default;

    QVariantList m_array;
    // Index in m_array of the child whose unbinding awaits an answer; -1 until an unbind button is
    // tapped.
    int m_markIndex = -1;
    // Read when getChildList starts; later changes do not affect a request already sent.
    bool showLoadingView = true;
    ui::Label* m_noChildLabel = nullptr;
    ui::TableView* m_tableView = nullptr;
    ui::Button* bindButton = nullptr;

    void bindKidsFinished() override;
    void initNavigationBar();
    void initUI();
    void getChildList();
    void reloadViewWithData(const QVariantMap& reply);
    void backBtnClicked();
    void bindBtnClicked();
    void unbindBtnClicked(ui::Button* sender);
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

    int numberOfRows(ui::TableView&, int) override { return int(m_array.size()); }
    ui::TableViewCell* cellForRow(ui::TableView& table, const ui::IndexPath& ip) override;
    double heightForRow(ui::TableView&, const ui::IndexPath& ip) override;
    // Must match the height of the view that viewForHeader builds.
    double heightForHeader(ui::TableView&, int) override { return 30; }
    ui::View* viewForHeader(ui::TableView& table, int section) override;
    void didSelectRow(ui::TableView& table, const ui::IndexPath& ip) override { table.deselectRow(ip, true); }

protected:
    void viewDidLoad() override;
};

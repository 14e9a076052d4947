#pragma once

#include "platform/ui/lists/TableView.h"
#include "platform/ui/core/Weak.h"

#include <QPointer>

#include <functional>
#include <optional>

namespace ui {

class Button;
class Label;
class PopoverListView;
class Window;

//! Rows of a popover list (the count and the cell of a row).
class PopoverListViewDataSource : public WeakTarget {
public:
    virtual int popoverListViewNumberOfRows(PopoverListView&, int section) = 0;
    virtual TableViewCell* popoverListViewCellForRow(PopoverListView&, const IndexPath&) = 0;
};

//! Told of a person's choices in a popover list (all optional).
class PopoverListViewDelegate : public WeakTarget {
public:
    virtual void popoverListViewDidSelectRow(PopoverListView&, const IndexPath&) {}
    virtual void popoverListViewDidDeselectRow(PopoverListView&, const IndexPath&) {}
    virtual double popoverListViewHeightForRow(PopoverListView&, const IndexPath&) { return 40; }
};

//! A titled list over a dimmed screen with a done button: the rows come from
//! the data source, one row may be selected; the done button's handler runs
//! and decides when to dismiss. Shown centred on the phone screen at its
//! frame's size. Esc and a tap on the dimmed area dismiss it without the
//! handler. It deletes itself once dismissed (hold a QPointer).
class PopoverListView : public QObject, public TableViewDataSource, public TableViewDelegate {
    Q_OBJECT
public:
    explicit PopoverListView(const Rect& frame);
    ~PopoverListView() override;

    void setTitle(const QString& title);
    QString title() const;
    void setDataSource(PopoverListViewDataSource* source) { source_ = source; }
    void setDelegate(PopoverListViewDelegate* delegate) { delegate_ = delegate; }
    //! The done button at the bottom, with its handler.
    void setDoneButtonWithTitle(const QString& title, std::function<void()> handler);
    Button* doneButton() const { return done_; }

    void show();
    void dismiss();
    bool isVisible() const { return visible_; }

    //! The row a person selected last, or none.
    std::optional<IndexPath> indexPathForSelectedRow() const;
    //! The cell shown for a row; null for a row off screen.
    TableViewCell* cellForRowAtIndexPath(const IndexPath& ip) const;
    TableViewCell* dequeueReusableCell(const QString& identifier);
    TableView* tableView() const { return table_; }
    void reloadData();
    //! The panel while shown (tests, screenshots).
    View* panel() const { return panel_; }

    // Table (forwarded to the data source and delegate).
    int numberOfRows(TableView&, int section) override;
    TableViewCell* cellForRow(TableView&, const IndexPath&) override;
    double heightForRow(TableView&, const IndexPath&) override;
    void didSelectRow(TableView&, const IndexPath&) override;
    void didDeselectRow(TableView&, const IndexPath&) override;

private:
    Rect frame_;
    QString title_;
    Weak<PopoverListViewDataSource> source_;
    Weak<PopoverListViewDelegate> delegate_;
    std::function<void()> doneHandler_;
    QString doneTitle_;
    QPointer<Window> window_;
    QPointer<View> panel_;
    QPointer<Label> titleLabel_;
    QPointer<TableView> table_;
    QPointer<Button> done_;
    std::optional<IndexPath> selected_;
    bool visible_ = false;
};

} // namespace ui

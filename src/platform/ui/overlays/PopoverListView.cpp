/*
 * Shows a titled table in a centred panel over a dimmed window and passes the table's questions on
 * to an outside data source and delegate. The table is built with the object, while the window,
 * header and done button come into being in show(), so texts and the handler set earlier are kept
 * in fields and applied there. The background tap and Esc both end in dismiss(), which hides the
 * window and schedules the object's deletion; the destructor then takes the window down.
 */
#include "platform/ui/overlays/PopoverListView.h"

#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/core/DimWindow_p.h"
#include "platform/ui/core/Window.h"

#include <QMouseEvent>

namespace ui {

namespace {
constexpr double kTitleHeight = 36;
constexpr double kDoneHeight = 40;

} // namespace

// The table starts without a parent and joins the panel in show(). It gets the height left between
// header and done button: a frame 300 high leaves 300 - 36 - 40 = 224, and a frame under 76 leaves
// 0 rather than a negative height.
PopoverListView::PopoverListView(const Rect& frame) : frame_(frame)
{
    table_ = new TableView(Rect(0, kTitleHeight, frame.width(), std::max(0.0, frame.height() - kTitleHeight - kDoneHeight)));
    table_->setDataSource(this);
    table_->setDelegate(this);
    table_->setSeparatorStyle(CellSeparatorStyle::SingleLine);
}

// Once shown, the table belongs to the panel and goes with the window. A list that was never shown
// still owns its parentless table and must delete it here.
PopoverListView::~PopoverListView()
{
    if (window_)
        window_->deleteLater();
    else if (table_ && !table_->parent())
        delete table_;
}

void PopoverListView::setTitle(const QString& title)
{
    title_ = title;
    if (titleLabel_)
        titleLabel_->setText(title);
}

QString PopoverListView::title() const { return title_; }

void PopoverListView::setDoneButtonWithTitle(const QString& title, std::function<void()> handler)
{
    doneTitle_ = title;
    doneHandler_ = std::move(handler);
    if (done_)
        done_->setTitle(title);
}

void PopoverListView::show()
{
    if (visible_)
        return;
    auto* win = new detail::DimWindow();
    win->setHidden(false);
    window_ = win;
    const Size screen = PhoneWindow::shared().screenSize();
    auto* panel = new View(Rect((screen.width() - frame_.width()) / 2, (screen.height() - frame_.height()) / 2,
                                frame_.width(), frame_.height()),
                           win);
    panel->setBackgroundColor(Qt::white);
    panel->setCornerRadius(6);
    panel->setClipsToBounds(true);
    panel->setAccessibleName(title_);
    panel_ = panel;
    auto* header = new View(Rect(0, 0, frame_.width(), kTitleHeight), panel);
    header->setBackgroundColor(QColor(10, 82, 104));
    titleLabel_ = new Label(title_, Rect(12, 0, frame_.width() - 24, kTitleHeight), header);
    titleLabel_->setTextColor(Qt::white);
    titleLabel_->setFont(Font::boldSystemFont(15));
    panel->addSubview(table_);
    table_->setFrame(Rect(0, kTitleHeight, frame_.width(), std::max(0.0, frame_.height() - kTitleHeight - kDoneHeight)));
    done_ = new Button(Rect(0, frame_.height() - kDoneHeight, frame_.width(), kDoneHeight), panel);
    done_->setTitle(doneTitle_);
    done_->setTitleColor(QColor(10, 82, 104));
    done_->setFont(Font::boldSystemFont(15));
    done_->setBackgroundColor(QColor(243, 243, 243));
    // The callbacks below are held by the button, the window and the escape handler list, so they
    // check a QPointer instead of relying on `this` being alive.
    QPointer<PopoverListView> self(this);
    done_->addAction(ControlEvent::TouchUpInside, [self] {
        if (self && self->doneHandler_) {
            // Runs a copy, so a handler that sets a new done handler doesn't destroy the function
            // being executed.
            auto handler = self->doneHandler_;
            handler();
        }
    });
    win->onBackgroundTap = [self] {
        if (self)
            self->dismiss();
    };
    visible_ = true;
    win->makeKeyAndVisible();
    table_->reloadData();
    PhoneWindow::shared().pushEscapeHandler(this, [self] {
        // Answers false when the list is gone or already dismissed, and true only when this call
        // dismissed it.
        if (!self || !self->visible_)
            return false;
        self->dismiss();
        return true;
    });
}

void PopoverListView::dismiss()
{
    if (!visible_)
        return;
    // Cleared first, so a repeated call returns early. Deletion is deferred because dismiss() can
    // be running inside the done button's handler or the window's tap callback.
    visible_ = false;
    if (window_)
        window_->setHidden(true);
    deleteLater();
}

std::optional<IndexPath> PopoverListView::indexPathForSelectedRow() const { return selected_; }

TableViewCell* PopoverListView::cellForRowAtIndexPath(const IndexPath& ip) const
{
    return table_ ? table_->cellForRow(ip) : nullptr;
}

TableViewCell* PopoverListView::dequeueReusableCell(const QString& identifier)
{
    return table_ ? table_->dequeueReusableCell(identifier) : nullptr;
}

void PopoverListView::reloadData()
{
    if (table_)
        table_->reloadData();
}

int PopoverListView::numberOfRows(TableView&, int section)
{
    return source_ ? source_->popoverListViewNumberOfRows(*this, section) : 0;
}

TableViewCell* PopoverListView::cellForRow(TableView&, const IndexPath& ip)
{
    TableViewCell* cell = source_ ? source_->popoverListViewCellForRow(*this, ip) : nullptr;
    // A missing source or a null answer becomes a blank default cell, so the table gets a cell for
    // each row it asks about.
    return cell ? cell : new TableViewCell(CellStyle::Default);
}

double PopoverListView::heightForRow(TableView&, const IndexPath& ip)
{
    return delegate_ ? delegate_->popoverListViewHeightForRow(*this, ip) : 40;
}

void PopoverListView::didSelectRow(TableView&, const IndexPath& ip)
{
    // Stored before the delegate is told, so the delegate can already read it through
    // indexPathForSelectedRow(). Deselecting leaves it as it is.
    selected_ = ip;
    if (delegate_)
        delegate_->popoverListViewDidSelectRow(*this, ip);
}

void PopoverListView::didDeselectRow(TableView&, const IndexPath& ip)
{
    if (delegate_)
        delegate_->popoverListViewDidDeselectRow(*this, ip);
}

} // namespace ui

/*
 * Holds the pieces of a list search and a text view with a placeholder. The bar turns field and
 * button events into callbacks; the display controller takes two of them, so that starting to type
 * shows the results table and cancelling removes it. The rows come from resultsSource, which the
 * screen fills, and the controller's blocks decide how they look and react. The text view stands
 * apart: it puts the placeholder into the real text and tells it from content by its colour.
 */
#include "foundation/search/TSSearch.h"

#include "foundation/cells/BaseTableViewCell.h"
#include "foundation/internal/FoundationStrings.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"

// TSSearchBar -------------------------------------------------------------------

TSSearchBar::TSSearchBar(const ui::Rect& frame, QWidget* parent) : ui::View(frame, parent)
{
    setBackgroundColor(ui::Colors::clear());
    field_ = new ui::TextField(this);
    field_->setBorderStyle(ui::TextBorderStyle::None);
    field_->setBackgroundColor(Qt::white);
    field_->setCornerRadius(6);
    field_->setClipsToBounds(true);
    field_->returnKeyType = ui::ReturnKeyType::Search;
    field_->addAction(ui::ControlEvent::EditingChanged, [this] {
        // The callbacks are looked up at the time of the event, here and below, so they may be
        // set, replaced or cleared after the bar is built.
        if (textDidChange)
            textDidChange(field_->text());
    });
    field_->didBeginEditingHook = [this] {
        if (didBeginEditing)
            didBeginEditing();
    };
    field_->shouldReturn = [this] {
        if (searchButtonClicked)
            searchButtonClicked();
        return true;
    };
    cancel_ = new ui::Button(ui::Rect(), this);
    cancel_->setTitle(QStringLiteral("取消"), ui::StateNormal);
    cancel_->setTitleColor(ui::Colors::tint(), ui::StateNormal);
    cancel_->setHidden(true);
    cancel_->addAction(ui::ControlEvent::TouchUpInside, [this] {
        // The field is cleared and gives up the focus before the callback, so a listener that asks
        // for text() finds it empty.
        field_->setText(QString());
        field_->resignFirstResponder();
        if (cancelButtonClicked)
            cancelButtonClicked();
    });
    layoutSubviews();
}

QString TSSearchBar::text() const { return field_->text(); }
void TSSearchBar::setText(const QString& text) { field_->setText(text); }
void TSSearchBar::setPlaceholder(const QString& placeholder) { field_->setPlaceholder(placeholder); }
void TSSearchBar::setCancelButtonTitle(const QString& title) { cancel_->setTitle(title, ui::StateNormal); }

void TSSearchBar::setShowsCancelButton(bool shows)
{
    showsCancel_ = shows;
    cancel_->setHidden(!shows);
    layoutSubviews();
}

void TSSearchBar::layoutSubviews()
{
    // In a bar of 320 x 44 the field runs from x 8 to 312 without the cancel button. With it the
    // field ends at 260, and the button takes 264 to 316 over the full height.
    const double cancelWidth = showsCancel_ ? 52 : 0;
    field_->setFrame(ui::Rect(8, 8, width() - 16 - cancelWidth, height() - 16));
    cancel_->setFrame(ui::Rect(width() - cancelWidth - 4, 0, cancelWidth, height()));
}

// TSSearchDisplayController ---------------------------------------------------------

TSSearchDisplayController::TSSearchDisplayController(TSSearchBar* searchBar, ui::ViewController* contentsController)
    : searchBar_(searchBar), contents_(contentsController),
      resultsTitle_(foundation::localized(QStringLiteral("searchResults")))
{
    // This replaces whatever the bar held in these two callbacks, and a screen that sets them
    // later cuts the controller off. textDidChange and searchButtonClicked stay free for the
    // screen.
    if (searchBar_) {
        searchBar_->didBeginEditing = [this] { setActive(true); };
        searchBar_->cancelButtonClicked = [this] { setActive(false); };
    }
}

TSSearchDisplayController::~TSSearchDisplayController()
{
    // The bar outlives a controller that goes first: it must not call back.
    if (searchBar_) {
        searchBar_->didBeginEditing = nullptr;
        searchBar_->cancelButtonClicked = nullptr;
    }
    // A table without a superview has no other owner and is deleted here; one still on the screen
    // is left to its superview.
    if (results_ && !results_->superview())
        delete results_.data();
}

ui::TableView* TSSearchDisplayController::searchResultsTableView()
{
    // Built on first use and then kept, so the same table serves each search.
    if (!results_) {
        results_ = new ui::TableView(ui::Rect(), ui::TableViewStyle::Plain);
        results_->setDataSource(this);
        results_->setDelegate(this);
        results_->setBackgroundColor(Qt::white);
        results_->setAccessibilityLabel(resultsTitle_);
        results_->allowsMultipleSelectionDuringEditing = editingStyle == 3;
    }
    return results_;
}

void TSSearchDisplayController::setActive(bool active, bool)
{
    active_ = active;
    // The state and the cancel button change even if there is no contents controller to show
    // results on.
    if (searchBar_)
        searchBar_->setShowsCancelButton(active);
    ui::TableView* table = searchResultsTableView();
    if (!active) {
        // The table is taken off the screen but not destroyed; results_ keeps it for the next
        // search.
        if (table->superview())
            table->removeFromSuperview();
        return;
    }
    if (!contents_ || !searchBar_)
        return;
    ui::View* host = contents_->view();
    // The bar may lie deeper in the view tree, so its bounds are first converted to the host's
    // coordinates. If its bottom is at 108 in a host 568 high, the table starts at 108 and is 460
    // high.
    const ui::Rect bar = searchBar_->convertRect(searchBar_->bounds(), host);
    table->setFrame(ui::Rect(0, bar.bottom(), host->width(), host->height() - bar.bottom()));
    // Set again here because editingStyle may have changed since the table was built.
    table->allowsMultipleSelectionDuringEditing = editingStyle == 3;
    table->setEditing(editingStyle == 3);
    host->addSubview(table);
    // Rows are read afresh at activation. When the screen changes resultsSource later, it has to
    // reload searchResultsTableView() itself.
    table->reloadData();
}

// There is one flat result list, so the section number plays no part.
int TSSearchDisplayController::numberOfRows(ui::TableView&, int) { return int(resultsSource.size()); }

ui::TableViewCell* TSSearchDisplayController::cellForRow(ui::TableView& table, const ui::IndexPath& ip)
{
    if (cellForRowAtIndexPathCompletion)
        if (ui::TableViewCell* cell = cellForRowAtIndexPathCompletion(table, ip))
            return cell;
    ui::TableViewCell* cell = table.dequeueReusableCell(QStringLiteral("ContactListCell"));
    if (!cell)
        cell = new BaseTableViewCell(ui::CellStyle::Default, QStringLiteral("ContactListCell"));
    return cell;
}

bool TSSearchDisplayController::canEditRow(ui::TableView& table, const ui::IndexPath& ip)
{
    // Without the block no row can be edited, whatever editingStyle says.
    return canEditRowAtIndexPath ? canEditRowAtIndexPath(table, ip) : false;
}

double TSSearchDisplayController::heightForRow(ui::TableView& table, const ui::IndexPath& ip)
{
    return heightForRowAtIndexPathCompletion ? heightForRowAtIndexPathCompletion(table, ip) : 50;
}

ui::CellEditingStyle TSSearchDisplayController::editingStyleForRow(ui::TableView&, const ui::IndexPath&)
{
    switch (editingStyle) {
    case 0: return ui::CellEditingStyle::None;
    case 2: return ui::CellEditingStyle::Insert;
    // Takes 1 and any other value, 3 included; the selection mark of 3 comes from
    // allowsMultipleSelectionDuringEditing, not from this answer.
    default: return ui::CellEditingStyle::Delete;
    }
}

void TSSearchDisplayController::didSelectRow(ui::TableView& table, const ui::IndexPath& ip)
{
    if (didSelectRowAtIndexPathCompletion)
        didSelectRowAtIndexPathCompletion(table, ip);
}

void TSSearchDisplayController::didDeselectRow(ui::TableView& table, const ui::IndexPath& ip)
{
    if (didDeselectRowAtIndexPathCompletion)
        didDeselectRowAtIndexPathCompletion(table, ip);
}

// TSTextView ------------------------------------------------------------------------

TSTextView::TSTextView(const ui::Rect& frame, QWidget* parent) : ui::TextView(frame, parent)
{
    contentColor = Qt::black;
    placeholderColor_ = QColor(Qt::lightGray);
    editing = false;
    ui::TextView::setTextColor(contentColor);
}

// Sets text and colour as a pair, through the base class on purpose: this class's setTextColor
// would make the placeholder's grey the new contentColor, and its setText ignores an empty text
// and would otherwise call back into here.
void TSTextView::show(const QString& text, const QColor& colour)
{
    shownColor_ = colour;
    ui::TextView::setTextColor(colour);
    ui::TextView::setText(text);
}

void TSTextView::setPlaceholder(const QString& placeholder)
{
    placeholder_ = placeholder;
    // Makes an empty field show the new placeholder at once.
    finishEditing();
}

void TSTextView::setTextColor(const QColor& color)
{
    shownColor_ = color;
    contentColor = color;
    ui::TextView::setTextColor(color);
}

void TSTextView::setText(const QString& text)
{
    if (text.isEmpty())
        return;
    show(text, contentColor);
}

bool TSTextView::isPlaceholderShown() const
{
    // Both must match. If the placeholder is "Name", a typed "Name" in contentColor still counts
    // as content, while the grey one does not. This needs the two colours to differ.
    return ui::TextView::text() == placeholder_ && shownColor_ == placeholderColor_;
}

QString TSTextView::text() const
{
    return isPlaceholderShown() ? QString(QLatin1String("")) : ui::TextView::text();
}

void TSTextView::startEditing()
{
    // Clears the placeholder so that typing starts from an empty field, already in contentColor.
    if (isPlaceholderShown())
        show(QString(QLatin1String("")), contentColor);
    editing = true;
}

void TSTextView::finishEditing()
{
    // Asks the base class for what is really on display; text() of this class reports the
    // placeholder as empty.
    const QString shown = ui::TextView::text();
    if (!shown.isEmpty()) {
        shownColor_ = contentColor;
        ui::TextView::setTextColor(contentColor);
    } else {
        show(placeholder_, placeholderColor_);
    }
    editing = false;
}

void TSTextView::didBeginEditing()
{
    ui::TextView::didBeginEditing();
    startEditing();
}

void TSTextView::didEndEditing()
{
    ui::TextView::didEndEditing();
    finishEditing();
}

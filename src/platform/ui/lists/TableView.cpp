/*
 * Lays out a vertical list of sections and rows while holding cells only for rows near the screen.
 * Heights are measured up front into sections_, by rebuild() for the whole list or by
 * applyUpdates() for queued changes; placeSections() stacks the sections, and tile(), which
 * scrolling and layout both reach, recycles cells that left and asks the data source for those
 * that are missing. Data source and delegate calls may change the list or even delete it, so
 * updating_ holds tiling off while the tables disagree, retile_ asks for another pass, and several
 * callers check a QPointer to the table afterwards. Taps and swipes start from a cell, are mapped
 * back to its index path and then go through the delegate.
 */
#include "platform/ui/lists/TableView.h"

#include "platform/ui/lists/SectionedCells_p.h"

#include "platform/core/ActionHold.h"
#include "platform/core/Log.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/core/Keyboard.h"
#include "platform/ui/core/Responder.h"

#include <QMouseEvent>
#include <QPainter>

namespace ui {

namespace {

//! The letters down the right edge of an indexed list.
class SectionIndexView : public View {
public:
    SectionIndexView(TableView* table, QWidget* parent) : View(parent), table_(table) {}
    QStringList titles;
    QColor color;
    QColor background;
    // The letters form one centred block with at most 16 points per letter, less when the view is
    // too short for that. With height 400 and 10 titles the block starts at 120, so y = 150 gives
    // int(30 / 16) = 1. Returns -1 when no title is hit; the empty check also keeps the division
    // below from dividing by zero.
    int indexAt(double y) const
    {
        if (titles.isEmpty())
            return -1;
        const double rowH = qMin(16.0, height() / titles.size());
        const double top = (height() - rowH * titles.size()) / 2;
        const int i = int((y - top) / rowH);
        return i >= 0 && i < titles.size() ? i : -1;
    }
    // Uses the same row height and top as indexAt(); the two must change together, or a tap would
    // pick another letter than the one drawn under it.
    Rect titleRect(int i) const
    {
        const double rowH = qMin(16.0, height() / qMax(1, int(titles.size())));
        const double top = (height() - rowH * titles.size()) / 2;
        return Rect(0, top + i * rowH, width(), rowH);
    }
    void paintContent(QPainter& p) override
    {
        if (background.isValid())
            p.fillRect(rect(), background);
        p.setPen(color.isValid() ? color : tintColor());
        p.setFont(Font::boldSystemFont(11));
        for (int i = 0; i < titles.size(); ++i)
            p.drawText(titleRect(i), Qt::AlignCenter, titles[i]);
    }
    void mousePressEvent(QMouseEvent* e) override
    {
        // Accepting the press keeps it from the list underneath and makes this view receive the
        // moves that follow.
        e->accept();
        hit(e->position().y());
    }
    // Each move is hit-tested anew, so dragging along the letters jumps from section to section.
    void mouseMoveEvent(QMouseEvent* e) override { hit(e->position().y()); }
    // Left empty so that the release ends here; the base QWidget handler would ignore it and pass
    // it on to the parent.
    void mouseReleaseEvent(QMouseEvent*) override {}
    void hit(double y)
    {
        const int i = indexAt(y);
        if (i >= 0 && table_)
            table_->tapSectionIndex(i);
    }
    QAccessible::Role accessibleRole() const override { return QAccessible::List; }
    QString accessibleText() const override { return titles.join(QLatin1Char(' ')); }
    QPointer<TableView> table_;
};

//! The standard header/footer: the title in grey capitals style.
class HeaderTitleView : public View {
public:
    HeaderTitleView(const QString& title, bool grouped, bool footer) : title_(title), grouped_(grouped), footer_(footer)
    {
        // Grouped titles have a clear ground and let the list's own show; plain ones are opaque,
        // so stickHeaders() needs no band behind them.
        setBackgroundColor(grouped ? QColor(0, 0, 0, 0) : QColor(247, 247, 247));
    }
    void paintContent(QPainter& p) override
    {
        p.setPen(QColor(109, 109, 114));
        p.setFont(grouped_ ? Font::systemFont(footer_ ? 13 : 14) : Font::boldSystemFont(14));
        // A grouped header puts its 20-point text box near its bottom edge, 4 points above the
        // rows: at height 38 it spans 14 to 34. A grouped footer starts 4 points below the rows.
        // Plain titles are centred over the full height.
        const QRectF r = grouped_ ? QRectF(15, footer_ ? 4 : height() - 24, width() - 30, 20)
                                  : QRectF(15, 0, width() - 30, height());
        p.drawText(r, Qt::AlignVCenter | Qt::AlignLeft, title_);
    }
    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
    QString accessibleText() const override { return title_; }
    QString title_;
    bool grouped_;
    bool footer_;
};

} // namespace

namespace {
constexpr double kTileMargin = 60; // points above and below the screen that also get cells

// The list must be sorted already, as this is a binary search; applyUpdates() runs sortUnique() on
// its lists first.
template <typename T>
bool contains(const std::vector<T>& list, const T& value)
{
    return std::binary_search(list.begin(), list.end(), value);
}

// Duplicates have to go as well as disorder: applyUpdates() counts list entries to shift indexes,
// so a row named twice would be erased twice and move its followers by two.
template <typename T>
void sortUnique(std::vector<T>& list)
{
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
}
} // namespace

// endUpdates() relies on this to tell a batch without changes, which only measures the row heights
// again, from one with work to do; a pending reloadAll counts as work.
bool TableView::Updates::empty() const
{
    return insertedRows.empty() && deletedRows.empty() && reloadedRows.empty() && insertedSections.empty()
           && deletedSections.empty() && reloadedSections.empty() && !reloadAll;
}

TableView::TableView(const Rect& frame, TableViewStyle style, QWidget* parent) : ScrollView(frame, parent), style_(style)
{
    setBackgroundColor(style == TableViewStyle::Grouped ? Colors::groupedBackground() : Qt::white);
    alwaysBounceVertical = true;
    auto* index = new SectionIndexView(this, nullptr);
    // The index becomes a child of the table itself and not of the content view, so it stays at
    // the right edge while the rows scroll. It remains hidden until updateIndex() finds titles.
    index->setParent(this);
    index->setHidden(true);
    indexView_ = index;
}

// From here on tile() returns at once and asks the data source for nothing.
TableView::~TableView()
{
    // The cells are children of the content view and go with it.
    updating_ = true;
}

// One object serves both roles, so the base class is given the same pointer to keep scroll and row
// callbacks together.
void TableView::setDelegate(TableViewDelegate* delegate)
{
    tableDelegate_ = delegate;
    ScrollView::setDelegate(delegate);
}

void TableView::setSeparatorStyle(CellSeparatorStyle style)
{
    separatorStyle_ = style;
    // Only cells on screen need the new style now; the others receive it from placeCell() when
    // tile() brings them in. The same holds for the colour below.
    for (auto& [ip, c] : visible_)
        if (c)
            placeCell(c, ip);
}

void TableView::setSeparatorColor(const QColor& color)
{
    separatorColor_ = color;
    for (auto& [ip, c] : visible_)
        if (c)
            placeCell(c, ip);
}

void TableView::setSectionIndexColor(const QColor& color)
{
    indexColor_ = color;
    updateIndex();
}

void TableView::setSectionIndexBackgroundColor(const QColor& color)
{
    indexBackground_ = color;
    updateIndex();
}

// The table disposes of the view it replaces; passing the same view again keeps it and null
// removes it. placeSections() reads the view's own height and sets only its width, so a header
// that changed height needs a new layout pass before the rows move.
void TableView::setTableHeaderView(View* view)
{
    if (header_ && header_ != view)
        header_->deleteLater();
    header_ = view;
    if (view)
        addSubview(view);
    layoutSubviews();
}

// Follows the ownership rules of the table header, but is placed below the last section.
void TableView::setTableFooterView(View* view)
{
    if (footer_ && footer_ != view)
        footer_->deleteLater();
    footer_ = view;
    if (view)
        addSubview(view);
    layoutSubviews();
}

void TableView::setBackgroundView(View* view)
{
    if (background_ && background_ != view)
        background_->deleteLater();
    background_ = view;
    if (view) {
        // The base class version attaches the view to the table and not to the scrolled content;
        // lower() then puts it behind its siblings.
        View::addSubview(view);
        view->lower();
        view->setFrame(bounds());
    }
}

// Reuse ------------------------------------------------------------------------

TableViewCell* TableView::dequeueReusableCell(const QString& identifier)
{
    TableViewCell* cell = pool_.take(identifier);
    // prepareForReuse() runs for cells that come from the pool only; on null the caller has to
    // make a cell itself.
    if (cell)
        cell->prepareForReuse();
    return cell;
}

void TableView::registerCell(const QString& identifier, std::function<TableViewCell*()> factory)
{
    // Registering an identifier again replaces its former factory.
    factories_.insert(identifier, std::move(factory));
}

// Tries the pool first and the registered factory second; null means neither could supply a cell.
// The index path has no influence on the choice.
TableViewCell* TableView::dequeueReusableCell(const QString& identifier, const IndexPath&)
{
    if (TableViewCell* c = dequeueReusableCell(identifier))
        return c;
    auto f = factories_.find(identifier);
    if (f == factories_.end() || !*f)
        return nullptr;
    TableViewCell* cell = (*f)();
    // Without the identifier CellPool::put() would park this cell when its row leaves, and no
    // later dequeue would find it.
    if (cell)
        cell->reuse_ = identifier;
    return cell;
}

void TableView::recycle(TableViewCell* cell)
{
    if (!cell)
        return;
    // The delete button is closed before the cell rests, or the cell could turn up on another row
    // with the button still open and swiped_ still pointing at it.
    if (swiped_ == cell)
        hideDeleteConfirmation();
    pool_.put(cell);
}

void TableView::recycleAllCells()
{
    // The map is moved out first, so lookups made while the cells are being recycled find no row
    // on screen.
    const auto cells = std::move(visible_);
    visible_.clear();
    // Last row first: the pool hands out the last put first, so a reload
    // gives each drawn row back the cell it had, and a control held for
    // the tap that started the reload stays where the finger is.
    for (auto it = cells.rbegin(); it != cells.rend(); ++it)
        recycle(it->second);
}

// Sections and row positions -------------------------------------------------------

int TableView::numberOfRows(int section) const
{
    return section >= 0 && section < int(sections_.size()) ? sections_[size_t(section)].rows() : 0;
}

// Checks against the measured sections_ and not the data source, which may already be ahead of the
// list. rowTop() and the direct heights lookups need this to hold.
bool TableView::hasRow(const IndexPath& ip) const
{
    return ip.section >= 0 && ip.section < numberOfSections() && ip.row >= 0 && ip.row < numberOfRows(ip.section);
}

// A negative height from the delegate means it has no opinion, and rowHeight applies. Zero is a
// real height: the row stays in the numbering but tile() gives it no cell.
double TableView::heightForRow(const IndexPath& ip)
{
    double h = tableDelegate_ ? tableDelegate_->heightForRow(*this, ip) : -1;
    return h < 0 ? rowHeight : h;
}

// tops holds running sums with one entry more than there are rows, the last being the height of
// all rows together. Heights 44, 60, 44 give 0, 44, 104, 148; if row 1 grows to 80, starting from
// row 1 rewrites only the last two, to 124 and 168. Entries up to fromRow must already be right.
// With no rows the result is a single 0, so tops.back() stays valid.
void TableView::retop(Section& sec, int fromRow)
{
    const size_t n = sec.heights.size();
    sec.tops.resize(n + 1);
    size_t r = size_t(qBound(0, fromRow, int(n)));
    if (r == 0)
        sec.tops[0] = 0;
    for (; r < n; ++r)
        sec.tops[r + 1] = sec.tops[r] + sec.heights[r];
}

// Measures a whole section, asking for the height of every row, and returns it for the caller to
// store. Views whose height is already settled are left pending for makeSectionViews(). The others
// are asked for here, because in a plain list the mere presence of a view decides whether there is
// any height.
TableView::Section TableView::makeSection(int s)
{
    Section sec;
    sec.headerTitle = dataSource_ ? dataSource_->titleForHeader(*this, s) : QString();
    sec.footerTitle = dataSource_ ? dataSource_->titleForFooter(*this, s) : QString();
    // A height given by the delegate or the table does not depend on the
    // view, which is then asked for only when the section comes near the
    // screen: a list of thousands of sections makes a few views, not one each.
    double hh = tableDelegate_ ? tableDelegate_->heightForHeader(*this, s) : -1;
    // Negative again means undecided: the delegate is asked first, then the table's own value, and
    // what is still negative gets a style default further down.
    if (hh < 0)
        hh = sectionHeaderHeight;
    double fh = tableDelegate_ ? tableDelegate_->heightForFooter(*this, s) : -1;
    if (fh < 0)
        fh = sectionFooterHeight;
    sec.headerPending = hh >= 0;
    sec.footerPending = fh >= 0;
    View* customHeader = !sec.headerPending && tableDelegate_ ? tableDelegate_->viewForHeader(*this, s) : nullptr;
    View* customFooter = !sec.footerPending && tableDelegate_ ? tableDelegate_->viewForFooter(*this, s) : nullptr;
    // In a plain list a header takes 22 points if it has a title or a view and none otherwise. In
    // a grouped list an untitled header still leaves a gap, 35 points above the first section and
    // 18 above later ones, while a titled one takes 38.
    if (hh < 0) {
        if (style_ == TableViewStyle::Plain)
            hh = (!sec.headerTitle.isEmpty() || customHeader) ? 22 : 0;
        else
            hh = !sec.headerTitle.isEmpty() ? 38 : (s == 0 ? 35 : 18);
    }
    if (fh < 0) {
        if (style_ == TableViewStyle::Plain)
            fh = (!sec.footerTitle.isEmpty() || customFooter) ? 22 : 0;
        else
            fh = !sec.footerTitle.isEmpty() ? 30 : 18;
    }
    sec.headerHeight = hh;
    sec.footerHeight = fh;
    // A delegate view wins; the standard title view is made only when the height was not settled
    // beforehand, since a pending one is made later, and only when there is a title and room to
    // show it.
    sec.header = customHeader ? customHeader
                              : (!sec.headerPending && !sec.headerTitle.isEmpty() && hh > 0
                                     ? new HeaderTitleView(sec.headerTitle, style_ == TableViewStyle::Grouped, false)
                                     : nullptr);
    sec.footer = customFooter ? customFooter
                              : (!sec.footerPending && !sec.footerTitle.isEmpty() && fh > 0
                                     ? new HeaderTitleView(sec.footerTitle, style_ == TableViewStyle::Grouped, true)
                                     : nullptr);
    for (View* v : {sec.header.data(), sec.footer.data()})
        if (v) {
            addSubview(v);
            v->setHidden(false);
        }
    // A negative row count is treated as no rows, which keeps the resize below valid.
    const int rows = dataSource_ ? qMax(0, dataSource_->numberOfRows(*this, s)) : 0;
    sec.heights.resize(size_t(rows));
    for (int r = 0; r < rows; ++r)
        sec.heights[size_t(r)] = heightForRow(IndexPath{s, r});
    retop(sec, 0);
    return sec;
}

// Makes the header and footer that makeSection() left pending, one time each. The section's
// heights are already fixed, so a view arriving late moves no rows.
void TableView::makeSectionViews(int s)
{
    for (const bool header : {true, false}) {
        if (s < 0 || s >= numberOfSections())
            return;
        bool& pending = header ? sections_[size_t(s)].headerPending : sections_[size_t(s)].footerPending;
        if (!pending)
            continue;
        // Cleared before the delegate is called, so that a delegate asking for this same header
        // from inside the call does not start a second one. A null answer also counts as answered
        // until the section is measured anew.
        pending = false;
        View* v = !tableDelegate_ ? nullptr
                  : header        ? tableDelegate_->viewForHeader(*this, s)
                                  : tableDelegate_->viewForFooter(*this, s);
        if (s >= numberOfSections())
            return; // the delegate changed the list
        // Looked up again after the call, because the delegate may have changed the list and
        // replaced the storage that earlier references pointed into.
        Section& sec = sections_[size_t(s)];
        const QString& title = header ? sec.headerTitle : sec.footerTitle;
        const double height = header ? sec.headerHeight : sec.footerHeight;
        if (!v && !title.isEmpty() && height > 0)
            v = new HeaderTitleView(title, style_ == TableViewStyle::Grouped, !header);
        if (!v)
            continue;
        (header ? sec.header : sec.footer) = v;
        addSubview(v);
        // Placed right away, since placeSections() has usually run before the view existed.
        v->setFrame(Rect(0, header ? sec.top : sec.rowsTop() + sec.tops.back(), width(), height));
        v->setHidden(false);
    }
}

// Hides the views at once, because deleteLater() removes them only when control returns to the
// event loop. The pending flags are untouched, so callers go on to replace or discard the section.
void TableView::dropSectionViews(Section& sec)
{
    for (View* v : {sec.header.data(), sec.footer.data()})
        if (v) {
            v->setHidden(true);
            v->deleteLater();
        }
    sec.header = nullptr;
    sec.footer = nullptr;
}

// Stacks the table header, then each section with its header, rows and footer, then the table
// footer, and takes the final y as the content height. Heights must be measured beforehand;
// nothing is asked of the delegate here.
void TableView::placeSections()
{
    const double w = width();
    double y = 0;
    if (header_) {
        header_->setFrame(Rect(0, 0, w, header_->height()));
        y = header_->height();
    }
    for (Section& sec : sections_) {
        sec.top = y;
        if (sec.header)
            sec.header->setFrame(Rect(0, y, w, sec.headerHeight));
        if (sec.footer)
            sec.footer->setFrame(Rect(0, sec.rowsTop() + sec.tops.back(), w, sec.footerHeight));
        y = sec.bottom();
    }
    // Every header has just gone back to its own place, so none is held at the top until
    // stickHeaders() runs again.
    stuck_ = -1;
    if (footer_) {
        footer_->setFrame(Rect(0, y, w, footer_->height()));
        y += footer_->height();
    }
    contentHeight_ = y;
    // The former value is restored instead of plain false, because rebuild() and applyUpdates()
    // call this while they still hold tiling off.
    const bool was = updating_;
    updating_ = true; // the cells are placed after
    setContentSize(Size(w, y));
    updating_ = was;
    if (indexView_) {
        indexView_->setFrame(Rect(w - 16, 0, 16, height()));
        indexView_->raise();
    }
}

// Needs a row for which hasRow() is true; nothing is checked here.
double TableView::rowTop(const IndexPath& ip) const
{
    const Section& s = sections_[size_t(ip.section)];
    return s.rowsTop() + s.tops[size_t(ip.row)];
}

// Two binary searches, over sections and then over row tops, so the cost stays low in long lists.
// A y on a header, on a footer or outside the sections gives nullopt.
std::optional<IndexPath> TableView::rowAtY(double y) const
{
    // The last section starting at or above y, then the last row starting at or above it.
    auto sec = std::upper_bound(sections_.begin(), sections_.end(), y,
                                [](double v, const Section& s) { return v < s.top; });
    if (sec == sections_.begin())
        return std::nullopt;
    --sec;
    const double rel = y - sec->rowsTop();
    if (rel < 0 || rel >= sec->tops.back())
        return std::nullopt;
    // With tops 0, 44, 104 and rel = 48 the first greater entry is 104 at index 2, which gives row
    // 1. Among rows that share a top, the last is taken, so rows of zero height are passed over.
    const auto row = std::upper_bound(sec->tops.begin(), sec->tops.end(), rel) - sec->tops.begin() - 1;
    return IndexPath{int(sec - sections_.begin()), int(row)};
}

// Sets what belongs to the row and not to the cell: path, editing state and selection. A reused
// cell still carries these from its former row, so they are all written again.
void TableView::configureCell(TableViewCell* cell, const IndexPath& ip)
{
    cell->indexPath_ = ip;
    cell->multiSelect_ = editing_ && allowsMultipleSelectionDuringEditing;
    const bool editing = editing_ && dataSource_ && dataSource_->canEditRow(*this, ip);
    if (cell->isEditing() != editing)
        cell->setEditing(editing);
    // selected_ is the authority on selection; the flag in the cell merely mirrors it, which lets
    // a selected row scroll away and come back selected.
    cell->setSelected(selected_.count(ip) > 0);
}

// Sets position and separators, and is repeated for cells on screen whenever the layout changes.
// The row must already be measured in sections_.
void TableView::placeCell(TableViewCell* cell, const IndexPath& ip)
{
    cell->indexPath_ = ip;
    cell->separatorVisible_ = separatorStyle_ != CellSeparatorStyle::None;
    cell->separatorColor_ = separatorColor_;
    // An inset of 15 and 0 counts as not set by the table, so a cell then keeps its own.
    if (separatorInset.left != 15 || separatorInset.right != 0)
        cell->separatorInset = separatorInset;
    cell->setFrame(Rect(0, rowTop(ip), width(), sections_[size_t(ip.section)].heights[size_t(ip.row)]));
    cell->update();
}

// Brings visible_ into line with the scroll position: works out the wanted rows, gives back the
// cells of the others, then fills the gaps. Rows that already have a cell are not asked for again.
void TableView::tile()
{
    if (updating_ || !dataSource_)
        return;
    if (tiling_) {
        retile_ = true; // a data source call changed the list: go again once done
        return;
    }
    tiling_ = true;
    do {
        retile_ = false;
        // At offset 200 with a height of 600, rows that reach into 140 to 860 get cells.
        const double lo = contentOffset().y() - kTileMargin;
        const double hi = contentOffset().y() + height() + kTileMargin;
        std::vector<IndexPath> wanted;
        if (!sections_.empty() && hi > 0) {
            // Finds the last section starting at or above the upper edge. While the list is pulled
            // down past its top the edge is negative, and the search then begins from 0.
            auto first = std::upper_bound(sections_.begin(), sections_.end(), qMax(0.0, lo),
                                          [](double v, const Section& s) { return v < s.top; });
            const int firstSection = qMax(0, int(first - sections_.begin()) - 1);
            QPointer<TableView> self(this);
            // The views come first, in a loop of their own, because each call may reach the
            // delegate and alter sections_; the count is therefore read again on each pass.
            for (int s = firstSection; s < numberOfSections() && sections_[size_t(s)].top < hi; ++s) {
                makeSectionViews(s);
                if (!self)
                    return;
            }
            // Nothing in this loop calls out, so the indexes stay consistent. Rows are appended in
            // ascending order, and dropUnwanted() needs that order for its binary search.
            int s = firstSection;
            for (; s < numberOfSections() && sections_[size_t(s)].rowsTop() < hi; ++s) {
                const Section& sec = sections_[size_t(s)];
                const double rel = lo - sec.rowsTop();
                // Starts at the row that contains the upper edge. If all rows of the section lie
                // above it, the result equals rows() and the loop below adds none.
                int r = rel <= 0 ? 0
                                 : qMax(0, int(std::upper_bound(sec.tops.begin(), sec.tops.end(), rel)
                                               - sec.tops.begin())
                                               - 1);
                for (; r < sec.rows() && sec.rowsTop() + sec.tops[size_t(r)] < hi; ++r)
                    if (sec.heights[size_t(r)] > 0 && sec.rowsTop() + sec.tops[size_t(r) + 1] > lo)
                        wanted.push_back(IndexPath{s, r});
            }
        }
        // As on the phone, the row whose field has the keyboard keeps its cell
        // while it scrolls away, so the keyboard stays with it.
        if (ResponderView* editing = Keyboard::firstResponder())
            for (const auto& [ip, c] : visible_)
                if (c && editing->isDescendantOf(c)) {
                    // Inserted at its sorted position, since appending it would break the binary
                    // search in dropUnwanted().
                    const auto at = std::lower_bound(wanted.begin(), wanted.end(), ip);
                    if (at == wanted.end() || !(*at == ip))
                        wanted.insert(at, ip);
                    break;
                }
        // Rows that left give their cells back before new rows ask for one.
        detail::dropUnwanted(visible_, wanted, [this](TableViewCell* c) { recycle(c); });
        QPointer<TableView> self(this);
        for (const IndexPath& ip : wanted) {
            // Once a call has changed the list, the remaining wanted paths may name other rows, so
            // the pass stops and the outer loop works them out anew.
            if (retile_ || !dataSource_)
                break;
            if (visible_.count(ip) || !hasRow(ip))
                continue;
            TableViewCell* cell = dataSource_->cellForRow(*this, ip);
            // The table was deleted during the call, so not even tiling_ may be touched any more.
            if (!self)
                return;
            if (retile_) {
                // The cell was filled for a path that may now mean a different row, so it is
                // handed back unshown and the next pass asks again.
                pool_.abandon(visible_, cell, *this);
                break;
            }
            if (!cell) {
                // A data source that gives no cell gets an empty row, not a crash.
                platform::log(QStringLiteral("TableView: no cell for row %1 of section %2").arg(ip.row).arg(ip.section));
                cell = new TableViewCell();
            }
            // A data source that hands out one cell for two rows: it moves to this one.
            pool_.adopt(visible_, cell, *this);
            // The cell is configured, placed and laid out while still unshown if it came from the
            // pool, and only then made visible, so its former content does not flash up.
            configureCell(cell, ip);
            placeCell(cell, ip);
            cell->layoutSubviews();
            cell->setHidden(false);
            // Entered before willDisplayCell(), so the delegate can already find the cell through
            // cellForRow().
            visible_[ip] = cell;
            if (tableDelegate_)
                tableDelegate_->willDisplayCell(*this, *cell, ip);
            if (!self)
                return;
        }
    } while (retile_);
    // The headers come after the cells, because stickHeaders() raises the held header above any
    // cell that was just added.
    tiling_ = false;
    stickHeaders();
}

void TableView::stickHeaders()
{
    // Plain-style headers stay at the top while their section scrolls under them.
    if (style_ != TableViewStyle::Plain || sections_.empty())
        return;
    const double top = contentOffset().y() + contentInset().top;
    auto it = std::upper_bound(sections_.begin(), sections_.end(), top,
                               [](double v, const Section& s) { return v < s.top; });
    const int s = it == sections_.begin() ? -1 : int(it - sections_.begin()) - 1;
    // The header held until now returns to the top of its own section before another takes over.
    if (stuck_ >= 0 && stuck_ != s && stuck_ < numberOfSections()) {
        Section& old = sections_[size_t(stuck_)];
        if (old.header)
            old.header->setFrame(Rect(0, old.top, width(), old.headerHeight));
    }
    stuck_ = s;
    if (headerBand_)
        headerBand_->setHidden(true);
    if (s < 0)
        return;
    Section& sec = sections_[size_t(s)];
    if (!sec.header)
        return;
    const double end = sec.rowsTop() + sec.tops.back();
    // The header follows the top edge but stops where its rows end. With a section at 100, a
    // 22-point header and rows ending at 400, an edge at 250 puts it at 250, and an edge at 390
    // puts it at 378, so it leaves together with its last row. The inner qMax keeps the upper
    // bound from falling below the lower one.
    const double y = qBound(sec.top, top, qMax(sec.top, end - sec.headerHeight));
    const Rect frame(0, y, width(), sec.headerHeight);
    sec.header->setFrame(frame);
    // A header held over rows that scroll under it stands on a band of the
    // list's ground, so that a clear header does not show the rows through.
    if (y > sec.top + 0.5 && sec.header->backgroundColor().alpha() < 255) {
        // One band is made on first need and reused for whichever header is held; it takes no
        // input of its own.
        if (!headerBand_) {
            headerBand_ = new View(Rect(), contentView());
            headerBand_->setUserInteractionEnabled(false);
        }
        // A translucent list ground would let the rows show through as well, so white stands in
        // for it.
        const QColor ground = backgroundColor();
        headerBand_->setBackgroundColor(ground.alpha() == 255 ? ground : QColor(Qt::white));
        headerBand_->setFrame(frame);
        headerBand_->setHidden(false);
        headerBand_->raise();
    }
    // Raised after the band, which would otherwise cover the header.
    sec.header->raise();
}

double TableView::contentHeight() const { return contentHeight_; }

// Moves what exists to the current width and then tiles. Row heights are not asked for again; a
// list whose heights depend on its width needs an empty beginUpdates() and endUpdates() pair or a
// reload.
void TableView::layoutSubviews()
{
    if (background_)
        background_->setFrame(bounds());
    placeSections();
    for (auto& [ip, c] : visible_)
        if (c)
            placeCell(c, ip);
    tile();
}

void TableView::didScroll() { tile(); }

// Pulls the list back up when it has become shorter than its scroll position. A drag in progress
// is left alone, as the finger decides the offset then.
void TableView::clampOffset()
{
    if (isDragging())
        return;
    const Point max = maximumOffset();
    if (contentOffset().y() > max.y())
        setContentOffset(Point(contentOffset().x(), max.y()), false);
}

void TableView::updateIndex()
{
    auto* index = static_cast<SectionIndexView*>(indexView_);
    // The titles are kept because tapSectionIndex() checks its index against them and passes the
    // title on to the data source.
    indexTitles_ = dataSource_ ? dataSource_->sectionIndexTitles(*this) : QStringList();
    index->titles = indexTitles_;
    index->color = indexColor_;
    index->background = indexBackground_;
    index->setHidden(indexTitles_.isEmpty());
    index->update();
}

// Loading and changes -------------------------------------------------------------

void TableView::rebuild()
{
    // Measures everything afresh from the data source. Tiling is held off from the moment the
    // cells leave until the sections are placed, because in between the row tables are empty or
    // half filled.
    hideDeleteConfirmation();
    updating_ = true;
    recycleAllCells();
    for (Section& s : sections_)
        dropSectionViews(s);
    sections_.clear();
    QPointer<TableView> self(this);
    const int count = dataSource_ ? qMax(0, dataSource_->numberOfSections(*this)) : 0;
    sections_.reserve(size_t(count));
    for (int s = 0; s < count && self; ++s)
        sections_.push_back(makeSection(s));
    if (!self)
        return;
    // Selections of rows that no longer exist go.
    for (auto it = selected_.begin(); it != selected_.end();) {
        // Selections are kept by index path and not by content: with row 3 selected, whatever is
        // row 3 after the reload is selected.
        if (!hasRow(*it))
            it = selected_.erase(it);
        else
            ++it;
    }
    updateIndex();
    placeSections();
    updating_ = false;
    // The offset is corrected before tiling, so no cells are fetched for a position the list is
    // about to leave.
    clampOffset();
    tile();
}

void TableView::reloadData()
{
    // Inside beginUpdates() a reload waits for the outermost endUpdates(), and there it overrides
    // the other changes of the batch.
    if (updateDepth_ > 0) {
        pending_.reloadAll = true;
        return;
    }
    rebuild();
}

// Collects changes of one kind in the given list of pending_. Outside beginUpdates() they are
// applied immediately as a batch of their own.
template <typename T>
void TableView::queue(std::vector<T> Updates::*field, const QList<T>& items)
{
    auto& into = pending_.*field;
    into.insert(into.end(), items.begin(), items.end());
    if (updateDepth_ == 0) {
        // pending_ is emptied before the batch is applied, because the calls made while applying
        // it may queue further changes.
        Updates batch = std::move(pending_);
        pending_ = {};
        applyUpdates(std::move(batch));
    }
}

// The animation argument of this and the following five methods is not used; the change appears at
// once.
void TableView::insertRows(const QList<IndexPath>& rows, RowAnimation) { queue(&Updates::insertedRows, rows); }

void TableView::deleteRows(const QList<IndexPath>& rows, RowAnimation) { queue(&Updates::deletedRows, rows); }

void TableView::reloadRows(const QList<IndexPath>& rows, RowAnimation) { queue(&Updates::reloadedRows, rows); }

void TableView::reloadSections(const QList<int>& sections, RowAnimation) { queue(&Updates::reloadedSections, sections); }

void TableView::insertSections(const QList<int>& sections, RowAnimation) { queue(&Updates::insertedSections, sections); }

void TableView::deleteSections(const QList<int>& sections, RowAnimation) { queue(&Updates::deletedSections, sections); }

// Pairs may nest; only the outermost endUpdates() applies what was collected.
void TableView::beginUpdates() { ++updateDepth_; }

void TableView::endUpdates()
{
    // An endUpdates() without a matching begin is ignored and cannot drive the depth below zero.
    if (updateDepth_ <= 0 || --updateDepth_ > 0)
        return;
    Updates batch = std::move(pending_);
    pending_ = {};
    if (batch.empty())
        applyHeightsOnly(); // the phone's way to let rows change height
    else
        applyUpdates(std::move(batch));
}

// Asks again for the height of every row, while row counts and header and footer heights stay as
// they were. Cells on screen are kept and only moved or resized.
void TableView::applyHeightsOnly()
{
    for (int s = 0; s < numberOfSections(); ++s) {
        Section& sec = sections_[size_t(s)];
        for (int r = 0; r < sec.rows(); ++r)
            sec.heights[size_t(r)] = heightForRow(IndexPath{s, r});
        retop(sec, 0);
    }
    layoutSubviews();
}

// Applies a batch in which deleted and reloaded indexes count in the list as it was, and inserted
// ones in the list as it will be. The data source must already hold the new data, because heights
// and counts are asked for on the way. Any mismatch that is found ends in a full rebuild().
void TableView::applyUpdates(Updates u)
{
    if (u.reloadAll || !dataSource_) {
        rebuild();
        return;
    }
    // Sorting serves the binary searches, the counting of earlier deletions and the insert loops,
    // which rely on ascending order.
    sortUnique(u.insertedRows);
    sortUnique(u.deletedRows);
    sortUnique(u.reloadedRows);
    sortUnique(u.insertedSections);
    sortUnique(u.deletedSections);
    sortUnique(u.reloadedSections);
    hideDeleteConfirmation();
    const int oldCount = numberOfSections();
    QPointer<TableView> self(this);
    auto fallBack = [this](const QString& why) {
        platform::log(QStringLiteral("TableView: %1; reloading the whole list").arg(why));
        rebuild();
    };
    // Deletions are checked before anything is altered, while sections_ still has the old
    // numbering they refer to.
    for (int s : u.deletedSections)
        if (s < 0 || s >= oldCount)
            return fallBack(QStringLiteral("deleted section %1 does not exist").arg(s));
    for (const IndexPath& ip : u.deletedRows)
        if (!hasRow(ip))
            return fallBack(QStringLiteral("deleted row %1 of section %2 does not exist").arg(ip.row).arg(ip.section));

    // Where a section and a row of before stand now (-1 / nullopt: gone).
    auto newSection = [&u](int s) {
        if (contains(u.deletedSections, s))
            return -1;
        // First the deleted sections before s are subtracted, then each insertion at or before the
        // running index moves it on by one. With section 1 deleted and 0 and 2 inserted, old
        // section 3 becomes 2, then 3, then 4.
        int n = s - int(std::lower_bound(u.deletedSections.begin(), u.deletedSections.end(), s)
                        - u.deletedSections.begin());
        for (int ins : u.insertedSections)
            if (ins <= n)
                ++n;
        return n;
    };
    auto newRow = [&](const IndexPath& ip) -> std::optional<IndexPath> {
        const int ns = newSection(ip.section);
        // Rows of a reloaded section count as gone too, because that section is measured anew and
        // its old row numbers mean nothing afterwards.
        if (ns < 0 || contains(u.reloadedSections, ip.section) || contains(u.deletedRows, ip))
            return std::nullopt;
        // The same arithmetic within a section: with rows 1 and 2 deleted and row 0 inserted, old
        // row 5 becomes 3 and then 4.
        int r = ip.row - int(std::lower_bound(u.deletedRows.begin(), u.deletedRows.end(), ip)
                             - std::lower_bound(u.deletedRows.begin(), u.deletedRows.end(), IndexPath{ip.section, 0}));
        for (auto it = std::lower_bound(u.insertedRows.begin(), u.insertedRows.end(), IndexPath{ns, 0});
             it != u.insertedRows.end() && it->section == ns; ++it)
            if (it->row <= r)
                ++r;
        return IndexPath{ns, r};
    };

    // From here until the sections are placed, visible_ and sections_ disagree, so tile() must not
    // run.
    updating_ = true;
    // Cells and selections follow their rows; cells of rows that went or reload go back.
    std::map<IndexPath, QPointer<TableViewCell>> moved;
    std::vector<TableViewCell*> gone;
    for (auto& [ip, c] : visible_) {
        if (!c)
            continue;
        const auto n = newRow(ip);
        // A reloaded row gives up its cell although the row remains; tile() then finds the gap and
        // asks the data source for the row again.
        if (!n || contains(u.reloadedRows, ip))
            gone.push_back(c);
        else
            moved[*n] = c;
    }
    visible_ = std::move(moved); // placed once the rows are
    for (TableViewCell* c : gone)
        recycle(c);
    // Worked out now but stored only after the counts are checked, so an earlier fallback still
    // sees the old selection.
    std::set<IndexPath> selected;
    for (const IndexPath& ip : selected_)
        if (auto n = newRow(ip))
            selected.insert(*n);

    // The sections of now: kept ones (rows deleted), then the inserted ones.
    std::vector<Section> next;
    std::vector<int> from; // per section of now: its index before, or -1 when new
    for (int s = 0; s < oldCount; ++s) {
        Section& sec = sections_[size_t(s)];
        if (contains(u.deletedSections, s)) {
            dropSectionViews(sec);
            continue;
        }
        // The deletions of one section are those from row 0 of it up to row 0 of the next, a
        // contiguous stretch because the list is sorted by section first.
        auto first = std::lower_bound(u.deletedRows.begin(), u.deletedRows.end(), IndexPath{s, 0});
        auto last = std::lower_bound(u.deletedRows.begin(), u.deletedRows.end(), IndexPath{s + 1, 0});
        // Erased from the last to the first, so that the remaining indexes still point at the
        // right rows: for rows 1 and 3, row 3 goes first.
        for (auto it = last; it != first;) {
            --it;
            sec.heights.erase(sec.heights.begin() + it->row);
        }
        if (first != last)
            retop(sec, first->row);
        next.push_back(std::move(sec));
        from.push_back(s);
    }
    sections_.clear();
    for (int ins : u.insertedSections) {
        // An index equal to the size appends. Going upwards, each section lands directly at its
        // final index.
        if (ins < 0 || ins > int(next.size())) {
            // The kept sections go back into sections_ first, so that rebuild() finds their header
            // and footer views and drops them.
            sections_ = std::move(next);
            updating_ = false;
            return fallBack(QStringLiteral("inserted section %1 is out of range").arg(ins));
        }
        // Only a placeholder for now. It is measured below, once all sections have their final
        // numbers, since the data source is asked by those.
        next.insert(next.begin() + ins, Section{});
        from.insert(from.begin() + ins, -1);
    }
    sections_ = std::move(next);
    for (int s = 0; s < numberOfSections() && self; ++s) {
        Section& sec = sections_[size_t(s)];
        // New and reloaded sections are measured whole, which takes in any rows inserted into
        // them; the row loop below therefore skips them.
        if (from[size_t(s)] < 0 || contains(u.reloadedSections, from[size_t(s)])) {
            dropSectionViews(sec);
            sections_[size_t(s)] = makeSection(s);
        }
    }
    if (!self)
        return;
    for (const IndexPath& ip : u.insertedRows) {
        // A row equal to the current count appends. Ascending order again makes each given index
        // the final one at the moment it is used.
        if (ip.section < 0 || ip.section >= numberOfSections() || ip.row < 0
            || ip.row > numberOfRows(ip.section)) {
            updating_ = false;
            return fallBack(QStringLiteral("inserted row %1 of section %2 is out of range").arg(ip.row).arg(ip.section));
        }
        if (from[size_t(ip.section)] < 0 || contains(u.reloadedSections, from[size_t(ip.section)]))
            continue; // made whole above
        Section& sec = sections_[size_t(ip.section)];
        sec.heights.insert(sec.heights.begin() + ip.row, heightForRow(ip));
        retop(sec, ip.row);
    }
    // Reloaded rows come in old numbering, so the path is translated before the height is asked
    // for; rows that went, or that never existed, are passed over.
    for (const IndexPath& ip : u.reloadedRows)
        if (auto n = newRow(ip); n && hasRow(*n)) {
            Section& sec = sections_[size_t(n->section)];
            sec.heights[size_t(n->row)] = heightForRow(*n);
            retop(sec, n->row);
        }
    if (!self)
        return;
    // The data source must now agree with the list; if it does not, a whole reload mends it.
    const int count = qMax(0, dataSource_->numberOfSections(*this));
    // If a section had 5 rows and one was deleted, the data source has to report 4 now; any other
    // number leads to a full reload.
    bool agrees = count == numberOfSections();
    for (int s = 0; agrees && s < count; ++s)
        agrees = qMax(0, dataSource_->numberOfRows(*this, s)) == numberOfRows(s);
    if (!self)
        return;
    // Stored before the fallback below, because rebuild() keeps selections by index path and
    // should start from the shifted ones.
    selected_ = std::move(selected);
    if (!agrees) {
        updating_ = false;
        return fallBack(QStringLiteral("the data source's row counts do not match the changes"));
    }
    // Changes to rows alone do not ask for the index titles again.
    if (!u.insertedSections.empty() || !u.deletedSections.empty() || !u.reloadedSections.empty())
        updateIndex();
    placeSections();
    // Kept cells move to their new rows before tiling, so the data source is asked only for rows
    // that still lack a cell.
    for (auto& [ip, c] : visible_)
        if (c)
            placeCell(c, ip);
    updating_ = false;
    clampOffset();
    tile();
}

// Lookups ----------------------------------------------------------------------------

TableViewCell* TableView::cellForRow(const IndexPath& ip) const { return pool_.shownAt(visible_, ip); }

// Gives nullopt for a resting cell, even though the cell still remembers the path of its last row.
std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell* cell) const
{
    return pool_.pathOf(visible_, cell);
}

// Only y matters, so a point beside the rows still finds one.
std::optional<IndexPath> TableView::indexPathForRowAt(const Point& point) const { return rowAtY(point.y()); }

QList<TableViewCell*> TableView::visibleCells() const
{
    QList<TableViewCell*> out;
    // visible_ also holds cells in the margin around the screen and the one that has the keyboard,
    // so cells outside the actual view are filtered out here.
    const double top = contentOffset().y(), bottom = top + height();
    for (const auto& [ip, c] : visible_)
        if (c && c->frame().bottom() > top && c->frame().top() < bottom)
            out << c.data();
    return out;
}

QList<IndexPath> TableView::indexPathsForVisibleRows() const
{
    QList<IndexPath> out;
    for (TableViewCell* c : visibleCells())
        out << c->indexPath_;
    return out;
}

// Reads the texts of a row even when it is off screen, by borrowing a cell from the data source,
// laying it out like a shown one and recycling it afterwards. Empty if the row does not exist or
// no cell is given.
QStringList TableView::textsForRow(const IndexPath& ip)
{
    if (!hasRow(ip))
        return {};
    if (TableViewCell* c = cellForRow(ip))
        return c->texts();
    if (!dataSource_)
        return {};
    QPointer<TableView> self(this);
    QPointer<TableViewCell> cell = dataSource_->cellForRow(*this, ip);
    if (!self || !cell)
        return {};
    if (pool_.pathOf(visible_, cell))
        return cell->texts(); // one cell handed out for several rows
    // The data source may have handed back a cell that was still resting. It has to leave the pool
    // first, or put() would take it for resting already and ignore it.
    pool_.unrest(cell);
    if (cell->parentWidget() != contentView())
        addSubview(cell);
    configureCell(cell, ip);
    cell->setFrame(Rect(0, 0, width(), sections_[size_t(ip.section)].heights[size_t(ip.row)]));
    cell->layoutSubviews();
    const QStringList texts = cell->texts();
    recycle(cell);
    return texts;
}

// A null rectangle stands for a row that does not exist; scrollToRow() depends on that to do
// nothing.
Rect TableView::rectForRow(const IndexPath& ip) const
{
    if (!hasRow(ip))
        return Rect();
    return Rect(0, rowTop(ip), width(), sections_[size_t(ip.section)].heights[size_t(ip.row)]);
}

Rect TableView::rectForHeader(int section) const
{
    if (section < 0 || section >= numberOfSections())
        return Rect();
    const Section& s = sections_[size_t(section)];
    return Rect(0, s.top, width(), s.headerHeight);
}

// Covers the header, the rows and the footer of the section.
Rect TableView::rectForSection(int section) const
{
    if (section < 0 || section >= numberOfSections())
        return Rect();
    const Section& s = sections_[size_t(section)];
    return Rect(0, s.top, width(), s.bottom() - s.top);
}

View* TableView::headerViewForSection(int section) const
{
    if (section < 0 || section >= numberOfSections())
        return nullptr;
    // A query that may create the view: for a section that has not been near the screen yet, the
    // delegate is asked here. It can shorten the list while doing so, hence the second range
    // check.
    const_cast<TableView*>(this)->makeSectionViews(section);
    return section < numberOfSections() ? sections_[size_t(section)].header.data() : nullptr;
}

View* TableView::footerViewForSection(int section) const
{
    if (section < 0 || section >= numberOfSections())
        return nullptr;
    const_cast<TableView*>(this)->makeSectionViews(section);
    return section < numberOfSections() ? sections_[size_t(section)].footer.data() : nullptr;
}

// Positions are reckoned within the area between the top and bottom insets. For a row from 1000 to
// 1044 in a 600-point view with a top inset of 64, Bottom gives 1044 - 64 - 536 = 444.
void TableView::scrollToRow(const IndexPath& ip, ScrollPosition position, bool animated)
{
    const Rect r = rectForRow(ip);
    if (r.isNull())
        return;
    const double visibleH = height() - contentInset().top - contentInset().bottom;
    double y = contentOffset().y();
    switch (position) {
    case ScrollPosition::Top:
        y = r.top() - contentInset().top;
        break;
    case ScrollPosition::Middle:
        y = r.center().y() - contentInset().top - visibleH / 2;
        break;
    case ScrollPosition::Bottom:
        y = r.bottom() - contentInset().top - visibleH;
        break;
    case ScrollPosition::None:
        // Moves by the least distance that shows the row, and not at all if it is fully in view.
        if (r.top() < y + contentInset().top)
            y = r.top() - contentInset().top;
        else if (r.bottom() > y + contentInset().top + visibleH)
            y = r.bottom() - contentInset().top - visibleH;
        break;
    }
    // Clamped because a row near either end may not be able to reach the position asked for.
    setContentOffset(clamp(Point(contentOffset().x(), y)), animated);
}

// Selection ----------------------------------------------------------------------------

void TableView::selectRow(const IndexPath& ip, bool animated, ScrollPosition position)
{
    if (!hasRow(ip))
        return;
    // Selecting from code does not call the delegate; the callbacks belong to tapRow().
    const bool multi = allowsMultipleSelection || (editing_ && allowsMultipleSelectionDuringEditing);
    if (!multi) {
        // Loops over a copy, so a change to selected_ during the loop does no harm.
        for (const IndexPath& old : std::set<IndexPath>(selected_))
            if (old != ip)
                if (TableViewCell* c = cellForRow(old))
                    c->setSelected(false, animated);
        selected_.clear();
    }
    selected_.insert(ip);
    if (TableViewCell* cell = cellForRow(ip))
        cell->setSelected(true, animated);
    if (position != ScrollPosition::None)
        scrollToRow(ip, position, animated);
}

void TableView::deselectRow(const IndexPath& ip, bool animated)
{
    // The selection is removed even when the row has no cell at the moment.
    selected_.erase(ip);
    if (TableViewCell* cell = cellForRow(ip))
        cell->setSelected(false, animated);
}

std::optional<IndexPath> TableView::indexPathForSelectedRow() const
{
    if (selected_.empty())
        return std::nullopt;
    // With several rows selected this is the first one in list order.
    return *selected_.begin();
}

QList<IndexPath> TableView::indexPathsForSelectedRows() const { return QList<IndexPath>(selected_.begin(), selected_.end()); }

void TableView::tapRow(const IndexPath& ipIn)
{
    if (!hasRow(ipIn))
        return;
    if (swiped_) {
        // A tap anywhere closes the delete button first.
        hideDeleteConfirmation();
        return;
    }
    // Selecting several rows while editing is allowed by its own flag, even if
    // allowsSelectionDuringEditing is off.
    const bool multiEditing = editing_ && allowsMultipleSelectionDuringEditing;
    if (editing_ && !allowsSelectionDuringEditing && !multiEditing)
        return;
    if (!editing_ && !allowsSelection)
        return;
    IndexPath ip = ipIn;
    QPointer<TableView> self(this);
    const bool multi = allowsMultipleSelection || multiEditing;
    // Where several rows may be selected, a tap on a selected row takes it out again.
    if (multi && selected_.count(ip)) {
        deselectRow(ip, false);
        if (tableDelegate_)
            tableDelegate_->didDeselectRow(*this, ip);
        return;
    }
    if (tableDelegate_) {
        // The delegate may refuse the tap or name another row. As it may also have changed the
        // list, the chosen row is checked once more.
        auto chosen = tableDelegate_->willSelectRow(*this, ip);
        if (!self || !chosen || !hasRow(*chosen))
            return;
        ip = *chosen;
    }
    if (!multi) {
        // A copy again, since deselectRow() erases from selected_ inside the loop and the delegate
        // may alter it too.
        const std::set<IndexPath> old = selected_;
        for (const IndexPath& o : old)
            if (o != ip) {
                deselectRow(o, false);
                if (tableDelegate_)
                    tableDelegate_->didDeselectRow(*this, o);
                if (!self)
                    return;
            }
    }
    // Tapping the row that is already selected in single selection still reports didSelectRow().
    selectRow(ip, false);
    if (tableDelegate_)
        tableDelegate_->didSelectRow(*this, ip);
}

void TableView::cellTapped(TableViewCell* cell)
{
    // A row's tap is an action as a control's is: what it sets going (a
    // request, a step taken a moment later) holds the list, which takes no
    // further tap until that work is done.
    if (auto ip = indexPathForCell(cell))
        platform::ActionHold::tap(this, [&] { tapRow(*ip); });
}

void TableView::cellSwiped(TableViewCell* cell)
{
    const auto ip = indexPathForCell(cell);
    if (!ip)
        return;
    // A row that edits without the minus mark (a picker's rows, their own
    // tick at the left) takes a tap there as anywhere else on it.
    if (tableDelegate_ && tableDelegate_->editingStyleForRow(*this, *ip) == CellEditingStyle::None) {
        cellTapped(cell);
        return;
    }
    swipeToDelete(*ip);
}

// Editing ----------------------------------------------------------------------------------

void TableView::setEditing(bool editing, bool animated)
{
    if (editing_ == editing)
        return;
    editing_ = editing;
    hideDeleteConfirmation();
    // Leaving editing clears the selection, and entering it keeps what was selected before. Rows
    // without a cell get the new state from configureCell() when they appear.
    if (!editing)
        selected_.clear();
    const bool multi = editing_ && allowsMultipleSelectionDuringEditing;
    for (auto& [ip, c] : visible_)
        if (c) {
            c->multiSelect_ = multi;
            c->setEditing(editing_ && dataSource_ && dataSource_->canEditRow(*this, ip), animated);
            c->setSelected(selected_.count(ip) > 0);
        }
}

// Opens the delete button on a row and returns whether it did. The row has to be editable with the
// Delete style, and the table must not be in multiple-selection editing.
bool TableView::swipeToDelete(const IndexPath& ip)
{
    if (!hasRow(ip) || !dataSource_ || !dataSource_->canEditRow(*this, ip))
        return false;
    if (editing_ && allowsMultipleSelectionDuringEditing)
        return false;
    const CellEditingStyle style =
        tableDelegate_ ? tableDelegate_->editingStyleForRow(*this, ip) : CellEditingStyle::Delete;
    if (style != CellEditingStyle::Delete)
        return false;
    // A finger swipes a row it sees.
    if (!cellForRow(ip))
        scrollToRow(ip, ScrollPosition::None, false);
    // Looked up after the scroll, which may have given the row its cell.
    TableViewCell* cell = cellForRow(ip);
    if (!cell)
        return false;
    // At most one row has its delete button open.
    if (swiped_ && swiped_ != cell)
        hideDeleteConfirmation();
    const QString title = tableDelegate_ ? tableDelegate_->titleForDeleteConfirmationButton(*this, ip)
                                         : QStringLiteral("删除");
    // Reported only outside editing mode, under the same condition as didEndEditingRow() in
    // confirmDelete().
    if (tableDelegate_ && !editing_)
        tableDelegate_->willBeginEditingRow(*this, ip);
    cell->showDeleteConfirmation(title.isEmpty() ? QStringLiteral("删除") : title);
    swiped_ = cell;
    return true;
}

Button* TableView::deleteConfirmationButton() const { return swiped_ ? swiped_->deleteButton_ : nullptr; }

bool TableView::confirmDelete()
{
    if (!swiped_)
        return false;
    // The path is read first, because closing the button resets swiped_.
    auto ip = indexPathForCell(swiped_);
    hideDeleteConfirmation();
    if (!ip || !dataSource_)
        return false;
    QPointer<TableView> self(this);
    // The table removes nothing itself; the data source deletes its data and then calls
    // deleteRows() or reloads. The list may be gone after the call, hence the check that follows.
    dataSource_->commitEditingStyle(*this, CellEditingStyle::Delete, *ip);
    if (self && tableDelegate_ && !editing_)
        tableDelegate_->didEndEditingRow(*this, *ip);
    return true;
}

// May be called at any time; with no button open it changes nothing.
void TableView::hideDeleteConfirmation()
{
    if (swiped_)
        swiped_->hideDeleteConfirmation();
    swiped_ = nullptr;
}

int TableView::tapSectionIndex(int index)
{
    if (!dataSource_ || index < 0 || index >= indexTitles_.size())
        return -1;
    // The data source maps the letter to a section, so there need not be one letter per section.
    const int section = dataSource_->sectionForSectionIndexTitle(*this, indexTitles_[index], index);
    if (section < 0 || section >= numberOfSections())
        return -1;
    const Rect r = rectForHeader(section);
    // Puts the section's header just below the top inset, or as near as the end of the list
    // allows.
    setContentOffset(clamp(Point(contentOffset().x(), r.top() - contentInset().top)), false);
    return section;
}

} // namespace ui

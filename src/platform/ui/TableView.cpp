/*
 * Shows sections of rows in a scroll view, with a cell widget for each row, on screen or not.
 * rebuild() asks the data source and delegate for counts, views and heights and fills sections_;
 * layoutRows() turns the heights into the frames and row tops that the lookup and scroll methods
 * read. Row and section changes all end in a full rebuild, which waits while an update batch is
 * open. Selection is kept in selected_ by index path, apart from the cells, so it outlives them.
 */
#include "platform/ui/TableView.h"

#include "platform/ui/SectionedCells_p.h"

#include "platform/core/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Font.h"

#include <QMouseEvent>
#include <QPainter>

namespace ui {

namespace {

//! The letters down the right edge of an indexed list.
class SectionIndexView : public View {
public:
    // The table is held in a QPointer apart from the parent, and hit() tests it before use.
    SectionIndexView(TableView* table, QWidget* parent) : View(parent), table_(table) {}
    QStringList titles;
    QColor color;
    QColor background;
    int indexAt(double y) const
    {
        if (titles.isEmpty())
            return -1;
        // Rows are 16 high at most and shrink to fit, and the block is centred. With 26 titles in
        // a height of 568 the rows take 416, so the first starts at 76 and y = 100 gives int(24 /
        // 16) = 1.
        const double rowH = qMin(16.0, height() / titles.size());
        const double top = (height() - rowH * titles.size()) / 2;
        const int i = int((y - top) / rowH);
        return i >= 0 && i < titles.size() ? i : -1;
    }
    Rect titleRect(int i) const
    {
        // Must match the geometry in indexAt(), or a touch would pick another letter than the one
        // drawn there. The qMax avoids a division by zero without titles.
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
        e->accept();
        hit(e->position().y());
    }
    // Dragging along the letters jumps from section to section as the pointer moves.
    void mouseMoveEvent(QMouseEvent* e) override { hit(e->position().y()); }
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
        // Plain headers are opaque because didScroll() pins them while rows pass underneath;
        // grouped ones let the table's background through.
        setBackgroundColor(grouped ? QColor(0, 0, 0, 0) : QColor(247, 247, 247));
    }
    void paintContent(QPainter& p) override
    {
        p.setPen(QColor(109, 109, 114));
        p.setFont(grouped_ ? Font::systemFont(footer_ ? 13 : 14) : Font::boldSystemFont(14));
        // Grouped titles keep close to their rows: a header 38 high has its text between 14 and
        // 34, a footer between 4 and 24. Plain titles are centred over the full height.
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

TableView::TableView(const Rect& frame, TableViewStyle style, QWidget* parent) : ScrollView(frame, parent), style_(style)
{
    setBackgroundColor(style == TableViewStyle::Grouped ? Colors::groupedBackground() : Qt::white);
    alwaysBounceVertical = true;
    auto* index = new SectionIndexView(this, nullptr);
    // Made a child of the table itself instead of going through addSubview(), so the letters stay
    // in place while the rows scroll.
    index->setParent(this);
    index->setHidden(true);
    indexView_ = index;
}

TableView::~TableView()
{
    for (auto& list : reusePool_)
        list.clear();
}

void TableView::setDelegate(TableViewDelegate* delegate)
{
    // Kept here for the row and section questions, while the base class gets the same object for
    // the scrolling ones.
    tableDelegate_ = delegate;
    ScrollView::setDelegate(delegate);
}

void TableView::setSeparatorStyle(CellSeparatorStyle style)
{
    // The cells get the separator settings in layoutRows(), so a change needs a new layout.
    separatorStyle_ = style;
    layoutRows();
}

void TableView::setSeparatorColor(const QColor& color)
{
    separatorColor_ = color;
    layoutRows();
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

// The table deletes the view it replaces, but setting the same view again keeps it. layoutRows()
// reads the view's own height, so that should be set beforehand; a later change shows after the
// next layout.
void TableView::setTableHeaderView(View* view)
{
    if (header_ && header_ != view)
        header_->deleteLater();
    header_ = view;
    if (view)
        addSubview(view);
    layoutRows();
}

void TableView::setTableFooterView(View* view)
{
    if (footer_ && footer_ != view)
        footer_->deleteLater();
    footer_ = view;
    if (view)
        addSubview(view);
    layoutRows();
}

void TableView::setBackgroundView(View* view)
{
    if (background_ && background_ != view)
        background_->deleteLater();
    background_ = view;
    if (view) {
        // Calls the plain View version, so that the background is placed in the table itself and
        // not among the scrolled rows.
        View::addSubview(view);
        view->lower();
        view->setFrame(bounds());
    }
}

// Gives null when the pool has no cell of this kind left, and the caller then makes one itself.
TableViewCell* TableView::dequeueReusableCell(const QString& identifier)
{
    auto it = reusePool_.find(identifier);
    if (it == reusePool_.end())
        return nullptr;
    while (!it->isEmpty()) {
        QPointer<TableViewCell> cell = it->takeLast();
        // The pool doesn't keep cells alive, so entries whose cell was destroyed are passed over.
        if (!cell)
            continue;
        cell->prepareForReuse();
        return cell;
    }
    return nullptr;
}

void TableView::registerCell(const QString& identifier, std::function<TableViewCell*()> factory)
{
    factories_.insert(identifier, std::move(factory));
}

// Falls back on the registered factory when the pool is empty. The index path plays no part in the
// choice.
TableViewCell* TableView::dequeueReusableCell(const QString& identifier, const IndexPath&)
{
    if (TableViewCell* c = dequeueReusableCell(identifier))
        return c;
    auto f = factories_.find(identifier);
    if (f == factories_.end() || !*f)
        return nullptr;
    TableViewCell* cell = (*f)();
    // Without the identifier, recycle() would delete the cell instead of pooling it.
    if (cell)
        cell->reuse_ = identifier;
    return cell;
}

// A cell without an identifier could not be found again, so it is deleted; the others wait hidden
// in the pool.
void TableView::recycle(TableViewCell* cell)
{
    if (!cell)
        return;
    cell->setHidden(true);
    if (cell->reuse_.isEmpty()) {
        cell->deleteLater();
        return;
    }
    reusePool_[cell->reuse_].append(cell);
}

int TableView::numberOfRows(int section) const
{
    return section >= 0 && section < int(sections_.size()) ? int(sections_[size_t(section)].cells.size()) : 0;
}

// Builds all sections anew. The old cells go to the pool before the data source is asked for new
// ones, so that cellForRow() can dequeue them again.
void TableView::rebuild()
{
    // The swiped cell is about to be recycled and must not keep its delete button.
    hideDeleteConfirmation();
    for (Section& s : sections_) {
        for (auto& c : s.cells)
            recycle(c);
        for (View* v : {s.header.data(), s.footer.data()})
            if (v) {
                // deleteLater() acts only once control is back in the event loop, so the view is
                // hidden at once. Custom views from the delegate are deleted here too, so it has
                // to supply new ones for each rebuild.
                v->setHidden(true);
                v->deleteLater();
            }
    }
    sections_.clear();
    if (!dataSource_) {
        layoutRows();
        return;
    }
    const int count = qMax(0, dataSource_->numberOfSections(*this));
    // Sized in full before the loop, so filling one section doesn't move the others in memory and
    // the reference sec stays valid.
    sections_.resize(size_t(count));
    const bool multi = editing_ && allowsMultipleSelectionDuringEditing;
    for (int s = 0; s < count; ++s) {
        Section& sec = sections_[size_t(s)];
        const QString headerTitle = dataSource_->titleForHeader(*this, s);
        const QString footerTitle = dataSource_->titleForFooter(*this, s);
        View* customHeader = tableDelegate_ ? tableDelegate_->viewForHeader(*this, s) : nullptr;
        View* customFooter = tableDelegate_ ? tableDelegate_->viewForFooter(*this, s) : nullptr;
        // A negative height means not given: the delegate is asked first, then the table-wide
        // property, then the style decides. Zero is a real answer and leaves no room for a header.
        double hh = tableDelegate_ ? tableDelegate_->heightForHeader(*this, s) : -1;
        if (hh < 0)
            hh = sectionHeaderHeight;
        // An untitled grouped section gets 35 if it is the first and 18 otherwise, which leaves a
        // gap between groups; an untitled plain one without a custom view gets nothing.
        if (hh < 0) {
            if (style_ == TableViewStyle::Plain)
                hh = (!headerTitle.isEmpty() || customHeader) ? 22 : 0;
            else
                hh = !headerTitle.isEmpty() ? 38 : (s == 0 ? 35 : 18);
        }
        double fh = tableDelegate_ ? tableDelegate_->heightForFooter(*this, s) : -1;
        if (fh < 0)
            fh = sectionFooterHeight;
        if (fh < 0) {
            if (style_ == TableViewStyle::Plain)
                fh = (!footerTitle.isEmpty() || customFooter) ? 22 : 0;
            else
                fh = !footerTitle.isEmpty() ? 30 : 18;
        }
        sec.headerHeight = hh;
        sec.footerHeight = fh;
        // A custom view wins over the title, even at height zero, while a title view is only made
        // when there is room for it.
        sec.header = customHeader ? customHeader
                                  : (!headerTitle.isEmpty() && hh > 0
                                         ? new HeaderTitleView(headerTitle, style_ == TableViewStyle::Grouped, false)
                                         : nullptr);
        sec.footer = customFooter ? customFooter
                                  : (!footerTitle.isEmpty() && fh > 0
                                         ? new HeaderTitleView(footerTitle, style_ == TableViewStyle::Grouped, true)
                                         : nullptr);
        for (View* v : {sec.header.data(), sec.footer.data()})
            if (v) {
                addSubview(v);
                v->setHidden(false);
            }
        const int rows = qMax(0, dataSource_->numberOfRows(*this, s));
        for (int r = 0; r < rows; ++r) {
            const IndexPath ip{s, r};
            TableViewCell* cell = dataSource_->cellForRow(*this, ip);
            if (!cell) {
                // A data source that gives no cell gets an empty row, not a crash.
                platform::log(QStringLiteral("TableView: no cell for row %1 of section %2").arg(r).arg(s));
                cell = new TableViewCell();
            }
            // A data source may return a cell it kept itself instead of dequeuing it. Left in the
            // pool, that cell could be handed out again for a second row.
            for (auto& list : reusePool_)
                list.removeAll(cell);
            // A pooled cell is still in the content view, so it needn't be added again.
            if (cell->parentWidget() != contentView())
                addSubview(cell);
            cell->setHidden(false);
            // A reused cell still has the state of its former row, so path, editing and selection
            // are all set afresh.
            cell->indexPath_ = ip;
            cell->multiSelect_ = multi;
            cell->setEditing(editing_ && dataSource_->canEditRow(*this, ip));
            cell->setSelected(selected_.count(ip) > 0);
            double h = tableDelegate_ ? tableDelegate_->heightForRow(*this, ip) : -1;
            if (h < 0)
                h = rowHeight;
            // cells and heights run in parallel, with one entry per row in each, and layoutRows()
            // relies on that.
            sec.cells.push_back(cell);
            sec.heights.push_back(h);
        }
    }
    // Selections of rows that no longer exist go.
    for (auto it = selected_.begin(); it != selected_.end();) {
        // erase() returns the next element, so the iterator moves on only in the other branch.
        if (it->section >= count || it->row >= numberOfRows(it->section))
            it = selected_.erase(it);
        else
            ++it;
    }
    updateIndex();
    layoutRows();
    // Comes after layoutRows(), so the delegate sees each cell with its frame set. It is called
    // for every row, not just those on screen.
    if (tableDelegate_)
        for (int s = 0; s < count; ++s)
            for (size_t r = 0; r < sections_[size_t(s)].cells.size(); ++r)
                if (auto* c = sections_[size_t(s)].cells[r].data())
                    tableDelegate_->willDisplayCell(*this, *c, IndexPath{s, int(r)});
}

// Stacks everything from the top. With a table header of 44, a section header of 22 and rows of
// 44, the section starts at 44 and its rows at 66 and 110.
void TableView::layoutRows()
{
    const double w = width();
    double y = 0;
    if (header_) {
        header_->setFrame(Rect(0, 0, w, header_->height()));
        y = header_->height();
    }
    for (size_t s = 0; s < sections_.size(); ++s) {
        Section& sec = sections_[s];
        // Keeps the header's place in the flow, which didScroll() needs after it has moved the
        // header itself.
        sec.top = y;
        if (sec.header)
            sec.header->setFrame(Rect(0, y, w, sec.headerHeight));
        y += sec.headerHeight;
        sec.rowTops.assign(sec.cells.size(), 0);
        for (size_t r = 0; r < sec.cells.size(); ++r) {
            sec.rowTops[r] = y;
            // The cell may have been destroyed, but its height still counts below, so the other
            // rows keep their places.
            if (TableViewCell* c = sec.cells[r]) {
                c->separatorVisible_ = separatorStyle_ != CellSeparatorStyle::None;
                c->separatorColor_ = separatorColor_;
                // An inset that still has its default of 15 and 0 isn't passed on, so a cell can
                // keep one of its own.
                if (separatorInset.left != 15 || separatorInset.right != 0)
                    c->separatorInset = separatorInset;
                c->setFrame(Rect(0, y, w, sec.heights[r]));
                c->layoutSubviews();
                c->update();
            }
            y += sec.heights[r];
        }
        if (sec.footer)
            sec.footer->setFrame(Rect(0, y, w, sec.footerHeight));
        y += sec.footerHeight;
    }
    if (footer_) {
        footer_->setFrame(Rect(0, y, w, footer_->height()));
        y += footer_->height();
    }
    contentHeight_ = y;
    setContentSize(Size(w, y));
    if (indexView_) {
        // The strip lies over the right edge of the rows and is raised because rows may have been
        // added since.
        indexView_->setFrame(Rect(w - 16, 0, 16, height()));
        indexView_->raise();
    }
}

double TableView::contentHeight() const { return contentHeight_; }

void TableView::layoutSubviews()
{
    if (background_)
        background_->setFrame(bounds());
    layoutRows();
}

void TableView::didScroll()
{
    // Plain-style headers stay at the top while their section scrolls under them.
    if (style_ != TableViewStyle::Plain)
        return;
    // The content position at the upper edge of the visible area, below the inset.
    const double top = contentOffset().y() + contentInset().top;
    for (Section& sec : sections_) {
        if (!sec.header)
            continue;
        // End of the section's rows, without its footer.
        double end = sec.top + sec.headerHeight;
        for (double h : sec.heights)
            end += h;
        // The header follows the top edge but stays within its section. With the section at 100, a
        // header of 22 and rows of 88, the end is 210 and the limit 188: a top of 50 gives 100,
        // 150 gives 150, and 200 gives 188, so the header is pushed out with its last row.
        const double y = qBound(sec.top, top, qMax(sec.top, end - sec.headerHeight));
        sec.header->setFrame(Rect(0, y, width(), sec.headerHeight));
        sec.header->raise();
    }
}

// Asks the data source for the titles again on each call. The copy in indexTitles_ is what
// tapSectionIndex() checks its index against.
void TableView::updateIndex()
{
    auto* index = static_cast<SectionIndexView*>(indexView_);
    indexTitles_ = dataSource_ ? dataSource_->sectionIndexTitles(*this) : QStringList();
    index->titles = indexTitles_;
    index->color = indexColor_;
    index->background = indexBackground_;
    index->setHidden(indexTitles_.isEmpty());
    index->update();
}

void TableView::reloadData()
{
    // Inside a batch nothing happens yet; the outermost endUpdates() does one rebuild for all the
    // changes.
    if (updateDepth_ > 0)
        return;
    rebuild();
}

// Reloads the whole table without animation, whichever sections are named.
void TableView::reloadSections(const QList<int>&, RowAnimation) { reloadData(); }

// The rows are read from the data source in the rebuild, so it must already contain the new ones.
// The list itself serves to move the selection.
void TableView::insertRows(const QList<IndexPath>& rows, RowAnimation)
{
    // Only logs; the reload goes ahead all the same.
    if (dataSource_ && updateDepth_ == 0)
        for (const IndexPath& ip : rows)
            if (ip.section >= numberOfSections())
                platform::log(QStringLiteral("TableView: inserted row in missing section %1").arg(ip.section));
    // Rows below the inserted ones move down with their selection.
    std::set<IndexPath> moved;
    // Each inserted row is compared with the selection as moved so far. With row 2 selected,
    // inserting rows 0 and 3 moves it to 3 and then to 4.
    for (IndexPath ip : selected_) {
        for (const IndexPath& ins : rows)
            if (ins.section == ip.section && ins.row <= ip.row)
                ++ip.row;
        moved.insert(ip);
    }
    selected_ = moved;
    reloadData();
}

// Drops the selection of deleted rows and moves up those below. As with inserts, the data source
// must have changed before the rebuild.
void TableView::deleteRows(const QList<IndexPath>& rows, RowAnimation)
{
    std::set<IndexPath> kept;
    for (IndexPath ip : selected_) {
        if (rows.contains(ip))
            continue;
        // Counted against the original row, so the order of the list doesn't matter: with row 5
        // selected, deleting 1 and 3 leaves row 3 selected.
        int shift = 0;
        for (const IndexPath& del : rows)
            if (del.section == ip.section && del.row < ip.row)
                ++shift;
        ip.row -= shift;
        kept.insert(ip);
    }
    selected_ = kept;
    reloadData();
}

void TableView::reloadRows(const QList<IndexPath>&, RowAnimation) { reloadData(); }
void TableView::insertSections(const QList<int>&, RowAnimation) { reloadData(); }
void TableView::deleteSections(const QList<int>&, RowAnimation) { reloadData(); }

void TableView::beginUpdates() { ++updateDepth_; }

void TableView::endUpdates()
{
    // Batches nest, and just the outermost end rebuilds. An end without a matching begin is
    // ignored, so the depth can't go below zero.
    if (updateDepth_ > 0 && --updateDepth_ == 0)
        rebuild();
}

TableViewCell* TableView::cellForRow(const IndexPath& ip) const
{
    // Gives null for a path out of range, which callers use to test whether a row exists.
    return detail::cellAt(sections_, ip, [this](int section) { return numberOfRows(section); });
}

// Searches all the rows; a cell that waits in the pool belongs to none and gives no path.
std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell* cell) const
{
    return detail::indexPathOf(sections_, cell);
}

std::optional<IndexPath> TableView::indexPathForRowAt(const Point& point) const
{
    for (size_t s = 0; s < sections_.size(); ++s)
        for (size_t r = 0; r < sections_[s].cells.size(); ++r) {
            const double top = sections_[s].rowTops.size() > r ? sections_[s].rowTops[r] : 0;
            // Only the height of the point matters. A point on the border of two rows belongs to
            // the lower one, and a point on a header or footer to none.
            if (point.y() >= top && point.y() < top + sections_[s].heights[r])
                return IndexPath{int(s), int(r)};
        }
    return std::nullopt;
}

QList<TableViewCell*> TableView::visibleCells() const
{
    QList<TableViewCell*> out;
    // Cell frames are in content coordinates, so the visible area starts at the scroll offset.
    const Rect visible(contentOffset(), QSizeF(width(), height()));
    for (const Section& s : sections_)
        for (const auto& c : s.cells)
            if (c && c->frame().intersects(visible))
                out << c.data();
    return out;
}

QList<IndexPath> TableView::indexPathsForVisibleRows() const
{
    QList<IndexPath> out;
    for (TableViewCell* c : visibleCells())
        if (auto ip = indexPathForCell(c))
            out << *ip;
    return out;
}

Rect TableView::rectForRow(const IndexPath& ip) const
{
    // The null rectangle tells scrollToRow() that there is no such row.
    if (ip.section < 0 || ip.section >= numberOfSections() || ip.row < 0 || ip.row >= numberOfRows(ip.section))
        return Rect();
    const Section& s = sections_[size_t(ip.section)];
    return Rect(0, s.rowTops[size_t(ip.row)], width(), s.heights[size_t(ip.row)]);
}

Rect TableView::rectForHeader(int section) const
{
    if (section < 0 || section >= numberOfSections())
        return Rect();
    const Section& s = sections_[size_t(section)];
    // Gives the header's place in the flow, even while didScroll() has it pinned elsewhere.
    return Rect(0, s.top, width(), s.headerHeight);
}

Rect TableView::rectForSection(int section) const
{
    if (section < 0 || section >= numberOfSections())
        return Rect();
    const Section& s = sections_[size_t(section)];
    double h = s.headerHeight + s.footerHeight;
    for (double r : s.heights)
        h += r;
    return Rect(0, s.top, width(), h);
}

View* TableView::headerViewForSection(int section) const
{
    return section >= 0 && section < numberOfSections() ? sections_[size_t(section)].header.data() : nullptr;
}

View* TableView::footerViewForSection(int section) const
{
    return section >= 0 && section < numberOfSections() ? sections_[size_t(section)].footer.data() : nullptr;
}

// Works out the offset for the wanted position. For a row from 968 to 1012 in a visible height of
// 480 without insets, Top gives 968, Middle 990 - 240 = 750 and Bottom 1012 - 480 = 532.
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
        // Moves just far enough to bring the row into view, and not at all when it is fully
        // visible.
        if (r.top() < y + contentInset().top)
            y = r.top() - contentInset().top;
        else if (r.bottom() > y + contentInset().top + visibleH)
            y = r.bottom() - contentInset().top - visibleH;
        break;
    }
    setContentOffset(clamp(Point(contentOffset().x(), y)), animated);
}

// Changes the selection without telling the delegate; that is left to tapRow(). In single mode the
// other rows are deselected first.
void TableView::selectRow(const IndexPath& ip, bool animated, ScrollPosition position)
{
    TableViewCell* cell = cellForRow(ip);
    if (!cell)
        return;
    const bool multi = allowsMultipleSelection || (editing_ && allowsMultipleSelectionDuringEditing);
    if (!multi) {
        for (const IndexPath& old : std::set<IndexPath>(selected_))
            if (old != ip)
                if (TableViewCell* c = cellForRow(old))
                    c->setSelected(false, animated);
        selected_.clear();
    }
    selected_.insert(ip);
    cell->setSelected(true, animated);
    if (position != ScrollPosition::None)
        scrollToRow(ip, position, animated);
}

void TableView::deselectRow(const IndexPath& ip, bool animated)
{
    selected_.erase(ip);
    if (TableViewCell* cell = cellForRow(ip))
        cell->setSelected(false, animated);
}

std::optional<IndexPath> TableView::indexPathForSelectedRow() const
{
    if (selected_.empty())
        return std::nullopt;
    // The set is sorted, so with several rows selected this is the first in index path order, not
    // the latest one chosen.
    return *selected_.begin();
}

QList<IndexPath> TableView::indexPathsForSelectedRows() const { return QList<IndexPath>(selected_.begin(), selected_.end()); }

// Handles a tap as the user means it: close an open delete button, toggle in multiple mode, or ask
// the delegate and move the selection. Unlike selectRow(), it reports each change to the delegate.
void TableView::tapRow(const IndexPath& ipIn)
{
    if (!cellForRow(ipIn))
        return;
    if (swiped_) {
        // A tap anywhere closes the delete button first.
        hideDeleteConfirmation();
        return;
    }
    const bool multiEditing = editing_ && allowsMultipleSelectionDuringEditing;
    // While editing, a tap selects only if one of the two editing options allows it;
    // allowsSelection counts only outside editing.
    if (editing_ && !allowsSelectionDuringEditing && !multiEditing)
        return;
    if (!editing_ && !allowsSelection)
        return;
    IndexPath ip = ipIn;
    // A delegate may destroy the table in a callback, so this is tested before members are used
    // again.
    QPointer<TableView> self(this);
    const bool multi = allowsMultipleSelection || multiEditing;
    if (multi && selected_.count(ip)) {
        deselectRow(ip, false);
        if (tableDelegate_)
            tableDelegate_->didDeselectRow(*this, ip);
        return;
    }
    if (tableDelegate_) {
        // The delegate may refuse with no value or send the selection to another row. The row is
        // looked up again because the callback may have changed the table.
        auto chosen = tableDelegate_->willSelectRow(*this, ip);
        if (!self || !chosen || !cellForRow(*chosen))
            return;
        ip = *chosen;
    }
    if (!multi) {
        // A copy, because deselectRow() removes entries from selected_ during the loop.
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
    // Tapping the row that is already selected in single mode comes here too, so didSelectRow() is
    // called again.
    selectRow(ip, false);
    if (tableDelegate_)
        tableDelegate_->didSelectRow(*this, ip);
}

void TableView::cellTapped(TableViewCell* cell)
{
    if (auto ip = indexPathForCell(cell))
        tapRow(*ip);
}

void TableView::cellSwiped(TableViewCell* cell)
{
    if (auto ip = indexPathForCell(cell))
        swipeToDelete(*ip);
}

// Updates the existing cells in place, without a rebuild. Leaving the mode clears the selection
// without telling the delegate, while entering it keeps the selection.
void TableView::setEditing(bool editing, bool animated)
{
    if (editing_ == editing)
        return;
    editing_ = editing;
    hideDeleteConfirmation();
    if (!editing)
        selected_.clear();
    const bool multi = editing_ && allowsMultipleSelectionDuringEditing;
    for (size_t s = 0; s < sections_.size(); ++s)
        for (size_t r = 0; r < sections_[s].cells.size(); ++r)
            if (TableViewCell* c = sections_[s].cells[r]) {
                const IndexPath ip{int(s), int(r)};
                c->multiSelect_ = multi;
                c->setEditing(editing_ && dataSource_ && dataSource_->canEditRow(*this, ip), animated);
                c->setSelected(selected_.count(ip) > 0);
            }
}

// Shows the delete button on a row and returns whether it did. The row must be editable with the
// Delete style, which is assumed without a delegate, and multiple selection while editing rules it
// out.
bool TableView::swipeToDelete(const IndexPath& ip)
{
    TableViewCell* cell = cellForRow(ip);
    if (!cell || !dataSource_ || !dataSource_->canEditRow(*this, ip))
        return false;
    if (editing_ && allowsMultipleSelectionDuringEditing)
        return false;
    const CellEditingStyle style =
        tableDelegate_ ? tableDelegate_->editingStyleForRow(*this, ip) : CellEditingStyle::Delete;
    if (style != CellEditingStyle::Delete)
        return false;
    // Only one row at a time shows the button.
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
    // Looked up first, because hiding the button clears swiped_.
    auto ip = indexPathForCell(swiped_);
    hideDeleteConfirmation();
    if (!ip || !dataSource_)
        return false;
    QPointer<TableView> self(this);
    // The data source does the actual deletion. It may change or even destroy the table on the
    // way, so the path is a copy and the table is tested afterwards.
    dataSource_->commitEditingStyle(*this, CellEditingStyle::Delete, *ip);
    if (self && tableDelegate_ && !editing_)
        tableDelegate_->didEndEditingRow(*this, *ip);
    return true;
}

void TableView::hideDeleteConfirmation()
{
    if (swiped_)
        swiped_->hideDeleteConfirmation();
    swiped_ = nullptr;
}

// Returns the section scrolled to, or -1 if there is none. The data source maps title to section,
// so the two lists needn't match one to one.
int TableView::tapSectionIndex(int index)
{
    if (!dataSource_ || index < 0 || index >= indexTitles_.size())
        return -1;
    const int section = dataSource_->sectionForSectionIndexTitle(*this, indexTitles_[index], index);
    if (section < 0 || section >= numberOfSections())
        return -1;
    const Rect r = rectForHeader(section);
    // Not animated, so that the list keeps up with a drag along the letters.
    setContentOffset(clamp(Point(contentOffset().x(), r.top() - contentInset().top)), false);
    return section;
}

} // namespace ui

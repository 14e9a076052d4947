/*
 * Arranges a data source's cells in wrapping lines and turns taps on them into selection.
 * reloadData() parks the present cells in pool_, asks the data source for new ones, which may come
 * back through dequeueReusableCell(), and ends in layoutItems(), which sets frames and content
 * size. The selection lives in selected_ as index paths, and the cells mirror it. A tap climbs
 * from the cell to its collection view and runs through cellTapped() to tapItem(), which informs
 * the delegate; selectItem() and deselectItem() change the selection without telling it.
 */
#include "platform/ui/CollectionView.h"

#include "platform/ui/SectionedCells_p.h"

#include "platform/core/Log.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

#include <QMouseEvent>

namespace ui {

CollectionViewCell::CollectionViewCell(QWidget* parent) : View(Rect(0, 0, 50, 50), parent)
{
    content_ = new View(bounds(), this);
}

void CollectionViewCell::setSelected(bool selected)
{
    selected_ = selected;
    // The background serves both states, so ending a highlight does not hide it on a cell that is
    // still selected.
    if (selectedBackground_)
        selectedBackground_->setHidden(!(selected_ || highlighted_));
    update();
}

void CollectionViewCell::setHighlighted(bool highlighted)
{
    highlighted_ = highlighted;
    // Passes the unchanged selection through setSelected() to refresh the background and repaint.
    setSelected(selected_);
}

void CollectionViewCell::setSelectedBackgroundView(View* view)
{
    // The cell disposes of the background it replaces; setting the same view again must not delete
    // it, and null just removes the old one.
    if (selectedBackground_ && selectedBackground_ != view)
        selectedBackground_->deleteLater();
    selectedBackground_ = view;
    if (view) {
        View::addSubview(view);
        // Must follow addSubview(), since stackUnder() works between siblings. It puts the
        // background behind the content.
        view->stackUnder(content_);
        view->setFrame(bounds());
        view->setHidden(!(selected_ || highlighted_));
    }
}

QString CollectionViewCell::accessibleText() const
{
    if (!accessibleName().isEmpty())
        return accessibleName();
    QStringList parts;
    // The search reaches labels at any depth, so two labels "Math" and "Room 4" read as "Math,
    // Room 4".
    for (Label* l : findChildren<Label*>())
        if (!l->isHiddenView() && !l->text().isEmpty())
            parts << l->text();
    return parts.join(QStringLiteral(", "));
}

void CollectionViewCell::accessibilityActivate()
{
    for (QWidget* p = parentWidget(); p; p = p->parentWidget())
        if (auto* c = qobject_cast<CollectionView*>(p)) {
            c->cellTapped(this);
            return;
        }
}

void CollectionViewCell::layoutSubviews()
{
    content_->setFrame(bounds());
    if (selectedBackground_)
        selectedBackground_->setFrame(bounds());
}

void CollectionViewCell::mousePressEvent(QMouseEvent* event)
{
    View::mousePressEvent(event);
    // An accepted press is not passed on to the parent widgets.
    event->accept();
    pressed_ = true;
    setHighlighted(true);
}

void CollectionViewCell::mouseReleaseEvent(QMouseEvent* event)
{
    // The base handler may run code that destroys this cell, so the pointer is checked before any
    // member is touched.
    QPointer<CollectionViewCell> self(this);
    View::mouseReleaseEvent(event);
    if (!self)
        return;
    const bool was = pressed_;
    pressed_ = false;
    setHighlighted(false);
    // Only a release inside the cell counts: on a cell 50 wide, letting go at x 60 ends the
    // highlight without a tap. The pressed state is cleared beforehand because the tap can run
    // delegate code.
    if (was && QRectF(rect()).contains(event->position()))
        accessibilityActivate();
}

CollectionView::CollectionView(const Rect& frame, const CollectionViewFlowLayout& layout, QWidget* parent)
    : ScrollView(frame, parent), layout_(layout)
{
    setBackgroundColor(Qt::black);
}

CollectionView::~CollectionView() = default;

void CollectionView::setLayout(const CollectionViewFlowLayout& layout)
{
    layout_ = layout;
    layoutItems();
}

void CollectionView::setDelegate(CollectionViewDelegate* delegate)
{
    delegate_ = delegate;
    ScrollView::setDelegate(delegate);
}

void CollectionView::registerCell(const QString& identifier, std::function<CollectionViewCell*()> factory)
{
    factories_.insert(identifier, std::move(factory));
}

CollectionViewCell* CollectionView::dequeueReusableCell(const QString& identifier, const IndexPath&)
{
    auto& pool = pool_[identifier];
    // Pool entries turn null when their cell is destroyed elsewhere; those are dropped until a
    // live one is found, the last parked first.
    while (!pool.isEmpty()) {
        QPointer<CollectionViewCell> c = pool.takeLast();
        if (c) {
            c->prepareForReuse();
            c->setSelected(false);
            return c;
        }
    }
    auto f = factories_.find(identifier);
    if (f == factories_.end() || !*f) {
        platform::log(QStringLiteral("CollectionView: no cell class registered for %1").arg(identifier));
        return nullptr;
    }
    CollectionViewCell* cell = (*f)();
    if (cell)
        cell->reuse_ = identifier;
    return cell;
}

// Parks the old cells before asking the data source, so the same cells can serve the new content.
// The data source must not call reloadData() from these callbacks, as `sec` refers into sections_.
void CollectionView::reloadData()
{
    for (Section& s : sections_) {
        for (auto& c : s.cells)
            if (c) {
                c->setHidden(true);
                if (c->reuse_.isEmpty())
                    c->deleteLater();
                else
                    pool_[c->reuse_].append(c.data());
            }
        if (s.header) {
            s.header->setHidden(true);
            s.header->deleteLater();
        }
    }
    sections_.clear();
    if (dataSource_) {
        const int n = qMax(0, dataSource_->numberOfSections(*this));
        sections_.resize(size_t(n));
        for (int s = 0; s < n; ++s) {
            Section& sec = sections_[size_t(s)];
            if (View* h = dataSource_->viewForHeader(*this, s)) {
                addSubview(h);
                sec.header = h;
            }
            const int items = qMax(0, dataSource_->numberOfItems(*this, s));
            for (int i = 0; i < items; ++i) {
                CollectionViewCell* c = dataSource_->cellForItem(*this, {s, i});
                // A plain cell fills the gap, so that positions in `cells` keep matching the data
                // source's rows.
                if (!c)
                    c = new CollectionViewCell();
                // The data source may return a parked cell without dequeuing it; left in the pool,
                // it could be handed out again for a second item.
                for (auto& list : pool_)
                    list.removeAll(c);
                if (c->parentWidget() != contentView())
                    addSubview(c);
                c->setHidden(false);
                c->indexPath_ = {s, i};
                c->setSelected(selected_.contains(IndexPath{s, i}));
                sec.cells.push_back(c);
            }
        }
    }
    // Drops selected paths beyond the new end: with 5 items in section 0, row 4 stays and row 5
    // goes.
    QList<IndexPath> kept;
    for (const IndexPath& ip : selected_)
        if (ip.section < numberOfSections() && ip.row < numberOfItems(ip.section))
            kept << ip;
    selected_ = kept;
    layoutItems();
}

// Both rebuild everything, so the data source must already hold the new content when they are
// called.
void CollectionView::reloadItems(const QList<IndexPath>&) { reloadData(); }
void CollectionView::insertItems(const QList<IndexPath>&) { reloadData(); }
void CollectionView::deleteItems(const QList<IndexPath>& items)
{
    // Done before the reload, or the item that moves into the freed place would show as selected.
    for (const IndexPath& ip : items)
        selected_.removeAll(ip);
    reloadData();
}

int CollectionView::numberOfItems(int section) const
{
    // Counts the cells loaded by the last reload, without asking the data source; a section out of
    // range has 0.
    return section >= 0 && section < numberOfSections() ? int(sections_[size_t(section)].cells.size()) : 0;
}

CollectionViewCell* CollectionView::cellForItem(const IndexPath& ip) const
{
    return detail::cellAt(sections_, ip, [this](int section) { return numberOfItems(section); });
}

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell* cell) const
{
    return detail::indexPathOf(sections_, cell);
}

QList<CollectionViewCell*> CollectionView::visibleCells() const
{
    QList<CollectionViewCell*> out;
    const Rect visible(contentOffset(), QSizeF(width(), height()));
    for (const Section& s : sections_)
        for (const auto& c : s.cells)
            if (c && c->frame().intersects(visible))
                out << c.data();
    return out;
}

Rect CollectionView::frameForItem(const IndexPath& ip) const
{
    if (!cellForItem(ip))
        return Rect();
    return sections_[size_t(ip.section)].frames[size_t(ip.row)];
}

// Works on two axes so one loop serves both directions: `along` follows the scrolling, `cross`
// runs over a line. With width 320, side insets 10, items 100 wide and spacing 10, items start at
// 10 and 120; a third at 230 would end at 330, past 310, and starts a new line.
void CollectionView::layoutItems()
{
    const bool vertical = layout_.scrollDirection == ScrollDirection::Vertical;
    double along = 0; // position along the scroll direction
    for (size_t s = 0; s < sections_.size(); ++s) {
        Section& sec = sections_[s];
        EdgeInsets in = layout_.sectionInset;
        if (delegate_)
            if (auto custom = delegate_->insetForSection(*this, int(s)))
                in = *custom;
        if (sec.header) {
            const Size hs = layout_.headerReferenceSize;
            sec.header->setFrame(vertical ? Rect(0, along, width(), hs.height()) : Rect(along, 0, hs.width(), height()));
            along += vertical ? hs.height() : hs.width();
        }
        along += vertical ? in.top : in.left;
        const double crossStart = vertical ? in.left : in.top;
        const double crossEnd = vertical ? width() - in.right : height() - in.bottom;
        double cross = crossStart;
        double lineExtent = 0;
        sec.frames.assign(sec.cells.size(), Rect());
        for (size_t i = 0; i < sec.cells.size(); ++i) {
            Size sz = layout_.itemSize;
            if (delegate_) {
                const Size custom = delegate_->sizeForItem(*this, {int(s), int(i)});
                // A negative width or height from the delegate means the layout's itemSize; zero
                // is taken as a real size.
                if (custom.width() >= 0 && custom.height() >= 0)
                    sz = custom;
            }
            const double itemCross = vertical ? sz.width() : sz.height();
            const double itemAlong = vertical ? sz.height() : sz.width();
            // The first item of a line never wraps, so one wider than the line still gets a place.
            // The 0.001 absorbs rounding when items fill the line exactly, such as three of a
            // third each.
            if (cross > crossStart && cross + itemCross > crossEnd + 0.001) {
                along += lineExtent + layout_.minimumLineSpacing;
                cross = crossStart;
                lineExtent = 0;
            }
            const Rect f = vertical ? Rect(cross, along, sz.width(), sz.height()) : Rect(along, cross, sz.width(), sz.height());
            sec.frames[i] = f;
            if (CollectionViewCell* c = sec.cells[i])
                c->setFrame(f);
            cross += itemCross + layout_.minimumInteritemSpacing;
            lineExtent = qMax(lineExtent, itemAlong);
        }
        // Closes the last line without line spacing; a section with no items adds just its insets,
        // after any header.
        along += lineExtent + (vertical ? in.bottom : in.right);
    }
    extent_ = along;
    setContentSize(vertical ? Size(width(), along) : Size(along, height()));
}

double CollectionView::contentExtent() const { return extent_; }

// A new size can change where lines wrap, so all frames are computed again.
void CollectionView::layoutSubviews() { layoutItems(); }

void CollectionView::scrollToItem(const IndexPath& ip, bool animated)
{
    const Rect f = frameForItem(ip);
    // An unknown path yields a null frame and no scrolling.
    if (!f.isNull())
        scrollRectToVisible(f, animated);
}

void CollectionView::selectItem(const IndexPath& ip, bool)
{
    CollectionViewCell* c = cellForItem(ip);
    if (!c)
        return;
    if (!allowsMultipleSelection)
        for (const IndexPath& o : QList<IndexPath>(selected_))
            deselectItem(o, false);
    if (!selected_.contains(ip))
        selected_ << ip;
    c->setSelected(true);
}

void CollectionView::deselectItem(const IndexPath& ip, bool)
{
    selected_.removeAll(ip);
    if (CollectionViewCell* c = cellForItem(ip))
        c->setSelected(false);
}

QList<IndexPath> CollectionView::indexPathsForSelectedItems() const { return selected_; }

void CollectionView::tapItem(const IndexPath& ip)
{
    if (!allowsSelection || !cellForItem(ip))
        return;
    // With multiple selection a second tap takes the item out again, without asking
    // shouldSelectItem(). With single selection it is selected and reported anew.
    if (allowsMultipleSelection && selected_.contains(ip)) {
        deselectItem(ip, false);
        if (delegate_)
            delegate_->didDeselectItem(*this, ip);
        return;
    }
    if (delegate_ && !delegate_->shouldSelectItem(*this, ip))
        return;
    selectItem(ip, false);
    if (delegate_)
        delegate_->didSelectItem(*this, ip);
}

void CollectionView::cellTapped(CollectionViewCell* cell)
{
    if (auto ip = indexPathForCell(cell))
        tapItem(*ip);
}

} // namespace ui

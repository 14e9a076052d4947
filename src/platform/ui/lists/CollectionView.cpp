/*
 * Lays out sectioned items as wrapped lines and gives cells only to those near the viewport. The
 * cached item sizes feed layoutItems(), which works out the frames and the line tables; tile()
 * then searches these tables for the wanted items, recycles other cells and asks the data source
 * for missing ones. Inserting, deleting and reloading edit the sizes, bring visible_ and selected_
 * into step, and end in layoutItems(). While updating_ is set tile() does nothing, and a tile()
 * nested in another only requests a further pass. A tap goes from the cell's mouse release through
 * cellTapped() to tapItem(), where the delegate has its say.
 */
#include "platform/ui/lists/CollectionView.h"

#include "platform/ui/lists/SectionedCells_p.h"

#include "platform/core/ActionHold.h"
#include "platform/core/Log.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Label.h"

#include <QMouseEvent>

namespace ui {

CollectionViewCell::CollectionViewCell(QWidget* parent) : View(Rect(0, 0, 50, 50), parent)
{
    content_ = new View(bounds(), this);
}

void CollectionViewCell::setSelected(bool selected)
{
    // One background serves both states, so it hides only when the cell is neither selected nor
    // highlighted.
    selected_ = selected;
    if (selectedBackground_)
        selectedBackground_->setHidden(!(selected_ || highlighted_));
    update();
}

void CollectionViewCell::setHighlighted(bool highlighted)
{
    highlighted_ = highlighted;
    // Goes through the virtual setSelected() with the state unchanged, so a subclass that restyles
    // there also hears of highlight changes.
    setSelected(selected_);
}

// Takes the view over: a replaced background is deleted, setting the same one again keeps it, and
// null leaves the cell without one.
void CollectionViewCell::setSelectedBackgroundView(View* view)
{
    if (selectedBackground_ && selectedBackground_ != view)
        selectedBackground_->deleteLater();
    selectedBackground_ = view;
    if (view) {
        View::addSubview(view);
        // stackUnder() works between siblings, so the view has to be added to the cell first.
        // Without this the background would cover the content.
        view->stackUnder(content_);
        view->setFrame(bounds());
        view->setHidden(!(selected_ || highlighted_));
    }
}

// A name set on the cell wins; otherwise the shown, non-empty labels at any depth are joined.
// Labels "Rice", "" and "12" give "Rice, 12".
QString CollectionViewCell::accessibleText() const
{
    if (!accessibleName().isEmpty())
        return accessibleName();
    QStringList parts;
    for (Label* l : findChildren<Label*>())
        if (!l->isHiddenView() && !l->text().isEmpty())
            parts << l->text();
    return parts.join(QStringLiteral(", "));
}

// Climbs to the nearest enclosing collection view, which need not be the direct parent, and
// returns right after the call, since the tap runs outside code. With no such ancestor nothing
// happens.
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
    // Accepted whatever the base class decided, because Qt sends the matching release to the
    // widget that accepted the press.
    event->accept();
    pressed_ = true;
    setHighlighted(true);
}

void CollectionViewCell::mouseReleaseEvent(QMouseEvent* event)
{
    // The base handler may lead to the cell's deletion, so no member is touched afterwards until
    // this pointer has been checked.
    QPointer<CollectionViewCell> self(this);
    View::mouseReleaseEvent(event);
    if (!self)
        return;
    // Read before it is cleared: a release is a tap only if the press began on this cell and the
    // pointer is still inside it. Activation comes last, after the highlight is gone.
    const bool was = pressed_;
    pressed_ = false;
    setHighlighted(false);
    if (was && QRectF(rect()).contains(event->position()))
        accessibilityActivate();
}

namespace {
constexpr double kTileMargin = 60; // points beyond the screen that also get cells
} // namespace

CollectionView::CollectionView(const Rect& frame, const CollectionViewFlowLayout& layout, QWidget* parent)
    : ScrollView(frame, parent), layout_(layout)
{
    setBackgroundColor(Qt::black);
}

// Any tile() reached while the members are being torn down returns at once.
CollectionView::~CollectionView() { updating_ = true; }

// Sizes are cached per item, so a new itemSize shows only after each one is asked for again. Cells
// and selection stay; layoutItems() moves the cells to their new frames.
void CollectionView::setLayout(const CollectionViewFlowLayout& layout)
{
    layout_ = layout;
    // Items the delegate does not size take the layout's size.
    for (int s = 0; s < numberOfSections(); ++s)
        for (int i = 0; i < numberOfItems(s); ++i)
            sections_[size_t(s)].sizes[size_t(i)] = sizeFor({s, i});
    layoutItems();
}

// The base class gets the same object for its scroll callbacks. Sizes already cached are not asked
// for again here; reloadData() does that.
void CollectionView::setDelegate(CollectionViewDelegate* delegate)
{
    delegate_ = delegate;
    ScrollView::setDelegate(delegate);
}

void CollectionView::registerCell(const QString& identifier, std::function<CollectionViewCell*()> factory)
{
    factories_.insert(identifier, std::move(factory));
}

// A waiting cell is preferred to a new one and is reset before it is handed out: prepareForReuse()
// first, then deselection. An unregistered identifier gives null, which tile() replaces with a
// plain cell if the data source passes it on.
CollectionViewCell* CollectionView::dequeueReusableCell(const QString& identifier, const IndexPath&)
{
    if (CollectionViewCell* c = pool_.take(identifier)) {
        c->prepareForReuse();
        c->setSelected(false);
        return c;
    }
    auto f = factories_.find(identifier);
    if (f == factories_.end() || !*f) {
        platform::log(QStringLiteral("CollectionView: no cell class registered for %1").arg(identifier));
        return nullptr;
    }
    CollectionViewCell* cell = (*f)();
    // The factory need not know the identifier it was registered under.
    if (cell)
        cell->reuse_ = identifier;
    return cell;
}

void CollectionView::recycle(CollectionViewCell* cell) { pool_.put(cell); }

// A negative width or height rejects the delegate's whole size: (-1, 40) gives itemSize, not a
// mix. Zero counts as a real size.
Size CollectionView::sizeFor(const IndexPath& ip)
{
    if (delegate_) {
        const Size custom = delegate_->sizeForItem(*this, ip);
        if (custom.width() >= 0 && custom.height() >= 0)
            return custom;
    }
    return layout_.itemSize;
}

// Runs before the section joins sections_, so hasItem() is still false for the items being sized
// here, and a delegate must not look them up in the view. A negative item count becomes 0.
CollectionView::Section CollectionView::makeSection(int s)
{
    Section sec;
    if (View* h = dataSource_ ? dataSource_->viewForHeader(*this, s) : nullptr) {
        addSubview(h);
        h->setHidden(false);
        sec.header = h;
    }
    const int items = dataSource_ ? qMax(0, dataSource_->numberOfItems(*this, s)) : 0;
    sec.sizes.resize(size_t(items));
    for (int i = 0; i < items; ++i)
        sec.sizes[size_t(i)] = sizeFor({s, i});
    return sec;
}

void CollectionView::reloadData()
{
    updating_ = true;
    // Cells go to the pool rather than being deleted, so the tiling that follows can take them up
    // again.
    for (auto& [ip, c] : visible_)
        recycle(c);
    visible_.clear();
    for (Section& s : sections_)
        if (s.header) {
            // deleteLater() waits for the event loop; until then the old header would show among
            // the new ones.
            s.header->setHidden(true);
            s.header->deleteLater();
        }
    sections_.clear();
    QPointer<CollectionView> self(this);
    const int n = dataSource_ ? qMax(0, dataSource_->numberOfSections(*this)) : 0;
    for (int s = 0; s < n && self; ++s)
        sections_.push_back(makeSection(s));
    if (!self)
        return;
    // Selection is kept by position, not by content. If section 0 shrinks to 5 items, row 7 is
    // dropped, while row 2 stays selected even if it now stands for other data.
    QList<IndexPath> kept;
    for (const IndexPath& ip : selected_)
        if (hasItem(ip))
            kept << ip;
    selected_ = kept;
    updating_ = false;
    layoutItems();
}

// Asks for each size again and takes the item's cell away, which makes tile() request a fresh one.
// Item counts and selection are left alone, and paths that do not exist are skipped.
void CollectionView::reloadItems(const QList<IndexPath>& items)
{
    updating_ = true;
    for (const IndexPath& ip : items)
        if (hasItem(ip)) {
            sections_[size_t(ip.section)].sizes[size_t(ip.row)] = sizeFor(ip);
            if (auto it = visible_.find(ip); it != visible_.end()) {
                recycle(it->second);
                visible_.erase(it);
            }
        }
    updating_ = false;
    layoutItems();
}

// The paths are positions after the insertion. They go in ascending, so each finds the earlier
// ones already in place: rows 1 and 3 into A B C give A x B y C. Duplicates count once.
void CollectionView::insertItems(const QList<IndexPath>& itemsIn)
{
    std::vector<IndexPath> items(itemsIn.begin(), itemsIn.end());
    std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
    for (const IndexPath& ip : items) {
        // A row equal to the item count is allowed and appends. Anything further out gives up on
        // the update and rebuilds it all from the data source.
        if (ip.section < 0 || ip.section >= numberOfSections() || ip.row < 0 || ip.row > numberOfItems(ip.section)) {
            platform::log(QStringLiteral("CollectionView: inserted item %1 of section %2 is out of range; reloading")
                              .arg(ip.row)
                              .arg(ip.section));
            reloadData();
            return;
        }
        auto& sizes = sections_[size_t(ip.section)].sizes;
        sizes.insert(sizes.begin() + ip.row, sizeFor(ip));
    }
    // Relies on the ascending order, as each test uses the row already moved. With rows 1 and 2
    // inserted, old row 1 becomes 2 and then 3.
    auto shift = [&items](IndexPath ip) {
        for (const IndexPath& ins : items)
            if (ins.section == ip.section && ins.row <= ip.row)
                ++ip.row;
        return ip;
    };
    // A second map is needed because new paths overlap old ones: row 1 moving to 2 would overwrite
    // the cell of old row 2.
    std::map<IndexPath, QPointer<CollectionViewCell>> moved;
    for (auto& [ip, c] : visible_)
        if (c) {
            const IndexPath n = shift(ip);
            c->indexPath_ = n;
            moved[n] = c;
        }
    visible_ = std::move(moved);
    for (IndexPath& ip : selected_)
        ip = shift(ip);
    layoutItems();
}

// Here the paths are positions before the deletion, and all are checked before any size is
// removed.
void CollectionView::deleteItems(const QList<IndexPath>& itemsIn)
{
    std::vector<IndexPath> items(itemsIn.begin(), itemsIn.end());
    std::sort(items.begin(), items.end());
    items.erase(std::unique(items.begin(), items.end()), items.end());
    for (const IndexPath& ip : items)
        if (!hasItem(ip)) {
            platform::log(QStringLiteral("CollectionView: deleted item %1 of section %2 does not exist; reloading")
                              .arg(ip.row)
                              .arg(ip.section));
            reloadData();
            return;
        }
    // Backwards, so that an erase never moves a row still to be erased: removing 1 and 3 from A B
    // C D takes D, then B. Going forwards, row 3 would no longer exist after the first erase.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        auto& sizes = sections_[size_t(it->section)].sizes;
        sizes.erase(sizes.begin() + it->row);
    }
    // Gives nothing for a deleted item; others move up by the number of deleted rows before them.
    // With rows 1 and 3 gone, row 4 becomes 2. The count compares old positions, so the row is
    // changed only after the loop.
    auto shift = [&items](IndexPath ip) -> std::optional<IndexPath> {
        if (std::binary_search(items.begin(), items.end(), ip))
            return std::nullopt;
        int before = 0;
        for (const IndexPath& del : items)
            if (del.section == ip.section && del.row < ip.row)
                ++before;
        ip.row -= before;
        return ip;
    };
    // Keeps tile() out while visible_ still has the old paths but the sizes are already the new
    // ones.
    updating_ = true;
    std::map<IndexPath, QPointer<CollectionViewCell>> moved;
    for (auto& [ip, c] : visible_) {
        if (!c)
            continue;
        if (auto n = shift(ip)) {
            c->indexPath_ = *n;
            moved[*n] = c;
        } else {
            recycle(c);
        }
    }
    visible_ = std::move(moved);
    QList<IndexPath> kept;
    for (const IndexPath& ip : selected_)
        if (auto n = shift(ip))
            kept << *n;
    selected_ = kept;
    updating_ = false;
    layoutItems();
}

int CollectionView::numberOfItems(int section) const
{
    return section >= 0 && section < numberOfSections() ? int(sections_[size_t(section)].sizes.size()) : 0;
}

bool CollectionView::hasItem(const IndexPath& ip) const
{
    return ip.section >= 0 && ip.section < numberOfSections() && ip.row >= 0 && ip.row < numberOfItems(ip.section);
}

CollectionViewCell* CollectionView::cellForItem(const IndexPath& ip) const { return pool_.shownAt(visible_, ip); }

std::optional<IndexPath> CollectionView::indexPathForCell(const CollectionViewCell* cell) const
{
    return pool_.pathOf(visible_, cell);
}

// Needs no cell, only the tables of the last layoutItems(). Section starts never decrease, so the
// last one starting at or before the point is the only candidate.
std::optional<IndexPath> CollectionView::indexPathForItemAt(const Point& point) const
{
    const bool v = vertical();
    const double along = v ? point.y() : point.x();
    auto sec = std::upper_bound(sections_.begin(), sections_.end(), along,
                                [](double a, const Section& s) { return a < s.start; });
    if (sec == sections_.begin())
        return std::nullopt;
    --sec;
    // The first line ending below the point, then its items.
    auto line = std::upper_bound(sec->lineEnd.begin(), sec->lineEnd.end(), along);
    // A point in a gap picks the line after it and then matches no frame. With lines ending at 50
    // and 110 and 10 between them, 55 picks the second line, whose items start at 60.
    if (line == sec->lineEnd.end())
        return std::nullopt;
    const size_t l = size_t(line - sec->lineEnd.begin());
    // The last line has no successor to mark its end, so it runs to the item count.
    const int last = l + 1 < sec->lineFirst.size() ? sec->lineFirst[l + 1] : int(sec->frames.size());
    for (int i = sec->lineFirst[l]; i < last; ++i)
        if (sec->frames[size_t(i)].contains(point))
            return IndexPath{int(sec - sections_.begin()), i};
    return std::nullopt;
}

QList<CollectionViewCell*> CollectionView::visibleCells() const
{
    QList<CollectionViewCell*> out;
    // Cells kept just for the margin beyond the viewport are left out. The map's order makes the
    // result follow the index paths.
    const Rect visible(contentOffset(), QSizeF(width(), height()));
    for (const auto& [ip, c] : visible_)
        if (c && c->frame().intersects(visible))
            out << c.data();
    return out;
}

Rect CollectionView::frameForItem(const IndexPath& ip) const
{
    if (!hasItem(ip))
        return Rect();
    return sections_[size_t(ip.section)].frames[size_t(ip.row)];
}

// Places everything in one pass from the cached sizes. `along` runs in the scroll direction and
// never restarts between sections; `cross` runs along a line and restarts with each one.
void CollectionView::layoutItems()
{
    const bool v = vertical();
    double along = 0; // position along the scroll direction
    for (size_t s = 0; s < sections_.size(); ++s) {
        Section& sec = sections_[s];
        sec.start = along;
        EdgeInsets in = layout_.sectionInset;
        if (delegate_)
            if (auto custom = delegate_->insetForSection(*this, int(s)))
                in = *custom;
        // The header spans the full view, outside the section's insets. A section without a header
        // view takes no room for headerReferenceSize.
        if (sec.header) {
            const Size hs = layout_.headerReferenceSize;
            sec.header->setFrame(v ? Rect(0, along, width(), hs.height()) : Rect(along, 0, hs.width(), height()));
            along += v ? hs.height() : hs.width();
        }
        along += v ? in.top : in.left;
        const double crossStart = v ? in.left : in.top;
        const double crossEnd = v ? width() - in.right : height() - in.bottom;
        double cross = crossStart;
        double lineExtent = 0;
        bool lineOpen = false;
        const size_t n = sec.sizes.size();
        sec.frames.resize(n);
        sec.lineFirst.clear();
        sec.lineEnd.clear();
        for (size_t i = 0; i < n; ++i) {
            const Size sz = sec.sizes[i];
            const double itemCross = v ? sz.width() : sz.height();
            const double itemAlong = v ? sz.height() : sz.width();
            // In a 320 wide view with 50 wide items and 10 spacing, the fifth item starts at 240
            // and the sixth would end at 350, so it wraps. The first test lets an item wider than
            // the line stay at the line's start; the small tolerance keeps rounding from wrapping
            // an exact fit.
            if (cross > crossStart && cross + itemCross > crossEnd + 0.001) {
                // The stored end leaves out the line spacing. It is the tallest item that sets it,
                // or the widest when scrolling sideways.
                sec.lineEnd.push_back(along + lineExtent);
                along += lineExtent + layout_.minimumLineSpacing;
                cross = crossStart;
                lineExtent = 0;
                lineOpen = false;
            }
            if (!lineOpen) {
                sec.lineFirst.push_back(int(i));
                lineOpen = true;
            }
            sec.frames[i] = v ? Rect(cross, along, sz.width(), sz.height()) : Rect(along, cross, sz.width(), sz.height());
            cross += itemCross + layout_.minimumInteritemSpacing;
            lineExtent = qMax(lineExtent, itemAlong);
        }
        // Closes the last line, which no wrap has closed, so lineFirst and lineEnd have equal
        // lengths.
        if (n > 0)
            sec.lineEnd.push_back(along + lineExtent);
        along += lineExtent + (v ? in.bottom : in.right);
        sec.end = along;
    }
    extent_ = along;
    // A scroll reported from within setContentSize() must not tile yet, as the cells still have
    // their old frames; the call at the end covers it.
    updating_ = true;
    setContentSize(v ? Size(width(), along) : Size(along, height()));
    updating_ = false;
    for (auto& [ip, c] : visible_)
        if (c)
            c->setFrame(frameForItem(ip));
    tile();
}

// Brings visible_ in line with the scroll position, filling whole lines from a margin before the
// viewport to a margin after it.
void CollectionView::tile()
{
    if (updating_ || !dataSource_)
        return;
    // The data source may scroll or change the view from inside cellForItem(). The nested call
    // only leaves a mark, and the running pass starts over with fresh positions.
    if (tiling_) {
        retile_ = true;
        return;
    }
    tiling_ = true;
    const bool v = vertical();
    do {
        retile_ = false;
        const double offset = v ? contentOffset().y() : contentOffset().x();
        const double lo = offset - kTileMargin;
        const double hi = offset + (v ? height() : width()) + kTileMargin;
        std::vector<IndexPath> wanted;
        // The first section starts at 0, so a negative lower bound is raised to 0 to find it.
        auto first = std::upper_bound(sections_.begin(), sections_.end(), qMax(0.0, lo),
                                      [](double a, const Section& s) { return a < s.start; });
        for (int s = qMax(0, int(first - sections_.begin()) - 1); s < numberOfSections(); ++s) {
            const Section& sec = sections_[size_t(s)];
            if (sec.start >= hi)
                break;
            // Skips lines that end at or before the lower bound. With 50 high lines, 10 spacing
            // and offset 200, the bound is 140, so the line from 120 to 170 is the first one
            // wanted.
            auto line = std::upper_bound(sec.lineEnd.begin(), sec.lineEnd.end(), lo);
            for (size_t l = size_t(line - sec.lineEnd.begin()); l < sec.lineFirst.size(); ++l) {
                const int firstItem = sec.lineFirst[l];
                const Rect f = sec.frames[size_t(firstItem)];
                if ((v ? f.top() : f.left()) >= hi)
                    break;
                const int last = l + 1 < sec.lineFirst.size() ? sec.lineFirst[l + 1] : int(sec.frames.size());
                for (int i = firstItem; i < last; ++i)
                    wanted.push_back(IndexPath{s, i});
            }
        }
        // Comes before any request for new cells, so those just scrolled off can be dequeued in
        // the same pass.
        detail::dropUnwanted(visible_, wanted, [this](CollectionViewCell* c) { recycle(c); });
        QPointer<CollectionView> self(this);
        for (const IndexPath& ip : wanted) {
            if (retile_ || !dataSource_)
                break;
            if (visible_.count(ip) || !hasItem(ip))
                continue;
            CollectionViewCell* c = dataSource_->cellForItem(*this, ip);
            // The data source may have deleted the view; then not even tiling_ may be written.
            if (!self)
                return;
            // The items may have moved during the call, so the path may now mean another item. The
            // cell is given up instead of shown.
            if (retile_) {
                pool_.abandon(visible_, c, *this);
                break;
            }
            // A blank cell marks the item as served; otherwise each later scroll would ask for it
            // again.
            if (!c)
                c = new CollectionViewCell();
            pool_.adopt(visible_, c, *this);
            // Set before setSelected(), so an override there can read the right indexPath().
            // Selection is applied from selected_, as a dequeued cell comes deselected.
            c->indexPath_ = ip;
            c->setSelected(selected_.contains(ip));
            c->setFrame(frameForItem(ip));
            c->setHidden(false);
            visible_[ip] = c;
        }
    } while (retile_);
    tiling_ = false;
}

void CollectionView::didScroll() { tile(); }

double CollectionView::contentExtent() const { return extent_; }

// A new size changes how many items fit on a line, so all frames are worked out anew from the
// cached sizes.
void CollectionView::layoutSubviews() { layoutItems(); }

void CollectionView::scrollToItem(const IndexPath& ip, bool animated)
{
    const Rect f = frameForItem(ip);
    if (!f.isNull())
        scrollRectToVisible(f, animated);
}

// Selection by code: it ignores allowsSelection and does not tell the delegate.
void CollectionView::selectItem(const IndexPath& ip, bool)
{
    if (!hasItem(ip))
        return;
    // Loops over a copy because deselectItem() removes from selected_.
    if (!allowsMultipleSelection)
        for (const IndexPath& o : QList<IndexPath>(selected_))
            deselectItem(o, false);
    if (!selected_.contains(ip))
        selected_ << ip;
    if (CollectionViewCell* c = cellForItem(ip))
        c->setSelected(true);
}

void CollectionView::deselectItem(const IndexPath& ip, bool)
{
    selected_.removeAll(ip);
    if (CollectionViewCell* c = cellForItem(ip))
        c->setSelected(false);
}

QList<IndexPath> CollectionView::indexPathsForSelectedItems() const { return selected_; }

// Selection by tap. With multiple selection a second tap deselects; with single selection it
// selects the item again and reports didSelectItem() again. Items that single selection pushes out
// are not reported as deselected.
void CollectionView::tapItem(const IndexPath& ip)
{
    if (!allowsSelection || !hasItem(ip))
        return;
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
    // As a table's row: the work an item's tap sets going holds the view.
    if (auto ip = indexPathForCell(cell))
        platform::ActionHold::tap(this, [&] { tapItem(*ip); });
}

} // namespace ui

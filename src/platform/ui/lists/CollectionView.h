#pragma once

#include "platform/ui/core/ScrollView.h"
#include "platform/ui/lists/SectionedCells_p.h"

#include <QHash>

#include <map>
#include <optional>

namespace ui {

class CollectionView;

//! An item of a collection view. Put your own subviews in contentView().
class CollectionViewCell : public View {
    Q_OBJECT
public:
    explicit CollectionViewCell(QWidget* parent = nullptr);
    View* contentView() const { return content_; }
    QString reuseIdentifier() const { return reuse_; }
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    virtual void prepareForReuse() {}
    //! The item the cell shows now (meaningful while it is on screen).
    IndexPath indexPath() const { return indexPath_; }
    View* selectedBackgroundView() const { return selectedBackground_; }
    void setSelectedBackgroundView(View* view);
    QAccessible::Role accessibleRole() const override { return QAccessible::Cell; }
    QString accessibleText() const override;
    void accessibilityActivate() override;

protected:
    void layoutSubviews() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    friend class CollectionView;
    template <typename>
    friend class detail::CellPool;
    detail::CellRest rest_ = detail::CellRest::None;
    View* content_ = nullptr;
    QString reuse_;
    bool selected_ = false;
    bool highlighted_ = false;
    bool pressed_ = false;
    IndexPath indexPath_;
    QPointer<View> selectedBackground_;
};

enum class ScrollDirection { Vertical, Horizontal };

//! Rows of equal items filled left to right (vertical scrolling) or columns
//! filled top to bottom (horizontal).
struct CollectionViewFlowLayout {
    Size itemSize{50, 50};
    double minimumInteritemSpacing = 10;
    double minimumLineSpacing = 10;
    EdgeInsets sectionInset;
    ScrollDirection scrollDirection = ScrollDirection::Vertical;
    Size headerReferenceSize{0, 0};
    Size footerReferenceSize{0, 0};
};

class CollectionViewDataSource : public WeakTarget {
public:
    virtual int numberOfSections(CollectionView&) { return 1; }
    virtual int numberOfItems(CollectionView&, int section) = 0;
    virtual CollectionViewCell* cellForItem(CollectionView&, const IndexPath&) = 0;
    //! Header of a section (taken over by the view); null for none.
    virtual View* viewForHeader(CollectionView&, int section) { return nullptr; }
};

class CollectionViewDelegate : public ScrollViewDelegate {
public:
    virtual void didSelectItem(CollectionView&, const IndexPath&) {}
    virtual void didDeselectItem(CollectionView&, const IndexPath&) {}
    virtual bool shouldSelectItem(CollectionView&, const IndexPath&) { return true; }
    //! Per-item size; an invalid size means the layout's item size.
    virtual Size sizeForItem(CollectionView&, const IndexPath&) { return Size(-1, -1); }
    virtual std::optional<EdgeInsets> insetForSection(CollectionView&, int section) { return std::nullopt; }
};

//! A grid of items with a flow layout (picture grids, the home feature grid),
//! virtual as the table view: only items on screen (plus a margin) have cells,
//! recycled through dequeueReusableCell() as they scroll off; cellForItem() is
//! null for an item off screen. Item frames are computed for all items (from
//! cached sizes), so frameForItem and hit tests need no cell.
class CollectionView : public ScrollView {
    Q_OBJECT
public:
    explicit CollectionView(const Rect& frame = {}, const CollectionViewFlowLayout& layout = {}, QWidget* parent = nullptr);
    ~CollectionView() override;

    CollectionViewFlowLayout layout() const { return layout_; }
    void setLayout(const CollectionViewFlowLayout& layout);
    void setDataSource(CollectionViewDataSource* dataSource) { dataSource_ = dataSource; }
    void setDelegate(CollectionViewDelegate* delegate);

    //! Cells of `identifier` are made by `factory` when none waits for reuse.
    void registerCell(const QString& identifier, std::function<CollectionViewCell*()> factory);
    template <typename T>
    void registerCellClass(const QString& identifier)
    {
        registerCell(identifier, [] { return new T(); });
    }
    CollectionViewCell* dequeueReusableCell(const QString& identifier, const IndexPath& indexPath);

    void reloadData();
    void reloadItems(const QList<IndexPath>& items);
    void insertItems(const QList<IndexPath>& items);
    void deleteItems(const QList<IndexPath>& items);
    int numberOfSections() const { return int(sections_.size()); }
    int numberOfItems(int section) const;
    //! The cell of an item on screen; null off screen.
    CollectionViewCell* cellForItem(const IndexPath& indexPath) const;
    std::optional<IndexPath> indexPathForItemAt(const Point& point) const;
    bool hasItem(const IndexPath& indexPath) const;
    std::optional<IndexPath> indexPathForCell(const CollectionViewCell* cell) const;
    QList<CollectionViewCell*> visibleCells() const;
    Rect frameForItem(const IndexPath& indexPath) const;
    void scrollToItem(const IndexPath& indexPath, bool animated);
    bool allowsSelection = true;
    bool allowsMultipleSelection = false;
    void selectItem(const IndexPath& indexPath, bool animated);
    void deselectItem(const IndexPath& indexPath, bool animated);
    QList<IndexPath> indexPathsForSelectedItems() const;
    //! A person tapping the item.
    void tapItem(const IndexPath& indexPath);
    //! Height (or width, horizontally) of all the content laid out now.
    double contentExtent() const;

protected:
    void layoutSubviews() override;
    void didScroll() override;

private:
    friend class CollectionViewCell;
    struct Section {
        QPointer<View> header;
        std::vector<Size> sizes;     //!< per item, as the delegate or layout gave them
        std::vector<Rect> frames;    //!< per item
        std::vector<int> lineFirst;  //!< first item of each line
        std::vector<double> lineEnd; //!< where each line ends along the scroll direction
        double start = 0;            //!< along the scroll direction, header included
        double end = 0;
    };
    Section makeSection(int section);
    Size sizeFor(const IndexPath& ip);
    void layoutItems();
    void tile();
    void recycle(CollectionViewCell* cell);
    void cellTapped(CollectionViewCell* cell);
    bool vertical() const { return layout_.scrollDirection == ScrollDirection::Vertical; }
    CollectionViewFlowLayout layout_;
    Weak<CollectionViewDataSource> dataSource_;
    Weak<CollectionViewDelegate> delegate_;
    std::vector<Section> sections_;
    std::map<IndexPath, QPointer<CollectionViewCell>> visible_;
    detail::CellPool<CollectionViewCell> pool_;
    QHash<QString, std::function<CollectionViewCell*()>> factories_;
    QList<IndexPath> selected_;
    double extent_ = 0;
    bool updating_ = false;
    bool tiling_ = false;
    bool retile_ = false;
};

} // namespace ui

#pragma once

#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/core/ScrollView.h"
#include "platform/ui/lists/SectionedCells_p.h"

#include <QHash>

#include <map>
#include <optional>
#include <set>

namespace ui {

class Button;
class TableView;

enum class TableViewStyle { Plain, Grouped };
enum class CellStyle { Default, Value1, Value2, Subtitle };
enum class CellAccessory { None, DisclosureIndicator, DetailDisclosureButton, Checkmark };
enum class CellSelectionStyle { None, Blue, Gray, Default };
enum class CellEditingStyle { None, Delete, Insert };
enum class CellSeparatorStyle { None, SingleLine };
enum class RowAnimation { Fade, Right, Left, Top, Bottom, None, Middle, Automatic };
enum class ScrollPosition { None, Top, Middle, Bottom };

//! A row of a table view. Put your own subviews in contentView().
class TableViewCell : public View {
    Q_OBJECT
public:
    explicit TableViewCell(CellStyle style = CellStyle::Default, const QString& reuseIdentifier = {},
                           QWidget* parent = nullptr);

    CellStyle style() const { return style_; }
    QString reuseIdentifier() const { return reuse_; }
    View* contentView() const { return content_; }
    //! The standard labels and image (made on first use; hidden while empty).
    Label* textLabel();
    Label* detailTextLabel();
    ImageView* imageView();
    bool hasTextLabel() const { return text_ != nullptr; }

    CellAccessory accessoryType() const { return accessory_; }
    void setAccessoryType(CellAccessory accessory);
    View* accessoryView() const { return accessoryView_; }
    void setAccessoryView(View* view);
    CellAccessory editingAccessoryType = CellAccessory::None;
    CellSelectionStyle selectionStyle() const { return selectionStyle_; }
    void setSelectionStyle(CellSelectionStyle style) { selectionStyle_ = style; }
    View* backgroundView() const { return backgroundView_; }
    void setBackgroundView(View* view);
    View* selectedBackgroundView() const { return selectedBackgroundView_; }
    void setSelectedBackgroundView(View* view);
    EdgeInsets separatorInset{0, 15, 0, 0};

    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected, bool animated = false);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted, bool animated = false);
    bool isEditing() const { return editing_; }
    virtual void setEditing(bool editing, bool animated = false);
    //! Whether the delete button of a swipe shows now.
    bool showingDeleteConfirmation() const { return deleteButton_ != nullptr; }
    Button* deleteConfirmationButton() const { return deleteButton_; }

    //! Called before the cell is handed out again by dequeueReusableCell().
    virtual void prepareForReuse();
    //! The row the cell shows now (meaningful while it is on screen).
    IndexPath indexPath() const { return indexPath_; }

    QAccessible::Role accessibleRole() const override { return QAccessible::Cell; }
    QString accessibleText() const override;
    //! Texts of the labels inside, in reading order (what a person sees on the row).
    QStringList texts() const;
    void accessibilityActivate() override;

protected:
    void layoutSubviews() override;
    void paintContent(QPainter& painter) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    friend class TableView;
    TableView* table() const;
    void showDeleteConfirmation(const QString& title);
    void hideDeleteConfirmation();
    CellStyle style_;
    QString reuse_;
    View* content_ = nullptr;
    Label* text_ = nullptr;
    Label* detail_ = nullptr;
    ImageView* image_ = nullptr;
    CellAccessory accessory_ = CellAccessory::None;
    QPointer<View> accessoryView_;
    QPointer<View> backgroundView_;
    QPointer<View> selectedBackgroundView_;
    CellSelectionStyle selectionStyle_ = CellSelectionStyle::Default;
    bool selected_ = false;
    bool highlighted_ = false;
    bool editing_ = false;
    bool pressed_ = false;
    Point pressAt_;
    Button* deleteButton_ = nullptr;
    // set by the table
    template <typename>
    friend class detail::CellPool;
    detail::CellRest rest_ = detail::CellRest::None;
    IndexPath indexPath_;
    bool separatorVisible_ = true;
    QColor separatorColor_;
    bool multiSelect_ = false;
    bool groupedFirst_ = false;
    bool groupedLast_ = false;
};

//! Where a table's rows come from. Only the row count and cells are required.
class TableViewDataSource : public WeakTarget {
public:
    virtual int numberOfSections(TableView&) { return 1; }
    virtual int numberOfRows(TableView&, int section) = 0;
    virtual TableViewCell* cellForRow(TableView&, const IndexPath&) = 0;
    //! Null for no title.
    virtual QString titleForHeader(TableView&, int section) { return {}; }
    virtual QString titleForFooter(TableView&, int section) { return {}; }
    //! Return true to allow swipe-to-delete / editing marks on the row.
    virtual bool canEditRow(TableView&, const IndexPath&) { return false; }
    virtual void commitEditingStyle(TableView&, CellEditingStyle, const IndexPath&) {}
    virtual bool canMoveRow(TableView&, const IndexPath&) { return false; }
    virtual void moveRow(TableView&, const IndexPath& from, const IndexPath& to) {}
    //! The index strip at the right edge; empty for none.
    virtual QStringList sectionIndexTitles(TableView&) { return {}; }
    virtual int sectionForSectionIndexTitle(TableView&, const QString& title, int index) { return index; }
};

//! What a table tells and asks about its rows (all optional). Heights < 0 mean
//! "the table's default".
class TableViewDelegate : public ScrollViewDelegate {
public:
    virtual double heightForRow(TableView&, const IndexPath&) { return -1; }
    virtual double heightForHeader(TableView&, int section) { return -1; }
    virtual double heightForFooter(TableView&, int section) { return -1; }
    //! A view of your own (the table takes it over); null for the standard one.
    virtual View* viewForHeader(TableView&, int section) { return nullptr; }
    virtual View* viewForFooter(TableView&, int section) { return nullptr; }
    //! Return another row to select instead, or nullopt to refuse.
    virtual std::optional<IndexPath> willSelectRow(TableView&, const IndexPath& ip) { return ip; }
    virtual void didSelectRow(TableView&, const IndexPath&) {}
    virtual void didDeselectRow(TableView&, const IndexPath&) {}
    virtual void willDisplayCell(TableView&, TableViewCell&, const IndexPath&) {}
    virtual CellEditingStyle editingStyleForRow(TableView&, const IndexPath&) { return CellEditingStyle::Delete; }
    virtual QString titleForDeleteConfirmationButton(TableView&, const IndexPath&) { return QStringLiteral("删除"); }
    virtual void accessoryButtonTapped(TableView&, const IndexPath&) {}
    virtual void willBeginEditingRow(TableView&, const IndexPath&) {}
    virtual void didEndEditingRow(TableView&, const IndexPath&) {}
};

//! A list of rows in sections, virtual as the phone's: only the rows on screen
//! (plus a small margin) have cells; a row that scrolls off gives its cell back
//! to the reuse pool and dequeueReusableCell() hands it out for the next row
//! that comes on. Row positions live in per-section prefix sums, so hit tests,
//! lookups and scrolling to a row cost a binary search, and insertRows /
//! deleteRows / reloadRows / section changes ask the data source only for what
//! changed and what comes on screen. cellForRow(ip) is null for a row off
//! screen: read a row's data from your model, not from its cell.
//!
//! Cells without a reuse identifier are kept (hidden) once their row scrolls
//! off, so a screen that holds its own fixed cells gets them back; of cells that
//! are never handed out again the oldest are freed beyond 64.
class TableView : public ScrollView {
    Q_OBJECT
public:
    explicit TableView(const Rect& frame = {}, TableViewStyle style = TableViewStyle::Plain, QWidget* parent = nullptr);
    ~TableView() override;

    TableViewStyle style() const { return style_; }
    void setDataSource(TableViewDataSource* dataSource) { dataSource_ = dataSource; }
    TableViewDataSource* dataSource() const { return dataSource_; }
    void setDelegate(TableViewDelegate* delegate);
    TableViewDelegate* tableDelegate() const { return tableDelegate_; }

    double rowHeight = 44;
    double sectionHeaderHeight = -1; //!< -1: 22 plain with a title, 0 plain without; grouped 35 / 10
    double sectionFooterHeight = -1;
    void setSeparatorStyle(CellSeparatorStyle style);
    CellSeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorColor(const QColor& color);
    EdgeInsets separatorInset{0, 15, 0, 0};
    bool allowsSelection = true;
    bool allowsMultipleSelection = false;
    bool allowsSelectionDuringEditing = false;
    bool allowsMultipleSelectionDuringEditing = false;
    void setSectionIndexColor(const QColor& color);
    void setSectionIndexBackgroundColor(const QColor& color);

    View* tableHeaderView() const { return header_; }
    void setTableHeaderView(View* view);
    View* tableFooterView() const { return footer_; }
    void setTableFooterView(View* view);
    View* backgroundView() const { return background_; }
    void setBackgroundView(View* view);

    //! Takes a cell made before (after a reload) with the identifier, or null.
    TableViewCell* dequeueReusableCell(const QString& identifier);
    //! Cells made by `factory` when none waits for reuse.
    void registerCell(const QString& identifier, std::function<TableViewCell*()> factory);
    TableViewCell* dequeueReusableCell(const QString& identifier, const IndexPath& indexPath);

    void reloadData();
    void reloadSections(const QList<int>& sections, RowAnimation animation = RowAnimation::Automatic);
    void insertRows(const QList<IndexPath>& rows, RowAnimation animation = RowAnimation::Automatic);
    void deleteRows(const QList<IndexPath>& rows, RowAnimation animation = RowAnimation::Automatic);
    void reloadRows(const QList<IndexPath>& rows, RowAnimation animation = RowAnimation::Automatic);
    void insertSections(const QList<int>& sections, RowAnimation animation = RowAnimation::Automatic);
    void deleteSections(const QList<int>& sections, RowAnimation animation = RowAnimation::Automatic);
    //! Groups changes; the table lays out once at the end.
    void beginUpdates();
    void endUpdates();

    int numberOfSections() const { return int(sections_.size()); }
    int numberOfRows(int section) const;
    //! The cell of a row on screen; null for a row off screen (or no such row).
    TableViewCell* cellForRow(const IndexPath& indexPath) const;
    std::optional<IndexPath> indexPathForCell(const TableViewCell* cell) const;
    std::optional<IndexPath> indexPathForRowAt(const Point& point) const;
    //! Cells of the rows on screen now, top to bottom.
    QList<TableViewCell*> visibleCells() const;
    //! What a person reads on a row (texts of its labels and buttons): from its
    //! cell when on screen, else from a cell the data source makes for it, which
    //! then goes back to the reuse pool. The offset does not move.
    QStringList textsForRow(const IndexPath& indexPath);
    //! Whether the row exists.
    bool hasRow(const IndexPath& indexPath) const;
    QList<IndexPath> indexPathsForVisibleRows() const;
    Rect rectForRow(const IndexPath& indexPath) const;
    Rect rectForSection(int section) const;
    Rect rectForHeader(int section) const;
    View* headerViewForSection(int section) const;
    View* footerViewForSection(int section) const;
    void scrollToRow(const IndexPath& indexPath, ScrollPosition position, bool animated);

    // Selection ---------------------------------------------------------------
    void selectRow(const IndexPath& indexPath, bool animated, ScrollPosition position = ScrollPosition::None);
    void deselectRow(const IndexPath& indexPath, bool animated);
    std::optional<IndexPath> indexPathForSelectedRow() const;
    QList<IndexPath> indexPathsForSelectedRows() const;
    //! A person tapping the row: asks willSelectRow, selects, tells didSelectRow.
    void tapRow(const IndexPath& indexPath);

    // Editing -----------------------------------------------------------------
    bool isEditing() const { return editing_; }
    void setEditing(bool editing, bool animated = false);
    //! A person swiping the row to the left: shows the delete button when allowed.
    bool swipeToDelete(const IndexPath& indexPath);
    //! The delete button of the swiped row (null when none shows).
    Button* deleteConfirmationButton() const;
    //! A person tapping that delete button.
    bool confirmDelete();
    void hideDeleteConfirmation();

    // Section index -------------------------------------------------------------
    QStringList sectionIndexTitles() const { return indexTitles_; }
    //! A person tapping the index title at `index`: scrolls to its section; returns it (-1 if none).
    int tapSectionIndex(int index);
    View* sectionIndexView() const { return indexView_; }

    //! Whole content height laid out now.
    double contentHeight() const;

protected:
    void layoutSubviews() override;
    void didScroll() override;

private:
    friend class TableViewCell;
    struct Section {
        QPointer<View> header;
        QPointer<View> footer;
        //! A header or footer whose height the table knew without its view:
        //! the view is asked for once the section comes near the screen.
        bool headerPending = false;
        bool footerPending = false;
        QString headerTitle, footerTitle;
        double headerHeight = 0;
        double footerHeight = 0;
        double top = 0;              //!< content y of the section's header
        std::vector<double> heights; //!< per row
        std::vector<double> tops;    //!< tops[r]: y of row r below the header; rows + 1 entries
        int rows() const { return int(heights.size()); }
        double rowsTop() const { return top + headerHeight; }
        double bottom() const { return rowsTop() + tops.back() + footerHeight; }
    };
    //! Changes collected between beginUpdates() and endUpdates(): deletions
    //! and reloads name rows as they were, insertions rows as they are now.
    struct Updates {
        std::vector<IndexPath> insertedRows, deletedRows, reloadedRows;
        std::vector<int> insertedSections, deletedSections, reloadedSections;
        bool reloadAll = false;
        bool empty() const;
    };
    void rebuild();
    Section makeSection(int section);
    double heightForRow(const IndexPath& ip);
    void retop(Section& sec, int fromRow);
    void dropSectionViews(Section& sec);
    //! Makes the header and footer views of a section that were left for later.
    void makeSectionViews(int section);
    void placeSections();
    void placeCell(TableViewCell* cell, const IndexPath& ip);
    void configureCell(TableViewCell* cell, const IndexPath& ip);
    void tile();
    void stickHeaders();
    void recycle(TableViewCell* cell);
    void recycleAllCells();
    //! Adds changes to the batch; outside beginUpdates() they apply at once.
    template <typename T>
    void queue(std::vector<T> Updates::*field, const QList<T>& items);
    void applyUpdates(Updates u);
    void applyHeightsOnly();
    std::optional<IndexPath> rowAtY(double y) const;
    double rowTop(const IndexPath& ip) const;
    void clampOffset();
    void cellTapped(TableViewCell* cell);
    void cellSwiped(TableViewCell* cell);
    void updateIndex();
    TableViewStyle style_;
    Weak<TableViewDataSource> dataSource_;
    Weak<TableViewDelegate> tableDelegate_;
    std::vector<Section> sections_;
    std::map<IndexPath, QPointer<TableViewCell>> visible_;
    detail::CellPool<TableViewCell> pool_;
    QHash<QString, std::function<TableViewCell*()>> factories_;
    std::set<IndexPath> selected_;
    QPointer<View> header_;
    QPointer<View> footer_;
    QPointer<View> background_;
    View* indexView_ = nullptr;
    QStringList indexTitles_;
    QColor indexColor_;
    QColor indexBackground_;
    CellSeparatorStyle separatorStyle_ = CellSeparatorStyle::SingleLine;
    QColor separatorColor_;
    bool editing_ = false;
    int updateDepth_ = 0;
    Updates pending_;
    bool tiling_ = false;
    bool retile_ = false;
    bool updating_ = false;
    int stuck_ = -1;
    View* headerBand_ = nullptr; //!< behind a held header (a child of the content)
    QPointer<TableViewCell> swiped_;
    double contentHeight_ = 0;
};

} // namespace ui

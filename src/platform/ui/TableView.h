#pragma once

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"

#include <QHash>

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

//! A list of rows in sections. Every row's cell is made on reloadData() (lists
//! here are paged, so they stay small); cells come back through
//! dequeueReusableCell() on the next reload.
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
    TableViewCell* cellForRow(const IndexPath& indexPath) const;
    std::optional<IndexPath> indexPathForCell(const TableViewCell* cell) const;
    std::optional<IndexPath> indexPathForRowAt(const Point& point) const;
    QList<TableViewCell*> visibleCells() const;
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
        double headerHeight = 0;
        double footerHeight = 0;
        double top = 0;
        std::vector<QPointer<TableViewCell>> cells;
        std::vector<double> rowTops;
        std::vector<double> heights;
    };
    void rebuild();
    void layoutRows();
    void recycle(TableViewCell* cell);
    void cellTapped(TableViewCell* cell);
    void cellSwiped(TableViewCell* cell);
    void updateIndex();
    TableViewStyle style_;
    Weak<TableViewDataSource> dataSource_;
    Weak<TableViewDelegate> tableDelegate_;
    std::vector<Section> sections_;
    QHash<QString, QList<TableViewCell*>> reusePool_;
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
    QPointer<TableViewCell> swiped_;
    double contentHeight_ = 0;
};

} // namespace ui

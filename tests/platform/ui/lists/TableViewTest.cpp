/*
 * Drives table views through layout, taps, swipes, editing and changes of data, and checks both
 * what is shown and what the table asked for. The first tests use small screens that are their own
 * data source and delegate, shown in a window so that touches travel the real way. The later ones
 * use lists of up to ten thousand sections and count calls and views, to show that cells and
 * footers are made only near the screen. Where rows change, the data source changes first and the
 * table is told after, because the table compares its new counts with the changes it is told.
 */
#include "support/ScreenTest.h"
#include "support/SideDoor.h"

#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/testing/DoubleClick.h"
#include "platform/testing/TestDriver.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/core/Gesture.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/screens/ViewController.h"

#include <QAccessibleActionInterface>
#include <QImage>
#include <QTemporaryDir>

using namespace ui;

namespace {

//! A plain table filling `screen`'s view, the screen its data source and delegate.
template <class Screen> TableView* plainTableOver(Screen* screen)
{
    // Meant for viewDidLoad(), when the view exists and has bounds. The table becomes a child of
    // that view.
    auto* table = new TableView(screen->view()->bounds(), TableViewStyle::Plain, screen->view());
    table->setDataSource(screen);
    table->setDelegate(screen);
    // Comes last, as the reload asks the data source and the delegate set just above.
    table->reloadData();
    return table;
}

//! A contacts-like list: sections by letter, an index, deletable rows.
class Contacts : public ViewController, public TableViewDataSource, public TableViewDelegate {
public:
    // Sections of 2, 1 and 3 rows. The tests count on this: six cells in all, and the heights and
    // positions that follow from it.
    QList<QPair<QString, QStringList>> sections{{"A", {"安娜", "艾伦"}}, {"B", {"白雪"}}, {"C", {"陈晨", "程诚", "崔璀"}}};
    QList<IndexPath> selectedRows;
    QList<IndexPath> deleted;
    // Counts cells that were created, not those taken from the queue, so it tells reuse from new
    // work.
    int made = 0;
    TableView* table = nullptr;

    void viewDidLoad() override { table = plainTableOver(this); }
    int numberOfSections(TableView&) override { return int(sections.size()); }
    int numberOfRows(TableView&, int s) override { return int(sections[s].second.size()); }
    TableViewCell* cellForRow(TableView& t, const IndexPath& ip) override
    {
        auto* cell = t.dequeueReusableCell("contact");
        if (!cell) {
            cell = new TableViewCell(CellStyle::Value1, "contact");
            ++made;
        }
        cell->textLabel()->setText(sections[ip.section].second[ip.row]);
        // Records the row the cell was last filled for. After a deletion, this shows whether a
        // cell was kept or asked for again.
        cell->detailTextLabel()->setText(QString::number(ip.row));
        cell->setAccessoryType(CellAccessory::DisclosureIndicator);
        return cell;
    }
    QString titleForHeader(TableView&, int s) override { return sections[s].first; }
    QStringList sectionIndexTitles(TableView&) override { return {"A", "B", "C", "#"}; }
    int sectionForSectionIndexTitle(TableView&, const QString& title, int index) override
    {
        // The letters stand in the order of the sections, so their index is the section; "#" has
        // none, and -1 says so.
        return title == "#" ? -1 : index;
    }
    // Section 1 refuses editing, which gives the swipe tests a row that must not open.
    bool canEditRow(TableView&, const IndexPath& ip) override { return ip.section != 1; }
    void commitEditingStyle(TableView& t, CellEditingStyle, const IndexPath& ip) override
    {
        deleted << ip;
        // The row must leave the data before deleteRows(), or the table would find one row more
        // than the deletion accounts for.
        sections[ip.section].second.removeAt(ip.row);
        t.deleteRows({ip});
    }
    // A negative height leaves the row to the table's own, 44; only section 2 sets its own.
    double heightForRow(TableView&, const IndexPath& ip) override { return ip.section == 2 ? 60 : -1; }
    void didSelectRow(TableView&, const IndexPath& ip) override { selectedRows << ip; }
};

class TableViewTest : public testsupport::ScreenTest {
protected:
    Contacts* screen = nullptr;
    void SetUp() override
    {
        ScreenTest::SetUp();
        screen = new Contacts;
        TestDriver::showInWindow(screen);
    }
};

TEST_F(TableViewTest, SectionsRowsAndHeightsLayOutInOrder)
{
    TableView* t = screen->table;
    EXPECT_EQ(t->numberOfSections(), 3);
    EXPECT_EQ(TestDriver::rowTexts(t, 2), QStringList({"陈晨 | 0", "程诚 | 1", "崔璀 | 2"}));
    // Plain headers with a title are 22 high; rows 44 unless the delegate says otherwise.
    EXPECT_EQ(t->rectForRow({0, 0}), Rect(0, 22, 320, 44));
    // The header of section 0, 22, and its two rows of 44 stand above: 110.
    EXPECT_EQ(t->rectForHeader(1).top(), 22 + 88);
    EXPECT_EQ(t->rectForRow({2, 1}).height(), 60);
    // Three headers make 66, the three rows of sections 0 and 1 make 132, and those of section 2
    // make 180: 378 in all.
    EXPECT_DOUBLE_EQ(t->contentHeight(), 3 * 22 + 3 * 44 + 3 * 60);
}

TEST_F(TableViewTest, ReloadReusesCellsByIdentifier)
{
    const int first = screen->made;
    // The whole list is short enough for the screen, so each of its six rows got a cell on the
    // first load.
    EXPECT_EQ(first, 6);
    screen->sections[0].second << "阿明";
    screen->table->reloadData();
    EXPECT_EQ(screen->made, 7); // six reused, one new
    EXPECT_EQ(TestDriver::rowTexts(screen->table, 0).last(), "阿明 | 2");
}

TEST_F(TableViewTest, TappingARowSelectsItAndTellsTheDelegate)
{
    // The driver takes the row before the section, the reverse of IndexPath: 1, 0 here is {0, 1}
    // below.
    ASSERT_TRUE(TestDriver::selectRow(screen->table, 1, 0));
    ASSERT_EQ(screen->selectedRows.size(), 1);
    EXPECT_EQ(screen->selectedRows.first(), (IndexPath{0, 1}));
    EXPECT_EQ(screen->table->indexPathForSelectedRow(), (IndexPath{0, 1}));
    screen->table->deselectRow({0, 1}, true);
    // The selection is gone at once, even though the deselection is animated.
    EXPECT_FALSE(screen->table->indexPathForSelectedRow().has_value());
}

TEST_F(TableViewTest, SectionIndexScrollsToTheSectionTheDataSourceNames)
{
    TableView* t = screen->table;
    EXPECT_EQ(t->sectionIndexTitles(), QStringList({"A", "B", "C", "#"}));
    // The content is only 378 high, too short to bring the header of section 1 to the top, so a
    // larger size is set by hand.
    t->setContentSize(Size(320, 2000)); // room to scroll
    t->setContentOffset({0, 0});
    EXPECT_EQ(t->tapSectionIndex(1), 1);
    EXPECT_DOUBLE_EQ(t->contentOffset().y(), t->rectForHeader(1).top());
    EXPECT_EQ(t->tapSectionIndex(3), -1); // "#" names no section
}

TEST_F(TableViewTest, SwipeDeleteShowsTheButtonAndCommits)
{
    // Row 0 of section 2. The driver goes the whole way, so the data source has removed the row by
    // the time this returns.
    ASSERT_TRUE(TestDriver::swipeDelete(screen->table, 0, 2));
    ASSERT_EQ(screen->deleted.size(), 1);
    EXPECT_EQ(screen->deleted.first(), (IndexPath{2, 0}));
    // The rows that stay keep their cells, as on the phone: not asked again, so
    // their detail still reads the row they had.
    EXPECT_EQ(TestDriver::rowTexts(screen->table, 2), QStringList({"程诚 | 1", "崔璀 | 2"}));
    // A row the data source keeps cannot be swiped.
    TestDriver::ExpectMiss noDelete;
    EXPECT_FALSE(TestDriver::swipeDelete(screen->table, 0, 1));
}

TEST_F(TableViewTest, SwipeButtonReadsDeleteAndATapElsewhereClosesIt)
{
    TableView* t = screen->table;
    // A finger drawn leftwards across the row.
    const Rect row = TestDriver::screenFrame(t->cellForRow({0, 0}));
    TestDriver::drag(row.center(), row.center() - Point(100, 0));
    ASSERT_NE(t->deleteConfirmationButton(), nullptr);
    EXPECT_EQ(t->deleteConfirmationButton()->currentTitle(), "删除");
    // The driver reports the tap as made, though the row is not selected: the touch is spent on
    // closing the button.
    ASSERT_TRUE(TestDriver::selectRow(t, 1, 0));
    EXPECT_EQ(t->deleteConfirmationButton(), nullptr);
    EXPECT_TRUE(screen->selectedRows.isEmpty()); // that tap only closed the button
    EXPECT_TRUE(screen->deleted.isEmpty());
}

TEST_F(TableViewTest, MultiSelectEditingTogglesMarks)
{
    TableView* t = screen->table;
    // With this set, a tap in editing mode marks a row, and a second tap on it takes the mark off.
    t->allowsMultipleSelectionDuringEditing = true;
    t->setEditing(true);
    ASSERT_TRUE(TestDriver::selectRow(t, 0, 0));
    ASSERT_TRUE(TestDriver::selectRow(t, 1, 2));
    EXPECT_EQ(t->indexPathsForSelectedRows(), QList<IndexPath>({{0, 0}, {2, 1}}));
    ASSERT_TRUE(TestDriver::selectRow(t, 0, 0));
    EXPECT_EQ(t->indexPathsForSelectedRows(), QList<IndexPath>({{2, 1}}));
    // Section 0 allows deletion, so it is the editing mode that refuses the swipe here, not the
    // row.
    EXPECT_FALSE(t->swipeToDelete({0, 1}));
    // Leaving the editing mode drops the marks too, so a caller has to read them before.
    t->setEditing(false);
    EXPECT_TRUE(t->indexPathsForSelectedRows().isEmpty());
}

//! A choice list: a tap on a row (its text, not the box) ticks its box, or
//! clears it when ticked; the box itself takes no touches.
class Choices : public ViewController, public TableViewDataSource, public TableViewDelegate {
public:
    // The one record of what is ticked. The boxes only copy it when cellForRow() fills their cell.
    QList<bool> ticked{false, false, false};
    TableView* table = nullptr;

    void viewDidLoad() override { table = plainTableOver(this); }
    int numberOfRows(TableView&, int) override { return int(ticked.size()); }
    TableViewCell* cellForRow(TableView& t, const IndexPath& ip) override
    {
        auto* cell = t.dequeueReusableCell("choice");
        if (!cell) {
            cell = new TableViewCell(CellStyle::Default, "choice");
            auto* box = new Button(Rect(280, 12, 20, 20), cell->contentView());
            // The box is made once, with its cell; a reused cell finds it again by this name.
            box->setObjectName("box");
            box->setUserInteractionEnabled(false);
        }
        cell->textLabel()->setText(QStringLiteral("选项%1").arg(ip.row + 1));
        // Set on each call, since a reused cell still shows the state of the row it served before.
        cell->findChild<Button*>("box")->setSelected(ticked[ip.row]);
        return cell;
    }
    void didSelectRow(TableView& t, const IndexPath& ip) override
    {
        t.deselectRow(ip, true);
        // The record changes before the reload, because reloadRows() fills the cell from it.
        ticked[ip.row] = !ticked[ip.row];
        t.reloadRows({ip}, RowAnimation::None);
    }
};

TEST_F(TableViewTest, ADoubleClickOnARowsTextTicksItsBoxOnce)
{
    auto* choices = new Choices;
    TestDriver::showInWindow(choices);
    TestDriver::settle();
    TableViewCell* row = choices->table->cellForRow({0, 1});
    ASSERT_TRUE(row);
    // The point is kept rather than the cell, as each tap reloads the row and may put another cell
    // there.
    const Point text = TestDriver::screenFrame(row->textLabel()).center();
    // Taken as two taps, this would tick the box and clear it again, leaving the row as it was.
    doubleClickAt(text);
    TestDriver::settle();
    EXPECT_EQ(choices->ticked, QList<bool>({false, true, false})) << "the second click cleared the box the first ticked";
    // A click that comes later is a click of its own.
    platform::Clock::advance(1);
    TestDriver::tapAt(text);
    TestDriver::settle();
    EXPECT_EQ(choices->ticked, QList<bool>({false, false, false}));
}

TEST_F(TableViewTest, ARowEditingWithoutTheMinusMarkTakesATapAtItsLeft)
{
    // A picker's list: every row edits, none with the minus mark, and its
    // tick drawn where the mark would stand.
    struct Picker : Choices {
        bool canEditRow(TableView&, const IndexPath&) override { return true; }
        CellEditingStyle editingStyleForRow(TableView&, const IndexPath&) override { return CellEditingStyle::None; }
    };
    auto* picker = new Picker;
    TestDriver::showInWindow(picker);
    // Without this flag a tap while editing would not be expected to select a row, and the pick
    // would not reach didSelectRow().
    picker->table->allowsSelectionDuringEditing = true;
    picker->table->setEditing(true, false);
    TestDriver::settle();
    const Rect row = TestDriver::screenFrame(picker->table->cellForRow({0, 2}));
    // 20 points from the left edge lies where the minus mark would stand. With the style None
    // there is no mark, so the touch belongs to the row.
    TestDriver::tapAt(Point(row.left() + 20, row.center().y()));
    TestDriver::settle();
    EXPECT_EQ(picker->ticked, QList<bool>({false, false, true})) << "the tap on the tick was lost";
}

TEST_F(TableViewTest, DragOnARowScrollsInsteadOfSelecting)
{
    TableView* t = screen->table;
    // Section 2 now has 13 rows of 60, and the content is 66 + 132 + 780 = 978 high, so there is
    // room to scroll.
    for (int i = 0; i < 10; ++i)
        screen->sections[2].second << QStringLiteral("行%1").arg(i);
    t->reloadData();
    const Rect cell = TestDriver::screenFrame(t->cellForRow({0, 1}));
    TestDriver::drag(cell.center(), cell.center() - Point(0, 200));
    TestDriver::settle();
    // Only a lower bound for a finger that moved 200, so the test does not depend on how exactly
    // the scrolling starts and comes to rest.
    EXPECT_GT(t->contentOffset().y(), 100);
    EXPECT_TRUE(screen->selectedRows.isEmpty());
}

// A recognizer on the view that holds the table and the row under the finger both want the same
// tap. The recognizer fires in both cases; its cancelsTouchesInView setting decides whether the
// row gets the tap as well.
TEST_F(TableViewTest, ATapOnTheScreensViewTakesARowTapUnlessItLetsTouchesThrough)
{
    struct Case {
        const char* name;
        bool cancels;
        bool rowSelected;
    };
    const Case cases[] = {{"cancels (default)", true, false}, {"lets touches through", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int taps = 0;
        auto* tap = new TapGestureRecognizer([&](GestureRecognizer&) { ++taps; });
        tap->setCancelsTouchesInView(c.cancels);
        screen->view()->addGestureRecognizer(tap);
        // Both cases tap the same row, so what the first one left behind is cleared before the
        // second.
        screen->selectedRows.clear();
        screen->table->deselectRow({0, 1}, false);

        ASSERT_TRUE(TestDriver::tap(screen->table->cellForRow({0, 1})));
        EXPECT_EQ(taps, 1);
        EXPECT_EQ(!screen->selectedRows.isEmpty(), c.rowSelected);
        EXPECT_EQ(screen->table->indexPathForSelectedRow().has_value(), c.rowSelected);
        // A row whose touch was cancelled must not stay lit either.
        EXPECT_FALSE(screen->table->cellForRow({0, 1})->isHighlighted());
        // It captures the `taps` of this pass by reference, so it has to go before the pass ends;
        // left in place, it would also act on the next case.
        delete tap;
    }
}

TEST_F(TableViewTest, ADragUnderATapOnTheScreensViewStillScrolls)
{
    TableView* t = screen->table;
    for (int i = 0; i < 10; ++i)
        screen->sections[2].second << QStringLiteral("行%1").arg(i);
    t->reloadData();
    int taps = 0;
    // The recognizer sits above the table. A drag must make it fail without keeping the movement
    // from the table.
    screen->view()->onTap([&] { ++taps; });
    const Rect cell = TestDriver::screenFrame(t->cellForRow({0, 1}));
    TestDriver::drag(cell.center(), cell.center() - Point(0, 200));
    TestDriver::settle();
    EXPECT_GT(t->contentOffset().y(), 100);
    EXPECT_EQ(taps, 0);
    EXPECT_TRUE(screen->selectedRows.isEmpty());
}

TEST_F(TableViewTest, MissingCellBecomesAnEmptyRowNotACrash)
{
    class Broken : public TableViewDataSource {
        int numberOfRows(TableView&, int) override { return 2; }
        TableViewCell* cellForRow(TableView&, const IndexPath&) override { return nullptr; }
    } broken;
    // Declared after `broken`, so it is destroyed first and its data source outlives it.
    TableView t(Rect(0, 0, 320, 200));
    t.setDataSource(&broken);
    t.reloadData();
    // The row still counts although it has no cell: the numbers come from the data source, not
    // from the cells made.
    EXPECT_EQ(t.numberOfRows(0), 2);
    EXPECT_TRUE(logged("TableView: no cell for row 0 of section 0"));
}

} // namespace

namespace {

//! A long list of one section (or several) that counts what the table asks.
class LongList : public TableViewDataSource, public TableViewDelegate {
public:
    // Each text names the section and row it was made for, as in 行0-500, so after a change it
    // tells where a row came from.
    QList<QStringList> sections;
    int asked = 0;     // cellForRow calls
    int displayed = 0; // willDisplayCell calls
    int made = 0;
    // Chooses between a fixed height of 90 and heights that repeat as 44, 54, 64.
    bool mixedHeights = false;
    explicit LongList(int rows, int sectionCount = 1)
    {
        for (int s = 0; s < sectionCount; ++s) {
            QStringList rowsOf;
            for (int r = 0; r < rows; ++r)
                rowsOf << QStringLiteral("行%1-%2").arg(s).arg(r);
            sections << rowsOf;
        }
    }
    // `made` is left alone, since the recycling test compares it with an earlier value of its own.
    void resetCounts() { asked = displayed = 0; }
    int numberOfSections(TableView&) override { return int(sections.size()); }
    int numberOfRows(TableView&, int s) override { return int(sections[s].size()); }
    QString titleForHeader(TableView&, int s) override
    {
        // A list of one section has no title and so no header: its row r starts at r * 90 exactly.
        // Several sections get headers of 22.
        return sections.size() > 1 ? QStringLiteral("第%1组").arg(s) : QString();
    }
    TableViewCell* cellForRow(TableView& t, const IndexPath& ip) override
    {
        ++asked;
        auto* cell = t.dequeueReusableCell("row");
        if (!cell) {
            cell = new TableViewCell(CellStyle::Default, "row");
            ++made;
        }
        cell->textLabel()->setText(sections[ip.section][ip.row]);
        return cell;
    }
    double heightForRow(TableView&, const IndexPath& ip) override { return mixedHeights ? 44 + (ip.row % 3) * 10 : 90; }
    void willDisplayCell(TableView&, TableViewCell&, const IndexPath&) override { ++displayed; }
    void didSelectRow(TableView&, const IndexPath& ip) override { picked << ip; }
    QList<IndexPath> picked;
};

class LongListTest : public testsupport::BlankScreenTest {
protected:
    // The fixture holds the list, because the table is only given a plain pointer to it.
    std::unique_ptr<LongList> list;
    TableView* table = nullptr;
    void show(int rows, int sectionCount = 1, bool mixed = false)
    {
        list = std::make_unique<LongList>(rows, sectionCount);
        list->mixedHeights = mixed;
        table = new TableView(Rect(0, 0, 320, 568), TableViewStyle::Plain, root);
        table->setDataSource(list.get());
        table->setDelegate(list.get());
        table->reloadData();
    }
    // Counts every cell below the table in the object tree, hidden ones included, so cells kept
    // for reuse count as well.
    int cellsAlive() const { return int(table->findChildren<TableViewCell*>().size()); }
    QString textOf(const IndexPath& ip) const
    {
        TableViewCell* c = table->cellForRow(ip);
        return c ? c->textLabel()->text() : QStringLiteral("(no cell)");
    }
};

TEST_F(LongListTest, ThousandRowsKeepCellsOnlyForTheScreen)
{
    show(1000);
    // 568 points of 90-point rows, plus the margin: seven or eight rows.
    EXPECT_LE(list->asked, 9);
    // Each cell that was asked for was also announced as displayed, so none was made for nothing.
    EXPECT_EQ(list->displayed, list->asked);
    EXPECT_LE(cellsAlive(), 9);
    EXPECT_DOUBLE_EQ(table->contentHeight(), 1000 * 90);
    EXPECT_EQ(table->cellForRow({0, 500}), nullptr); // off screen, as on the phone
    EXPECT_EQ(textOf({0, 3}), "行0-3");

    list->resetCounts();
    table->scrollToRow({0, 500}, ScrollPosition::Top, false);
    EXPECT_EQ(textOf({0, 500}), "行0-500");
    EXPECT_EQ(table->cellForRow({0, 3}), nullptr);
    EXPECT_LE(list->asked, 9); // only the rows that came on screen
    EXPECT_EQ(list->displayed, list->asked);
    // Scrolling row by row through the list recycles: no new cells are made.
    const int made = list->made;
    // 100 steps of 45 are 4,500 points, or 50 rows, which takes the top from row 500 to row 550.
    // Every other step cuts a row in half at the top.
    for (int i = 0; i < 100; ++i)
        table->setContentOffset(Point(0, table->contentOffset().y() + 45));
    // One new cell is allowed, because a cut row at each edge can need one more than the jump to a
    // whole row did.
    EXPECT_LE(list->made, made + 1);
    EXPECT_LE(cellsAlive(), 12);
    EXPECT_EQ(table->indexPathsForVisibleRows().first(), (IndexPath{0, 550}));
}

// A notice box: one row and a grey gap of a footer per section, thousands of
// them. The footers are views, so only those near the screen are made.
TEST_F(LongListTest, FootersOfAGivenHeightAreMadeOnlyNearTheScreen)
{
    struct Gaps : TableViewDataSource, TableViewDelegate {
        // Notes the section of each footer the table asks for, in the order asked.
        QList<int> askedFooters;
        int numberOfSections(TableView&) override { return 10000; }
        int numberOfRows(TableView&, int) override { return 1; }
        TableViewCell* cellForRow(TableView& t, const IndexPath&) override
        {
            auto* cell = t.dequeueReusableCell("row");
            return cell ? cell : new TableViewCell(CellStyle::Default, "row");
        }
        double heightForRow(TableView&, const IndexPath&) override { return 80; }
        // The height is given apart from the view, so the table can lay out all the sections
        // without making their footers.
        double heightForFooter(TableView&, int) override { return 10; }
        View* viewForFooter(TableView&, int s) override
        {
            askedFooters << s;
            // A new view on each call, with no reuse; the label lets the test find these views
            // among the table's children.
            auto* gap = new View(Rect(0, 0, 320, 10));
            gap->setAccessibilityLabel(QStringLiteral("gap %1").arg(s));
            return gap;
        }
    } gaps;
    auto* table = new TableView(Rect(0, 0, 320, 568), TableViewStyle::Plain, root);
    table->setDataSource(&gaps);
    table->setDelegate(&gaps);
    table->reloadData();
    EXPECT_DOUBLE_EQ(table->contentHeight(), 10000 * 90.0);
    // 568 points of 90-point sections and the margin: eight or nine footers.
    EXPECT_LE(gaps.askedFooters.size(), 9);
    ASSERT_FALSE(gaps.askedFooters.isEmpty());
    EXPECT_EQ(gaps.askedFooters.first(), 0);
    ASSERT_NE(table->footerViewForSection(2), nullptr);
    // A section is 80 of row and 10 of footer, so the footer of section 2 starts at 180 + 80 =
    // 260.
    EXPECT_EQ(table->footerViewForSection(2)->frame(), Rect(0, 2 * 90 + 80, 320, 10));

    gaps.askedFooters.clear();
    table->scrollToRow({5000, 0}, ScrollPosition::Top, false);
    EXPECT_LE(gaps.askedFooters.size(), 9);
    EXPECT_TRUE(gaps.askedFooters.contains(5000));
    ASSERT_NE(table->footerViewForSection(5000), nullptr);
    EXPECT_EQ(table->footerViewForSection(5000)->frame().top(), 5000 * 90 + 80);
    EXPECT_EQ(table->footerViewForSection(5000)->accessibilityLabel(), "gap 5000");
    // Asked for by name, an off-screen section's footer is made then.
    EXPECT_EQ(table->footerViewForSection(9999)->frame().top(), 9999 * 90 + 80);
    int made = 0;
    for (View* v : table->findChildren<View*>())
        made += v->accessibilityLabel().startsWith(QLatin1String("gap")) ? 1 : 0;
    // Nine near the top, nine near section 5000 and the one asked for by name make 19, so a larger
    // count means footers made far from the screen.
    EXPECT_LE(made, 20) << "of ten thousand sections";
}

TEST_F(LongListTest, AssistiveToolsGetOnlyTheRowsOnScreenInScreenOrderAndEachPresses)
{
    show(1000);
    // Down and part of the way back: the pool holds cells, the cells in
    // use came out of it in no particular order, one row is cut by each
    // edge; a row of which only a sliver shows (under 11 points) is not read.
    table->scrollToRow({0, 500}, ScrollPosition::Top, false);
    for (int i = 0; i < 8; ++i)
        table->setContentOffset(Point(0, table->contentOffset().y() - 35));
    const double top = table->contentOffset().y();
    QStringList expected;
    // The way back is 8 x 35 = 280, so the top is at 45,000 - 280 = 44,720. Row 496 ends at 44,730
    // and shows only 10 points, so it is left out; row 503 starts at 45,270 and shows 18, so it is
    // read. That leaves rows 497 to 503.
    for (int r = int(top / 90); r * 90 < top + table->height(); ++r)
        if (qMin((r + 1) * 90.0, top + table->height()) - qMax(r * 90.0, top) >= 11)
            expected << QStringLiteral("行0-%1").arg(r);
    // Seven names against a limit of 8. Had no row been cut to a sliver, the rule would go
    // untested.
    ASSERT_LT(expected.size(), int(table->height() / 90) + 2) << "no sliver to leave out";

    const QList<QAccessibleInterface*> cells = TestDriver::accessibleNodes(table, QAccessible::Cell);
    QStringList names;
    for (QAccessibleInterface* c : cells) {
        names << c->text(QAccessible::Name);
        EXPECT_FALSE(c->state().invisible) << c->text(QAccessible::Name).toStdString();
    }
    // Compared as a list, so the order counts: the nodes must follow the screen, not the order in
    // which the cells were taken into use.
    EXPECT_EQ(names, expected);
    ASSERT_FALSE(cells.isEmpty());
    ASSERT_NE(cells.last()->actionInterface(), nullptr);
    cells.last()->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    // The expected row number is read from the text after the dash, 503 here. This row is cut by
    // the lower edge, and pressing it must still pick that row.
    EXPECT_EQ(list->picked, QList<IndexPath>{(IndexPath{0, expected.last().section(u'-', 1).toInt()})});
}

TEST_F(LongListTest, AppendingAPageAsksOnlyForRowsThatComeOnScreen)
{
    show(1000);
    list->resetCounts();
    QList<IndexPath> page;
    for (int r = 1000; r < 1020; ++r) {
        list->sections[0] << QStringLiteral("新%1").arg(r);
        page << IndexPath{0, r};
    }
    // All twenty rows are told in one call, after the data has them, so the count of 1,020
    // matches.
    table->insertRows(page);
    EXPECT_EQ(list->asked, 0); // nothing on screen changed
    EXPECT_EQ(table->numberOfRows(0), 1020);
    EXPECT_DOUBLE_EQ(table->contentHeight(), 1020 * 90);
    table->setContentOffset(table->maximumOffset());
    EXPECT_EQ(textOf({0, 1019}), "新1019");
    // Counted since before the insertion: the rows asked for are those at the end of the list, not
    // the ones scrolled past.
    EXPECT_LE(list->asked, 9);
}

TEST_F(LongListTest, InsertAndDeleteMoveCellsAndSelectionWithTheirRows)
{
    show(1000);
    // Kept to prove that the same cell object moves down with its row, rather than another being
    // filled with its text.
    TableViewCell* first = table->cellForRow({0, 0});
    table->selectRow({0, 2}, false);
    list->resetCounts();
    list->sections[0].prepend("置顶");
    table->insertRows({{0, 0}});
    EXPECT_EQ(list->asked, 1); // just the new row
    EXPECT_EQ(table->cellForRow({0, 1}), first);
    EXPECT_EQ(table->indexPathForCell(first), (IndexPath{0, 1}));
    // The selection follows the row, not the number: row 2 became row 3 when one came in above it.
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 3}));
    EXPECT_EQ(table->rectForRow({0, 1}).top(), 90);

    list->resetCounts();
    list->sections[0].removeAt(0);
    list->sections[0].removeAt(0);
    // Both paths name rows as they stood before the deletion: the added row and the old first one.
    // The selected row moves from 3 to 1.
    table->deleteRows({{0, 0}, {0, 1}});
    EXPECT_LE(list->asked, 2); // rows that moved up into view
    EXPECT_EQ(textOf({0, 0}), "行0-1");
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 1}));

    list->resetCounts();
    list->sections[0][1] = "改过";
    table->reloadRows({{0, 1}});
    EXPECT_EQ(list->asked, 1);
    EXPECT_EQ(textOf({0, 1}), "改过");

    // A batch: deletions name rows as they were, insertions rows as they are.
    list->sections[0].removeAt(0);
    // Before the batch the list starts 行0-1, 改过, 行0-3, 行0-4, 行0-5. Without its first row, index 3
    // lies between 行0-4 and 行0-5, where the new row goes.
    list->sections[0].insert(3, "插入");
    // One row goes and one comes, so the total stays at 999. Told alone, the deletion would call
    // for 998 and not match; the batch is compared as a whole.
    table->beginUpdates();
    table->deleteRows({{0, 0}});
    table->insertRows({{0, 3}});
    table->endUpdates();
    EXPECT_EQ(TestDriver::rowTexts(table).mid(0, 5), QStringList({"改过", "行0-3", "行0-4", "插入", "行0-5"}));
}

TEST_F(LongListTest, ChangesTheDataSourceDoesNotMatchReloadEverything)
{
    show(100);
    list->sections[0] << "一" << "二";
    // The table knew 100 rows and is told of one, so it expects 101 and finds 102. It then trusts
    // the data source and reloads.
    table->insertRows({{0, 100}}); // two came, one is told
    EXPECT_TRUE(logged("TableView: the data source's row counts do not match the changes; reloading the whole list"));
    EXPECT_EQ(table->numberOfRows(0), 102);
    // A path outside the list is logged and changes nothing.
    table->deleteRows({{0, 500}});
    EXPECT_TRUE(logged("TableView: deleted row 500 of section 0 does not exist"));
    EXPECT_EQ(table->numberOfRows(0), 102);
}

TEST_F(LongListTest, HitTestsFindTheRowUnderAPoint)
{
    show(300, 3, true); // headers of 22, rows of 44, 54 and 64
    // The repeating heights 44, 54 and 64 come 100 times each, so a section is 22 + 16,200 =
    // 16,222 high. `section1` thus serves both as that height and as the top of the second header.
    const double row0 = 22, row1 = 22 + 44, section1 = 22 + 100 * 44 + 100 * 54 + 100 * 64;
    const struct {
        double y;
        std::optional<IndexPath> row;
    } cases[] = {
        {0, std::nullopt}, // the header
        {row0, IndexPath{0, 0}},
        {row1 - 0.5, IndexPath{0, 0}},
        {row1, IndexPath{0, 1}},
        {section1 - 1, IndexPath{0, 299}},
        {section1 + 5, std::nullopt},
        {section1 + 22, IndexPath{1, 0}},
        {3 * section1 + 10, std::nullopt}, // past the end
    };
    // Each y is in content coordinates, counted from the top of the list and not of the screen.
    for (const auto& c : cases)
        EXPECT_EQ(table->indexPathForRowAt(Point(10, c.y)), c.row) << c.y;
    EXPECT_EQ(table->rectForRow({1, 0}).top(), section1 + 22);
    EXPECT_EQ(table->rectForHeader(2).top(), 2 * section1);
    table->scrollToRow({2, 150}, ScrollPosition::Middle, false);
    EXPECT_EQ(textOf({2, 150}), "行2-150");
    const Rect r = table->rectForRow({2, 150});
    // Row 150 of section 2 starts at 40,566 and is 44 high, so its middle is at 40,588; the offset
    // of 40,304 puts that at 284, half the table's height.
    EXPECT_DOUBLE_EQ(table->contentOffset().y(), r.center().y() - 568 / 2.0);
    // The header of the section under the top sticks there.
    EXPECT_DOUBLE_EQ(table->headerViewForSection(2)->frame().top(), table->contentOffset().y());
}

TEST_F(LongListTest, SectionChangesRebuildOnlyTheirSections)
{
    show(50, 3);
    list->resetCounts();
    testsupport::sideDoor("the kit's data source changes as the app's data does; no person edits it",
                          [&] { list->sections.insert(1, QStringList({"新组行"})); });
    // The path names the section's new place, so the old sections 1 and 2 become 2 and 3.
    table->insertSections({1});
    EXPECT_EQ(table->numberOfSections(), 4);
    EXPECT_EQ(list->asked, 0); // off screen
    // Section 0 ends at 22 + 4,500 = 4,522, far below the 568 points shown, which is why no cell
    // was needed.
    EXPECT_EQ(table->rectForHeader(1).top(), 22 + 50 * 90);
    EXPECT_EQ(TestDriver::rowTexts(table, 1), QStringList({"新组行"}));
    testsupport::sideDoor("the kit's data source changes as the app's data does; no person edits it",
                          [&] { list->sections.removeAt(0); });
    table->deleteSections({0});
    EXPECT_EQ(textOf({0, 0}), "新组行");
    // The inserted section is the first one now, with one row, so the next header stands at 112.
    EXPECT_EQ(table->rectForHeader(1).top(), 22 + 90);
}

TEST_F(LongListTest, DriverReadsAndTapsRowsOffScreen)
{
    show(1000);
    QStringList selected;
    struct Picker : LongList {
        using LongList::LongList;
        QStringList* into = nullptr;
        // Records the text instead of the path, which also proves that the tap reached the row
        // with the right contents.
        void didSelectRow(TableView&, const IndexPath& ip) override { *into << sections[ip.section][ip.row]; }
    };
    auto picker = std::make_unique<Picker>(1000);
    picker->into = &selected;
    // Both roles move to the new list before the reload, so counts and taps do not come from
    // different lists.
    table->setDataSource(picker.get());
    table->setDelegate(picker.get());
    table->reloadData();
    const QStringList texts = TestDriver::rowTexts(table);
    ASSERT_EQ(texts.size(), 1000);
    EXPECT_EQ(texts[999], "行0-999");
    EXPECT_DOUBLE_EQ(table->contentOffset().y(), 0); // reading does not scroll
    EXPECT_LE(cellsAlive(), 12);
    // Row 900 starts at 81,000 points, so the driver has to bring it on screen itself before it
    // can tap it.
    ASSERT_TRUE(TestDriver::selectRow(table, 900));
    EXPECT_EQ(selected, QStringList({"行0-900"}));
    TestDriver::ExpectMiss noDelete; // rows here cannot be edited
    EXPECT_FALSE(TestDriver::swipeDelete(table, 10));
}

// A clear header held at the top while its section's rows scroll under it
// stands on the list's ground: the rows do not show through it.
TEST_F(TableViewTest, AHeldClearHeaderHidesTheRowsUnderIt)
{
    struct Form : ViewController, TableViewDataSource, TableViewDelegate {
        TableView* table = nullptr;
        void viewDidLoad() override
        {
            table = new TableView(view()->bounds(), TableViewStyle::Plain, view());
            // The ground that must show behind the clear header; its colour is compared pixel by
            // pixel below.
            table->setBackgroundColor(QColor(228, 231, 234));
            table->setDataSource(this);
            table->setDelegate(this);
            table->reloadData();
        }
        int numberOfSections(TableView&) override { return 2; }
        int numberOfRows(TableView&, int) override { return 1; }
        TableViewCell* cellForRow(TableView&, const IndexPath& ip) override
        {
            auto* cell = new TableViewCell(CellStyle::Default, "row");
            cell->contentView()->setBackgroundColor(ip.section == 1 ? QColor(Qt::red) : QColor(Qt::white));
            return cell;
        }
        // The red row is far taller than the screen part it fills, so its header stays held over a
        // wide range: from an offset of 95, where it would stand by itself, up to 995.
        double heightForRow(TableView&, const IndexPath& ip) override { return ip.section == 1 ? 900 : 60; }
        double heightForHeader(TableView&, int) override { return 35; }
        View* viewForHeader(TableView& t, int section) override
        {
            auto* header = new View(Rect(0, 0, t.width(), 35));
            header->setBackgroundColor(Qt::transparent);
            // Only the header under test has a text, so finding it among the visible texts means
            // that this header is drawn.
            if (section == 1)
                new Label(QStringLiteral("投票说明"), Rect(12, 10, 80, 16), header);
            return header;
        }
    };
    auto* form = new Form;
    TestDriver::showInWindow(form);
    TestDriver::settle();
    TestDriver::scrollWheel(TestDriver::screenFrame(form->table).center(), -6);
    TestDriver::settle();
    // Past 95 the header would have left the screen if it were not held, so beyond 200 the red row
    // certainly lies under it.
    ASSERT_GT(form->table->contentOffset().y(), 200);
    View* header = form->table->headerViewForSection(1);
    ASSERT_TRUE(header && TestDriver::isOnScreen(header));
    const Rect held = TestDriver::screenFrame(header);
    EXPECT_NEAR(held.top(), TestDriver::screenFrame(form->table).top(), 0.5) << "the header is held at the top";
    EXPECT_TRUE(TestDriver::visibleTexts().contains(QStringLiteral("投票说明")));

    QTemporaryDir dir;
    const QString path = dir.filePath("held.png");
    ASSERT_TRUE(TestDriver::screenshot(path));
    const QImage shot(path);
    // The picture may have more pixels than the screen has points; the ratio lets `at` take its
    // places in points.
    const double dpr = double(shot.width()) / PhoneWindow::shared().screenSize().width();
    const auto at = [&](double x, double y) { return shot.pixelColor(int(x * dpr), int(y * dpr)); };
    // 20 points in from the right edge is clear of the label, which ends at 92, so what is read is
    // the ground alone.
    EXPECT_EQ(at(held.right() - 20, held.center().y()), QColor(228, 231, 234)) << "the rows show through the header";
    // The same column just below the header must be red. Without this, a picture with no row there
    // at all would pass the check above.
    EXPECT_EQ(at(held.right() - 20, held.bottom() + 20), QColor(Qt::red)) << "the rows below it";
}

} // namespace

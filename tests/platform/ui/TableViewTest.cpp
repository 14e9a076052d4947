/*
 * Drives a table view through layout, cell reuse, selection, the section index, swipe deletion,
 * multiple selection and dragging. Contacts is both data source and delegate: it answers from a
 * small in-memory list and records what the table reports back, and the tests compare those
 * records with the table's own state. Each test gets a fresh Contacts already shown in a window,
 * so changes to its data do not carry over. After changing the data directly, a test must call
 * reloadData before the table shows it. The last test builds its own table over a data source that
 * returns no cells.
 */
#include "support/ScreenTest.h"

#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

using namespace ui;

namespace {

//! A contacts-like list: sections by letter, an index, deletable rows.
class Contacts : public ViewController, public TableViewDataSource, public TableViewDelegate {
public:
    // Two, one and three rows. The expected positions, heights and cell counts in the tests are
    // worked out from these numbers.
    QList<QPair<QString, QStringList>> sections{{"A", {"安娜", "艾伦"}}, {"B", {"白雪"}}, {"C", {"陈晨", "程诚", "崔璀"}}};
    QList<IndexPath> selectedRows;
    QList<IndexPath> deleted;
    // Counts cells constructed, not cells asked for, so it shows how many could not be reused.
    int made = 0;
    TableView* table = nullptr;

    void viewDidLoad() override
    {
        table = new TableView(view()->bounds(), TableViewStyle::Plain, view());
        table->setDataSource(this);
        table->setDelegate(this);
        table->reloadData();
    }
    int numberOfSections(TableView&) override { return int(sections.size()); }
    int numberOfRows(TableView&, int s) override { return int(sections[s].second.size()); }
    TableViewCell* cellForRow(TableView& t, const IndexPath& ip) override
    {
        // A reused cell still carries its former row's content, so the text, detail and accessory
        // are set again each time.
        auto* cell = t.dequeueReusableCell("contact");
        if (!cell) {
            cell = new TableViewCell(CellStyle::Value1, "contact");
            ++made;
        }
        cell->textLabel()->setText(sections[ip.section].second[ip.row]);
        cell->detailTextLabel()->setText(QString::number(ip.row));
        cell->setAccessoryType(CellAccessory::DisclosureIndicator);
        return cell;
    }
    QString titleForHeader(TableView&, int s) override { return sections[s].first; }
    QStringList sectionIndexTitles(TableView&) override { return {"A", "B", "C", "#"}; }
    int sectionForSectionIndexTitle(TableView&, const QString& title, int index) override
    {
        // The first three titles stand in the same order as the sections, so their position is the
        // section number; -1 means no section.
        return title == "#" ? -1 : index;
    }
    bool canEditRow(TableView&, const IndexPath& ip) override { return ip.section != 1; }
    // The row leaves the data before the table is told, so that numberOfRows already gives the new
    // count when deleteRows runs.
    void commitEditingStyle(TableView& t, CellEditingStyle, const IndexPath& ip) override
    {
        deleted << ip;
        sections[ip.section].second.removeAt(ip.row);
        t.deleteRows({ip});
    }
    // -1 leaves the row at the table's default height of 44; only section 2 asks for 60.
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
        // Showing the screen loads its view, and viewDidLoad creates the table that the tests then
        // use without a null check.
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
    // The first header, 22, plus two rows of 44 puts the second header at 110.
    EXPECT_EQ(t->rectForHeader(1).top(), 22 + 88);
    EXPECT_EQ(t->rectForRow({2, 1}).height(), 60);
    // Three headers make 66, the three rows of the first two sections 132 and the last three rows
    // 180: 378 in all.
    EXPECT_DOUBLE_EQ(t->contentHeight(), 3 * 22 + 3 * 44 + 3 * 60);
}

TEST_F(TableViewTest, ReloadReusesCellsByIdentifier)
{
    const int first = screen->made;
    EXPECT_EQ(first, 6);
    screen->sections[0].second << "阿明";
    screen->table->reloadData();
    EXPECT_EQ(screen->made, 7); // six reused, one new
    EXPECT_EQ(TestDriver::rowTexts(screen->table, 0).last(), "阿明 | 2");
}

TEST_F(TableViewTest, TappingARowSelectsItAndTellsTheDelegate)
{
    // The driver takes row, then section, while IndexPath is section, then row: 1, 0 here is {0,
    // 1} below.
    ASSERT_TRUE(TestDriver::selectRow(screen->table, 1, 0));
    ASSERT_EQ(screen->selectedRows.size(), 1);
    EXPECT_EQ(screen->selectedRows.first(), (IndexPath{0, 1}));
    EXPECT_EQ(screen->table->indexPathForSelectedRow(), (IndexPath{0, 1}));
    screen->table->deselectRow({0, 1}, true);
    EXPECT_FALSE(screen->table->indexPathForSelectedRow().has_value());
}

TEST_F(TableViewTest, SectionIndexScrollsToTheSectionTheDataSourceNames)
{
    TableView* t = screen->table;
    EXPECT_EQ(t->sectionIndexTitles(), QStringList({"A", "B", "C", "#"}));
    // The content is only 378 high, too short to bring the second header, at 110, to the top.
    t->setContentSize(Size(320, 2000)); // room to scroll
    t->setContentOffset({0, 0});
    EXPECT_EQ(t->tapSectionIndex(1), 1);
    EXPECT_DOUBLE_EQ(t->contentOffset().y(), t->rectForHeader(1).top());
    EXPECT_EQ(t->tapSectionIndex(3), -1); // "#" names no section
}

TEST_F(TableViewTest, SwipeDeleteShowsTheButtonAndCommits)
{
    ASSERT_TRUE(TestDriver::swipeDelete(screen->table, 0, 2));
    ASSERT_EQ(screen->deleted.size(), 1);
    EXPECT_EQ(screen->deleted.first(), (IndexPath{2, 0}));
    // The detail text is the row number, so 0 and 1 show that the remaining rows were renumbered
    // too.
    EXPECT_EQ(TestDriver::rowTexts(screen->table, 2), QStringList({"程诚 | 0", "崔璀 | 1"}));
    // A row the data source keeps cannot be swiped.
    EXPECT_FALSE(TestDriver::swipeDelete(screen->table, 0, 1));
}

TEST_F(TableViewTest, SwipeButtonReadsDeleteAndATapElsewhereClosesIt)
{
    TableView* t = screen->table;
    ASSERT_TRUE(t->swipeToDelete({0, 0}));
    ASSERT_NE(t->deleteConfirmationButton(), nullptr);
    EXPECT_EQ(t->deleteConfirmationButton()->currentTitle(), "删除");
    t->tapRow({0, 1});
    EXPECT_EQ(t->deleteConfirmationButton(), nullptr);
    EXPECT_TRUE(screen->selectedRows.isEmpty()); // that tap only closed the button
    EXPECT_TRUE(screen->deleted.isEmpty());
}

TEST_F(TableViewTest, MultiSelectEditingTogglesMarks)
{
    TableView* t = screen->table;
    t->allowsMultipleSelectionDuringEditing = true;
    t->setEditing(true);
    t->tapRow({0, 0});
    t->tapRow({2, 1});
    EXPECT_EQ(t->indexPathsForSelectedRows(), QList<IndexPath>({{0, 0}, {2, 1}}));
    t->tapRow({0, 0});
    EXPECT_EQ(t->indexPathsForSelectedRows(), QList<IndexPath>({{2, 1}}));
    // Section 0 is editable, so the refusal here comes from the table already being in editing
    // mode.
    EXPECT_FALSE(t->swipeToDelete({0, 1}));
    t->setEditing(false);
    EXPECT_TRUE(t->indexPathsForSelectedRows().isEmpty());
}

TEST_F(TableViewTest, DragOnARowScrollsInsteadOfSelecting)
{
    TableView* t = screen->table;
    // Section 2 grows to 13 rows of 60, bringing the content to 978, so a drag of 200 has room to
    // scroll.
    for (int i = 0; i < 10; ++i)
        screen->sections[2].second << QStringLiteral("行%1").arg(i);
    t->reloadData();
    const Rect cell = TestDriver::screenFrame(t->cellForRow({0, 1}));
    TestDriver::drag(cell.center(), cell.center() - Point(0, 200));
    TestDriver::settle();
    EXPECT_GT(t->contentOffset().y(), 100);
    EXPECT_TRUE(screen->selectedRows.isEmpty());
}

TEST_F(TableViewTest, MissingCellBecomesAnEmptyRowNotACrash)
{
    // Declared ahead of the table that points to it, so it is destroyed after the table.
    class Broken : public TableViewDataSource {
        int numberOfRows(TableView&, int) override { return 2; }
        TableViewCell* cellForRow(TableView&, const IndexPath&) override { return nullptr; }
    } broken;
    TableView t(Rect(0, 0, 320, 200));
    t.setDataSource(&broken);
    t.reloadData();
    EXPECT_EQ(t.numberOfRows(0), 2);
    EXPECT_TRUE(logged("TableView: no cell for row 0 of section 0"));
}

} // namespace

#include "support/ScreenTest.h"
#include "support/SideDoor.h"

#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/lists/CollectionView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/controls/PickerView.h"
#include "platform/ui/lists/RefreshControl.h"
#include "platform/ui/controls/SegmentedControl.h"
#include "platform/ui/controls/Switch.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/lists/TableView.h"
#include "platform/testing/TestDriver.h"
#include "platform/ui/text/TextView.h"
#include "platform/ui/screens/ViewController.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QSpontaneKeyEvent>
#include <QWheelEvent>

using namespace ui;

namespace {

class ListControlsTest : public testsupport::BlankScreenTest {};

struct Rows : TableViewDataSource {
    int count = 30;
    int numberOfRows(TableView&, int) override { return count; }
    TableViewCell* cellForRow(TableView&, const IndexPath&) override { return new TableViewCell(); }
};

TEST_F(ListControlsTest, PullDownPastTheHeaderBeginsRefreshingUntilEnded)
{
    Rows rows;
    auto* table = new TableView(root->bounds(), TableViewStyle::Plain, root);
    table->setDataSource(&rows);
    table->reloadData();
    auto* header = new RefreshHeader(table, "notices");
    int refreshes = 0;
    header->onRefresh = [&] { ++refreshes; };
    EXPECT_EQ(header->stateText(), "下拉刷新");

    table->drag(Point(0, 40)); // not far enough
    EXPECT_EQ(refreshes, 0);
    advance(1);
    table->drag(Point(0, 200));
    EXPECT_EQ(refreshes, 1);
    EXPECT_TRUE(header->isRefreshing());
    EXPECT_EQ(header->stateText(), "刷新中,请稍候...");
    EXPECT_DOUBLE_EQ(table->contentInset().top, RefreshHeader::kHeight);

    header->endRefreshing();
    advance(1);
    EXPECT_DOUBLE_EQ(table->contentInset().top, 0);
    EXPECT_EQ(header->lastUpdatedText(), "最后更新：今天 10:00");

    // A list's first load: the header glides into view as it begins, and a
    // quick answer may end it before the glide has moved at all; the header
    // goes all the same.
    header->beginRefreshing();
    header->endRefreshing();
    advance(1);
    EXPECT_DOUBLE_EQ(table->contentOffset().y(), 0) << "the header stayed in view";
}

TEST_F(ListControlsTest, PullUpPastTheEndLoadsMore)
{
    Rows rows;
    auto* table = new TableView(root->bounds(), TableViewStyle::Plain, root);
    table->setDataSource(&rows);
    table->reloadData();
    auto* footer = new RefreshFooter(table);
    int loads = 0;
    footer->onRefresh = [&] { ++loads; };
    table->setContentOffset(table->maximumOffset());
    table->drag(Point(0, -150));
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(footer->stateText(), "正在加载中,请稍候...");
    footer->endRefreshing();
    EXPECT_EQ(footer->stateText(), "上拉加载更多");
}

//! A turn of the mouse wheel over the middle of `view` (a sent wheel event goes
//! to its receiver only). Negative `notches` turn towards the end.
void turnWheel(QWidget* view, int notches, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QPointF local(view->width() / 2.0, view->height() / 2.0);
    QWheelEvent wheel(local, view->mapToGlobal(local), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &wheel);
}

//! Rows of read-only text filling most of each row, as the pushed messages show them.
struct TextRows : TableViewDataSource {
    QString text = QStringLiteral("期末考试安排：请各位家长及时查看并做好安排。");
    int numberOfRows(TableView&, int) override { return 20; }
    TableViewCell* cellForRow(TableView&, const IndexPath&) override
    {
        auto* cell = new TableViewCell();
        auto* body = new TextView(Rect(10, 5, 300, 90), cell->contentView());
        body->setTextContainerInset({});
        body->setEditable(false);
        body->setScrollEnabled(false);
        testsupport::sideDoor("a read-only text shows what the app put in it; no person types there",
                              [&] { body->setText(text); });
        return cell;
    }
};

//! A turn of the wheel where a person's pointer is, delivered as the window
//! system's wheel is (spontaneous: Qt passes it from the widget under the
//! point up its parents until one takes it).
void turnWheelAt(const Point& onScreen, int notches)
{
    QWidget& window = PhoneWindow::shared();
    QWidget* under = window.childAt(onScreen.toPoint());
    ASSERT_NE(under, nullptr);
    const QPointF local = under->mapFrom(&window, onScreen);
    QWheelEvent wheel(local, under->mapToGlobal(local), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QApplication::sendEvent(under, &wheel);
}

TEST_F(ListControlsTest, TheWheelOverReadOnlyTextInARowMovesTheList)
{
    TextRows rows;
    auto* table = new TableView(root->bounds(), TableViewStyle::Plain, root);
    table->rowHeight = 100;
    table->setDataSource(&rows);
    table->reloadData();
    PhoneWindow::shared().show();
    const Point overText = TestDriver::screenFrame(table).topLeft() + Point(160, 50);
    ASSERT_NE(qobject_cast<QPlainTextEdit*>(PhoneWindow::shared().childAt(overText.toPoint())->parentWidget()), nullptr)
        << "the pointer is over the text";
    for (int turn = 1; turn <= 3; ++turn) {
        turnWheelAt(overText, -1);
        EXPECT_NEAR(table->contentOffset().y(), 60 * turn, 0.5) << "turn " << turn;
    }
    turnWheelAt(overText, 1);
    EXPECT_NEAR(table->contentOffset().y(), 120, 0.5) << "and back up";

    // A text that scrolls takes the wheel until its end, then the list moves.
    auto* notes = new TextView(Rect(0, 0, 320, 60), root);
    notes->setEditable(false);
    testsupport::sideDoor("a read-only text shows what the app put in it; no person types there",
                          [&] { notes->setText(QStringLiteral("一行\n").repeated(40)); });
    auto* around = new ScrollView(Rect(0, 100, 320, 200), root);
    around->setContentSize(Size(320, 1000));
    notes->setParent(around);
    notes->show();
    const Point overNotes = TestDriver::screenFrame(notes).center();
    turnWheelAt(overNotes, -1);
    EXPECT_DOUBLE_EQ(around->contentOffset().y(), 0) << "the text scrolled itself";
    for (int turns = 0; around->contentOffset().y() == 0; ++turns) {
        ASSERT_LT(turns, 100) << "the wheel never reached the list around the text";
        turnWheelAt(overNotes, -1);
    }
}

TEST_F(ListControlsTest, AWheelOrKeyPushedOnAtTheEndLoadsMoreAsAPullUpDoes)
{
    Rows rows;
    auto* table = new TableView(root->bounds(), TableViewStyle::Plain, root);
    table->setDataSource(&rows);
    table->reloadData();
    auto* footer = new RefreshFooter(table);
    int loads = 0;
    footer->onRefresh = [&] { ++loads; };

    // Towards the end: nothing until the list rests there, then the next turn loads.
    for (int turns = 0; table->contentOffset().y() < table->maximumOffset().y() - 0.5; ++turns) {
        ASSERT_LT(turns, 100) << "the wheel does not move the list";
        turnWheel(table, -1);
        ASSERT_EQ(loads, 0);
    }
    turnWheel(table, -1);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(footer->stateText(), "正在加载中,请稍候...");
    // While it loads more turns ask nothing more.
    turnWheel(table, -1);
    EXPECT_EQ(loads, 1);
    footer->endRefreshing();

    // Back up, a pinch (Ctrl+wheel) at the end, or a turn up: no load.
    turnWheel(table, 1);
    turnWheel(table, -1);
    EXPECT_EQ(loads, 1);
    turnWheel(table, -1, Qt::ControlModifier);
    EXPECT_EQ(loads, 1);

    // The keys at the end do as the wheel.
    table->setContentOffset(table->maximumOffset());
    for (int key : {Qt::Key_Up, Qt::Key_Down}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(table, &press);
    }
    EXPECT_EQ(loads, 2);
    footer->endRefreshing();

    // A page that brought nothing leaves the list at its end: the wheel spun
    // on in the same turn is still the one pull; once it has rested, the next
    // notch pulls again.
    for (int notch = 0; notch < 60; ++notch)
        turnWheel(table, -1);
    EXPECT_EQ(loads, 2) << "one turn of the wheel at the end asked more than once";
    platform::Clock::advance(RefreshFooter::kTurnRestSeconds + 0.1);
    turnWheel(table, -1);
    EXPECT_EQ(loads, 3);
}

class Grid : public CollectionViewDataSource, public CollectionViewDelegate {
public:
    QList<IndexPath> picked;
    int numberOfItems(CollectionView&, int) override { return 7; }
    CollectionViewCell* cellForItem(CollectionView& c, const IndexPath& ip) override
    {
        auto* cell = c.dequeueReusableCell("item", ip);
        auto* l = cell->contentView()->findChild<Label*>();
        if (!l)
            l = new Label(Rect(0, 0, 75, 20), cell->contentView());
        l->setText(QStringLiteral("功能%1").arg(ip.item()));
        return cell;
    }
    void didSelectItem(CollectionView&, const IndexPath& ip) override { picked << ip; }
};

TEST_F(ListControlsTest, FlowLayoutFillsRowsLeftToRight)
{
    Grid grid;
    CollectionViewFlowLayout layout;
    layout.itemSize = {75, 75};
    layout.minimumInteritemSpacing = 4;
    layout.minimumLineSpacing = 4;
    layout.sectionInset = {2, 4, 2, 4};
    auto* view = new CollectionView(Rect(0, 64, 320, 300), layout, root);
    view->registerCellClass<CollectionViewCell>("item");
    view->setDataSource(&grid);
    view->setDelegate(&grid);
    view->setScrollEnabled(false);
    view->reloadData();
    EXPECT_EQ(view->frameForItem({0, 0}), Rect(4, 2, 75, 75));
    EXPECT_EQ(view->frameForItem({0, 3}), Rect(241, 2, 75, 75));
    EXPECT_EQ(view->frameForItem({0, 4}), Rect(4, 81, 75, 75));
    EXPECT_DOUBLE_EQ(view->contentExtent(), 2 + 75 + 4 + 75 + 2);
    ASSERT_TRUE(TestDriver::tap(view->cellForItem({0, 5})));
    EXPECT_EQ(grid.picked, QList<IndexPath>({{0, 5}}));
}

//! A photo grid of many items, four to a line, counting the cells it is asked for.
class Photos : public CollectionViewDataSource {
public:
    int count = 10000;
    int asked = 0;
    int numberOfItems(CollectionView&, int) override { return count; }
    CollectionViewCell* cellForItem(CollectionView& c, const IndexPath& ip) override
    {
        ++asked;
        auto* cell = c.dequeueReusableCell("photo", ip);
        cell->setAccessibilityLabel(QString::number(ip.item()));
        return cell;
    }
};

//! A 320 x 480 grid of `photos`, four 75-point items to a line, 4 points apart.
CollectionView* photoGrid(Photos& photos, View* parent)
{
    CollectionViewFlowLayout layout;
    layout.itemSize = {75, 75};
    layout.minimumInteritemSpacing = 4;
    layout.minimumLineSpacing = 4;
    layout.sectionInset = {4, 4, 4, 4};
    auto* grid = new CollectionView(Rect(0, 0, 320, 480), layout, parent);
    grid->registerCellClass<CollectionViewCell>("photo");
    grid->setDataSource(&photos);
    grid->reloadData();
    return grid;
}

TEST_F(ListControlsTest, LongGridKeepsCellsOnlyForTheScreen)
{
    Photos photos;
    CollectionView* grid = photoGrid(photos, root);
    auto alive = [&] { return int(grid->findChildren<CollectionViewCell*>().size()); };
    // Lines of 79 points: about eight lines of four on screen with the margin.
    EXPECT_LE(photos.asked, 4 * 9);
    EXPECT_LE(alive(), 4 * 9);
    EXPECT_DOUBLE_EQ(grid->contentExtent(), 4 + 2500 * 79 - 4 + 4);
    EXPECT_EQ(grid->cellForItem({0, 5000}), nullptr);
    EXPECT_EQ(grid->frameForItem({0, 5001}), Rect(83, 4 + 1250 * 79, 75, 75));
    EXPECT_EQ(grid->indexPathForItemAt(Point(90, 4 + 1250 * 79 + 10)), (IndexPath{0, 5001}));
    EXPECT_EQ(grid->indexPathForItemAt(Point(80, 10)), std::nullopt); // the gap between items

    grid->scrollToItem({0, 5001}, false);
    ASSERT_NE(grid->cellForItem({0, 5001}), nullptr);
    EXPECT_EQ(grid->cellForItem({0, 5001})->accessibleText(), "5001");
    EXPECT_LE(alive(), 4 * 18); // the cells of before wait in the pool

    photos.asked = 0;
    photos.count += 4;
    grid->insertItems({{0, 0}, {0, 1}, {0, 2}, {0, 3}}); // a line at the top, off screen
    EXPECT_LE(photos.asked, 4); // at most the line that slid into view
    EXPECT_EQ(grid->indexPathForCell(grid->visibleCells().first())->item() % 4, 0);
    photos.count -= 4;
    photos.asked = 0;
    grid->deleteItems({{0, 0}, {0, 1}, {0, 2}, {0, 3}});
    EXPECT_EQ(grid->numberOfItems(0), 10000);
    EXPECT_LE(photos.asked, 4);
    EXPECT_EQ(grid->frameForItem({0, 5001}), Rect(83, 4 + 1250 * 79, 75, 75));
}

TEST_F(ListControlsTest, AGridShowsAssistiveToolsOnlyTheItemsOnScreenLineByLine)
{
    Photos photos;
    CollectionView* grid = photoGrid(photos, root);
    grid->scrollToItem({0, 5001}, false);
    grid->setContentOffset(Point(0, grid->contentOffset().y() - 3 * 79 - 40)); // cells from the pool, a cut line

    const double top = grid->contentOffset().y();
    QStringList expected;
    for (int line = int((top - 4) / 79); 4 + line * 79 < top + grid->height(); ++line)
        for (int i = 0; i < 4; ++i)
            if (4 + line * 79 + 75 > top)
                expected << QString::number(line * 4 + i);
    QStringList names;
    for (QAccessibleInterface* c : TestDriver::accessibleNodes(grid, QAccessible::Cell))
        names << c->text(QAccessible::Name);
    EXPECT_EQ(names, expected);
}

TEST_F(ListControlsTest, ScrollViewTakesADragOverFromAButtonInside)
{
    auto* scroll = new ScrollView(Rect(0, 64, 320, 400), root);
    scroll->setContentSize(Size(320, 1200));
    auto* button = new Button(Rect(10, 100, 300, 44), scroll);
    QStringList events;
    button->addAction(ControlEvent::TouchUpInside, [&] { events << "upInside"; });
    button->addAction(ControlEvent::TouchCancel, [&] { events << "cancel"; });
    const Point c = TestDriver::screenFrame(button).center();
    TestDriver::drag(c, c - Point(0, 150));
    EXPECT_EQ(events, QStringList({"cancel"}));
    EXPECT_GT(scroll->contentOffset().y(), 100);
    EXPECT_TRUE(TestDriver::tap(button));
    EXPECT_EQ(events.last(), "upInside");
}

TEST_F(ListControlsTest, DatePickerModesAndLocale)
{
    auto* picker = new DatePicker(Rect(0, 300, 320, 216), root);
    int changes = 0;
    picker->addAction(ControlEvent::ValueChanged, [&] { ++changes; });
    picker->setMode(DatePickerMode::Date);
    picker->setDate(QDateTime(QDate(2026, 12, 15), QTime(10, 30)));
    EXPECT_EQ(picker->wheelTexts(), QStringList({"2026年", "12月", "15日"}));
    picker->setMode(DatePickerMode::Time);
    EXPECT_EQ(picker->wheelTexts(), QStringList({"10", "30"}));
    picker->spinTo(QDateTime(QDate(2026, 12, 15), QTime(8, 5)));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(picker->date().time(), QTime(8, 5));
    picker->setMode(DatePickerMode::CountDownTimer);
    picker->spinToCountDown(1, 30);
    EXPECT_DOUBLE_EQ(picker->countDownDuration(), 5400);
    EXPECT_EQ(picker->wheelTexts(), QStringList({"1 小时", "30 分钟"}));
    // The minimum date holds against the wheels.
    picker->setMode(DatePickerMode::DateAndTime);
    picker->setMinimumDate(QDateTime(QDate(2026, 12, 15), QTime(9, 0)));
    picker->spinTo(QDateTime(QDate(2026, 12, 1), QTime(9, 0)));
    EXPECT_EQ(picker->date(), QDateTime(QDate(2026, 12, 15), QTime(9, 0)));
}

// A wheel lays only whole rows: at heights that leave part of a row at the
// top or bottom edge (116 is the send-time picker's day wheel) no text is
// drawn cut by the edge.
TEST_F(ListControlsTest, DateWheelsDrawNoRowCutAtTheirEdges)
{
    for (const double height : {116.0, 150.0, 216.0}) {
        auto* picker = new DatePicker(Rect(0, 100, 300, height), root);
        picker->setMode(DatePickerMode::Date);
        picker->setDate(QDateTime(QDate(2026, 12, 15), QTime(10, 30)));
        drain();
        const QImage drawn = picker->grab().toImage().convertToFormat(QImage::Format_RGB32);
        auto inkIn = [&](int y) {
            int ink = 0;
            for (int x = 0; x < drawn.width(); ++x)
                ink += qGray(drawn.pixel(x, y)) < 235;
            return ink;
        };
        const int last = drawn.height() - 1;
        EXPECT_EQ(inkIn(0) + inkIn(1), 0) << "a row cut at the top of a " << height << " pt wheel";
        EXPECT_EQ(inkIn(last) + inkIn(last - 1), 0) << "a row cut at the bottom of a " << height << " pt wheel";
        EXPECT_GT(inkIn(drawn.height() / 2), 0) << "the chosen row is drawn";
        EXPECT_EQ(picker->wheelTexts(), QStringList({"2026年", "12月", "15日"}));
        delete picker;
    }
}

TEST_F(ListControlsTest, SwitchAndSegmentsSendValueChangedOnlyForAPerson)
{
    auto* sw = new Switch(Rect(10, 100, 51, 31), root);
    int flips = 0;
    sw->addAction(ControlEvent::ValueChanged, [&] { ++flips; });
    sw->setOn(true);
    EXPECT_EQ(flips, 0);
    TestDriver::tap(sw);
    EXPECT_FALSE(sw->isOn());
    EXPECT_EQ(flips, 1);

    auto* seg = new SegmentedControl({"收件箱", "发件箱"}, root);
    seg->setFrame(Rect(60, 150, 200, 29));
    seg->setSelectedSegmentIndex(0);
    int changed = -1;
    seg->addAction(ControlEvent::ValueChanged, [&] { changed = seg->selectedSegmentIndex(); });
    TestDriver::tapAt(TestDriver::screenFrame(seg).center() + Point(50, 0));
    EXPECT_EQ(changed, 1);
}

} // namespace

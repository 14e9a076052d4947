// The navigation bar as a person sees it: it follows every change of the top
// screen's navigation item, and a screen's view and scroll view keep clear of it.
#include "support/ScreenTest.h"

#include "platform/ui/controls/Button.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/screens/NavigationItem.h"
#include "platform/ui/lists/TableView.h"

#include <cmath>

using namespace ui;

namespace {

// Tests change an item and read the bar straight after, mostly without settling in between: the
// bar has to follow within the call that made the change.
class BarTest : public testsupport::ScreenTest {
protected:
    // Shows the controller in a window and settles, so tests start from a bar at rest. A test that
    // must set up the bar before it is first shown builds the controller itself.
    NavigationController* showNav(ViewController* root)
    {
        nav = new NavigationController(root);
        TestDriver::showInWindow(nav);
        TestDriver::settle();
        return nav;
    }
    // Read afresh from the bar on each call, from left to right, so the result can be compared
    // before and after a change.
    QStringList buttons() { return TestDriver::navigationBarButtonTitles(nav); }
    NavigationController* nav = nullptr;
};

TEST_F(BarTest, TitleAndTitleViewFollowTheItemAfterTheScreenShows)
{
    auto* screen = new ViewController;
    screen->setTitle("加载中...");
    showNav(screen);
    EXPECT_EQ(TestDriver::navigationTitle(nav), "加载中...");

    screen->setTitle("照片");
    EXPECT_EQ(TestDriver::navigationTitle(nav), "照片");

    auto* label = new Label(Rect(0, 0, 100, 44));
    label->setText("张三");
    screen->navigationItem()->setTitleView(label);
    EXPECT_EQ(TestDriver::navigationTitleLabel(nav), label);
    EXPECT_EQ(TestDriver::navigationTitle(nav), "张三");
    // The bar's title is the label's present text, so a change to the label itself counts, with no
    // call on the item.
    label->setText("通知");
    EXPECT_EQ(TestDriver::navigationTitle(nav), "通知");

    // Taking the title view away brings back the title set earlier, which was kept all the while.
    // The label leaves the screen but can still be asked about.
    screen->navigationItem()->setTitleView(nullptr);
    EXPECT_EQ(TestDriver::navigationTitle(nav), "照片");
    EXPECT_FALSE(TestDriver::isOnScreen(label));
}

TEST_F(BarTest, ReplacedButtonsShowAndTheOldOnesDoNothing)
{
    auto* screen = new ViewController;
    // The button actions hold this list by reference, so it is declared ahead of the items that
    // write to it.
    QStringList pressed;
    screen->navigationItem()->setRightBarButtonItem(new BarButtonItem("编辑", [&] { pressed << "编辑"; }));
    showNav(screen);
    ASSERT_EQ(buttons(), QStringList{"编辑"});
    // Fetched before the item is replaced, because afterwards the bar no longer lists this button.
    // value(0) gives null for an empty list, which the next check catches.
    auto* stale = qobject_cast<Button*>(TestDriver::navigationBarButtons(nav).value(0));
    ASSERT_TRUE(stale);

    // What a tap on "编辑" does: the screen puts "完成" in its place.
    ASSERT_TRUE(TestDriver::tapNavigationBarButton(nav, "编辑"));
    screen->navigationItem()->setRightBarButtonItem(new BarButtonItem("完成", [&] { pressed << "完成"; }));
    EXPECT_EQ(buttons(), QStringList{"完成"});
    ASSERT_TRUE(TestDriver::tapNavigationBarButton(nav, "完成"));
    EXPECT_EQ(pressed, (QStringList{"编辑", "完成"}));

    // The old button, still about until it is deleted, acts no more.
    if (stale) // off the bar now: only its own actions can still reach it
        stale->sendActions(ControlEvent::TouchUpInside);
    EXPECT_EQ(pressed.size(), 2);

    // Lists of items, left and right; no items at all.
    screen->navigationItem()->setLeftBarButtonItems({new BarButtonItem("左一"), new BarButtonItem("左二")});
    screen->navigationItem()->setRightBarButtonItems({new BarButtonItem("右一"), new BarButtonItem("右二")});
    // Left items run from the left edge inwards, right items from the right edge inwards. The
    // first right item is therefore outermost, and reading from left to right gives "右二" before
    // "右一".
    EXPECT_EQ(buttons(), (QStringList{"左一", "左二", "右二", "右一"}));
    screen->navigationItem()->setLeftBarButtonItems({});
    screen->navigationItem()->setRightBarButtonItems({});
    EXPECT_TRUE(buttons().isEmpty());
}

TEST_F(BarTest, AnItemsTitleImageAndEnabledStateShowAsTheyChange)
{
    auto* screen = new ViewController;
    int taps = 0;
    auto* share = new BarButtonItem("分享", [&] { ++taps; });
    share->setEnabled(false);
    screen->navigationItem()->setRightBarButtonItem(share);
    showNav(screen);
    // The tap may or may not be reported as done on a disabled item; what counts is that its
    // action did not run.
    EXPECT_FALSE(TestDriver::tapNavigationBarButton(nav, "分享") && taps > 0);
    EXPECT_EQ(taps, 0) << "a disabled item does nothing";

    share->setEnabled(true);
    ASSERT_TRUE(TestDriver::tapNavigationBarButton(nav, "分享"));
    EXPECT_EQ(taps, 1);

    share->setTitle("完成");
    EXPECT_EQ(buttons(), QStringList{"完成"});
    // With the title empty the button can no longer be found by its text, so it is taken by
    // position and checked for a picture.
    share->setTitle(QString());
    share->setImageName("back.png");
    auto* drawn = qobject_cast<Button*>(TestDriver::navigationBarButtons(nav).value(0));
    ASSERT_TRUE(drawn);
    EXPECT_FALSE(drawn->currentImage().isNull());

    // A custom view in the item's place.
    auto* custom = new Button(Rect(0, 0, 26, 26));
    custom->setAccessibleName("搜索");
    share->setCustomView(custom);
    // The custom view itself stands in the bar, in place of the button made for the item and not
    // beside it.
    EXPECT_EQ(TestDriver::navigationBarButtons(nav), QList<View*>{custom});
}

TEST_F(BarTest, BackButtonFollowsTheBackItemAndHidesBackButton)
{
    auto* first = new ViewController;
    first->setTitle("列表");
    showNav(first);
    auto* second = new ViewController;
    second->setTitle("详情");
    nav->pushViewController(second, false);
    TestDriver::settle();
    // The back button takes its text from the screen below: its title, or its back item once one
    // is set. The shown screen's own title, "详情", plays no part.
    EXPECT_EQ(buttons(), QStringList{"列表"});

    first->navigationItem()->setBackBarButtonItem(new BarButtonItem("上一页"));
    EXPECT_EQ(buttons(), QStringList{"上一页"});
    // Changes the title of an item already in the bar, without setting the item again.
    first->navigationItem()->backBarButtonItem()->setTitle("回去");
    EXPECT_EQ(buttons(), QStringList{"回去"});

    // Hiding is asked of the screen on top, while the text belongs to the one below. That is why
    // "回去" is there again once hiding is turned off.
    second->navigationItem()->setHidesBackButton(true);
    EXPECT_TRUE(buttons().isEmpty());
    second->navigationItem()->setHidesBackButton(false);
    ASSERT_EQ(buttons(), QStringList{"回去"});

    // Once popped, the screen's item no longer reaches the bar; the new top's does.
    ASSERT_TRUE(TestDriver::tapNavigationBarButton(nav, "回去"));
    TestDriver::settle();
    EXPECT_EQ(nav->topViewController(), first);
    EXPECT_EQ(TestDriver::navigationTitle(nav), "列表");
    EXPECT_TRUE(buttons().isEmpty());
    // The first screen's item was covered while the second was on top; this shows that the bar
    // follows it again after the pop.
    first->setTitle("班级");
    EXPECT_EQ(TestDriver::navigationTitle(nav), "班级");
}

TEST_F(BarTest, AHiddenBarShowsNoTitle)
{
    auto* screen = new ViewController;
    screen->setTitle("首页");
    showNav(screen);
    // The screen keeps its title; a hidden bar just shows none of it, neither text nor buttons.
    nav->setNavigationBarHidden(true);
    EXPECT_EQ(TestDriver::navigationTitle(nav), QString());
    EXPECT_TRUE(buttons().isEmpty());
}

// --- content below the bar -------------------------------------------------------------

class ListScreen : public ViewController, public TableViewDataSource {
public:
    // The top edge decides which case a test covers: 0 runs the table under the bar, 64 lays it
    // just below.
    explicit ListScreen(double tableTop = 0) : tableTop_(tableTop) {}
    // Null until the view has loaded, so tests show the screen before they touch the table.
    TableView* table = nullptr;
    int numberOfRows(TableView&, int) override { return 30; }
    TableViewCell* cellForRow(TableView& t, const IndexPath& ip) override
    {
        auto* cell = t.dequeueReusableCell("c");
        if (!cell)
            cell = new TableViewCell(CellStyle::Default, "c");
        // Set on every call, new cell or not: a reused cell still carries the text of the row it
        // showed before.
        cell->textLabel()->setText(QString("第%1行").arg(ip.row));
        return cell;
    }

protected:
    void viewDidLoad() override
    {
        const Rect b = view()->bounds();
        // The table is shortened by its top offset so that it ends with the view: in a view 480
        // high, a top of 64 leaves 416. Both autoresizing flags keep it fitted when the bar
        // changes the view's height later.
        table = new TableView(Rect(0, tableTop_, b.width(), b.height() - tableTop_), TableViewStyle::Plain, view());
        table->setAutoresizesWidth(true);
        table->setAutoresizesHeight(true);
        // The data source comes before reloadData(), which needs it to learn the rows.
        table->setDataSource(this);
        table->reloadData();
    }

private:
    double tableTop_;
};

// In screen coordinates, like firstRowTop(), so the two can be compared directly.
double barBottom(NavigationController* nav)
{
    return TestDriver::screenFrame(nav->navigationBar()).bottom();
}

//! Where the first row starts on screen (NaN when it is not on screen).
double firstRowTop(ListScreen* s)
{
    // Carries out any pending layout first, so that the row is measured with the current offset
    // and inset.
    s->table->layoutIfNeeded();
    TableViewCell* row = s->table->cellForRow({0, 0});
    // Every ordered comparison with NaN is false, so a row that is missing or off screen fails the
    // tests' >= checks and cannot pass by chance.
    return row && TestDriver::isOnScreen(row) ? TestDriver::screenFrame(row).top() : std::nan("");
}

QImage filledImage(const QColor& color)
{
    // This format keeps the colour's alpha, which is what separates the see-through picture from
    // the opaque one.
    QImage image(20, 64, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

TEST_F(BarTest, ATableUnderATranslucentBarStartsItsRowsBelowIt)
{
    auto* screen = new ListScreen;
    showNav(screen);
    ASSERT_TRUE(nav->navigationBar()->isTranslucent());
    EXPECT_EQ(TestDriver::screenFrame(screen->view()).top(), 0) << "the view runs on under the bar";
    EXPECT_GE(firstRowTop(screen), barBottom(nav));
    EXPECT_EQ(screen->table->contentInset().top, 64);

    // Rows scroll on under the bar, and come back to rest below it.
    screen->table->setContentOffset(Point(0, 200));
    TestDriver::settle();
    // With an inset of 64 the table rests at offset -64, not 0: that puts the first row 64 points
    // down, at the bar's lower edge.
    screen->table->setContentOffset(Point(0, -64));
    EXPECT_GE(firstRowTop(screen), barBottom(nav));

    // The screen's own inset stays its own: the bar's share is added once.
    EdgeInsets own = screen->table->contentInset();
    // The inset read back already holds the bar's 64, so adding 10 gives 74. The layout forced
    // below must leave it at 74; adding the bar's share again would give 138.
    own.top += 10;
    screen->table->setContentInset(own);
    screen->view()->setNeedsLayout();
    TestDriver::settle();
    EXPECT_EQ(screen->table->contentInset().top, 74);

    // An opaque bar: the view starts below it and the bar's share goes.
    nav->navigationBar()->setTranslucent(false);
    TestDriver::settle();
    EXPECT_EQ(TestDriver::screenFrame(screen->view()).top(), 64);
    // 74 less the bar's 64 leaves the screen's own 10, now counted from a view that itself starts
    // at 64.
    EXPECT_EQ(screen->table->contentInset().top, 10);
    EXPECT_GE(firstRowTop(screen), barBottom(nav));
}

TEST_F(BarTest, ATableLaidBelowTheBarGetsNoInset)
{
    auto* below = new ListScreen(64);
    showNav(below);
    // The table already starts at the bar's lower edge, so an inset would push the first row down
    // a second time, to 128.
    EXPECT_EQ(below->table->contentInset().top, 0);
    EXPECT_EQ(firstRowTop(below), 64);
}

TEST_F(BarTest, AnOpaqueBackgroundPictureMakesTheBarOpaque)
{
    // Without an explicit choice the picture's alpha decides: full alpha makes the bar opaque, 128
    // leaves it translucent. A choice made through setTranslucent() outweighs the picture.
    const struct {
        const char* name;
        QColor color;
        bool explicitTranslucent;
        bool translucent;
    } cases[] = {
        {"opaque picture", QColor(226, 103, 8), false, false},
        {"see-through picture", QColor(226, 103, 8, 128), false, true},
        {"opaque picture, translucent by choice", QColor(226, 103, 8), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* screen = new ListScreen;
        auto* n = new NavigationController(screen);
        if (c.explicitTranslucent)
            n->navigationBar()->setTranslucent(true);
        // Set after the explicit choice, so the third case shows that a later picture does not
        // undo it.
        n->navigationBar()->setBackgroundImage(filledImage(c.color));
        nav = n;
        TestDriver::showInWindow(n);
        TestDriver::settle();
        EXPECT_EQ(n->navigationBar()->isTranslucent(), c.translucent);
        // The view runs under a translucent bar and starts below an opaque one; either way the
        // first row must clear the bar.
        EXPECT_EQ(TestDriver::screenFrame(screen->view()).top(), c.translucent ? 0 : 64);
        EXPECT_GE(firstRowTop(screen), barBottom(n));
    }
}

} // namespace

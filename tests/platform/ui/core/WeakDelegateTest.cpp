/*
 * Checks that pop-ups, lists and scroll views let go of a delegate or data source that is
 * destroyed, and that a live one is still called. The fixture pushes a screen, which puts up an
 * alert or action sheet; popping the screen destroys it while the pop-up stays to be pressed. The
 * screen's callbacks all add to one counter that the fixture owns, so it can be read after the
 * screen is gone. The last test repeats this with helpers that are plain structs, which a QPointer
 * could not follow.
 */
#include "support/ScreenTest.h"

#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/lists/CollectionView.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/lists/TableView.h"

using namespace ui;

namespace {

//! A screen that is the delegate of its alert and action sheet, as screens are.
class AskingScreen : public ViewController, public AlertViewDelegate, public ActionSheetDelegate {
public:
    explicit AskingScreen(int* calls) : calls_(calls) {}
    void ask()
    {
        auto* alert = new AlertView(QStringLiteral("提示"), QStringLiteral("确定删除吗？"), this, QStringLiteral("取消"));
        // The lambda reaches the counter through the captured screen, so the screen is also passed
        // as the object the callback depends on.
        alert->addButton(QStringLiteral("确定"), this, [this] { ++*calls_; });
        alert->show();
    }
    void askSheet()
    {
        (new ActionSheet(QStringLiteral("选择"), this, QStringLiteral("取消"), {}, {QStringLiteral("拍照")}))
            ->showInView(view());
    }
    void alertViewClickedButtonAtIndex(AlertView&, int) override { ++*calls_; }
    void alertViewDidDismiss(AlertView&, int) override { ++*calls_; }
    void actionSheetClickedButtonAtIndex(ActionSheet&, int) override { ++*calls_; }
    void actionSheetDidDismiss(ActionSheet&, int) override { ++*calls_; }

private:
    int* calls_;
};

class WeakDelegateTest : public testsupport::ScreenTest {
protected:
    int calls = 0;
    NavigationController* nav = nullptr;
    // Turns null by itself when the screen is destroyed, which is how popAndDestroy() proves that
    // it went.
    QPointer<AskingScreen> screen;
    void SetUp() override
    {
        ScreenTest::SetUp();
        nav = new NavigationController(new ViewController);
        TestDriver::showInWindow(nav);
        screen = new AskingScreen(&calls);
        nav->pushViewController(screen, true);
        TestDriver::settle();
    }
    void popAndDestroy()
    {
        nav->popViewController(true);
        TestDriver::settle();
        // Deferred deletions wait for the event loop to reach them; sending them by hand makes the
        // deletion happen here, before the test presses anything.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ASSERT_TRUE(screen.isNull()); // the popped screen is gone
    }
};

// The button's callback captures the screen too; it is guarded by it.
TEST_F(WeakDelegateTest, AlertOutlivingItsScreenPressesWithoutCallingIt)
{
    screen->ask();
    popAndDestroy();
    ASSERT_NE(TestDriver::currentAlert(), nullptr);
    // Button 1 is the one ask() added, with a callback of its own, so this press tries all three
    // ways to the screen: click, callback and did-dismiss.
    EXPECT_TRUE(TestDriver::tapAlertButton(1));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(TestDriver::currentAlert(), nullptr);
}

TEST_F(WeakDelegateTest, ActionSheetOutlivingItsScreenPressesWithoutCallingIt)
{
    screen->askSheet();
    popAndDestroy();
    ASSERT_NE(TestDriver::currentActionSheet(), nullptr);
    // The press must still succeed and close the sheet; only the calls to the screen are dropped.
    EXPECT_TRUE(TestDriver::tapActionSheetButton(0));
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(TestDriver::currentActionSheet(), nullptr);
}

// The counterpart of the tests above: an alert that called nobody at all would pass those.
TEST_F(WeakDelegateTest, LiveDelegateStillHearsThePress)
{
    screen->ask();
    EXPECT_TRUE(TestDriver::tapAlertButton(1));
    EXPECT_EQ(calls, 3); // click, the button's own callback, did-dismiss
}

//! Helpers that are not QObjects: a list's data source and a scroll delegate.
struct Rows : TableViewDataSource, TableViewDelegate {
    int* scrolled;
    explicit Rows(int* s) : scrolled(s) {}
    int numberOfRows(TableView&, int) override { return 50; }
    TableViewCell* cellForRow(TableView& t, const IndexPath& ip) override
    {
        auto* c = t.dequeueReusableCell(QStringLiteral("row"));
        if (!c)
            c = new TableViewCell(CellStyle::Default, QStringLiteral("row"));
        c->textLabel()->setText(QString::number(ip.row));
        return c;
    }
    void scrollViewDidScroll(ScrollView&) override { ++*scrolled; }
};

// Its cells come straight from the queue with no fallback, so a cell class has to be registered
// for "item" before the first reload.
struct Items : CollectionViewDataSource, CollectionViewDelegate {
    int* scrolled;
    explicit Items(int* s) : scrolled(s) {}
    int numberOfItems(CollectionView&, int) override { return 200; }
    CollectionViewCell* cellForItem(CollectionView& c, const IndexPath& ip) override
    {
        return c.dequeueReusableCell(QStringLiteral("item"), ip);
    }
    void scrollViewDidScroll(ScrollView&) override { ++*scrolled; }
};

TEST_F(WeakDelegateTest, ListsAndScrollViewsStopCallingDestroyedHelpers)
{
    // The lists stand outside the block that owns the helpers, so they outlive them.
    TableView table(Rect(0, 0, 320, 400));
    CollectionView grid(Rect(0, 0, 320, 400));
    grid.registerCellClass<CollectionViewCell>(QStringLiteral("item"));
    ScrollView scroll(Rect(0, 0, 320, 400));
    scroll.setContentSize(Size(320, 2000));
    int scrolled = 0;
    {
        auto rows = std::make_unique<Rows>(&scrolled);
        auto items = std::make_unique<Items>(&scrolled);
        table.setDataSource(rows.get());
        table.setDelegate(rows.get());
        grid.setDataSource(items.get());
        grid.setDelegate(items.get());
        scroll.setDelegate(rows.get());
        table.reloadData();
        grid.reloadData();
        // Shows that the helpers were in use, so the zeros at the end mean they were let go.
        EXPECT_EQ(table.numberOfRows(0), 50);
        EXPECT_EQ(grid.numberOfItems(0), 200);
    }
    EXPECT_EQ(table.delegate(), nullptr);
    EXPECT_EQ(table.dataSource(), nullptr);
    for (ScrollView* s : {static_cast<ScrollView*>(&table), static_cast<ScrollView*>(&grid), &scroll})
        s->drag(Point(0, -300), Point(0, -800));
    advance(2);
    table.reloadData();
    grid.reloadData();
    EXPECT_EQ(scrolled, 0);
    EXPECT_EQ(table.numberOfRows(0), 0); // no data source: an empty list
    EXPECT_EQ(grid.numberOfItems(0), 0);
}

} // namespace

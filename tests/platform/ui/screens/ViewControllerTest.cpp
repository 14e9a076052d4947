/*
 * Checks how navigation, modal and tab containers pass appearance from one screen to another, and
 * how they treat touches and code requests that come in the middle of a transition. Screens write
 * their life-cycle calls into one journal held by the fixture, and take() returns and empties it,
 * so an expectation covers just the steps since the last take. Animated transitions run on a
 * virtual clock: a test starts one, may stop part way by advancing the clock a little, and settles
 * before it reads the end state. The bar tests compare frames instead of journal entries.
 */
#include "support/ScreenTest.h"

#include "platform/core/RunLoop.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/screens/NavigationItem.h"
#include "platform/ui/navigation/TabBarController.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/core/Window.h"

using namespace ui;

namespace {

//! Records its life-cycle calls into a shared journal.
class Screen : public ViewController {
public:
    // The title is taken from name_ because name has already been moved from. The journal is not
    // owned and must outlive the screen.
    Screen(QString name, QStringList* journal) : name_(std::move(name)), journal_(journal) { setTitle(name_); }
    QString name_;

protected:
    void viewDidLoad() override { *journal_ << name_ + ".load"; }
    void viewWillAppear(bool) override { *journal_ << name_ + ".willAppear"; }
    void viewDidAppear(bool) override { *journal_ << name_ + ".didAppear"; }
    void viewWillDisappear(bool) override { *journal_ << name_ + ".willDisappear"; }
    void viewDidDisappear(bool) override { *journal_ << name_ + ".didDisappear"; }

private:
    QStringList* journal_;
};

class AppearanceTest : public testsupport::ScreenTest {
protected:
    QStringList journal;
    // Emptying the journal here is what keeps the entries of one step out of the next expectation.
    QStringList take()
    {
        QStringList out = journal;
        journal.clear();
        return out;
    }
};

TEST_F(AppearanceTest, PushAndPopGiveTheCoveredScreenAppearanceAgain)
{
    auto* a = new Screen("A", &journal);
    auto* nav = new NavigationController(a);
    TestDriver::showInWindow(nav);
    // The first screen appears without a slide, so its did-call is there without settling.
    EXPECT_EQ(take(), QStringList({"A.load", "A.willAppear", "A.didAppear"}));

    auto* b = new Screen("B", &journal);
    // Loading and both will-calls happen inside the push itself, before any time passes.
    nav->pushViewController(b, true);
    // The transition runs on the virtual clock: the did-calls come at its end.
    EXPECT_EQ(take(), QStringList({"B.load", "A.willDisappear", "B.willAppear"}));
    TestDriver::settle();
    EXPECT_EQ(take(), QStringList({"A.didDisappear", "B.didAppear"}));
    EXPECT_EQ(nav->count(), 2);
    EXPECT_EQ(TestDriver::navigationTitle(nav), "B");

    nav->popViewController(true);
    TestDriver::settle();
    // The leaving screen comes first in each pair. There is no second A.load, because A kept its
    // view while it was covered.
    EXPECT_EQ(take(), QStringList({"B.willDisappear", "A.willAppear", "B.didDisappear", "A.didAppear"}));
    EXPECT_EQ(nav->topViewController(), a);
}

TEST_F(AppearanceTest, PopToRootSkipsTheScreensInBetween)
{
    auto* a = new Screen("A", &journal);
    auto* nav = new NavigationController(a);
    TestDriver::showInWindow(nav);
    nav->pushViewController(new Screen("B", &journal), false);
    auto* c = new Screen("C", &journal);
    nav->pushViewController(c, false);
    // Drops the entries of the two pushes, so the next expectation holds the pop alone.
    take();

    const QList<ViewController*> popped = nav->popToRootViewController(false);
    // B and C are popped and A stays. B was already covered by C, so it gets no further appearance
    // calls.
    EXPECT_EQ(popped.size(), 2);
    EXPECT_EQ(take(), QStringList({"C.willDisappear", "A.willAppear", "C.didDisappear", "A.didAppear"}));
    EXPECT_EQ(nav->count(), 1);
}

TEST_F(AppearanceTest, PopToAGivenScreen)
{
    auto* nav = new NavigationController(new Screen("A", &journal));
    TestDriver::showInWindow(nav);
    auto* b = new Screen("B", &journal);
    nav->pushViewController(b, false);
    nav->pushViewController(new Screen("C", &journal), false);
    nav->pushViewController(new Screen("D", &journal), false);
    take();
    nav->popToViewController(b, true);
    TestDriver::settle();
    EXPECT_EQ(take(), QStringList({"D.willDisappear", "B.willAppear", "D.didDisappear", "B.didAppear"}));
    EXPECT_EQ(nav->count(), 2);
    // X was not pushed on this stack, so there is nothing to pop down to and the result is an
    // empty list.
    EXPECT_TRUE(nav->popToViewController(new Screen("X", &journal), false).isEmpty());
}

TEST_F(AppearanceTest, ModalDismissGivesThePresenterAppearanceAgain)
{
    auto* a = new Screen("A", &journal);
    auto* nav = new NavigationController(a);
    TestDriver::showInWindow(nav);
    take();

    auto* m = new Screen("M", &journal);
    bool presented = false;
    // A asks for the presentation, but the navigation controller around it becomes the presenter,
    // which is why presentedViewController is read from nav.
    a->presentViewController(new NavigationController(m), true, [&] { presented = true; });
    TestDriver::settle();
    EXPECT_TRUE(presented);
    EXPECT_EQ(take(), QStringList({"M.load", "A.willDisappear", "M.willAppear", "A.didDisappear", "M.didAppear"}));
    EXPECT_EQ(nav->presentedViewController(), m->navigationController());

    bool dismissed = false;
    // M is the root inside the presented navigation controller; dismissing through M closes that
    // whole controller.
    m->dismissViewController(true, [&] { dismissed = true; });
    TestDriver::settle();
    EXPECT_TRUE(dismissed);
    EXPECT_EQ(take(), QStringList({"M.willDisappear", "A.willAppear", "M.didDisappear", "A.didAppear"}));
    EXPECT_EQ(nav->presentedViewController(), nullptr);
}

// A screen that closes itself while it still slides in (a movie that cannot
// play, say) leaves the screen below it shown once the slide would have ended.
TEST_F(AppearanceTest, AScreenDismissedWhileItSlidesInLeavesThePresenterShown)
{
    auto* a = new Screen("A", &journal);
    auto* nav = new NavigationController(a);
    TestDriver::showInWindow(nav);
    auto* m = new Screen("M", &journal);
    a->presentViewController(m, true);
    // No time has passed since the animated presentation began, so the dismissal arrives while the
    // slide is still pending.
    m->dismissViewController(false);
    TestDriver::settle();
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    EXPECT_TRUE(TestDriver::isOnScreen(a->view()));
    EXPECT_EQ(TestDriver::navigationTitle(nav), QStringLiteral("A"));
}

TEST_F(AppearanceTest, TabSwitchMovesAppearanceBetweenTabs)
{
    auto* tabs = new TabBarController;
    auto* one = new Screen("One", &journal);
    auto* two = new Screen("Two", &journal);
    // The tags 0 and 4 differ from the positions 0 and 1, so a selected index of 1 further down
    // shows that the position counts and not the tag.
    one->tabBarItem()->setTag(0);
    two->tabBarItem()->setTag(4);
    tabs->setViewControllers({new NavigationController(one), new NavigationController(two)});
    QList<ViewController*> told;
    tabs->onDidSelect = [&](ViewController* c) { told << c; };
    TestDriver::showInWindow(tabs);
    EXPECT_EQ(take(), QStringList({"One.load", "One.willAppear", "One.didAppear"}));

    ASSERT_TRUE(TestDriver::tap(tabs->tabBar()->itemView(1)));
    // Two is loaded at its first selection; the journal taken after the window was shown had
    // entries for One alone.
    EXPECT_EQ(take(), QStringList({"Two.load", "One.willDisappear", "Two.willAppear", "One.didDisappear", "Two.didAppear"}));
    EXPECT_EQ(tabs->selectedIndex(), 1);
    ASSERT_EQ(told.size(), 1);
    // The callback gets the tab's own controller, the navigation controller, and not the screen
    // inside it.
    EXPECT_EQ(told.first(), two->navigationController());

    // Selecting in code does not tell the callback.
    tabs->setSelectedIndex(0);
    EXPECT_EQ(told.size(), 1);
}

TEST_F(AppearanceTest, HidesBottomBarWhilePushedScreenAsksForIt)
{
    auto* tabs = new TabBarController;
    auto* root = new Screen("Root", &journal);
    auto* nav = new NavigationController(root);
    tabs->setViewControllers({nav});
    TestDriver::showInWindow(tabs);
    auto* detail = new Screen("Detail", &journal);
    // Set before the push, since the tab bar is expected to be hidden as soon as the unanimated
    // push returns.
    detail->setHidesBottomBarWhenPushed(true);
    nav->pushViewController(detail, false);
    EXPECT_TRUE(tabs->tabBar()->isHiddenView());
    nav->popViewController(false);
    EXPECT_FALSE(tabs->tabBar()->isHiddenView());
}

//! Keeps its content out from under the bar by making the bar opaque as it comes.
class OpaqueBarScreen : public ViewController {
protected:
    void viewWillAppear(bool) override
    {
        // The order matters: contentFrame depends on whether the bar is translucent, so it has to
        // be read after the bar turns opaque for the view to start below the bar.
        navigationController()->navigationBar()->setTranslucent(false);
        view()->setFrame(navigationController()->contentFrame());
    }
};

TEST_F(AppearanceTest, ABarChangedAsAScreenAppearsPlacesThatScreen)
{
    // Each pass builds its own navigation controller, because the pushed screen leaves the bar
    // opaque. The flag is printed on failure to tell which pass went wrong.
    for (bool animated : {false, true}) {
        auto* nav = new NavigationController(new Screen("Root", &journal));
        TestDriver::showInWindow(nav);
        ASSERT_TRUE(nav->navigationBar()->isTranslucent());
        auto* screen = new OpaqueBarScreen;
        nav->pushViewController(screen, animated);
        TestDriver::settle();
        EXPECT_EQ(screen->view()->frame().top(), nav->navigationBar()->frame().bottom()) << animated;
    }
}

//! As the contact screens: the bar opaque while on top, translucent again as it goes.
class OpaqueWhileOnTopScreen : public OpaqueBarScreen {
protected:
    // Done at the will-call, while the screen can still reach its navigation controller; the
    // pointer is used without a check.
    void viewWillDisappear(bool) override { navigationController()->navigationBar()->setTranslucent(true); }
};

TEST_F(AppearanceTest, TabsComeBackWholeFromAScreenThatChangedTheBar)
{
    auto* tabs = new TabBarController;
    tabs->setViewControllers({new Screen("A", &journal), new Screen("B", &journal)});
    auto* nav = new NavigationController(tabs);
    TestDriver::showInWindow(nav);
    // Remembers where the tab bar sits in nav's coordinates. Its own frame is relative to its
    // parent and would not show that the tabs' view had moved or shrunk.
    const Rect before = tabs->tabBar()->mapTo(nav->view(), QPoint(0, 0)).y() >= 0
                            ? Rect(tabs->tabBar()->mapTo(nav->view(), QPoint(0, 0)), tabs->tabBar()->frame().size())
                            : Rect();
    nav->pushViewController(new OpaqueWhileOnTopScreen, true);
    TestDriver::settle();
    nav->popViewController(true);
    TestDriver::settle();
    // The bar went opaque and back while the tabs were covered, so their view has to match the
    // content area as it is now.
    EXPECT_EQ(tabs->view()->frame(), nav->contentFrame());
    EXPECT_TRUE(tabs->tabBar()->isVisible());
    EXPECT_EQ(Rect(tabs->tabBar()->mapTo(nav->view(), QPoint(0, 0)), tabs->tabBar()->frame().size()), before);
}

TEST_F(AppearanceTest, BackButtonPopsAndBarItemsRun)
{
    auto* nav = new NavigationController(new Screen("列表", &journal));
    TestDriver::showInWindow(nav);
    auto* detail = new Screen("详情", &journal);
    int saved = 0;
    detail->navigationItem()->setRightBarButtonItem(new BarButtonItem("保存", [&] { ++saved; }));
    nav->pushViewController(detail, false);
    // Stops the test here if there is no back button, because the button is tapped further down.
    ASSERT_NE(nav->navigationBar()->backButton(), nullptr);
    EXPECT_TRUE(TestDriver::tapText("保存"));
    EXPECT_EQ(saved, 1);
    ASSERT_TRUE(TestDriver::tap(nav->navigationBar()->backButton()));
    TestDriver::settle();
    EXPECT_EQ(nav->count(), 1);
    EXPECT_EQ(TestDriver::navigationTitle(nav), "列表");
}

//! A list whose rows open a detail screen, as most lists here do.
class ListScreen : public Screen, public TableViewDataSource, public TableViewDelegate {
public:
    using Screen::Screen;
    // Null until viewDidLoad has run, so a test must show the screen before using it.
    TableView* table = nullptr;
    int opened = 0;

protected:
    void viewDidLoad() override
    {
        // The base call writes the load entry to the journal.
        Screen::viewDidLoad();
        table = new TableView(view()->bounds(), TableViewStyle::Plain, view());
        table->setDataSource(this);
        table->setDelegate(this);
        table->reloadData();
    }
    int numberOfRows(TableView&, int) override { return 3; }
    TableViewCell* cellForRow(TableView&, const IndexPath& ip) override
    {
        auto* cell = new TableViewCell();
        cell->textLabel()->setText(QStringLiteral("通知%1").arg(ip.row));
        return cell;
    }
    void didSelectRow(TableView& t, const IndexPath& ip) override
    {
        // Cleared before the push, so the row is not still selected when the person comes back to
        // the list.
        t.deselectRow(ip, true);
        ++opened;
        // Detail screens write to a journal of their own, which keeps their entries out of the
        // test's.
        navigationController()->pushViewController(new Screen(QStringLiteral("详情"), &detailJournal), true);
    }
    QStringList detailJournal;
};

TEST_F(AppearanceTest, TouchesThatBeginWhileAScreenSlidesAreHeldBack)
{
    auto* list = new ListScreen("列表", &journal);
    auto* nav = new NavigationController(list);
    TestDriver::showInWindow(nav);
    // Two quick clicks on a row: the second lands while the detail slides in.
    const Point row = TestDriver::screenFrame(list->table->cellForRow({0, 1})).center();
    // The row's place was read before this tap, since the detail screen then starts to cover the
    // list.
    ASSERT_TRUE(TestDriver::selectRow(list->table, 1));
    // Part way into the slide. If the next touch got through to the row, opened would become 2 and
    // the stack would hold three screens.
    platform::Clock::advance(0.15);
    TestDriver::tapAt(row);
    TestDriver::settle();
    EXPECT_EQ(list->opened, 1);
    EXPECT_EQ(nav->count(), 2);

    // Two quick clicks on the back button pop one screen.
    nav->pushViewController(new Screen("第三", &journal), false);
    ASSERT_EQ(nav->count(), 3);
    // Read before the first tap because the button may change once the pop starts. The second
    // touch goes to this bare point; were it to count, the stack would end at 1 and not 2.
    const Point back = TestDriver::screenFrame(nav->navigationBar()->backButton()).center();
    ASSERT_TRUE(TestDriver::tap(nav->navigationBar()->backButton()));
    platform::Clock::advance(0.15);
    TestDriver::tapAt(back);
    TestDriver::settle();
    EXPECT_EQ(nav->count(), 2);

    // Once the slide is over the screen takes touches again.
    ASSERT_TRUE(TestDriver::tap(nav->navigationBar()->backButton()));
    TestDriver::settle();
    EXPECT_EQ(nav->count(), 1);
}

TEST_F(AppearanceTest, ChangesCodeAsksForWhileAScreenSlidesWaitForItInOrder)
{
    auto* nav = new NavigationController(new Screen("A", &journal));
    TestDriver::showInWindow(nav);
    nav->pushViewController(new Screen("B", &journal), true);
    take();
    // As a fast server's answer does: back to the list while the push runs.
    EXPECT_EQ(nav->popViewController(true), nullptr);
    // The pop returned null and has not happened yet: B stays on the stack until its push has
    // ended.
    EXPECT_EQ(nav->count(), 2);
    TestDriver::settle();
    EXPECT_EQ(nav->count(), 1);
    EXPECT_EQ(TestDriver::navigationTitle(nav), "A");
    // The did-calls of the push come first and the pop's four calls follow, so the two transitions
    // do not interleave.
    EXPECT_EQ(take(), QStringList({"A.didDisappear", "B.didAppear", "B.willDisappear", "A.willAppear",
                                   "B.didDisappear", "A.didAppear"}));

    // A push, a pop to the root and a push again, all asked during one slide.
    nav->pushViewController(new Screen("C", &journal), true);
    // The stack goes from A to A C, A C D, back to A, and then to A E, which gives the count of 2.
    // Requests run out of order or dropped could leave another count or top screen.
    nav->pushViewController(new Screen("D", &journal), true);
    nav->popToRootViewController(true);
    nav->pushViewController(new Screen("E", &journal), true);
    TestDriver::settle(2);
    EXPECT_EQ(nav->count(), 2);
    EXPECT_EQ(TestDriver::navigationTitle(nav), "E");
}

//! A presented screen whose button closes it, over a screen with a button at the same place.
TEST_F(AppearanceTest, ASecondClickOnAClosingScreenDoesNotFallThroughToTheScreenBelow)
{
    auto* below = new Screen("下面", &journal);
    auto* nav = new NavigationController(below);
    TestDriver::showInWindow(nav);
    int dissolved = 0;
    // Same frame as the button on the presented screen below, so both clicks aim at a point where
    // each screen has a button.
    auto* dissolve = new Button(Rect(20, 300, 280, 44), below->view());
    dissolve->setTitle(QStringLiteral("解散"));
    dissolve->addAction(ControlEvent::TouchUpInside, [&] { ++dissolved; });

    auto* picker = new Screen("选择", &journal);
    picker->view()->setBackgroundColor(Qt::white);
    auto* done = new Button(Rect(20, 300, 280, 44), picker->view());
    done->setTitle(QStringLiteral("确定"));
    // The picker pointer is captured by value; the button sits in the picker's own view.
    done->addAction(ControlEvent::TouchUpInside, [picker] { picker->dismissViewController(true); });
    nav->presentViewController(new NavigationController(picker), true);
    TestDriver::settle();

    // Taken while the presented screen is at rest, because its button moves away as soon as the
    // closing starts.
    const Point at = TestDriver::screenFrame(done).center();
    ASSERT_TRUE(TestDriver::tap(done));
    // Still inside the closing slide, so the second click comes while the screen below is already
    // being uncovered.
    platform::Clock::advance(0.2);
    TestDriver::tapAt(at);
    TestDriver::settle();
    EXPECT_EQ(nav->presentedViewController(), nullptr);
    EXPECT_EQ(dissolved, 0);
    // Shows that the button does work once the slide is over, so the zero above comes from the
    // touch being held back and not from a dead button.
    ASSERT_TRUE(TestDriver::tap(dissolve));
    EXPECT_EQ(dissolved, 1);
}

} // namespace

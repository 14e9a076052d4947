/*
 * Runs the base screens, the chooser list, the view geometry helpers and the event router, acting
 * through taps where a finger could reach and through sideDoor() where none can. In the chooser
 * tests a Source delegate supplies the objects, the chooser files them under collation letters and
 * sorts them, and after the taps the Source receives the chosen ones. For the list to fill, the
 * delegate and blocks have to be in place before the chooser is pushed, since it loads when shown.
 * settle() follows navigation so that the stack is checked after it has come to rest.
 */
#include "support/ScreenTest.h"
#include "support/SideDoor.h"

#include "foundation/UIViewUtils.h"
#include "foundation/screens/BaseViewControllers.h"
#include "foundation/screens/TSChooseViewController.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/screens/NavigationItem.h"
#include "platform/ui/overlays/ProgressOverlay.h"

#include <QLocale>

namespace {

using testsupport::ScreenTest;

class Pushed : public BaseViewController {
public:
    using BaseViewController::viewDidLoad;
};

// Needs a screen that already has a left bar item, as the item is used unchecked; the result is
// null when its custom view is no ui::Button.
ui::Button* leftButton(ui::ViewController* screen)
{
    return qobject_cast<ui::Button*>(screen->navigationItem()->leftBarButtonItem()->customView());
}

TEST_F(ScreenTest, BaseViewControllerBackPopsOnlyAboveTheRoot)
{
    auto* root = new BaseViewController();
    auto* nav = new ui::NavigationController(root);
    ui::TestDriver::showInWindow(nav);
    ASSERT_TRUE(leftButton(root));
    ASSERT_TRUE(ui::TestDriver::tap(leftButton(root)));
    ui::TestDriver::settle();
    EXPECT_EQ(nav->count(), 1);

    // With this push the stack holds 2, so a count of 1 after the tap shows that back popped one
    // screen.
    auto* second = new BaseViewController();
    nav->pushViewController(second, false);
    ui::TestDriver::settle();
    ASSERT_TRUE(ui::TestDriver::tap(leftButton(second)));
    ui::TestDriver::settle();
    EXPECT_EQ(nav->count(), 1);

    BaseViewController alone;
    alone.view();
    // A screen in no window, never drawn: no finger reaches its buttons.
    testsupport::sideDoor("a screen in no window: no finger reaches its buttons", [&] {
        alone.popVC(); // in no navigation controller: nothing
        alone.rightButtonPress(nullptr);
    });
    EXPECT_TRUE(logged(QStringLiteral("right be clicked")));
}

TEST_F(ScreenTest, MyBaseViewControllerBackDismissesEvenWhenPushed)
{
    auto* root = new ui::ViewController();
    ui::TestDriver::showInWindow(root);
    auto* modalRoot = new ui::ViewController();
    auto* nav = new ui::NavigationController(modalRoot);
    root->presentViewController(nav, false);
    ui::TestDriver::settle();
    // Sits above modalRoot in the stack, where BaseViewController's back would only pop it. This
    // class ends the whole presentation, so the root is left presenting nothing.
    auto* pushed = new MyBaseViewController();
    nav->pushViewController(pushed, false);
    ui::TestDriver::settle();
    ui::Button* back = leftButton(pushed);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->frame().size(), ui::Size(23, 23));
    ASSERT_TRUE(ui::TestDriver::tap(back));
    ui::TestDriver::settle();
    EXPECT_EQ(root->presentedViewController(), nullptr);
}

TEST_F(ScreenTest, QKBaseViewControllerOverlayAndMainQueueHandOver)
{
    auto* screen = new QKBaseViewController();
    ui::TestDriver::showInWindow(screen);
    screen->hideProgressView(); // none yet: nothing
    screen->showProgressView();
    ui::ProgressOverlay* overlay = ui::ProgressOverlay::overlayFor(screen->view());
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->labelText(), QStringLiteral("正在努力获取中，请稍候"));
    screen->hideProgressView();
    EXPECT_FALSE(overlay->isShowing());

    bool ran = false;
    // The closure is queued even though the caller is already on the main thread, so ran changes
    // when drain() works the queue off, not before.
    QKBaseViewController::dispatchMainQueue([&] { ran = true; });
    EXPECT_FALSE(ran); // never inside the call
    drain();
    EXPECT_TRUE(ran);
}

// Chooser ---------------------------------------------------------------------------

class Source : public TSChooseViewDelegate {
public:
    QVariantList objects;
    // False makes the load answer nullopt, meaning nothing to give, which is distinct from an
    // empty list.
    bool answers = true;
    QVariantList chosen;
    int finished = 0;
    std::optional<QVariantList> viewControllerLoadDataSource(TSChooseViewController&) override
    {
        if (!answers)
            return std::nullopt;
        return objects;
    }
    void viewControllerDidFinishSelectedSources(TSChooseViewController&, const QVariantList& list) override
    {
        chosen = list;
        ++finished;
    }
};

class ChooserTest : public ScreenTest {
protected:
    // The letters depend on the locale: under zh_CN 王五 files under W by its pinyin. The default
    // locale is shared by the whole process, so the old one is kept and TearDown puts it back.
    void SetUp() override
    {
        ScreenTest::SetUp();
        saved_ = QLocale();
        QLocale::setDefault(QLocale(QStringLiteral("zh_CN")));
        source_.objects = {QStringLiteral("zhang"), QStringLiteral("Bob"), QStringLiteral("王五"), QStringLiteral("bill"),
                           QStringLiteral("123")};
    }
    void TearDown() override
    {
        QLocale::setDefault(saved_);
        ScreenTest::TearDown();
    }
    // Pushes the chooser above a plain root, so finishing can pop back to a stack of 1. Without
    // the blocks the chooser has no text to file an object by, no sort order and no cell supplier.
    TSChooseViewController* open(bool withBlocks = true)
    {
        auto* root = new ui::ViewController();
        nav_ = new ui::NavigationController(root);
        ui::TestDriver::showInWindow(nav_);
        chooser_ = new TSChooseViewController();
        chooser_->delegate = &source_;
        if (withBlocks) {
            chooser_->objectComparisonStringBlock = [](const QVariant& v) { return v.toString(); };
            // Ignores case and never answers 0, so bill comes before Bob (i before o) although the
            // source lists Bob first.
            chooser_->comparisonObjectSelector = [](const QVariant& a, const QVariant& b) {
                return a.toString().compare(b.toString(), Qt::CaseInsensitive) < 0 ? -1 : 1;
            };
            chooser_->cellForRowAtIndexPath = [this](ui::TableView& table, const ui::IndexPath& ip) {
                auto* cell = new ui::TableViewCell(ui::CellStyle::Default, QStringLiteral("c"));
                cell->textLabel()->setText(chooser_->dataSource()[ip.section][ip.row].toString());
                return cell;
            };
        }
        nav_->pushViewController(chooser_, false);
        ui::TestDriver::settle();
        return chooser_;
    }
    int section(const QString& letter) const { return int(chooser_->sectionTitles().indexOf(letter)); }

    QLocale saved_;
    Source source_;
    ui::NavigationController* nav_ = nullptr;
    TSChooseViewController* chooser_ = nullptr;
};

TEST_F(ChooserTest, FilesObjectsUnderCollationLettersAndSortsThem)
{
    open();
    const QStringList titles = chooser_->sectionTitles();
    // Room for 26 letters and the closing #, which takes what files under no letter, such as 123.
    ASSERT_GE(titles.size(), 27);
    EXPECT_EQ(titles.last(), QStringLiteral("#"));
    ui::TableView* table = chooser_->tableView();
    ASSERT_EQ(table->numberOfSections(), titles.size());
    EXPECT_EQ(ui::TestDriver::rowTexts(table, section(QStringLiteral("B"))), (QStringList{QStringLiteral("bill"), QStringLiteral("Bob")}));
    EXPECT_EQ(ui::TestDriver::rowTexts(table, section(QStringLiteral("W"))), QStringList{QStringLiteral("王五")});
    EXPECT_EQ(ui::TestDriver::rowTexts(table, section(QStringLiteral("Z"))), QStringList{QStringLiteral("zhang")});
    EXPECT_EQ(ui::TestDriver::rowTexts(table, table->numberOfSections() - 1), QStringList{QStringLiteral("123")});
    EXPECT_EQ(chooser_->sectionForString(QString()), -1);
    EXPECT_EQ(chooser_->sectionForString(QStringLiteral("")), -1);
    EXPECT_EQ(chooser_->sectionForString(QStringLiteral("bob")), section(QStringLiteral("B")));
    EXPECT_EQ(chooser_->tableView()->rowHeight, 44); // the chooser answers 50 per row
    ui::TableViewCell* drawn = chooser_->tableView()->cellForRow({section(QStringLiteral("B")), 0});
    ASSERT_NE(drawn, nullptr);
    EXPECT_EQ(ui::TestDriver::screenFrame(drawn).height(), 50);
    screenshotForReview(QStringLiteral("chooser"));
}

TEST_F(ChooserTest, WithoutBlocksObjectsAreDroppedAndOrderIsKept)
{
    // No object can be given a letter without the comparison string, so all five are dropped, yet
    // the table still has one section per title.
    open(false);
    EXPECT_EQ(ui::TestDriver::rowTexts(chooser_->tableView()), QStringList());
    EXPECT_EQ(chooser_->tableView()->numberOfSections(), chooser_->sectionTitles().size());
    chooser_->objectComparisonStringBlock = [](const QVariant& v) { return v.toString(); };
    const auto sorted = testsupport::sideDoor("the sort alone, on records no list shows", [&] {
        // bz stays ahead of ba because the comparison selector is still unset: the records are
        // filed but not sorted.
        return chooser_->sortRecords({QStringLiteral("bz"), QStringLiteral("ba")});
    });
    EXPECT_EQ(sorted[section(QStringLiteral("B"))], (QVariantList{QStringLiteral("bz"), QStringLiteral("ba")}));
    // A second load appends a second set of sections.
    testsupport::sideDoor("only the chooser's owner loads it again; nothing on screen does",
                          [&] { chooser_->loadDataSource(); });
    EXPECT_EQ(chooser_->dataSource().size(), 2 * chooser_->sectionTitles().size());
}

TEST_F(ChooserTest, ChoosingThenFinishingHandsOverTheRowsInSelectionOrder)
{
    open();
    ui::Button* bar = chooser_->barButton();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->titleForState(ui::StateNormal), QStringLiteral("选择"));
    ASSERT_TRUE(ui::TestDriver::tap(bar));
    ui::TestDriver::settle(0.5);
    EXPECT_TRUE(chooser_->tableView()->isEditing());
    const ui::IndexPath zhang{section(QStringLiteral("Z")), 0};
    // Row 1, since bill sorts ahead of Bob.
    const ui::IndexPath bob{section(QStringLiteral("B")), 1};
    const auto touchRow = [&](const ui::IndexPath& ip) {
        ASSERT_TRUE(ui::TestDriver::selectRow(chooser_->tableView(), ip.row, ip.section));
        ui::TestDriver::settle(0.5);
    };
    touchRow(zhang);
    touchRow(bob);
    touchRow(zhang); // a second tap takes it out again
    touchRow(zhang);
    // Tapping zhang again removed it and the next tap added it at the end. The selection went from
    // zhang to zhang, bob, then bob, then bob, zhang.
    EXPECT_EQ(chooser_->selectedIndexPaths(), (QList<ui::IndexPath>{bob, zhang}));
    ASSERT_TRUE(ui::TestDriver::tap(bar)); // off: finishes at once
    ui::TestDriver::settle();
    EXPECT_EQ(source_.finished, 1);
    EXPECT_EQ(source_.chosen, (QVariantList{QStringLiteral("Bob"), QStringLiteral("zhang")}));
    EXPECT_EQ(nav_->count(), 1);
}

TEST_F(ChooserTest, SelectionBlockReplacesRecordingAndDefaultEditingFinishesAtOnce)
{
    auto* root = new ui::ViewController();
    nav_ = new ui::NavigationController(root);
    ui::TestDriver::showInWindow(nav_);
    chooser_ = new TSChooseViewController();
    chooser_->delegate = &source_;
    testsupport::sideDoor("the opener's option: no screen of the app opens the chooser editing",
                          [&] { chooser_->defaultEditing = true; });
    chooser_->objectComparisonStringBlock = [](const QVariant& v) { return v.toString(); };
    QVariantList tapped;
    // Receives the object, not its index path, and takes the place of the chooser's own record, so
    // finishing still reports once but with an empty list.
    chooser_->didSelectRowAtIndexPathCompletion = [&](const QVariant& v) { tapped << v; };
    nav_->pushViewController(chooser_, false);
    ui::TestDriver::settle();
    EXPECT_TRUE(chooser_->tableView()->isEditing());
    EXPECT_EQ(chooser_->barButton()->titleForState(ui::StateNormal), QStringLiteral("完成"));
    ASSERT_TRUE(ui::TestDriver::selectRow(chooser_->tableView(), 0, section(QStringLiteral("Z"))));
    EXPECT_EQ(tapped, QVariantList{QStringLiteral("zhang")});
    ui::TestDriver::settle(0.5);
    ASSERT_TRUE(ui::TestDriver::tap(chooser_->barButton()));
    ui::TestDriver::settle();
    EXPECT_EQ(source_.finished, 1);
    EXPECT_TRUE(source_.chosen.isEmpty());
}

TEST_F(ChooserTest, ADelegateWithNothingToGiveShowsNoOverlay)
{
    source_.answers = false;
    open();
    // No sections at all, unlike the case without blocks, where the sections are there but hold no
    // rows.
    EXPECT_EQ(chooser_->tableView()->numberOfSections(), 0);
    EXPECT_EQ(ui::ProgressOverlay::overlayFor(chooser_->view()), nullptr);
}

// Geometry and router ----------------------------------------------------------------

TEST_F(ScreenTest, FrameAccessorsChangeOnlyTheirPart)
{
    ui::View v(ui::Rect(10, 20, 30, 40));
    // setRight moves the view and keeps its width: x = 100 - 30 = 70. Likewise setBottom gives y =
    // 100 - 40 = 60 and setCenterX gives x = 0 - 15 = -15.
    UIViewUtils::setRight(&v, 100);
    EXPECT_EQ(v.frame(), ui::Rect(70, 20, 30, 40));
    UIViewUtils::setBottom(&v, 100);
    EXPECT_EQ(v.frame(), ui::Rect(70, 60, 30, 40));
    UIViewUtils::setCenterX(&v, 0);
    EXPECT_EQ(v.frame(), ui::Rect(-15, 60, 30, 40));
    UIViewUtils::setTail(&v, 50);
    EXPECT_EQ(UIViewUtils::y(&v), 10);
    // A width change keeps x at -15, so the right edge lands at -15 + 5 = -10.
    UIViewUtils::setWidth(&v, 5);
    EXPECT_EQ(UIViewUtils::right(&v), -10);
}

TEST_F(ScreenTest, ScreenPositionsLessScrollOffsets)
{
    ui::View window(ui::Rect(0, 0, 320, 568));
    auto* table = new ui::ScrollView(ui::Rect(0, 64, 320, 400), &window);
    table->setContentSize(ui::Size(320, 2000));
    auto* cell = new ui::View(ui::Rect(0, 50, 320, 44));
    table->addSubview(cell);
    table->setContentOffset(ui::Point(0, 120));
    // 64 for the table plus 50 for the cell, with the scroll left out. screenViewY takes the
    // offset off as well: 114 - 120 = -6, just above the top of the screen.
    EXPECT_EQ(UIViewUtils::screenY(cell), 114);
    EXPECT_EQ(UIViewUtils::screenViewY(cell), -6);
    EXPECT_EQ(UIViewUtils::offsetFromView(cell, table), ui::Point(0, 50));
}

TEST_F(ScreenTest, TreeSearchesAndRemoval)
{
    ui::View root(ui::Rect(0, 0, 100, 100));
    // Nested below a plain view, so the search from root has to go past that view to reach the
    // label.
    auto* inner = new ui::Label(ui::Rect(), new ui::View(ui::Rect(), &root));
    // A start view of the wanted class is its own answer, in the downward search as in the upward
    // one.
    EXPECT_EQ(UIViewUtils::descendantOrSelfWithClass<ui::View>(&root), &root);
    EXPECT_EQ(UIViewUtils::descendantOrSelfWithClass<ui::Label>(&root), inner);
    EXPECT_EQ(UIViewUtils::ancestorOrSelfWithClass<ui::Label>(inner), inner);
    EXPECT_EQ(UIViewUtils::ancestorOrSelfWithClass<ui::ScrollView>(inner), nullptr);
    UIViewUtils::removeAllSubviews(&root);
    EXPECT_TRUE(root.subviews().isEmpty());
}

TEST_F(ScreenTest, TapBlockIsReplacedAndNeedsTouchHandling)
{
    auto* screen = new ui::ViewController();
    ui::TestDriver::showInWindow(screen);
    auto* target = new ui::View(ui::Rect(20, 100, 100, 100), screen->view());
    int first = 0, second = 0;
    // A view keeps one tap block: the second call replaces the first and leaves a single
    // recognizer, so a tap raises second and not first.
    UIViewUtils::setTapActionWithBlock(target, [&] { ++first; });
    UIViewUtils::setTapActionWithBlock(target, [&] { ++second; });
    EXPECT_EQ(target->gestureRecognizers().size(), 1);
    ui::TestDriver::tap(target);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    target->setUserInteractionEnabled(false);
    // With interaction off the touch does not reach the view's tap block, so second stays at 1.
    ui::TestDriver::tap(target);
    EXPECT_EQ(second, 1);
}

// Being a RouterEventHandler is what lets the screen receive routed events; it records the name
// and passes nothing on.
class Handler : public BaseViewController, public RouterEventHandler {
public:
    QStringList events;
    void routerEventWithName(const QString& name, const QVariantMap&) override { events << name; }
};

TEST_F(ScreenTest, RouterEventsTravelUpToTheScreen)
{
    auto* screen = new Handler();
    ui::TestDriver::showInWindow(screen);
    // The event starts two levels below the screen's view and passes plain views that don't handle
    // it before it reaches the screen.
    auto* bubble = new ui::View(ui::Rect(), new ui::View(ui::Rect(), screen->view()));
    UIResponderRouter::routerEventWithName(bubble, QStringLiteral("tapBubble"), {});
    EXPECT_EQ(screen->events, QStringList{QStringLiteral("tapBubble")});
    ui::View lonely;
    // The walk up ends at a view with no parent when no handler was found on the way.
    UIResponderRouter::routerEventWithName(&lonely, QStringLiteral("nobody"), {}); // ends without effect
}

} // namespace

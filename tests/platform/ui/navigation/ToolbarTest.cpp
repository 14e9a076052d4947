/*
 * Checks the toolbar a navigation controller keeps at the bottom of the screen: when it shows, how
 * it lays out its items and whose items it takes. Each test starts with a list screen that carries
 * five toolbar items and with the toolbar still hidden. Item actions add a word to a shared list,
 * so a test can tell which buttons fired and in what order. The toolbar's buttons are looked up
 * again after items change, as the bar then shows other ones.
 */
#include "support/ScreenTest.h"

#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/screens/NavigationItem.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/navigation/Toolbar.h"


using namespace ui;

namespace {

class ToolbarTest : public testsupport::ScreenTest {
protected:
    NavigationController* nav = nullptr;
    ViewController* list = nullptr;
    QStringList pressed;

    void SetUp() override
    {
        ScreenTest::SetUp();
        list = new ViewController;
        list->setTitle(QStringLiteral("收件箱"));
        new Label(QStringLiteral("三年级二班 家长会通知"), Rect(10, 80, 300, 20), list->view());
        // Three buttons with a flexible space between each pair, five items in all. The spaces
        // count as items but have no title to be found by.
        list->setToolbarItems({new BarButtonItem(QStringLiteral("全选"), [this] { pressed << "all"; }),
                               BarButtonItem::withSystemItem(BarButtonSystemItem::FlexibleSpace),
                               new BarButtonItem(QStringLiteral("标为已读"), [this] { pressed << "read"; }),
                               BarButtonItem::withSystemItem(BarButtonSystemItem::FlexibleSpace),
                               new BarButtonItem(QStringLiteral("删除"), [this] { pressed << "delete"; })});
        nav = new NavigationController(list);
        TestDriver::showInWindow(nav);
    }
    // Finds a button by the text it is read out with; null when the toolbar has none, which tests
    // use to show that an item is gone.
    Button* itemButton(const QString& title)
    {
        return TestDriver::find<Button>(nav->toolbar(), [&](Button* b) { return b->accessibleText() == title; });
    }
};

TEST_F(ToolbarTest, HiddenUntilAskedThenShowsTheTopScreensItemsAtTheBottom)
{
    EXPECT_TRUE(nav->isToolbarHidden());
    EXPECT_FALSE(TestDriver::isOnScreen(nav->toolbar()));
    nav->setToolbarHidden(false);
    const Size screen = PhoneWindow::shared().screenSize();
    const Rect bar = TestDriver::screenFrame(nav->toolbar());
    // Measured right after the toolbar is asked for, with no settling: it must stand at the bottom
    // edge, over the full width, at once.
    EXPECT_EQ(bar, Rect(0, screen.height() - Toolbar::kHeight, screen.width(), Toolbar::kHeight));

    // Flexible spaces share the room: first item at the left edge, last at the
    // right edge, the middle one centred between them.
    Button* all = itemButton(QStringLiteral("全选"));
    Button* read = itemButton(QStringLiteral("标为已读"));
    Button* del = itemButton(QStringLiteral("删除"));
    ASSERT_TRUE(all && read && del);
    EXPECT_DOUBLE_EQ(all->frame().x(), Toolbar::kEdgeMargin);
    EXPECT_DOUBLE_EQ(del->frame().right(), screen.width() - Toolbar::kEdgeMargin);
    // The two gaps are compared with each other, so the check holds for titles of any width; one
    // point is allowed for rounding.
    EXPECT_NEAR(read->frame().x() - all->frame().right(), del->frame().x() - read->frame().right(), 1.0);

    EXPECT_TRUE(TestDriver::tapText(QStringLiteral("删除")));
    EXPECT_TRUE(TestDriver::tap(all));
    EXPECT_EQ(pressed, (QStringList{"delete", "all"}));

    EXPECT_FALSE(screenshotForReview(QStringLiteral("toolbar")).isNull());
}

TEST_F(ToolbarTest, FollowsTheTopScreenAndItsChanges)
{
    nav->setToolbarHidden(false);
    nav->pushViewController(new ViewController, true);
    TestDriver::settle();
    // The pushed screen has no items of its own, and the list's must not linger in its place.
    EXPECT_TRUE(nav->toolbar()->items().isEmpty());
    EXPECT_FALSE(TestDriver::showsText(QStringLiteral("删除")));
    nav->popViewController(true);
    TestDriver::settle();
    EXPECT_EQ(nav->toolbar()->items().size(), 5);

    // A screen on top that changes its items shows the new ones at once; a
    // disabled item does not fire.
    auto* only = new BarButtonItem(QStringLiteral("发送"), [this] { pressed << "send"; });
    only->setEnabled(false);
    list->setToolbarItems({BarButtonItem::withSystemItem(BarButtonSystemItem::FlexibleSpace), only});
    ASSERT_NE(itemButton(QStringLiteral("发送")), nullptr);
    EXPECT_EQ(itemButton(QStringLiteral("删除")), nullptr);
    // The result of the tap is left aside; the check is that nothing was recorded.
    TestDriver::tapText(QStringLiteral("发送"));
    EXPECT_TRUE(pressed.isEmpty());
    // Enabling the item in place is enough: the button already shown starts to work without the
    // items being set again.
    only->setEnabled(true);
    EXPECT_TRUE(TestDriver::tapText(QStringLiteral("发送")));
    EXPECT_EQ(pressed, QStringList{"send"});
}

TEST_F(ToolbarTest, AnOpaqueToolbarEndsTheScreenAboveIt)
{
    // Taken while the toolbar is hidden, as the height to compare with. Making the bar opaque
    // takes nothing from the screen until it is shown; hiding it again gives the height back.
    const double full = list->view()->height();
    nav->toolbar()->setTranslucent(false);
    nav->setToolbarHidden(false);
    EXPECT_DOUBLE_EQ(list->view()->height(), full - Toolbar::kHeight);
    nav->setToolbarHidden(true);
    EXPECT_DOUBLE_EQ(list->view()->height(), full);
}

} // namespace

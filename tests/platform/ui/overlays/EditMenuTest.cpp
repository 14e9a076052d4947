/*
 * Drives the shared edit menu and the general pasteboard, using one label on a blank screen as the
 * menu's target. showMenuOn fills the menu, aims it at a view and shows it. The items' handlers
 * note what ran in chosen, and the copy item also puts the label's text on the pasteboard, where
 * the first test reads it back. Menu and pasteboard are reached through static accessors and not
 * owned by the fixture, so a test has to set up the menu state it relies on.
 */
#include "support/ScreenTest.h"

#include "platform/ui/controls/Label.h"
#include "platform/ui/overlays/MenuController.h"
#include "platform/ui/core/Pasteboard.h"
#include "platform/ui/core/PhoneWindow.h"


using namespace ui;

namespace {

class EditMenuTest : public testsupport::BlankScreenTest {
protected:
    Label* bubble = nullptr;
    QStringList chosen;

    void SetUp() override
    {
        BlankScreenTest::SetUp();
        bubble = new Label(QStringLiteral("明天上午九点开家长会"), Rect(40, 300, 240, 40), root);
        bubble->setBackgroundColor(QColor(220, 240, 250));
        bubble->setUserInteractionEnabled(true);
    }
    // The view must really be a Label, because the copy handler casts it without a check, and it
    // must live as long as the menu can still run that handler.
    void showMenuOn(View* view)
    {
        auto& menu = MenuController::shared();
        menu.setMenuItems({{QStringLiteral("复制"),
                            [this, view] {
                                chosen << "copy";
                                Pasteboard::generalPasteboard().setString(static_cast<Label*>(view)->text());
                            }},
                           {QStringLiteral("删除"), [this] { chosen << "delete"; }}});
        // The rectangle is in the view's own coordinates, so the view is passed along for the menu
        // to place itself on the screen.
        menu.setTargetRect(view->bounds(), view);
        menu.setMenuVisible(true, true);
    }
};

TEST_F(EditMenuTest, PointsAtItsTargetAndRunsTheChosenItem)
{
    showMenuOn(bubble);
    ASSERT_TRUE(MenuController::shared().isMenuVisible());
    EXPECT_EQ(TestDriver::menuItemTitles(), (QStringList{QStringLiteral("复制"), QStringLiteral("删除")}));
    const Rect menu = MenuController::shared().menuFrame();
    const Rect target = TestDriver::screenFrame(bubble);
    EXPECT_LE(menu.bottom(), target.top()) << "room above: the menu stands over the target";
    EXPECT_NEAR(menu.center().x(), target.center().x(), 1);

    EXPECT_FALSE(screenshotForReview(QStringLiteral("edit-menu")).isNull());

    ASSERT_TRUE(TestDriver::tapMenuItem(QStringLiteral("复制")));
    EXPECT_EQ(chosen, QStringList{"copy"});
    EXPECT_FALSE(MenuController::shared().isMenuVisible()) << "choosing hides the menu";
    EXPECT_EQ(Pasteboard::generalPasteboard().string(), QStringLiteral("明天上午九点开家长会"));
    TestDriver::ExpectMiss hidden;
    EXPECT_FALSE(TestDriver::tapMenuItem(QStringLiteral("删除")));
}

TEST_F(EditMenuTest, GoesBelowATargetAtTheTopAndHidesOnATouchElsewhere)
{
    // Only 22 points are left above the label, so the menu has to go below it. The label's centre
    // is at x = 255 (200 + 110 / 2), near enough to the right side to check the clamping too.
    bubble->setFrame(Rect(200, 22, 110, 30));
    showMenuOn(bubble);
    const Rect menu = MenuController::shared().menuFrame();
    EXPECT_GE(menu.top(), TestDriver::screenFrame(bubble).bottom());
    EXPECT_LE(menu.right(), PhoneWindow::shared().screenSize().width()) << "kept on the screen";

    // Well away from the label, which spans 200 to 310 across and 22 to 52 down in root.
    TestDriver::tapAt(Point(100, 450));
    EXPECT_FALSE(MenuController::shared().isMenuVisible());
    EXPECT_TRUE(chosen.isEmpty());

    // No items, or no target: nothing shows.
    MenuController::shared().setMenuItems({});
    MenuController::shared().setMenuVisible(true);
    EXPECT_FALSE(MenuController::shared().isMenuVisible());
}

TEST_F(EditMenuTest, PasteboardHoldsAStringOrAnImage)
{
    Pasteboard& board = Pasteboard::generalPasteboard();
    EXPECT_TRUE(board.string().isNull());
    // Later counts are compared with this one, so the test does not depend on how often the board
    // was written before.
    const int before = board.changeCount();
    board.setString(QStringLiteral("家校通"));
    EXPECT_TRUE(board.hasStrings());
    EXPECT_EQ(board.string(), QStringLiteral("家校通"));

    QImage picture(8, 6, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels; the fill gives the pixel read back below a known
    // colour.
    picture.fill(QColor(74, 174, 204));
    board.setImage(picture);
    EXPECT_TRUE(board.hasImages());
    EXPECT_FALSE(board.hasStrings()) << "an image replaces the string";
    EXPECT_TRUE(board.string().isNull());
    EXPECT_EQ(board.image().size(), picture.size());
    EXPECT_EQ(board.image().pixelColor(3, 3), QColor(74, 174, 204));
    // One write for the string and one for the image; a write may count more than once.
    EXPECT_GE(board.changeCount(), before + 2);
}

} // namespace

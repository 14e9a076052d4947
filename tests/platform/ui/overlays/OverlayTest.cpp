/*
 * Checks progress overlays and notification banners over a window that has a button on it. The
 * fixture counts the button's taps, so a test can tell whether an overlay swallowed a touch or let
 * it through. Time moves through advance, which lets a test stop just before or just after a delay
 * runs out. Overlays belong to the window they are added to, while banners are driven through
 * static calls and queue behind one another.
 */
#include "support/ScreenTest.h"

#include "platform/ui/controls/Button.h"
#include "platform/ui/overlays/NotificationBanner.h"
#include "platform/ui/overlays/ProgressOverlay.h"
#include "platform/ui/screens/ViewController.h"
#include "platform/ui/core/Window.h"

using namespace ui;

namespace {

class OverlayTest : public testsupport::ScreenTest {
protected:
    Window* window = nullptr;
    Button* below = nullptr;
    int belowTaps = 0;
    void SetUp() override
    {
        ScreenTest::SetUp();
        auto* vc = new ViewController;
        window = TestDriver::showInWindow(vc);
        below = new Button(Rect(10, 250, 300, 44), vc->view());
        below->setTitle("按钮");
        below->addAction(ControlEvent::TouchUpInside, [this] { ++belowTaps; });
    }
};

TEST_F(OverlayTest, BlockingSpinnerTakesTouchesUntilHidden)
{
    auto* hud = new ProgressOverlay(window);
    hud->setLabelText("加载中....");
    hud->setDimBackground(true);
    hud->removeFromSuperViewOnHide = true;
    window->addSubview(hud);
    hud->show(true);
    advance(0.3);
    EXPECT_EQ(hud->frame(), window->bounds());
    EXPECT_FALSE(TestDriver::tryTap(below));
    EXPECT_EQ(belowTaps, 0);
    EXPECT_TRUE(TestDriver::showsText("加载中...."));

    // A QPointer turns null when its object is deleted, so the check below can be made whether the
    // hide has freed the overlay or just detached it.
    QPointer<ProgressOverlay> watch(hud);
    hud->hide(true);
    advance(0.3);
    drain();
    EXPECT_TRUE(watch.isNull() || watch->superview() == nullptr); // removed from its view when hidden
    EXPECT_TRUE(TestDriver::tap(below));
    EXPECT_EQ(belowTaps, 1);
}

TEST_F(OverlayTest, PassThroughTextMessageHidesAfterItsDelay)
{
    auto* hud = new ProgressOverlay(window);
    hud->setMode(ProgressOverlayMode::Text);
    hud->setDetailsLabelText("通讯失败，请检查网络是否正常！");
    // With interaction off the overlay stays visible but no longer catches touches, which is what
    // lets the tap on the button below succeed.
    hud->setUserInteractionEnabled(false);
    window->addSubview(hud);
    hud->show(true);
    hud->hide(true, 2.0);
    advance(0.5);
    EXPECT_TRUE(TestDriver::tap(below)); // the screen stays usable
    EXPECT_TRUE(hud->isShowing());
    // 0.5 + 1.6 = 2.1 seconds, just past the 2.0 second delay: the overlay already counts as
    // hidden, and the alpha is checked after a further 0.4 seconds for the fade.
    advance(1.6);
    EXPECT_FALSE(hud->isShowing());
    advance(0.4);
    EXPECT_DOUBLE_EQ(hud->alpha(), 0);
    // Hidden but kept: it lets touches through.
    EXPECT_EQ(hud->superview(), window);
}

TEST_F(OverlayTest, MarginAndOffsetPlaceTheBox)
{
    auto* hud = new ProgressOverlay(window);
    hud->setMode(ProgressOverlayMode::Text);
    hud->setLabelText("提示");
    // Measured with the default margin. The margin counts at the top and the bottom, so going from
    // 20 to 10 makes the box 20 lower in height.
    const Rect centred = hud->boxRect();
    hud->setMargin(10);
    hud->setYOffset(200);
    const Rect moved = hud->boxRect();
    EXPECT_NEAR(moved.center().y(), window->height() / 2 + 200, 0.5);
    EXPECT_NEAR(centred.height() - moved.height(), 20, 0.5); // 2 x (20 - 10)
    // It was not added as a subview, so the test deletes it itself.
    delete hud;
}

TEST_F(OverlayTest, ShowCancelsAPendingDelayedHide)
{
    auto* hud = ProgressOverlay::showAddedTo(window, false);
    hud->hide(true, 1.0);
    advance(0.5);
    hud->show(false);
    // The first hide was due 0.5 seconds after the second show; two seconds go well past that, so
    // a hide still pending would have taken effect.
    advance(2);
    EXPECT_TRUE(hud->isShowing());
    EXPECT_TRUE(ProgressOverlay::hideFor(window, false));
    drain();
}

TEST_F(OverlayTest, CustomViewModeShowsTheViewInPlaceOfTheSpinner)
{
    auto* hud = new ProgressOverlay(window);
    auto* icon = new View(Rect(0, 0, 37, 37));
    hud->setCustomView(icon);
    hud->setMode(ProgressOverlayMode::CustomView);
    hud->setLabelText("成功");
    window->addSubview(hud);
    hud->show(false);
    EXPECT_TRUE(TestDriver::isOnScreen(icon));
    EXPECT_TRUE(hud->boxRect().contains(icon->frame()));
}

TEST_F(OverlayTest, BannersQueueAndTapRuns)
{
    int tapped = 0;
    NotificationBanner::show("新通知", "明天放假", Image(), 15, [&] { ++tapped; });
    NotificationBanner::show("第二条", "内容", Image(), 3);
    EXPECT_EQ(NotificationBanner::currentTitle(), "新通知");
    // The banner on show is not counted as queued.
    EXPECT_EQ(NotificationBanner::queuedCount(), 1);
    advance(14);
    EXPECT_EQ(NotificationBanner::currentTitle(), "新通知");
    // 14 + 1.5 = 15.5 seconds, past the first banner's 15: it times out without running its tap
    // handler and the second one takes its place.
    advance(1.5);
    EXPECT_EQ(NotificationBanner::currentTitle(), "第二条");
    EXPECT_EQ(tapped, 0);
    // The second banner is still up, 0.5 seconds into its 3; clearing it lets the next one show at
    // once instead of queueing.
    NotificationBanner::reset();

    NotificationBanner::show("点我", "", Image(), 15, [&] { ++tapped; });
    advance(0.5);
    EXPECT_TRUE(TestDriver::tap(NotificationBanner::current()));
    EXPECT_EQ(tapped, 1);
    // The tap takes the banner down straight away, with no time advanced in between.
    EXPECT_EQ(NotificationBanner::current(), nullptr);
}

} // namespace

/*
 * Checks how long progress overlays, messages and hints stay, what they replace and whether
 * touches pass through them. The tests show an overlay, move the clock on with advance() and count
 * what is still visible in the window. LoadingClass keeps one overlay at a time, whereas hints
 * from UIViewControllerHUD may stand side by side, each with its own timer. A tappable label under
 * the overlays tells whether a touch got through.
 */
#include "support/ScreenTest.h"

#include "foundation/AppWindow.h"
#include "foundation/hud/LoadingClass.h"
#include "foundation/hud/UIViewControllerHUD.h"
#include "platform/core/Bundle.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/overlays/ProgressOverlay.h"

namespace {

class HudTest : public testsupport::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        screen_ = new ui::ViewController();
        window_ = ui::TestDriver::showInWindow(screen_);
        auto* label = new ui::Label(QStringLiteral("下面的屏幕"), ui::Rect(20, 100, 200, 30), screen_->view());
        // The label has to accept touches itself; otherwise taps_ would stay 0 even with no
        // overlay in the way.
        label->setUserInteractionEnabled(true);
        label->onTap([this] { ++taps_; });
        below_ = label;
    }
    // Looks only at direct subviews of the window and skips overlays that are attached but hidden.
    // An overlay placed in the screen's own view is not counted.
    QList<ui::ProgressOverlay*> overlays() const
    {
        QList<ui::ProgressOverlay*> list;
        for (ui::View* v : window_->subviews())
            if (auto* o = qobject_cast<ui::ProgressOverlay*>(v); o && o->isShowing())
                list << o;
        return list;
    }
    LoadingClass& loading() { return LoadingClass::shared(); }

    ui::ViewController* screen_ = nullptr;
    ui::Window* window_ = nullptr;
    ui::Label* below_ = nullptr;
    int taps_ = 0;
};

TEST_F(HudTest, LoadingBlocksUntilHiddenAndANewShowReplacesIt)
{
    loading().showLoading(QStringLiteral("加载中...."));
    ASSERT_EQ(overlays().size(), 1);
    EXPECT_TRUE(overlays()[0]->dimBackground());
    advance(0.5); // faded in
    EXPECT_FALSE(ui::TestDriver::tryTap(below_));
    EXPECT_EQ(taps_, 0); // the spinner takes every touch
    screenshotForReview(QStringLiteral("overlay-loading"));

    loading().showLoading(QStringLiteral("正在发送..."));
    // The second call replaces the first overlay, so one hideLoading() is enough to clear the
    // screen.
    ASSERT_EQ(overlays().size(), 1);
    EXPECT_EQ(overlays()[0]->labelText(), QStringLiteral("正在发送..."));
    advance(30);
    EXPECT_EQ(overlays().size(), 1); // stays until hideLoading
    loading().hideLoading();
    drain();
    EXPECT_TRUE(overlays().isEmpty());
    // The stored pointer is cleared as well, which is why the second hideLoading() below finds
    // nothing to do.
    EXPECT_EQ(loading().HUD(), nullptr);
    loading().hideLoading(); // twice: nothing happens
    ui::TestDriver::tap(below_);
    EXPECT_EQ(taps_, 1);
}

TEST_F(HudTest, ContentLetsTouchesThroughAndLeavesAfterTwoSeconds)
{
    loading().showLoading(QStringLiteral("加载中...."));
    const QString longText = QStringLiteral("通讯失败，请检查网络是否正常！这是一段很长很长的说明文字，需要分成好几行才能显示完整");
    // Replaces the loading overlay shown just before. Without a timeout argument the text goes
    // into the details label, which can run over several lines.
    loading().showContent(longText);
    ASSERT_EQ(overlays().size(), 1);
    ui::ProgressOverlay* message = overlays()[0];
    EXPECT_FALSE(message->dimBackground());
    EXPECT_EQ(message->detailsLabelText(), longText);
    EXPECT_TRUE(message->labelText().isEmpty());
    advance(0.5);
    screenshotForReview(QStringLiteral("overlay-message"));
    EXPECT_TRUE(ui::TestDriver::tap(below_));
    EXPECT_EQ(taps_, 1);
    // The time is now 0.5 + 1.4 = 1.9 s, just inside the 2 s. The next step takes it to 2.4 s,
    // when the message must be gone.
    advance(1.4);
    EXPECT_EQ(overlays().size(), 1);
    advance(0.5);
    EXPECT_TRUE(overlays().isEmpty());
}

TEST_F(HudTest, ContentWithTimeoutUsesTheMainLabel)
{
    // With a timeout the text goes into the main label instead, and the 5 replaces the usual 2 s:
    // still there at 4 s, gone at 5.5 s.
    loading().showContent(QStringLiteral("您还没有班级，请先加入班级"), 5);
    ASSERT_EQ(overlays().size(), 1);
    EXPECT_EQ(overlays()[0]->labelText(), QStringLiteral("您还没有班级，请先加入班级"));
    advance(4);
    EXPECT_EQ(overlays().size(), 1);
    advance(1.5);
    EXPECT_TRUE(overlays().isEmpty());
}

TEST_F(HudTest, LoadingAfterAMessageIsNotHiddenByTheMessagesTimer)
{
    loading().showContent(QStringLiteral("内容不能为空！"));
    advance(1);
    loading().showLoading(QStringLiteral("加载中...."));
    // The message would have ended at 2 s and it is now 4 s. Its timer must not take away the
    // loading overlay that replaced it at 1 s.
    advance(3);
    ASSERT_EQ(overlays().size(), 1);
    EXPECT_EQ(overlays()[0]->labelText(), QStringLiteral("加载中...."));
    loading().showContent(QStringLiteral("x"));
    advance(1);
    // hideLoading() removes whatever LoadingClass is showing, even a message whose 2 s are not
    // over.
    loading().hideLoading();
    EXPECT_TRUE(overlays().isEmpty());
}

TEST_F(HudTest, ContentOnWitchControllerShowsOnlyForTheTopScreen)
{
    ui::ViewController other;
    // Shown only if the two controllers are the same; here they differ and the call does nothing.
    loading().showContent(QStringLiteral("a"), &other, screen_);
    EXPECT_TRUE(overlays().isEmpty());
    loading().showContent(QStringLiteral("b"), screen_, screen_);
    EXPECT_EQ(overlays().size(), 1);
}

// A short message is drawn on one line, whatever its characters: the box is as
// wide as the text measures, and the label breaks its lines in that width.
TEST_F(HudTest, AShortMessageIsDrawnOnOneLine)
{
    for (const char* text : {"请选择学校", "请选择班级", "请选择学校类型", "请选择角色", "没有班级可选", "内容不能为空！"}) {
        const QString hint = QString::fromUtf8(text);
        loading().showContent(hint);
        ASSERT_EQ(overlays().size(), 1);
        ui::Label* label = overlays()[0]->detailsLabel();
        advance(0.5);
        // A size of 0 by 0 sets no limit, so this is the height of the text on a single line.
        const double oneLine = ui::Text::sizeWithFont(hint, label->font(), ui::Size(0, 0)).height();
        EXPECT_EQ(label->frame().height(), oneLine) << text << ": the box is laid for two lines";
        const double drawnWidth = label->width();
        // Measures again in the width the label really has. If that were a fraction too narrow,
        // the text would wrap and the height would exceed one line.
        EXPECT_EQ(ui::Text::sizeWithFont(hint, label->font(), ui::Size(drawnWidth, 0)).height(), oneLine)
            << text << " wraps in the width it is drawn in, " << drawnWidth;
        // Lets the 2 s of this message pass, so that the next text starts with an empty window.
        advance(3);
    }
}

TEST_F(HudTest, HintsStandBelowTheMiddleAndEachKeepsItsOwnTime)
{
    UIViewControllerHUD::showHint(screen_, QStringLiteral("第一"));
    ASSERT_EQ(overlays().size(), 1);
    EXPECT_EQ(overlays()[0]->yOffset(), 200); // the 568-point screen
    EXPECT_FALSE(overlays()[0]->isUserInteractionEnabled());
    advance(1);
    UIViewControllerHUD::showHint(screen_, QStringLiteral("第二"));
    EXPECT_EQ(overlays().size(), 2);
    // The time is 2.5 s: the first hint ended at 2 s, while the second, shown at 1 s, stays until
    // 3 s.
    advance(1.5);
    ASSERT_EQ(overlays().size(), 1);
    EXPECT_EQ(overlays()[0]->labelText(), QStringLiteral("第二"));
    advance(1.5);
    EXPECT_TRUE(overlays().isEmpty());
}

TEST_F(HudTest, HintOffsetOnOtherScreens)
{
    // The kit is reset before the new size is set, so the screen and window from SetUp are
    // replaced here, and both members must point to the new ones before overlays() is used.
    ui::TestDriver::resetKit();
    platform::Device::setScreenSize(QSize(320, 480));
    screen_ = new ui::ViewController();
    window_ = ui::TestDriver::showInWindow(screen_);
    UIViewControllerHUD::showHint(screen_, QStringLiteral("提示"), 12);
    ASSERT_EQ(overlays().size(), 1);
    // Without the 12 passed in, the base is 150 on a screen 480 points high, compared with 200 on
    // the 568-point one.
    EXPECT_EQ(overlays()[0]->yOffset(), 162);
    // The screen size is global, so it goes back to 568 for later tests.
    platform::Device::setScreenSize(QSize(320, 568));
}

TEST_F(HudTest, HudOverAViewIsKeptWithTheScreenAndHidHintsStay)
{
    UIViewControllerHUD::showHudInView(screen_, screen_->view(), QStringLiteral("加载中"));
    ui::ProgressOverlay* hud = UIViewControllerHUD::HUD(screen_);
    ASSERT_TRUE(hud);
    EXPECT_TRUE(hud->isShowing());
    UIViewControllerHUD::showHint(screen_, QStringLiteral("完成"));
    UIViewControllerHUD::hideHud(screen_);
    advance(1);
    EXPECT_FALSE(hud->isShowing());
    // Hiding keeps the overlay in the view tree, so the pointer stays usable, unlike the
    // LoadingClass overlay, which is let go.
    EXPECT_EQ(hud->superview(), screen_->view()); // stays, invisible
    EXPECT_EQ(overlays().size(), 1);              // the hint keeps its 2 s
    advance(1.5);
    EXPECT_TRUE(overlays().isEmpty());
}

TEST_F(HudTest, IconMessagesGoAfterAShortWhile)
{
    ProgressOverlayAdd::showSuccess(QStringLiteral("成功"), screen_->view());
    ui::ProgressOverlay* overlay = ui::ProgressOverlay::overlayFor(screen_->view());
    ASSERT_TRUE(overlay);
    EXPECT_EQ(overlay->mode(), ui::ProgressOverlayMode::CustomView);
    advance(1.5);
    EXPECT_EQ(ui::ProgressOverlay::overlayFor(screen_->view()), nullptr);
    ui::ProgressOverlay* message = ProgressOverlayAdd::showMessag(QStringLiteral("请稍候"), nullptr);
    ASSERT_TRUE(message);
    advance(5);
    // Unlike the icon message, this one has no timer, and it also accepts a null view.
    EXPECT_TRUE(message->isShowing());
}

} // namespace

/*
 * Shows alerts and action sheets, answers them by tap, Esc or code, and checks what the delegate
 * hears. A recorder serves as delegate for both kinds and writes each call as a line of text into
 * one list, so a comparison covers the order as well as the content. Each test starts with a plain
 * screen in a window, which an alert covers and must give back. Alerts shown at the same time take
 * turns.
 */
#include "support/ScreenTest.h"

#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/text/TextField.h"
#include "platform/ui/screens/ViewController.h"
#include "platform/ui/core/Window.h"

using namespace ui;

namespace {

// Only the click line carries the tag; "will" and "did" give just the button index, so they do not
// tell two alerts apart.
struct Recorder : AlertViewDelegate, ActionSheetDelegate {
    QStringList events;
    void alertViewClickedButtonAtIndex(AlertView& a, int i) override { events << QStringLiteral("click %1 tag %2").arg(i).arg(a.tag); }
    void alertViewWillDismiss(AlertView&, int i) override { events << QStringLiteral("will %1").arg(i); }
    void alertViewDidDismiss(AlertView&, int i) override { events << QStringLiteral("did %1").arg(i); }
    void actionSheetClickedButtonAtIndex(ActionSheet&, int i) override { events << QStringLiteral("sheet %1").arg(i); }
};

class AlertViewTest : public testsupport::ScreenTest {
protected:
    Recorder rec;
    Window* app = nullptr;
    void SetUp() override
    {
        ScreenTest::SetUp();
        // Kept so that a test can check that this window is key again once the alert has gone.
        app = TestDriver::showInWindow(new ViewController);
    }
};

TEST_F(AlertViewTest, ButtonsKeepTheirIndexesAndTellTheDelegate)
{
    auto* alert = new AlertView("提示", "确定要退出吗？", &rec, "取消", {"确定", "稍后"});
    alert->tag = 7;
    int ran = 0;
    // Cancel takes index 0 and the others follow in order, so 1 is "确定" and 2 would be "稍后".
    alert->setButtonAction(1, [&] { ++ran; });
    alert->show();
    EXPECT_EQ(alert->cancelButtonIndex(), 0);
    EXPECT_EQ(alert->firstOtherButtonIndex(), 1);
    EXPECT_TRUE(TestDriver::showsText("确定要退出吗？"));
    ASSERT_TRUE(TestDriver::tapAlertButton(1));
    // The click comes first, then the start and the end of the dismissal, all with the same index.
    // The button's own action runs as well as the delegate's call, not instead of it.
    EXPECT_EQ(rec.events, QStringList({"click 1 tag 7", "will 1", "did 1"}));
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(TestDriver::currentAlert(), nullptr);
    EXPECT_EQ(Window::keyWindow(), app); // the app's window is key again
}

TEST_F(AlertViewTest, EscapeOnlyEverPressesTheCancelButton)
{
    auto* withCancel = new AlertView("更新", "发现新版本", &rec, "以后再说", {"立即更新"});
    withCancel->show();
    TestDriver::pressEscape();
    EXPECT_EQ(rec.events, QStringList({"click 0 tag 0", "will 0", "did 0"}));

    rec.events.clear();
    // Without a cancel button Esc does nothing at all: the person must choose.
    auto* forced = new AlertView("下线通知", "您的账号在其他设备登录", &rec, {}, {"重新登录"});
    forced->show();
    TestDriver::pressEscape();
    EXPECT_TRUE(rec.events.isEmpty());
    EXPECT_EQ(TestDriver::currentAlert(), forced);
}

TEST_F(AlertViewTest, ProgrammaticDismissRunsNoButton)
{
    bool ran = false;
    auto* alert = new AlertView("提示", "内容", &rec, "取消", {});
    alert->setButtonAction(0, [&] { ran = true; });
    alert->show();
    alert->dismissWithClickedButtonIndex(0, true);
    EXPECT_FALSE(ran);
    // Dismissing from code reports the dismissal but no click, even though an index is given.
    EXPECT_EQ(rec.events, QStringList({"will 0", "did 0"}));
}

TEST_F(AlertViewTest, LaterAlertsWaitTheirTurn)
{
    auto* first = new AlertView("一", {}, &rec, "好", {});
    auto* second = new AlertView("二", {}, &rec, "好", {});
    second->tag = 2;
    first->show();
    // Shown while the first alert is still up, so it has to wait; it appears when the first is
    // answered, with no further call to show().
    second->show();
    EXPECT_EQ(TestDriver::currentAlert(), first);
    EXPECT_FALSE(TestDriver::showsText("二"));
    TestDriver::tapAlertButton(0);
    EXPECT_EQ(TestDriver::currentAlert(), second);
    TestDriver::tapAlertButton(0);
    EXPECT_EQ(rec.events.last(), "did 0");
    // Both alerts end with "did 0", so the tag is what proves that the second one was answered.
    EXPECT_TRUE(rec.events.contains("click 0 tag 2"));
}

TEST_F(AlertViewTest, AlertBlocksTouchesOnTheScreenBelow)
{
    ViewController* root = Window::keyWindow()->rootViewController();
    auto* button = new Button(Rect(10, 300, 300, 44), root->view());
    button->setTitle("下面的按钮");
    int taps = 0;
    button->addAction(ControlEvent::TouchUpInside, [&] { ++taps; });
    (new AlertView("提示", {}, &rec, "好", {}))->show();
    // The alert must be fully in place before the tap below it is tried.
    TestDriver::settle();
    EXPECT_FALSE(TestDriver::tryTap(button));
    EXPECT_EQ(taps, 0);
}

TEST_F(AlertViewTest, PlainTextInputAlertHasAField)
{
    auto* alert = new AlertView("修改备注", {}, &rec, "取消", {"确定"});
    // The style is set before the field is asked for, and the field exists before the alert is
    // shown, so it can be filled in beforehand. This style has a single field; index 1 gives null.
    alert->alertViewStyle = AlertViewStyle::PlainTextInput;
    ASSERT_NE(alert->textFieldAtIndex(0), nullptr);
    EXPECT_EQ(alert->textFieldAtIndex(1), nullptr);
    alert->show();
    EXPECT_TRUE(TestDriver::type(alert->textFieldAtIndex(0), "三班"));
    EXPECT_EQ(alert->textFieldAtIndex(0)->text(), "三班");
}

TEST_F(AlertViewTest, ActionSheetOrdersDestructiveOthersCancel)
{
    // Indexes run destructive, others, cancel: "删除" is 0, "拍照" 1, "从相册选择" 2 and "取消" 3.
    auto* sheet = new ActionSheet({}, &rec, "取消", "删除", {"拍照", "从相册选择"});
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    EXPECT_EQ(sheet->buttonTitleAtIndex(1), "拍照");
    EXPECT_EQ(sheet->cancelButtonIndex(), 3);
    sheet->showInView(nullptr);
    TestDriver::settle();
    ASSERT_TRUE(TestDriver::tapActionSheetButton(2));
    EXPECT_EQ(rec.events, QStringList({"sheet 2"}));

    // Without a destructive button the numbering starts with the others: "分享" is 0 and cancel 1,
    // which is what Esc reports.
    auto* second = new ActionSheet({}, &rec, "取消", {}, {"分享"});
    second->showInView(nullptr);
    TestDriver::pressEscape();
    EXPECT_EQ(rec.events.last(), "sheet 1");
}

} // namespace

/*
 * Drives alert panels, a text prompt and an action sheet with simulated taps and keys, then checks
 * layout, stacking, callbacks and window focus. Each test builds a panel with its buttons, shows
 * it, and lets the animations finish with settle() before it taps. The panels all appear over the
 * one shared BlockBackground, so a panel left open would still be there for whatever is shown
 * next; the tests therefore end by closing what they opened. Closing goes through a real button
 * tap where one exists, and through sideDoor() where the dismissal can only come from code.
 */
#include "support/ScreenTest.h"
#include "support/SideDoor.h"

#include "foundation/alerts/BackdropActionSheet.h"
#include "foundation/alerts/BackdropAlertView.h"
#include "foundation/alerts/BlockBackground.h"
#include "foundation/alerts/BlockTextPromptAlertView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Keyboard.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/overlays/ProgressOverlay.h"
#include "platform/ui/text/TextField.h"

#include <QLineEdit>

namespace {

// Gives each test a window with a plain screen under the panels. window_ is the window that must
// become key again once the last panel has gone.
class AlertsTest : public testsupport::ScreenTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first, because the screen and window below are built on the state
        // it prepares.
        ScreenTest::SetUp();
        screen_ = new ui::ViewController();
        window_ = ui::TestDriver::showInWindow(screen_);
        new ui::Label(QStringLiteral("屏幕内容"), ui::Rect(20, 100, 200, 30), screen_->view());
    }
    BlockBackground& backdrop() { return BlockBackground::sharedInstance(); }
    // Copies the frames in the order of the button list, so that f[i] in a test belongs to
    // buttons().at(i).
    static QList<ui::Rect> frames(const QList<ui::Button*>& buttons)
    {
        QList<ui::Rect> list;
        for (ui::Button* b : buttons)
            list << b->frame();
        return list;
    }

    ui::ViewController* screen_ = nullptr;
    ui::Window* window_ = nullptr;
};

TEST_F(AlertsTest, ShortButtonsPairUpAndLongOnesTakeTheFullWidth)
{
    auto* alert = new BackdropAlertView(QStringLiteral("提示"), QStringLiteral("确定要删除吗？"));
    // The cancel button is added first here and so takes index 0; the list follows the order of
    // the calls, whatever the kind of button.
    alert->setCancelButtonWithTitle(QStringLiteral("取消"), {});
    alert->addButtonWithTitle(QStringLiteral("确定"), {});
    alert->addButtonWithTitle(QStringLiteral("另一个"), {});
    alert->show();
    ui::TestDriver::settle();
    const double w = alert->view()->width();
    // Two buttons share a row with 10 points at the left, between them and at the right, which
    // makes 30. A panel 280 wide would give half = 125, the second button at x = 145 and its right
    // edge at 270. The floor keeps the widths whole when the panel width is odd.
    const double half = std::floor((w - 30) / 2);
    const QList<ui::Rect> f = frames(alert->buttons());
    ASSERT_EQ(f.size(), 3);
    EXPECT_EQ(f[0].x(), 10);
    EXPECT_EQ(f[0].width(), half);
    EXPECT_EQ(f[1].x(), half + 20);
    EXPECT_EQ(f[1].y(), f[0].y());
    // The third button has no partner on its row, so it fills the width less the two side margins.
    // Rows are 54 points apart.
    EXPECT_EQ(f[2].width(), w - 20);
    EXPECT_EQ(f[2].y(), f[0].y() + 54);
    // Settled centred after the overshoot.
    EXPECT_NEAR(alert->view()->center().y(), std::floor(backdrop().height() / 2), 0.5);
    // Showing a panel moves key status from the app's window to the backdrop.
    EXPECT_TRUE(backdrop().isKeyWindow());
    screenshotForReview(QStringLiteral("backdrop-alert"));
    ASSERT_TRUE(ui::TestDriver::tap(alert->buttons().at(0)));
}

TEST_F(AlertsTest, SingleButtonIsCentredAndSizedByItsTitle)
{
    auto* alert = new BackdropAlertView(QString(), QStringLiteral("一个按钮"));
    alert->addButtonWithTitle(QStringLiteral("好"), {});
    alert->show();
    ui::TestDriver::settle();
    // A short title gets the 100-point width and the button is centred, with the left edge rounded
    // down to a whole point.
    const ui::Rect f = alert->buttons().at(0)->frame();
    EXPECT_EQ(f.width(), 100);
    EXPECT_EQ(f.x(), std::floor((alert->view()->width() - 100) / 2));
    ASSERT_TRUE(ui::TestDriver::tap(alert->buttons().at(0)));
    ui::TestDriver::settle();

    auto* wide = new BackdropAlertView(QString(), QString());
    wide->addButtonWithTitle(QStringLiteral("这是一个非常非常非常非常长的按钮标题"), {});
    wide->show();
    // The frame is read before settle(): show() has already laid the buttons out, and only the tap
    // below waits for the animation. The long title stretches the button to the full row instead
    // of being kept at 100.
    EXPECT_EQ(wide->buttons().at(0)->frame().width(), wide->view()->width() - 20);
    ui::TestDriver::settle();
    ASSERT_TRUE(ui::TestDriver::tap(wide->buttons().at(0)));
}

TEST_F(AlertsTest, AnEmptyAlertIsAsTallAsItsPanelImage)
{
    auto* alert = new BackdropAlertView(QString(), QString());
    alert->show();
    // With no title, message or buttons the height comes from the larger of 26 points and the
    // panel image's own height.
    EXPECT_EQ(alert->height, std::max(26.0, BackdropAlertView::panelImage().size().height()));
    testsupport::sideDoor("an alert without buttons has nothing a person can tap to close it",
                          [&] { alert->dismissWithClickedButtonIndex(0, false); });
}

TEST_F(AlertsTest, CallbackRunsBeforeThePanelLeavesAndBadIndexesRunNone)
{
    // The button blocks capture this list by reference, so it has to outlive every panel that
    // holds them.
    QStringList calls;
    auto* alert = new BackdropAlertView(QStringLiteral("t"), QString());
    alert->addButtonWithTitle(QStringLiteral("a"), [&] { calls << QStringLiteral("a"); });
    // An empty callback is accepted; such a button has nothing of its own to run.
    alert->addButtonWithTitle(QStringLiteral("b"), {});
    alert->show();
    ui::TestDriver::settle();
    // The QPointer turns null when the view is destroyed, so the check after the tap can tell a
    // live panel from a deleted one without touching freed memory.
    QPointer<ui::View> panel = alert->view();
    ASSERT_TRUE(ui::TestDriver::tap(alert->buttons().at(0)));
    // No settle() stands between the tap and this check, which proves that the callback runs
    // inside the tap itself and not after the closing animation.
    EXPECT_EQ(calls, QStringList{QStringLiteral("a")});
    EXPECT_TRUE(panel); // still leaving
    ui::TestDriver::settle();
    drain();
    // Once the last panel is gone the backdrop hides and hands key status back to the app's
    // window.
    EXPECT_TRUE(backdrop().isHiddenView());
    EXPECT_TRUE(window_->isKeyWindow());

    auto* other = new BackdropAlertView(QStringLiteral("t"), QString());
    other->addButtonWithTitle(QStringLiteral("a"), [&] { calls << QStringLiteral("again"); });
    other->show();
    testsupport::sideDoor("an index no button has is only the app's own dismissal in code",
                          [&] { other->dismissWithClickedButtonIndex(-1, true); });
    ui::TestDriver::settle();
    // The count is still 1 from the first alert: index -1 matched no button, so "again" was never
    // added, yet the panel closed all the same.
    EXPECT_EQ(calls.size(), 1);
    EXPECT_TRUE(backdrop().isHiddenView());
}

TEST_F(AlertsTest, StackedPanelsOnlyTheTopTakesTouchesAndTapsNeverDismiss)
{
    auto* first = new BackdropAlertView(QStringLiteral("一"), QString());
    first->addButtonWithTitle(QStringLiteral("确定"), {});
    first->show();
    auto* second = new BackdropAlertView(QStringLiteral("二"), QString());
    second->addButtonWithTitle(QStringLiteral("确定"), {});
    second->show();
    ui::TestDriver::settle();
    // Showing the second panel switches off touches on the first, so two visible panels can't both
    // react.
    EXPECT_FALSE(first->view()->isUserInteractionEnabled());
    EXPECT_TRUE(second->view()->isUserInteractionEnabled());
    // Point (5, 5) lies outside both panels. The backdrop's tap handler does run, as the log line
    // shows, but it closes nothing.
    ui::TestDriver::tapAt(ui::Point(5, 5)); // the dimmed area
    EXPECT_TRUE(logged(QStringLiteral("handleSingleTap!pointx")));
    EXPECT_FALSE(backdrop().isHiddenView());
    ASSERT_TRUE(ui::TestDriver::tap(second->buttons().at(0)));
    ui::TestDriver::settle();
    // Closing the top panel gives touches back to the one below. The backdrop stays up until that
    // one is closed too.
    EXPECT_TRUE(first->view()->isUserInteractionEnabled());
    EXPECT_FALSE(backdrop().isHiddenView());
    ASSERT_TRUE(ui::TestDriver::tap(first->buttons().at(0)));
    ui::TestDriver::settle();
    EXPECT_TRUE(backdrop().isHiddenView());
    EXPECT_TRUE(window_->isKeyWindow());
}

// Text prompt ------------------------------------------------------------------------

class PromptTest : public AlertsTest {
protected:
    // Builds the prompt with "老王" as its default text, cancel at index 0 and accept at index 1;
    // the tests tap by those indexes. With withCallback false the prompt gets an empty
    // ReturnCallback, which also changes how it treats the emoji keyboard.
    BlockTextPromptAlertView* makePrompt(bool withCallback = true)
    {
        // Filled in by the factory through the pointer argument; it must be the same object that
        // textField() returns.
        ui::TextField* field = nullptr;
        auto* prompt = BlockTextPromptAlertView::promptWithTitle(
            QStringLiteral("好友备注"), QStringLiteral(""), &field, QStringLiteral("老王"),
            withCallback ? BlockTextPromptAlertView::ReturnCallback([this](BlockTextPromptAlertView&) {
                ++returns_;
                return true;
            })
                         : BlockTextPromptAlertView::ReturnCallback());
        EXPECT_EQ(field, prompt->textField());
        prompt->setCancelButtonWithTitle(QStringLiteral("取消"), {});
        // Reads the text at the moment of the tap, not when the button is added, so accepted_
        // holds what the user finally typed. The captured prompt pointer must still be valid then.
        prompt->addButtonWithTitle(QStringLiteral("确定"), [this, prompt] { accepted_ = prompt->textField()->text(); });
        return prompt;
    }
    // Counts the presses of the return key that reached the callback.
    int returns_ = 0;
    QString accepted_;
};

TEST_F(PromptTest, ShowsTheDefaultTextOpensTheKeyboardAndRisesAboveIt)
{
    BlockTextPromptAlertView* prompt = makePrompt();
    EXPECT_EQ(prompt->textField()->text(), QStringLiteral("老王"));
    prompt->show();
    // The longer settle covers the panel's own animation as well as the keyboard coming up and the
    // panel moving to make room.
    ui::TestDriver::settle(1.5);
    EXPECT_TRUE(prompt->textField()->isFirstResponder());
    const ui::Rect panel = prompt->view()->frame();
    const double screenHeight = 568;
    // The lower edge may not go below the top of the keyboard; half a point is allowed for
    // rounding. The next check makes sure that the rise doesn't push the panel off the top of the
    // screen.
    EXPECT_LE(panel.bottom(), screenHeight - ui::Keyboard::kHeight + 0.5);
    EXPECT_GE(panel.top(), 0);
    screenshotForReview(QStringLiteral("text-prompt"));
    // Tapping the dimmed area hides the keyboard and leaves the prompt open.
    ui::TestDriver::tapAt(ui::Point(5, 5));
    EXPECT_FALSE(prompt->textField()->isFirstResponder());
    EXPECT_TRUE(prompt->view()->isVisible());
    // The accept button still works after the keyboard was dismissed, and passes on the untouched
    // default text.
    ui::TestDriver::tap(prompt->buttons().at(1));
    EXPECT_EQ(accepted_, QStringLiteral("老王"));
    ui::TestDriver::settle();
}

TEST_F(PromptTest, RefusesTheEmojiKeyboardWithAHint)
{
    BlockTextPromptAlertView* prompt = makePrompt();
    prompt->show();
    ui::TestDriver::settle(1.5);
    ui::TextField* field = prompt->textField();
    // The active keyboard language is global state rather than part of the field, so a test that
    // sets it to emoji has to set it back.
    ui::Keyboard::setPrimaryLanguage(QStringLiteral("emoji"));
    EXPECT_FALSE(ui::TestDriver::type(field, QStringLiteral("😀")));
    // Deleting is an edit like any other: while the emoji keyboard is active, backspace is refused
    // too and the text stays "老王".
    ui::TestDriver::key(field->lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(field->text(), QStringLiteral("老王"));
    // The hint is attached to the prompt's own view, so it is looked up there and not in the
    // window.
    ui::ProgressOverlay* hint = ui::ProgressOverlay::overlayFor(prompt->view());
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->labelText(), QStringLiteral("不支持输入表情符号"));
    // An unset language is refused just as emoji is; typing works again only after a named
    // language is set.
    ui::Keyboard::setPrimaryLanguage(QString());
    EXPECT_FALSE(ui::TestDriver::type(field, QStringLiteral("a")));
    ui::Keyboard::setPrimaryLanguage(QStringLiteral("zh-Hans"));
    EXPECT_TRUE(ui::TestDriver::type(field, QStringLiteral("a")));
    EXPECT_EQ(field->text(), QStringLiteral("老王a"));
    // Pasted emoji pass: only the active keyboard is tested.
    EXPECT_TRUE(ui::TestDriver::paste(field, QStringLiteral("😀")));
    EXPECT_EQ(field->text(), QStringLiteral("老王a😀"));
    ASSERT_TRUE(ui::TestDriver::pressReturn(field));
    EXPECT_EQ(returns_, 1);
    ASSERT_TRUE(ui::TestDriver::tap(prompt->buttons().at(0)));
}

TEST_F(PromptTest, LengthCapAndAllowedCharactersRefuseWholeEdits)
{
    BlockTextPromptAlertView* prompt = makePrompt();
    prompt->setMaxLength(8);
    prompt->show();
    ui::TestDriver::settle(1.5);
    ui::TextField* field = prompt->textField();
    QLineEdit* keys = field->lineEdit();
    // Selects `length` characters from `position` as the arrow keys do.
    const auto select = [&](int position, int length) {
        // Home puts the cursor at 0, plain Right steps move it to the start, and Right with Shift
        // extends the selection. select(2, 2) on "12345678" therefore marks "34".
        ui::TestDriver::key(keys, Qt::Key_Home);
        for (int i = 0; i < position; ++i)
            ui::TestDriver::key(keys, Qt::Key_Right);
        for (int i = 0; i < length; ++i)
            ui::TestDriver::key(keys, Qt::Key_Right, Qt::ShiftModifier);
    };
    ASSERT_TRUE(ui::TestDriver::clear(field));
    ASSERT_TRUE(ui::TestDriver::type(field, QStringLiteral("12345678")));
    // The field already holds 8 characters, so a ninth is turned away and the text doesn't change.
    EXPECT_FALSE(ui::TestDriver::type(field, QStringLiteral("9")));
    EXPECT_EQ(field->text(), QStringLiteral("12345678"));
    // The cap is checked against the resulting length: 8 - 2 + 2 = 8, so replacing two characters
    // with two is allowed in a full field.
    select(2, 2);
    EXPECT_TRUE(ui::TestDriver::paste(field, QStringLiteral("ab")));
    EXPECT_EQ(field->text(), QStringLiteral("12ab5678"));
    // Here the result would be 8 - 1 + 3 = 10. The paste is refused as a whole and not cut to fit,
    // and the selected character survives.
    select(0, 1);
    EXPECT_FALSE(ui::TestDriver::paste(field, QStringLiteral("abc")));
    EXPECT_EQ(field->text(), QStringLiteral("12ab5678"));

    // Zero means no cap, not a cap of zero: the paste of "12" below still goes in.
    prompt->setMaxLength(0);
    prompt->setAllowableCharacters(QStringLiteral("0123456789"));
    ASSERT_TRUE(ui::TestDriver::clear(field));
    // One character outside the allowed set rejects the whole paste; the digits before it are not
    // kept.
    EXPECT_FALSE(ui::TestDriver::paste(field, QStringLiteral("12a")));
    EXPECT_TRUE(ui::TestDriver::paste(field, QStringLiteral("12")));
    EXPECT_EQ(field->text(), QStringLiteral("12"));
    ASSERT_TRUE(ui::TestDriver::tap(prompt->buttons().at(0)));
}

TEST_F(PromptTest, WithoutCallbackOrLimitsAnythingGoesAndReturnDoesNothing)
{
    BlockTextPromptAlertView* prompt = makePrompt(false);
    prompt->show();
    ui::TestDriver::settle(1.5);
    ui::Keyboard::setPrimaryLanguage(QStringLiteral("emoji"));
    // The same keyboard that was refused in the prompt with a callback is accepted here, because
    // the test for emoji applies only when a return callback is set.
    EXPECT_TRUE(ui::TestDriver::type(prompt->textField(), QStringLiteral("😀")));
    EXPECT_EQ(prompt->textField()->text(), QStringLiteral("老王😀"));
    ASSERT_TRUE(ui::TestDriver::pressReturn(prompt->textField()));
    EXPECT_EQ(returns_, 0);
    // Puts the global language back to a normal one, so that a later test doesn't start with the
    // emoji keyboard.
    ui::Keyboard::setPrimaryLanguage(QStringLiteral("zh-Hans"));
    ASSERT_TRUE(ui::TestDriver::tap(prompt->buttons().at(0)));
}

// Action sheet --------------------------------------------------------------------------

TEST_F(AlertsTest, ActionSheetKeepsListOrderAndRisesFromTheBottom)
{
    QStringList calls;
    auto* sheet = BackdropActionSheet::sheetWithTitle(QStringLiteral("选择操作"));
    sheet->addButtonWithTitle(QStringLiteral("拍照"), [&] { calls << QStringLiteral("拍照"); });
    sheet->setCancelButtonWithTitle(QStringLiteral("取消"), {});
    sheet->setDestructiveButtonWithTitle(QStringLiteral("删除"), [&] { calls << QStringLiteral("删除"); });
    // The index 0 inserts at the front. The list was photo, cancel, delete and becomes album,
    // photo, cancel, delete, so the delete button ends up at index 3.
    sheet->addButtonWithTitle(QStringLiteral("相册"), 0, {});
    EXPECT_EQ(sheet->buttonCount(), 4);
    // No host view is needed; the sheet is shown over the shared backdrop.
    sheet->showInView(nullptr);
    ui::TestDriver::settle();
    QStringList titles;
    for (ui::Button* b : sheet->buttons())
        titles << b->titleForState(ui::StateNormal);
    EXPECT_EQ(titles, (QStringList{QStringLiteral("相册"), QStringLiteral("拍照"), QStringLiteral("取消"),
                                   QStringLiteral("删除")}));
    const ui::Rect f = sheet->view()->frame();
    // After the animation the sheet rests on the lower edge: its top is the backdrop height less
    // its own height.
    EXPECT_NEAR(f.top(), backdrop().height() - sheet->height, 0.5);
    screenshotForReview(QStringLiteral("action-sheet"));
    ASSERT_TRUE(ui::TestDriver::tap(sheet->buttons().at(3)));
    EXPECT_EQ(calls, QStringList{QStringLiteral("删除")});
    ui::TestDriver::settle();
    EXPECT_TRUE(backdrop().isHiddenView());
}

TEST_F(AlertsTest, ActionSheetOverAnAlertGoesOnTop)
{
    auto* alert = new BackdropAlertView(QStringLiteral("提示"), QString());
    alert->addButtonWithTitle(QStringLiteral("确定"), {});
    alert->show();
    auto* sheet = new BackdropActionSheet(QString());
    sheet->addButtonWithTitle(QStringLiteral("一"), {});
    sheet->showInView(nullptr);
    ui::TestDriver::settle();
    // Alerts and sheets share one stack, so a sheet blocks an alert below it just as a second
    // alert would.
    EXPECT_FALSE(alert->view()->isUserInteractionEnabled());
    testsupport::sideDoor("an index no button has is only the app's own dismissal in code",
                          [&] { sheet->dismissWithClickedButtonIndex(7, true); });
    ui::TestDriver::settle();
    // Index 7 is beyond the sheet's single button. The sheet still closes, and the alert below
    // gets its touches back.
    EXPECT_TRUE(alert->view()->isUserInteractionEnabled());
    ASSERT_TRUE(ui::TestDriver::tap(alert->buttons().at(0)));
    ui::TestDriver::settle();
    EXPECT_TRUE(backdrop().isHiddenView());
}

} // namespace

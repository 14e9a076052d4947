#include "support/ScreenTest.h"

#include "foundation/alerts/BackdropActionSheet.h"
#include "foundation/alerts/BackdropAlertView.h"
#include "foundation/alerts/BlockBackground.h"
#include "foundation/alerts/BlockTextPromptAlertView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Keyboard.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/overlays/ProgressOverlay.h"
#include "platform/ui/text/TextField.h"

namespace {

class AlertsTest : public testsupport::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        screen_ = new ui::ViewController();
        window_ = ui::TestDriver::showInWindow(screen_);
        new ui::Label(QStringLiteral("屏幕内容"), ui::Rect(20, 100, 200, 30), screen_->view());
    }
    BlockBackground& backdrop() { return BlockBackground::sharedInstance(); }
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
    alert->setCancelButtonWithTitle(QStringLiteral("取消"), {});
    alert->addButtonWithTitle(QStringLiteral("确定"), {});
    alert->addButtonWithTitle(QStringLiteral("另一个"), {});
    alert->show();
    ui::TestDriver::settle();
    const double w = alert->view()->width();
    const double half = std::floor((w - 30) / 2);
    const QList<ui::Rect> f = frames(alert->buttons());
    ASSERT_EQ(f.size(), 3);
    EXPECT_EQ(f[0].x(), 10);
    EXPECT_EQ(f[0].width(), half);
    EXPECT_EQ(f[1].x(), half + 20);
    EXPECT_EQ(f[1].y(), f[0].y());
    EXPECT_EQ(f[2].width(), w - 20);
    EXPECT_EQ(f[2].y(), f[0].y() + 54);
    // Settled centred after the overshoot.
    EXPECT_NEAR(alert->view()->center().y(), std::floor(backdrop().height() / 2), 0.5);
    EXPECT_TRUE(backdrop().isKeyWindow());
    screenshotForReview(QStringLiteral("backdrop-alert"));
    alert->dismissWithClickedButtonIndex(0, false);
}

TEST_F(AlertsTest, SingleButtonIsCentredAndSizedByItsTitle)
{
    auto* alert = new BackdropAlertView(QString(), QStringLiteral("一个按钮"));
    alert->addButtonWithTitle(QStringLiteral("好"), {});
    alert->show();
    ui::TestDriver::settle();
    const ui::Rect f = alert->buttons().at(0)->frame();
    EXPECT_EQ(f.width(), 100);
    EXPECT_EQ(f.x(), std::floor((alert->view()->width() - 100) / 2));
    alert->dismissWithClickedButtonIndex(0, false);

    auto* wide = new BackdropAlertView(QString(), QString());
    wide->addButtonWithTitle(QStringLiteral("这是一个非常非常非常非常长的按钮标题"), {});
    wide->show();
    EXPECT_EQ(wide->buttons().at(0)->frame().width(), wide->view()->width() - 20);
    wide->dismissWithClickedButtonIndex(-1, false);
}

TEST_F(AlertsTest, AnEmptyAlertIsAsTallAsItsPanelImage)
{
    auto* alert = new BackdropAlertView(QString(), QString());
    alert->show();
    EXPECT_EQ(alert->height, std::max(26.0, BackdropAlertView::panelImage().size().height()));
    alert->dismissWithClickedButtonIndex(0, false);
}

TEST_F(AlertsTest, CallbackRunsBeforeThePanelLeavesAndBadIndexesRunNone)
{
    QStringList calls;
    auto* alert = new BackdropAlertView(QStringLiteral("t"), QString());
    alert->addButtonWithTitle(QStringLiteral("a"), [&] { calls << QStringLiteral("a"); });
    alert->addButtonWithTitle(QStringLiteral("b"), {});
    alert->show();
    ui::TestDriver::settle();
    QPointer<ui::View> panel = alert->view();
    ASSERT_TRUE(ui::TestDriver::tap(alert->buttons().at(0)));
    EXPECT_EQ(calls, QStringList{QStringLiteral("a")});
    EXPECT_TRUE(panel); // still leaving
    ui::TestDriver::settle();
    drain();
    EXPECT_TRUE(backdrop().isHiddenView());
    EXPECT_TRUE(window_->isKeyWindow());

    auto* other = new BackdropAlertView(QStringLiteral("t"), QString());
    other->addButtonWithTitle(QStringLiteral("a"), [&] { calls << QStringLiteral("again"); });
    other->show();
    other->dismissWithClickedButtonIndex(-1, true);
    ui::TestDriver::settle();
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
    EXPECT_FALSE(first->view()->isUserInteractionEnabled());
    EXPECT_TRUE(second->view()->isUserInteractionEnabled());
    ui::TestDriver::tapAt(ui::Point(5, 5)); // the dimmed area
    EXPECT_TRUE(logged(QStringLiteral("handleSingleTap!pointx")));
    EXPECT_FALSE(backdrop().isHiddenView());
    second->dismissWithClickedButtonIndex(0, true);
    ui::TestDriver::settle();
    EXPECT_TRUE(first->view()->isUserInteractionEnabled());
    EXPECT_FALSE(backdrop().isHiddenView());
    first->dismissWithClickedButtonIndex(0, true);
    ui::TestDriver::settle();
    EXPECT_TRUE(backdrop().isHiddenView());
    EXPECT_TRUE(window_->isKeyWindow());
}

// Text prompt ------------------------------------------------------------------------

class PromptTest : public AlertsTest {
protected:
    BlockTextPromptAlertView* makePrompt(bool withCallback = true)
    {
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
        prompt->addButtonWithTitle(QStringLiteral("确定"), [this, prompt] { accepted_ = prompt->textField()->text(); });
        return prompt;
    }
    int returns_ = 0;
    QString accepted_;
};

TEST_F(PromptTest, ShowsTheDefaultTextOpensTheKeyboardAndRisesAboveIt)
{
    BlockTextPromptAlertView* prompt = makePrompt();
    EXPECT_EQ(prompt->textField()->text(), QStringLiteral("老王"));
    prompt->show();
    ui::TestDriver::settle(1.5);
    EXPECT_TRUE(prompt->textField()->isFirstResponder());
    const ui::Rect panel = prompt->view()->frame();
    const double screenHeight = 568;
    EXPECT_LE(panel.bottom(), screenHeight - ui::Keyboard::kHeight + 0.5);
    EXPECT_GE(panel.top(), 0);
    screenshotForReview(QStringLiteral("text-prompt"));
    // Tapping the dimmed area hides the keyboard and leaves the prompt open.
    ui::TestDriver::tapAt(ui::Point(5, 5));
    EXPECT_FALSE(prompt->textField()->isFirstResponder());
    EXPECT_TRUE(prompt->view()->isVisible());
    ui::TestDriver::tap(prompt->buttons().at(1));
    EXPECT_EQ(accepted_, QStringLiteral("老王"));
    ui::TestDriver::settle();
}

TEST_F(PromptTest, RefusesTheEmojiKeyboardWithAHint)
{
    BlockTextPromptAlertView* prompt = makePrompt();
    prompt->show();
    ui::TestDriver::settle(1.5);
    ui::Keyboard::setPrimaryLanguage(QStringLiteral("emoji"));
    EXPECT_FALSE(prompt->textField()->insertText(QStringLiteral("😀")));
    EXPECT_FALSE(prompt->textField()->deleteBackward());
    EXPECT_EQ(prompt->textField()->text(), QStringLiteral("老王"));
    ui::ProgressOverlay* hint = ui::ProgressOverlay::overlayFor(prompt->view());
    ASSERT_TRUE(hint);
    EXPECT_EQ(hint->labelText(), QStringLiteral("不支持输入表情符号"));
    ui::Keyboard::setPrimaryLanguage(QString());
    EXPECT_FALSE(prompt->shouldChangeCharacters(0, 0, QStringLiteral("a")));
    ui::Keyboard::setPrimaryLanguage(QStringLiteral("zh-Hans"));
    EXPECT_TRUE(prompt->textField()->insertText(QStringLiteral("a")));
    // Pasted emoji pass: only the active keyboard is tested.
    EXPECT_TRUE(prompt->shouldChangeCharacters(0, 0, QStringLiteral("😀")));
    prompt->textField()->pressReturn();
    EXPECT_EQ(returns_, 1);
    prompt->dismissWithClickedButtonIndex(0, false);
}

TEST_F(PromptTest, LengthCapAndAllowedCharactersRefuseWholeEdits)
{
    BlockTextPromptAlertView* prompt = makePrompt();
    prompt->textField()->setText(QStringLiteral("12345678"));
    prompt->setMaxLength(8);
    EXPECT_FALSE(prompt->shouldChangeCharacters(8, 0, QStringLiteral("9")));
    EXPECT_TRUE(prompt->shouldChangeCharacters(2, 2, QStringLiteral("ab")));
    EXPECT_FALSE(prompt->shouldChangeCharacters(0, 1, QStringLiteral("abc")));
    prompt->setMaxLength(0);
    prompt->setAllowableCharacters(QStringLiteral("0123456789"));
    EXPECT_FALSE(prompt->shouldChangeCharacters(0, 0, QStringLiteral("12a")));
    EXPECT_TRUE(prompt->shouldChangeCharacters(0, 0, QStringLiteral("12")));
    delete prompt; // never shown: the caller's to delete
}

TEST_F(PromptTest, WithoutCallbackOrLimitsAnythingGoesAndReturnDoesNothing)
{
    BlockTextPromptAlertView* prompt = makePrompt(false);
    prompt->show();
    ui::TestDriver::settle(1.5);
    ui::Keyboard::setPrimaryLanguage(QStringLiteral("emoji"));
    EXPECT_TRUE(prompt->textField()->insertText(QStringLiteral("😀")));
    prompt->textField()->pressReturn();
    EXPECT_EQ(returns_, 0);
    ui::Keyboard::setPrimaryLanguage(QStringLiteral("zh-Hans"));
    prompt->dismissWithClickedButtonIndex(0, false);
}

// Action sheet --------------------------------------------------------------------------

TEST_F(AlertsTest, ActionSheetKeepsListOrderAndRisesFromTheBottom)
{
    QStringList calls;
    auto* sheet = BackdropActionSheet::sheetWithTitle(QStringLiteral("选择操作"));
    sheet->addButtonWithTitle(QStringLiteral("拍照"), [&] { calls << QStringLiteral("拍照"); });
    sheet->setCancelButtonWithTitle(QStringLiteral("取消"), {});
    sheet->setDestructiveButtonWithTitle(QStringLiteral("删除"), [&] { calls << QStringLiteral("删除"); });
    sheet->addButtonWithTitle(QStringLiteral("相册"), 0, {});
    EXPECT_EQ(sheet->buttonCount(), 4);
    sheet->showInView(nullptr);
    ui::TestDriver::settle();
    QStringList titles;
    for (ui::Button* b : sheet->buttons())
        titles << b->titleForState(ui::StateNormal);
    EXPECT_EQ(titles, (QStringList{QStringLiteral("相册"), QStringLiteral("拍照"), QStringLiteral("取消"),
                                   QStringLiteral("删除")}));
    const ui::Rect f = sheet->view()->frame();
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
    EXPECT_FALSE(alert->view()->isUserInteractionEnabled());
    sheet->dismissWithClickedButtonIndex(7, true);
    ui::TestDriver::settle();
    EXPECT_TRUE(alert->view()->isUserInteractionEnabled());
    alert->dismissWithClickedButtonIndex(0, false);
    EXPECT_TRUE(backdrop().isHiddenView());
}

} // namespace

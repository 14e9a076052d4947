// Work a tap or a long press started holds the view: further taps and presses
// on it (and on what lies inside a held view) do nothing until the work ends,
// and a double tap never acts twice.
#include "support/ScreenTest.h"

#include "platform/core/ActionHold.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Gesture.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/core/Keyboard.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/text/TextField.h"
#include "platform/testing/DoubleClick.h"
#include "platform/testing/TestDriver.h"

#include <functional>
#include <optional>

using namespace ui;
using platform::ActionHold;

namespace {

class ActionHoldTest : public testsupport::BlankScreenTest {};

TEST_F(ActionHoldTest, AButtonATappedAndAPressedLabelActOnceWhileTheirWorkRuns)
{
    auto* button = new Button(Rect(10, 100, 140, 44), root);
    button->setTitle(QStringLiteral("保存"));
    auto* label = new Label(QStringLiteral("获取验证码"), Rect(170, 100, 140, 44), root);
    label->setUserInteractionEnabled(true);
    auto* pressed = new Label(QStringLiteral("复制"), Rect(10, 200, 300, 44), root);
    pressed->setUserInteractionEnabled(true);
    // Each action starts work that lasts until the test ends it, as a request does.
    std::optional<ActionHold> buttonWork, labelWork, pressWork;
    int buttonActs = 0, labelActs = 0, pressActs = 0, pressEnds = 0;
    button->addAction(ControlEvent::TouchUpInside, [&] {
        ++buttonActs;
        buttonWork = ActionHold::onActing();
    });
    label->addGestureRecognizer(new TapGestureRecognizer([&](GestureRecognizer&) {
        ++labelActs;
        labelWork = ActionHold::onActing();
    }));
    // A long press starts its work as it begins; the same press still ends.
    pressed->addGestureRecognizer(new LongPressGestureRecognizer([&](GestureRecognizer& g) {
        if (g.state() == GestureState::Began) {
            ++pressActs;
            pressWork = ActionHold::onActing();
        } else if (g.state() == GestureState::Ended) {
            ++pressEnds;
        }
    }));
    const auto tap = [](View* v) { return TestDriver::tap(v); };
    const auto press = [](View* v) { return TestDriver::longPress(v); };
    const struct {
        View* view;
        std::function<bool(View*)> touch;
        int* acts;
        std::optional<ActionHold>* work;
    } cases[] = {{button, tap, &buttonActs, &buttonWork},
                 {label, tap, &labelActs, &labelWork},
                 {pressed, press, &pressActs, &pressWork}};
    for (const auto& c : cases) {
        ASSERT_TRUE(c.touch(c.view));
        ASSERT_EQ(*c.acts, 1);
        advance(0.2);
        ASSERT_TRUE(c.touch(c.view)); // lands, does nothing
        EXPECT_EQ(*c.acts, 1);
        advance(2);
        ASSERT_TRUE(c.touch(c.view)); // still working
        EXPECT_EQ(*c.acts, 1);
        c.work->reset();
        ASSERT_TRUE(c.touch(c.view));
        EXPECT_EQ(*c.acts, 2) << "done: the next touch acts";
    }
    // The others never waited for one another.
    EXPECT_EQ(buttonActs, 2);
    EXPECT_EQ(labelActs, 2);
    EXPECT_EQ(pressActs, 2);
    EXPECT_EQ(pressEnds, 2) << "a refused press neither begins nor ends";
    // A held view's press, as a screen reader activates it, is refused as well.
    ASSERT_TRUE(TestDriver::longPress(pressed));
    ASSERT_EQ(pressActs, 2);
    pressWork.reset();
    advance(1);
    pressed->gestureRecognizers().front()->activate();
    EXPECT_EQ(pressActs, 3);
    EXPECT_EQ(pressEnds, 3);
    pressed->gestureRecognizers().front()->activate();
    EXPECT_EQ(pressActs, 3);
    EXPECT_EQ(pressEnds, 3);
}

TEST_F(ActionHoldTest, QuickWorkStillTakesNoSecondTapOfADoubleTap)
{
    auto* button = new Button(Rect(10, 100, 300, 44), root);
    int acts = 0;
    button->addAction(ControlEvent::TouchUpInside, [&] {
        ++acts;
        ActionHold::onActing().release(); // work that ends at once
    });
    ASSERT_TRUE(TestDriver::tap(button));
    advance(0.2);
    ASSERT_TRUE(TestDriver::tap(button));
    EXPECT_EQ(acts, 1);
    advance(ActionHold::kRepeatedTapSeconds);
    ASSERT_TRUE(TestDriver::tap(button));
    EXPECT_EQ(acts, 2);

    // An action that starts no work is never held.
    auto* plain = new Button(Rect(10, 200, 300, 44), root);
    int plainActs = 0;
    plain->addAction(ControlEvent::TouchUpInside, [&] { ++plainActs; });
    ASSERT_TRUE(TestDriver::tap(plain));
    ASSERT_TRUE(TestDriver::tap(plain));
    EXPECT_EQ(plainActs, 2);
}

TEST_F(ActionHoldTest, AReturnThatSendsSendsOnceWhileTheKeyboardStays)
{
    // A search field whose Return sends and keeps editing: nothing on the
    // screen changes, so only the hold tells the second Return from a new one.
    auto* field = new TextField(Rect(10, 100, 300, 30), root);
    field->returnKeyType = ReturnKeyType::Search;
    std::optional<ActionHold> work;
    int sent = 0;
    field->shouldReturn = [&] {
        ++sent;
        work = ActionHold::onActing();
        return false;
    };
    ASSERT_TRUE(TestDriver::tap(field));
    TestDriver::settle();
    const struct {
        const char* what;
        std::function<void()> twice;
    } cases[] = {
        {"Return twice",
         [&] {
             TestDriver::pressReturn(field);
             advance(0.1);
             TestDriver::key(PhoneWindow::shared().focusWidget(), Qt::Key_Return);
         }},
        {"the drawn return key double-clicked", [&] { doubleClickAt(Keyboard::returnKeyFrame().center()); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sent = 0;
        c.twice();
        TestDriver::settle();
        EXPECT_EQ(sent, 1) << "the second sent again while the first one's work ran";
        ASSERT_TRUE(field->isFirstResponder());
        work.reset();
        advance(1);
        TestDriver::pressReturn(field);
        EXPECT_EQ(sent, 2) << "done: the next Return sends";
        work.reset();
        advance(1);
    }
}

TEST_F(ActionHoldTest, AHeldViewHoldsEverythingInIt)
{
    auto* screen = new View(Rect(0, 0, 320, 300), root);
    auto* inner = new Button(Rect(10, 100, 300, 44), screen);
    auto* outside = new Button(Rect(10, 400, 300, 44), root);
    int innerActs = 0, outsideActs = 0;
    inner->addAction(ControlEvent::TouchUpInside, [&] { ++innerActs; });
    outside->addAction(ControlEvent::TouchUpInside, [&] { ++outsideActs; });
    {
        const ActionHold leaving = ActionHold::on(screen);
        ASSERT_TRUE(TestDriver::tap(inner));
        ASSERT_TRUE(TestDriver::tap(outside));
        EXPECT_EQ(innerActs, 0);
        EXPECT_EQ(outsideActs, 1);
        (void)TestDriver::press(inner); // the accessibility action as well
        EXPECT_EQ(innerActs, 0);
    }
    ASSERT_TRUE(TestDriver::tap(inner));
    EXPECT_EQ(innerActs, 1);

    // A hold on a view that goes ends with it.
    auto* gone = new Button(Rect(10, 500, 300, 44), root);
    const ActionHold hold = ActionHold::on(gone);
    delete gone;
    EXPECT_EQ(hold.source(), nullptr);
}

} // namespace

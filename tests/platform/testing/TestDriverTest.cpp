// The driver's own probes: a field, a button or a text a person cannot reach
// or see is a miss, never a quiet success.
#include "support/ScreenTest.h"
#include "support/SideDoor.h"

#include "platform/testing/TestDriver.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/core/ScrollView.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/text/TextField.h"
#include "platform/ui/text/TextView.h"

#include <functional>

using namespace ui;

namespace {

class TestDriverTest : public testsupport::BlankScreenTest {
protected:
    //! An opaque view over `frame` of the screen, as a cover a test forgot to close.
    View* coverOver(const Rect& frame) const
    {
        auto* cover = new View(frame, root);
        cover->setBackgroundColor(Qt::white);
        return cover;
    }
};

// Every road of typing taps the field first: into a covered field, one below
// the screen, or one its scroll view clips, nothing is taken.
TEST_F(TestDriverTest, TypingIntoAFieldNoPersonReachesIsAMiss)
{
    const std::function<bool(TextField*)> roads[] = {
        [](TextField* f) { return TestDriver::type(f, "abc"); },
        [](TextField* f) { return TestDriver::compose(f, "tongzhi"); },
        [](TextField* f) { return TestDriver::paste(f, "abc"); },
        [](TextField* f) { return TestDriver::pressReturn(f); },
        [](TextField* f) { return TestDriver::clear(f); },
    };
    auto* covered = new TextField(Rect(10, 100, 300, 30), root);
    coverOver(Rect(0, 90, 320, 60));
    auto* below = new TextField(Rect(10, 568 + 332, 300, 30), root);
    auto* list = new ScrollView(Rect(0, 200, 320, 100), root);
    list->setContentSize(Size(320, 600));
    auto* clipped = new TextField(Rect(10, 400, 300, 30));
    list->addSubview(clipped);
    for (TextField* field : {covered, below, clipped}) {
        testsupport::sideDoor("a field no person can reach holds text to be left alone", [&] { field->setText("x"); });
        int road = 0;
        for (const auto& typeInto : roads) {
            TestDriver::ExpectMiss miss;
            EXPECT_FALSE(typeInto(field)) << field->frame().y() << " road " << road++;
            EXPECT_EQ(field->text(), "x");
            EXPECT_FALSE(field->isFirstResponder());
        }
    }
    // A field that has the focus still has to be seen to be typed into.
    ASSERT_TRUE(covered->becomeFirstResponder()); // side door: a field focused behind its cover
    {
        TestDriver::ExpectMiss miss;
        EXPECT_FALSE(TestDriver::type(covered, "abc"));
    }
    EXPECT_EQ(covered->text(), "x");
    // The person's road: the list turned until the field shows, then a tap and keys.
    ASSERT_TRUE(TestDriver::scrollTo(clipped));
    EXPECT_TRUE(TestDriver::type(clipped, "yz"));
    EXPECT_EQ(clipped->text(), "xyz");
}

TEST_F(TestDriverTest, TypingTapsTheFieldWhereItIsDrawn)
{
    auto* name = new TextField(Rect(10, 100, 300, 30), root);
    testsupport::sideDoor("a field opens holding the text the app put in it (a saved name)",
                          [&] { name->setText("ab"); });
    auto* notes = new TextView(Rect(10, 150, 300, 100), root);
    ASSERT_TRUE(TestDriver::type(name, "cd"));
    // The tap lands on the caret: the keys go on where the text ends.
    EXPECT_EQ(name->text(), "abcd");
    EXPECT_TRUE(name->isFirstResponder());
    ASSERT_TRUE(TestDriver::type(notes, "写"));
    EXPECT_EQ(notes->text(), "写");
    EXPECT_TRUE(notes->isFirstResponder());
    // Back in the first field by a tap, not by the screen handing it over.
    ASSERT_TRUE(TestDriver::pressReturn(name));
    EXPECT_TRUE(name->isFirstResponder());
}

TEST_F(TestDriverTest, PressingACoveredButtonIsAMiss)
{
    int presses = 0;
    auto* send = new Button(Rect(10, 100, 100, 40), root);
    send->setTitle("发送");
    send->addAction(ControlEvent::TouchUpInside, [&] { ++presses; });
    ASSERT_TRUE(TestDriver::press(send));
    EXPECT_EQ(presses, 1);

    View* cover = coverOver(Rect(0, 80, 320, 100));
    {
        TestDriver::ExpectMiss miss;
        EXPECT_FALSE(TestDriver::press(send));
        EXPECT_FALSE(TestDriver::tryTap(send));
    }
    EXPECT_EQ(presses, 1);
    cover->setHidden(true);

    // An alert lies over the whole screen.
    auto* alert = new AlertView("提示", "确定要退出吗", nullptr, "取消");
    alert->show();
    TestDriver::settle();
    {
        TestDriver::ExpectMiss miss;
        EXPECT_FALSE(TestDriver::press(send));
    }
    EXPECT_EQ(presses, 1);
    ASSERT_TRUE(TestDriver::tapAlertButton(0));
    TestDriver::settle();
    EXPECT_TRUE(TestDriver::press(send));
    EXPECT_EQ(presses, 2);
}

TEST_F(TestDriverTest, TextOffScreenOrCoveredIsNotShown)
{
    auto* shown = new Label(Rect(10, 100, 300, 20), root);
    shown->setText("看得见");
    auto* below = new Label(Rect(10, 568 + 332, 300, 20), root);
    below->setText("屏幕下面");
    auto* list = new ScrollView(Rect(0, 200, 320, 100), root);
    list->setContentSize(Size(320, 600));
    auto* clipped = new Label(Rect(10, 400, 300, 20));
    list->addSubview(clipped);
    clipped->setText("滚动视图外");
    auto* covered = new Label(Rect(10, 350, 300, 20), root);
    covered->setText("被盖住");
    coverOver(Rect(0, 340, 320, 40));
    // A dimming layer a person reads through covers nothing.
    auto* dimmed = new Label(Rect(10, 450, 300, 20), root);
    dimmed->setText("变暗");
    auto* dim = new View(Rect(0, 440, 320, 40), root);
    dim->setBackgroundColor(QColor(0, 0, 0, 102));

    EXPECT_TRUE(TestDriver::showsText("看得见"));
    EXPECT_TRUE(TestDriver::isOnScreen(shown));
    EXPECT_TRUE(TestDriver::showsText("变暗"));
    EXPECT_TRUE(TestDriver::isOnScreen(dimmed));
    for (Label* hidden : {below, clipped, covered}) {
        EXPECT_FALSE(TestDriver::showsText(hidden->text())) << hidden->text().toStdString();
        EXPECT_FALSE(TestDriver::visibleTexts().contains(hidden->text())) << hidden->text().toStdString();
        EXPECT_FALSE(TestDriver::isOnScreen(hidden)) << hidden->text().toStdString();
    }
    ASSERT_TRUE(TestDriver::scrollTo(clipped));
    EXPECT_TRUE(TestDriver::showsText("滚动视图外"));
}

} // namespace

/*
 * Checks the on-screen keyboard against the text controls: which notifications go out as focus
 * comes, moves and leaves, and how the editing hooks steer what is typed. Tests give a field the
 * focus directly or type through TestDriver, then read the notifications recorded by the base
 * fixture, the control's text and the keyboard's state. Time moves by advance(), so what follows
 * an animation is checked only after stepping past it.
 */
#include "support/ScreenTest.h"

#include "platform/core/NotificationCenter.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

using namespace ui;

namespace {

class KeyboardTest : public testsupport::BlankScreenTest {
protected:
    // Keeps the posting order and any repeats, so a test can compare an exact sequence without the
    // notifications of other parts getting in.
    QStringList keyboardPosts() const
    {
        QStringList out;
        for (const QString& n : postedNames())
            if (n.startsWith("Keyboard"))
                out << n;
        return out;
    }
    // Searches from the newest post back, so an earlier showing of the keyboard is not mistaken
    // for the latest. The pointer leads into the fixture's own record: use it before anything more
    // is posted, and check it for null.
    const platform::Notification* last(const QString& name) const
    {
        for (auto it = posted().rbegin(); it != posted().rend(); ++it)
            if (it->name == name)
                return &*it;
        return nullptr;
    }
};

TEST_F(KeyboardTest, FirstResponderBringsTheKeyboardWithItsFrame)
{
    auto* field = new TextField(Rect(10, 100, 300, 30), root);
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_EQ(keyboardPosts(), QStringList({Keyboard::WillChangeFrameNotification, Keyboard::WillShowNotification}));
    const platform::Notification* show = last(Keyboard::WillShowNotification);
    ASSERT_NE(show, nullptr);
    // The screen is 320 by 568, so a keyboard 216 high has its top at 352 and ends exactly at the
    // bottom edge.
    EXPECT_EQ(show->userInfo.value(Keyboard::FrameEndUserInfoKey).value<Rect>(), Rect(0, 568 - 216, 320, 216));
    EXPECT_DOUBLE_EQ(show->userInfo.value(Keyboard::AnimationDurationUserInfoKey).toDouble(), 0.25);
    EXPECT_EQ(show->userInfo.value(Keyboard::AnimationCurveUserInfoKey).toInt(), 7);
    // Steps past the 0.25 second animation; the "did show" notification belongs to its end.
    advance(0.3);
    EXPECT_TRUE(postedNames().contains(Keyboard::DidShowNotification));

    EXPECT_TRUE(field->resignFirstResponder());
    const platform::Notification* hide = last(Keyboard::WillHideNotification);
    ASSERT_NE(hide, nullptr);
    // A top of 568 is the screen's bottom edge, so the end frame lies wholly below what can be
    // seen.
    EXPECT_EQ(hide->userInfo.value(Keyboard::FrameEndUserInfoKey).value<Rect>().top(), 568);
    EXPECT_FALSE(Keyboard::isVisible());
}

TEST_F(KeyboardTest, MovingBetweenFieldsKeepsTheKeyboardUp)
{
    auto* a = new TextField(Rect(10, 100, 300, 30), root);
    auto* b = new TextField(Rect(10, 140, 300, 30), root);
    QStringList order;
    a->didEndEditingHook = [&] { order << "a.end"; };
    b->didBeginEditingHook = [&] { order << "b.begin"; };
    a->becomeFirstResponder();
    b->becomeFirstResponder();
    // The field losing the focus finishes before the new one begins, so a screen can store the
    // first value before it prepares the second.
    EXPECT_EQ(order, QStringList({"a.end", "b.begin"}));
    // The record reaches back to the first focus, so this rules out a hide followed by a second
    // show during the move.
    EXPECT_FALSE(keyboardPosts().contains(Keyboard::WillHideNotification));
    EXPECT_EQ(Keyboard::firstResponder(), b);
    // Ending editing on the screen resigns whoever has the keyboard.
    EXPECT_TRUE(root->endEditing(true));
    EXPECT_TRUE(keyboardPosts().contains(Keyboard::WillHideNotification));
}

TEST_F(KeyboardTest, AccessoryViewRisesWithTheKeyboard)
{
    auto* field = new TextField(Rect(10, 100, 300, 30), root);
    field->setInputAccessoryView(new View(Rect(0, 0, 320, 44)));
    field->becomeFirstResponder();
    const platform::Notification* show = last(Keyboard::WillShowNotification);
    ASSERT_NE(show, nullptr);
    // The accessory's 44 points are added to the keyboard's 216: the frame is 260 high and its top
    // moves up from 352 to 308.
    EXPECT_EQ(show->userInfo.value(Keyboard::FrameEndUserInfoKey).value<Rect>(), Rect(0, 568 - 260, 320, 260));
    advance(0.3);
    EXPECT_TRUE(TestDriver::isOnScreen(field->inputAccessoryView()));
}

TEST_F(KeyboardTest, ShouldChangeSeesEachEditAndCanRefuseIt)
{
    auto* field = new TextField(Rect(10, 100, 300, 30), root);
    QStringList asked;
    // Called with the position, the length to be replaced and the new text, before the change is
    // made. Typing "abx" asks "0,0,a", "1,0,b" and "2,0,x"; the last is refused, so the text stays
    // "ab", type() returns false and EditingChanged fires only twice.
    field->shouldChangeCharacters = [&](int pos, int len, const QString& text) {
        asked << QStringLiteral("%1,%2,%3").arg(pos).arg(len).arg(text);
        return text != "x";
    };
    int changes = 0;
    field->addAction(ControlEvent::EditingChanged, [&] { ++changes; });
    EXPECT_FALSE(TestDriver::type(field, "abx"));
    EXPECT_EQ(field->text(), "ab");
    EXPECT_EQ(asked, QStringList({"0,0,a", "1,0,b", "2,0,x"}));
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(field->deleteBackward());
    // Deleting is an edit too: it asks to replace one character at position 1, the "b", with an
    // empty text.
    EXPECT_EQ(asked.last(), "1,1,");
    // Code may set any text without asking.
    field->setText("xyz");
    EXPECT_EQ(field->text(), "xyz");
}

TEST_F(KeyboardTest, EmojiModeIsReadableAndSwitchable)
{
    auto* view = new TextView(Rect(10, 100, 300, 100), root);
    // A screen that refuses typing while the emoji keyboard is up.
    view->shouldChangeText = [](int, int, const QString&) { return Keyboard::primaryLanguage() != "emoji"; };
    EXPECT_TRUE(TestDriver::type(view, "你好"));
    Keyboard::setPrimaryLanguage("emoji");
    EXPECT_TRUE(postedNames().contains(Keyboard::InputModeDidChangeNotification));
    EXPECT_FALSE(TestDriver::type(view, "😀"));
    EXPECT_EQ(view->text(), "你好");
    Keyboard::toggleEmoji();
    EXPECT_EQ(Keyboard::primaryLanguage(), "zh-Hans");
    // A null string, not merely an empty one, must come back, since the check below uses isNull().
    Keyboard::setPrimaryLanguage(QString()); // a mode without a language
    EXPECT_TRUE(Keyboard::primaryLanguage().isNull());
}

TEST_F(KeyboardTest, EmojiTypedAsOneCharacter)
{
    auto* field = new TextField(Rect(10, 100, 300, 30), root);
    QStringList asked;
    field->shouldChangeCharacters = [&](int, int, const QString& t) {
        asked << t;
        return true;
    };
    TestDriver::type(field, "a😀");
    // The emoji takes two UTF-16 units in a QString, yet the hook must be asked once with both.
    // One deleteBackward() then removes the pair, leaving "a" and not half a character.
    EXPECT_EQ(asked, QStringList({"a", "😀"}));
    EXPECT_TRUE(field->deleteBackward());
    EXPECT_EQ(field->text(), "a");
}

TEST_F(KeyboardTest, ShouldBeginCanRefuseTheKeyboard)
{
    auto* field = new TextField(Rect(10, 100, 300, 30), root);
    field->shouldBeginEditingHook = [] { return false; };
    EXPECT_FALSE(field->becomeFirstResponder());
    EXPECT_FALSE(Keyboard::isVisible());
    // The refusal has to come before any post, so not even the frame change may be announced.
    EXPECT_TRUE(keyboardPosts().isEmpty());
}

TEST_F(KeyboardTest, ReturnAndClearButton)
{
    auto* field = new TextField(Rect(10, 100, 300, 30), root);
    field->setClearButtonMode(TextFieldViewMode::WhileEditing);
    int returns = 0;
    field->shouldReturn = [&] {
        ++returns;
        return true;
    };
    TestDriver::type(field, "abc");
    TestDriver::pressReturn(field);
    EXPECT_EQ(returns, 1);
    TestDriver::clear(field);
    EXPECT_TRUE(field->text().isEmpty());
    field->setSecureTextEntry(true);
    TestDriver::type(field, "pw");
    // Two bullets for the two letters of "pw". The count relies on the field having been emptied
    // first, as the earlier "abc" would add three more.
    EXPECT_EQ(field->accessibleText(), QString(2, QChar(0x2022)));
}

} // namespace

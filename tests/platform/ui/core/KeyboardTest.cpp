/*
 * Puts text fields, text views and whole screens in a window 568 high and checks how the one
 * shared Keyboard follows the first responder. A test gives a control the keyboard by code or by a
 * driver tap, then reads the Keyboard statics, the recorded notifications or the control's own
 * text. Hooks set as lambdas write into locals, so the order and number of questions put to the
 * app can be compared exactly. Posts that start a change are checked at once, while anything that
 * waits for the slide is checked after advancing the clock or settling. The later tests press the
 * drawn keys by their labels and so cover the way from a key's picture to the field's text.
 */
#include "support/ScreenTest.h"
#include "support/SideDoor.h"

#include "platform/core/NotificationCenter.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/text/GrowingTextView.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/lists/TableView.h"
#include "platform/testing/TestDriver.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Keyboard.h"
#include "platform/ui/core/Keyboard_p.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/text/TextField.h"
#include "platform/ui/text/TextView.h"
#include "platform/ui/screens/ViewController.h"
#include "platform/ui/core/Window.h"

#include <QAccessible>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace ui;

namespace {

// Adds two readers over the notifications the base fixture records. Both see everything posted
// since recording began, so a check that a name is absent covers the whole test up to that line.
class KeyboardTest : public testsupport::BlankScreenTest {
protected:
    // Filters by the "Keyboard" prefix and keeps posting order and duplicates, so comparing the
    // result with a literal list checks order and count as well as presence.
    QStringList keyboardPosts() const
    {
        QStringList out;
        for (const QString& n : postedNames())
            if (n.startsWith("Keyboard"))
                out << n;
        return out;
    }
    // Searches from the newest post back, so a name posted twice gives the later one. The result
    // is null if the name was never posted, which is why callers assert before reading it. It
    // points into the recorded list: look it up again after further posts instead of keeping it.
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
    // Checked before the clock moves, so both posts must come from within becomeFirstResponder
    // itself, the frame change ahead of the show.
    EXPECT_EQ(keyboardPosts(), QStringList({Keyboard::WillChangeFrameNotification, Keyboard::WillShowNotification}));
    const platform::Notification* show = last(Keyboard::WillShowNotification);
    ASSERT_NE(show, nullptr);
    // The end frame is docked to the window's bottom edge: 568 - 216 puts its top at 352.
    EXPECT_EQ(show->userInfo.value(Keyboard::FrameEndUserInfoKey).value<Rect>(), Rect(0, 568 - 216, 320, 216));
    EXPECT_DOUBLE_EQ(show->userInfo.value(Keyboard::AnimationDurationUserInfoKey).toDouble(), 0.25);
    EXPECT_EQ(show->userInfo.value(Keyboard::AnimationCurveUserInfoKey).toInt(), 7);
    // 0.3 s outlasts the 0.25 s slide announced above, so the "did show" post is due by now.
    advance(0.3);
    EXPECT_TRUE(postedNames().contains(Keyboard::DidShowNotification));

    EXPECT_TRUE(field->resignFirstResponder());
    const platform::Notification* hide = last(Keyboard::WillHideNotification);
    ASSERT_NE(hide, nullptr);
    // A top of 568 is the window's bottom edge, so the keyboard ends wholly below the screen.
    EXPECT_EQ(hide->userInfo.value(Keyboard::FrameEndUserInfoKey).value<Rect>().top(), 568);
    // No time has passed since the resign: isVisible() turns false when editing ends, not when the
    // slide finishes.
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
    // The old field must finish before the new one begins. An app that saves on end and loads on
    // begin would otherwise mix up the two.
    EXPECT_EQ(order, QStringList({"a.end", "b.begin"}));
    EXPECT_FALSE(keyboardPosts().contains(Keyboard::WillHideNotification));
    EXPECT_EQ(Keyboard::firstResponder(), b);
    // Ending editing on the screen resigns whoever has the keyboard.
    EXPECT_TRUE(root->endEditing(true));
    // The same name was absent a few lines up, so this post can only come from endEditing.
    EXPECT_TRUE(keyboardPosts().contains(Keyboard::WillHideNotification));
}

TEST_F(KeyboardTest, AccessoryViewRisesWithTheKeyboard)
{
    auto* field = new TextField(Rect(10, 100, 300, 30), root);
    // The accessory is as wide as the window and 44 high. It adds to the keys' height, 216 + 44 =
    // 260, and the announced frame has to cover both.
    field->setInputAccessoryView(new View(Rect(0, 0, 320, 44)));
    field->becomeFirstResponder();
    const platform::Notification* show = last(Keyboard::WillShowNotification);
    ASSERT_NE(show, nullptr);
    EXPECT_EQ(show->userInfo.value(Keyboard::FrameEndUserInfoKey).value<Rect>(), Rect(0, 568 - 260, 320, 260));
    advance(0.3);
    EXPECT_TRUE(TestDriver::isOnScreen(field->inputAccessoryView()));
}

TEST_F(KeyboardTest, ShouldChangeSeesEachEditAndCanRefuseIt)
{
    auto* field = new TextField(Rect(10, 100, 300, 30), root);
    QStringList asked;
    // The arguments are the start of the replaced range, its length, and the new text. Plain
    // typing has length 0; a deletion has empty text.
    field->shouldChangeCharacters = [&](int pos, int len, const QString& text) {
        asked << QStringLiteral("%1,%2,%3").arg(pos).arg(len).arg(text);
        return text != "x";
    };
    int changes = 0;
    field->addAction(ControlEvent::EditingChanged, [&] { ++changes; });
    // False because one of the three characters was refused. The two before it stay in the field.
    EXPECT_FALSE(TestDriver::type(field, "abx"));
    EXPECT_EQ(field->text(), "ab");
    // One question per character, each seeing the earlier ones in place: "x" is asked at position
    // 2 because "ab" is already there.
    EXPECT_EQ(asked, QStringList({"0,0,a", "1,0,b", "2,0,x"}));
    // The refused "x" changes nothing, so it sends no EditingChanged.
    EXPECT_EQ(changes, 2);
    TestDriver::key(field->lineEdit(), Qt::Key_Backspace);
    EXPECT_EQ(field->text(), "a");
    // The caret stood at 2 in "ab", so Backspace asks to replace one character at position 1 with
    // nothing.
    EXPECT_EQ(asked.last(), "1,1,");
    // Code may set any text without asking.
    testsupport::sideDoor("text the app sets in code, which the rule is not asked about", [&] { field->setText("xyz"); });
    EXPECT_EQ(field->text(), "xyz");
}

// A text rule as screens write it: the text after this edit, built from text().
template <typename Input>
void allowAtMost(Input* input, int count)
{
    // Captured by value because the rule runs long after this function has returned. The rule is
    // stored in the input it points to.
    auto rule = [input, count](int pos, int len, const QString& replacement) {
        QString next = input->text();
        // Right only while text() is still the old text. With "12345" in the field, "6" at
        // position 5 gives six characters and passes. Had the "6" gone in already, the same sum
        // would give seven and refuse a legal key.
        next.replace(pos, len, replacement);
        return next.size() <= count;
    };
    // The two controls name their hook differently, though the signature is the same. The branch
    // must be chosen at compile time, since each one uses a member of its own control type.
    if constexpr (std::is_same_v<Input, TextField>)
        input->shouldChangeCharacters = rule;
    else
        input->shouldChangeText = rule;
}

// Gives the Qt widget that does the editing inside the control. Raw key events and accessibility
// queries are aimed at it and not at the wrapper.
template <typename Input>
QWidget* editorOf(Input* input)
{
    if constexpr (std::is_same_v<Input, TextField>)
        return input->lineEdit();
    else
        return input->textEdit();
}

// Every road text arrives by asks the rule with text() still the old text:
// a six-character rule takes six characters, whatever the road.
template <typename Input>
void checkEveryRoadAsksBeforeTheEdit(View* root)
{
    // Both instantiations use this rectangle under the same root, so the second control is stacked
    // over the first and the tap below reaches the newer one.
    auto* input = new Input(Rect(10, 100, 300, 40), root);
    allowAtMost(input, 6);
    ASSERT_TRUE(TestDriver::tap(input));

    // Keys: the sixth lands, the seventh is refused; BackSpace and a key replace the last.
    EXPECT_FALSE(TestDriver::type(input, "1234567"));
    // The driver's false above means that some character was refused, not that nothing landed. The
    // text shows which ones did.
    EXPECT_EQ(input->text(), "123456");
    TestDriver::key(editorOf(input), Qt::Key_Backspace);
    EXPECT_TRUE(TestDriver::type(input, "9"));
    EXPECT_EQ(input->text(), "123459");

    // The input method's commit (Chinese) and the accessibility bus.
    TestDriver::key(editorOf(input), Qt::Key_Backspace);
    // Two deletions take "123459" back to "1234", leaving room for exactly two more characters.
    TestDriver::key(editorOf(input), Qt::Key_Backspace);
    EXPECT_TRUE(TestDriver::type(input, "阿"));
    // False, yet half of it lands: the first character makes six and passes, the second would make
    // seven and is refused.
    EXPECT_FALSE(TestDriver::type(input, "明明"));
    EXPECT_EQ(input->text(), "1234阿明");
    QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(editorOf(input));
    // Either pointer may be null if Qt has no editable accessibility interface for the widget, and
    // the lines below go through both.
    ASSERT_TRUE(a11y && a11y->editableTextInterface());
    // An assistive tool's edits over the bus; the driver has no road of its own for them.
    const auto viaBus = "an assistive tool's insert over the accessibility bus, which the driver does not drive";
    testsupport::sideDoor(viaBus, [&] { a11y->editableTextInterface()->insertText(0, "x"); });
    // The text is already six long, so one more character at the front is refused and nothing
    // shifts.
    EXPECT_EQ(input->text(), "1234阿明");
    // The arguments are start and end offsets. Removing "12" leaves four characters, so the
    // two-character insert that follows exactly fits.
    a11y->editableTextInterface()->deleteText(0, 2);
    testsupport::sideDoor(viaBus, [&] { a11y->editableTextInterface()->insertText(0, "xy"); });
    EXPECT_EQ(input->text(), "xy34阿明");
}

TEST_F(KeyboardTest, ATextRuleSeesTheTextBeforeTheEditOnEveryRoad)
{
    checkEveryRoadAsksBeforeTheEdit<TextField>(root);
    checkEveryRoadAsksBeforeTheEdit<TextView>(root);

    // Paste: too long for the rule is refused whole, a short one lands.
    auto* field = new TextField(Rect(10, 200, 300, 30), root);
    allowAtMost(field, 6);
    ASSERT_TRUE(TestDriver::tap(field));
    EXPECT_FALSE(TestDriver::paste(field, "12345678"));
    // Eight characters against a limit of six leave the field empty: the paste is not cut down to
    // the part that would fit.
    EXPECT_TRUE(field->text().isEmpty());
    // Six is the limit itself, which the rule's "at most" lets through.
    EXPECT_TRUE(TestDriver::paste(field, "123456"));
    EXPECT_EQ(field->text(), "123456");
}

TEST_F(KeyboardTest, ATapOnTheKeyboardBetweenKeysKeepsTheFieldEditing)
{
    auto* field = new TextField(Rect(10, 100, 300, 30), root);
    int returns = 0;
    field->shouldReturn = [&] {
        ++returns;
        return true;
    };
    ASSERT_TRUE(TestDriver::tap(field));
    TestDriver::type(field, "l");
    // Lets the keyboard come to rest, so that the frame read next is where the keys really stand.
    TestDriver::settle();
    const Rect keys = Keyboard::frame();
    // Right of "l" on the middle row, and the strip above the top row.
    TestDriver::tapAt(Point(keys.right() - 4, keys.y() + keys.height() * 0.4));
    // On a 216-high keyboard the tap before this is about 86 down and 4 in from the right edge,
    // and this one is 3 below the top. Both fall on the keyboard without hitting a key, and must
    // not count as a tap outside the field.
    TestDriver::tapAt(Point(keys.center().x(), keys.y() + 3));
    EXPECT_TRUE(Keyboard::isVisible());
    EXPECT_TRUE(TestDriver::type(field, "ab"));
    // "lab" shows that neither stray tap typed anything, moved the caret or started a new edit.
    EXPECT_EQ(field->text(), "lab");
    EXPECT_TRUE(TestDriver::pressReturn(field));
    EXPECT_EQ(returns, 1);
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
    // Toggling out of emoji lands on a real language, not on an unset one.
    EXPECT_EQ(Keyboard::primaryLanguage(), "zh-Hans");
    Keyboard::setPrimaryLanguage(QString()); // a mode without a language
    // isNull() and not isEmpty(): the missing language has to come back as a null string, which an
    // app can tell apart from an empty one.
    EXPECT_TRUE(Keyboard::primaryLanguage().isNull());
}

TEST_F(KeyboardTest, TheGlobeKeysEmojiBelongToOneFieldAndTheReturnKeyIsTitledForIt)
{
    auto* composer = new TextView(Rect(10, 60, 300, 60), root);
    auto* search = new TextField(Rect(10, 130, 300, 30), root);
    search->returnKeyType = ReturnKeyType::Search;
    // The next composer refuses typing while the emoji keys are up, as the screens' do.
    auto* next = new TextView(Rect(10, 170, 300, 60), root);
    next->returnKeyType = ReturnKeyType::Done;
    // This rule would refuse everything if the emoji mode set for the composer were still on when
    // this view begins editing.
    next->shouldChangeText = [](int, int, const QString&) { return Keyboard::primaryLanguage() != "emoji"; };

    ASSERT_TRUE(TestDriver::tap(composer));
    advance(0.3);
    // The composer's returnKeyType was never set, so this is the title of the default kind.
    EXPECT_EQ(Keyboard::returnKeyTitle(), "换行");
    TestDriver::tapAt(Keyboard::globeKeyFrame().center());
    EXPECT_EQ(Keyboard::primaryLanguage(), "emoji");
    // The globe key is pressed on the keyboard itself, and that tap must not take editing away
    // from the view.
    EXPECT_TRUE(composer->isFirstResponder());
    EXPECT_TRUE(TestDriver::type(composer, "ab")) << "keys still reach the text view";
    EXPECT_EQ(composer->text(), "ab");

    ASSERT_TRUE(TestDriver::tap(search));
    // Emoji mode lasts only as long as the editing it was chosen in. Without the reset, the next
    // field would open on emoji keys nobody asked for.
    EXPECT_EQ(Keyboard::primaryLanguage(), "zh-Hans") << "the emoji keys went with the composer's editing";
    EXPECT_EQ(Keyboard::returnKeyTitle(), "搜索");
    ASSERT_TRUE(TestDriver::tap(next));
    EXPECT_EQ(Keyboard::returnKeyTitle(), "完成");
    EXPECT_TRUE(TestDriver::type(next, "x"));
    // The "x" lands only because the mode was reset, since this view's rule refuses any text in
    // emoji mode.
    EXPECT_EQ(next->text(), "x");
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
    // The emoji is two UTF-16 units in a QString, but the rule is asked once with both. Asking per
    // unit would hand the app half a character.
    EXPECT_EQ(asked, QStringList({"a", "😀"}));
    TestDriver::key(field->lineEdit(), Qt::Key_Backspace);
    // One Backspace has to remove both units; taking only one would leave a broken half after the
    // "a".
    EXPECT_EQ(field->text(), "a");
}

TEST_F(KeyboardTest, ShouldBeginCanRefuseTheKeyboard)
{
    auto* field = new TextField(Rect(10, 100, 300, 30), root);
    field->shouldBeginEditingHook = [] { return false; };
    EXPECT_FALSE(field->becomeFirstResponder());
    EXPECT_FALSE(Keyboard::isVisible());
    // The hook is asked before anything is announced, so a refusal leaves no trace, not even a
    // frame change.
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
    // A secure field gives its accessible text as one bullet (U+2022) per character, so "pw" reads
    // as two bullets and the password itself is not exposed.
    EXPECT_EQ(field->accessibleText(), QString(2, QChar(0x2022)));
}

TEST_F(KeyboardTest, AnInputViewStandsInForTheKeysAndReloadSwapsIt)
{
    auto* field = new TextView(Rect(10, 100, 300, 60), root);
    // Created without a parent, so it belongs to the test, which deletes it at the end. The
    // keyboard only borrows it while it is shown.
    auto* panel = new View(Rect(0, 0, 320, 180));
    field->setInputView(panel);
    ASSERT_TRUE(field->becomeFirstResponder());
    const platform::Notification* show = last(Keyboard::WillShowNotification);
    ASSERT_NE(show, nullptr);
    // The panel's own height, 180, takes the place of the usual 216, so the top sits at 388.
    EXPECT_EQ(show->userInfo.value(Keyboard::FrameEndUserInfoKey).value<Rect>(), Rect(0, 568 - 180, 320, 180));
    advance(0.3);
    EXPECT_TRUE(TestDriver::isOnScreen(panel));
    EXPECT_EQ(Keyboard::frame(), Rect(0, 568 - 180, 320, 180));

    // Back to the keys while the field keeps the keyboard: it shows again, taller, and never hides.
    field->setInputView(nullptr);
    field->reloadInputViews();
    // Looked up again, because the reload posts a second show and the pointer from before belongs
    // to the first.
    show = last(Keyboard::WillShowNotification);
    // The slide starts from the panel's 180 and not from 0: the keyboard grows in place.
    EXPECT_EQ(show->userInfo.value(Keyboard::FrameBeginUserInfoKey).value<Rect>().height(), 180);
    EXPECT_EQ(show->userInfo.value(Keyboard::FrameEndUserInfoKey).value<Rect>(), Rect(0, 568 - 216, 320, 216));
    advance(0.3);
    EXPECT_FALSE(TestDriver::isOnScreen(panel));
    EXPECT_FALSE(keyboardPosts().contains(Keyboard::WillHideNotification));
    EXPECT_TRUE(panel->parentWidget() == nullptr); // lent back, still its owner's

    // A reload when not the first responder posts nothing.
    field->resignFirstResponder();
    // Counted after resigning, because resigning posts as well. Only posts made by the reload
    // could change the number from here on.
    const int posts = int(keyboardPosts().size());
    field->setInputView(panel);
    field->reloadInputViews();
    EXPECT_EQ(keyboardPosts().size(), posts);
    delete panel;
}

TEST_F(KeyboardTest, GrowingTextViewGrowsFromItsTopBetweenItsLineLimits)
{
    // Records what the view tells its delegate. takeReturn is the answer to the next Return, so
    // one sink covers both the swallowed and the inserted line break.
    struct Sink : GrowingTextViewDelegate {
        QList<double> heights;
        int returns = 0;
        bool takeReturn = true;
        void growingTextViewWillChangeHeight(GrowingTextView& view, double height) override
        {
            // The view must still have its old height here, so a delegate can work out the
            // difference and move its surroundings along with it.
            EXPECT_NE(view.height(), height); // told before the change
            heights << height;
        }
        bool growingTextViewShouldReturn(GrowingTextView&) override
        {
            ++returns;
            return takeReturn;
        }
    } sink;
    auto* view = new GrowingTextView(Rect(10, 300, 200, 30), root);
    view->setFont(Font::systemFont(15));
    view->setMaxNumberOfLines(3);
    view->setDelegate(&sink);
    // Taken after the font is set and used as the one-line height that the later heights are
    // compared with.
    const double one = view->minHeight();
    EXPECT_EQ(view->height(), one);

    // The app's own text (a draft put back, the composer emptied after sending).
    const auto byTheApp = "the composer's text set by the app: a draft put back, emptied after sending";
    testsupport::sideDoor(byTheApp, [&] { view->setText("第一行\n第二行"); });
    EXPECT_GT(view->height(), one);
    EXPECT_EQ(view->y(), 300); // the top stays
    testsupport::sideDoor(byTheApp, [&] { view->setText("1\n2\n3\n4\n5\n6"); });
    // Six lines against a limit of three: the height stops at the maximum.
    EXPECT_EQ(view->height(), view->maxHeight());
    testsupport::sideDoor(byTheApp, [&] { view->setText(QString()); });
    EXPECT_EQ(view->height(), one);
    // One call per real change: one line to two, two to the maximum, and back to one.
    ASSERT_EQ(sink.heights.size(), 3);
    EXPECT_EQ(sink.heights.last(), one);

    // Return goes to the delegate; taken, no new line goes in.
    ASSERT_TRUE(TestDriver::type(view->internalTextView(), "hi"));
    TestDriver::type(view->internalTextView(), "\n");
    EXPECT_EQ(sink.returns, 1);
    EXPECT_EQ(view->text(), "hi");
    sink.takeReturn = false;
    TestDriver::type(view->internalTextView(), "\n");
    // With takeReturn false the delegate lets the break through, so two letters and one newline
    // make three.
    EXPECT_EQ(view->text().size(), 3); // "hi" and the new line
}

//! A screen with a field that refuses to end editing and a button at the
//! bottom, under where the keyboard stands.
class FieldScreen : public ViewController {
public:
    // Both pointers stay null until the view loads, so a test has to get the screen shown before
    // it uses them.
    TextField* field = nullptr;
    Button* bottom = nullptr;
    // Counts how often the field was asked to stop editing, including the times the refusal was
    // overruled.
    int endAsked = 0;

protected:
    void viewDidLoad() override
    {
        field = new TextField(Rect(10, 100, 300, 30), view());
        field->shouldEndEditingHook = [this] {
            ++endAsked;
            // Refuses every time, so when the keyboard does leave this field, the end of editing
            // was forced.
            return false;
        };
        // On a view 568 high the button spans 508 to 552, well inside the 352 to 568 that the
        // keyboard covers.
        bottom = new Button(Rect(10, view()->height() - 60, 300, 44), view());
        bottom->setTitle(QStringLiteral("确定"));
    }
};

TEST_F(KeyboardTest, AResponderWhoseViewLeavesTheWindowGivesUpTheKeyboard)
{
    // Each way a screen leaves the window takes the keyboard with it, though
    // the field's hook would refuse (it is still asked, so the screen hears it).
    const struct {
        const char* how;
        std::function<void(NavigationController*, FieldScreen*)> leave;
    } cases[] = {
        {"pushed over", [](NavigationController* nav, FieldScreen*) { nav->pushViewController(new FieldScreen, true); }},
        {"popped", [](NavigationController* nav, FieldScreen*) { nav->popViewController(true); }},
        {"covered by a presented screen",
         [](NavigationController* nav, FieldScreen*) { nav->presentViewController(new FieldScreen, true); }},
        {"hidden", [](NavigationController*, FieldScreen* s) { s->view()->setHidden(true); }},
        {"removed", [](NavigationController*, FieldScreen* s) { s->view()->removeFromSuperview(); }},
        {"its own field hidden", [](NavigationController*, FieldScreen* s) { s->field->setHidden(true); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // Each case starts from a clean kit, so a keyboard or window left over from the previous
        // one cannot affect it.
        TestDriver::resetKit();
        // A plain controller sits at the bottom, so the field's screen is pushed above it and can
        // be popped.
        auto* nav = new NavigationController(new ViewController);
        TestDriver::showInWindow(nav);
        auto* screen = new FieldScreen;
        nav->pushViewController(screen, false);
        TestDriver::settle();
        ASSERT_TRUE(TestDriver::type(screen->field, "ab"));
        EXPECT_FALSE(screen->field->resignFirstResponder()) << "the hook keeps it while the screen shows";
        // Read after the refused resign above, which has already raised the counter. Only the
        // question caused by leaving is counted from here.
        const int asked = screen->endAsked;
        // Some ways of leaving may destroy the screen. QPointer turns null when that happens, so
        // the counter is read only from a screen that still exists.
        QPointer<FieldScreen> alive(screen);
        c.leave(nav, screen);
        TestDriver::settle();
        EXPECT_FALSE(Keyboard::isVisible());
        EXPECT_EQ(Keyboard::firstResponder(), nullptr);
        if (alive) {
            // Exactly one more question: the hook is told about the forced end, but not twice.
            EXPECT_EQ(screen->endAsked, asked + 1);
        }
    }
    // The loop resets at the start of each turn, so the last case's window needs this one.
    TestDriver::resetKit();
}

TEST_F(KeyboardTest, APushedScreensBottomButtonIsNotCoveredByTheKeyboardLeftBehind)
{
    auto* nav = new NavigationController(new FieldScreen);
    TestDriver::showInWindow(nav);
    // The cast is sound because the bottom controller was created as a FieldScreen just above.
    auto* first = static_cast<FieldScreen*>(nav->topViewController());
    ASSERT_TRUE(TestDriver::type(first->field, "ab"));
    auto* chooser = new FieldScreen;
    nav->pushViewController(chooser, true);
    TestDriver::settle();
    ASSERT_EQ(nav->topViewController(), chooser);
    EXPECT_FALSE(Keyboard::isVisible());
    // The button lies where the keyboard stood, so the tap gets through only if the first screen's
    // keyboard has really gone, despite that screen's refusing hook.
    EXPECT_TRUE(TestDriver::tap(chooser->bottom)) << "nothing lies over the chooser's button";

    // A screen that takes the keyboard as it comes in gets it.
    auto* next = new FieldScreen;
    nav->pushViewController(next, false);
    // Asked straight after the push, with no settling between: the change of screens must not take
    // the keyboard from the one coming in.
    ASSERT_TRUE(next->field->becomeFirstResponder());
    EXPECT_EQ(Keyboard::firstResponder(), next->field);
}

TEST_F(KeyboardTest, MovingAFieldToAnotherSuperviewKeepsTheKeyboard)
{
    auto* box = new View(Rect(0, 80, 320, 100), root);
    auto* other = new View(Rect(0, 200, 320, 100), root);
    auto* field = new TextField(Rect(10, 10, 300, 30), box);
    ASSERT_TRUE(field->becomeFirstResponder());
    // Reparents the box, and the field goes with it. Settling before the checks means that a
    // keyboard dropped a moment later would be noticed too.
    other->addSubview(box);
    TestDriver::settle();
    EXPECT_EQ(Keyboard::firstResponder(), field);
    EXPECT_TRUE(Keyboard::isVisible());
}

TEST_F(KeyboardTest, ForcedEndOfEditingOverridesTheHook)
{
    auto* field = new TextField(Rect(10, 100, 300, 30), root);
    int asked = 0;
    field->shouldEndEditingHook = [&] {
        ++asked;
        return false;
    };
    ASSERT_TRUE(field->becomeFirstResponder());
    // Unforced, the hook's refusal stands: the call returns false and the field goes on editing.
    EXPECT_FALSE(root->endEditing(false));
    EXPECT_EQ(Keyboard::firstResponder(), field);
    EXPECT_TRUE(root->endEditing(true));
    // One question for each call: forcing ignores the answer but still asks.
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(Keyboard::firstResponder(), nullptr);
    EXPECT_FALSE(Keyboard::isVisible());
}

TEST_F(KeyboardTest, TheTakingResponderIsKnownWhileTheOldOneResigns)
{
    auto* a = new TextField(Rect(10, 100, 300, 30), root);
    auto* b = new TextField(Rect(10, 140, 300, 30), root);
    QList<ResponderView*> seen;
    a->shouldEndEditingHook = [&] {
        // Read inside the hook, the one moment when the old responder is still being asked and the
        // new one is already known.
        seen << Keyboard::takingResponder();
        return true;
    };
    a->becomeFirstResponder();
    b->becomeFirstResponder();
    a->becomeFirstResponder();
    a->resignFirstResponder();
    // Only a has a hook. It is asked first when b takes over, which gives b, and again when it
    // resigns with nobody waiting, which gives null. The step where b gives way to a adds nothing.
    // The extra parentheses keep the comma in the braces from splitting the macro's arguments.
    EXPECT_EQ(seen, (QList<ResponderView*>{b, nullptr}));
    // The value is cleared once the handover is done, so outside one it reads null.
    EXPECT_EQ(Keyboard::takingResponder(), nullptr);
}

TEST_F(KeyboardTest, AReadOnlyTextViewTakesNoFocusAndRaisesNoKeyboard)
{
    auto* text = new TextView(Rect(10, 100, 300, 80), root);
    testsupport::sideDoor("a read-only text shows what the app put in it; no person types there",
                          [&] { text->setText(QStringLiteral("家长会改到周五下午三点。")); });
    text->setEditable(false);
    EXPECT_TRUE(TestDriver::tap(text));
    // A raw Qt click sent to the viewport, where a scroll area gets its mouse events, in case the
    // editor would take focus by itself.
    QTest::mouseClick(text->textEdit()->viewport(), Qt::LeftButton, {}, QPoint(20, 10));
    TestDriver::settle();
    EXPECT_FALSE(text->becomeFirstResponder());
    EXPECT_FALSE(Keyboard::isVisible());
    EXPECT_FALSE(text->textEdit()->hasFocus());
    EXPECT_EQ(text->textEdit()->focusPolicy(), Qt::NoFocus);
    // With this flag Qt shows a text cursor even in read-only text.
    EXPECT_FALSE(text->textEdit()->textInteractionFlags() & Qt::TextSelectableByKeyboard) << "no caret";

    // Made read-only while editing: the keyboard goes.
    auto* notes = new TextView(Rect(10, 200, 300, 80), root);
    ASSERT_TRUE(notes->becomeFirstResponder());
    notes->setEditable(false);
    EXPECT_FALSE(Keyboard::isVisible());
    notes->setEditable(true);
    EXPECT_TRUE(TestDriver::tap(notes));
    // Being read-only for a while leaves nothing behind: once editable again, the view takes the
    // keyboard from a tap.
    EXPECT_EQ(Keyboard::firstResponder(), notes);
}

TEST_F(KeyboardTest, TheReturnKeyActsOnTheFirstResponder)
{
    auto* field = new TextField(Rect(10, 100, 300, 30), root);
    int returns = 0;
    field->shouldReturn = [&] {
        ++returns;
        return true;
    };
    auto* text = new TextView(Rect(10, 150, 300, 80), root);
    QStringList changes;
    text->shouldChangeText = [&](int, int, const QString& replacement) {
        changes << replacement;
        return true;
    };
    EXPECT_TRUE(Keyboard::returnKeyFrame().isNull()) << "no keys while the keyboard is down";
    ASSERT_TRUE(field->becomeFirstResponder());
    advance(0.3);
    // Read once the slide is over. The same spot is pressed again for the text view, since the
    // keyboard stays up between the two.
    const Rect key = Keyboard::returnKeyFrame();
    EXPECT_GE(key.top(), 568 - Keyboard::kHeight);
    EXPECT_LE(key.bottom(), 568);
    TestDriver::tapAt(key.center());
    EXPECT_EQ(returns, 1);

    ASSERT_TRUE(text->becomeFirstResponder());
    TestDriver::tapAt(key.center());
    // A text view gets Return as an ordinary edit, with "\n" as the replacement put to its rule.
    // Once allowed, the break goes into the text.
    EXPECT_EQ(changes, QStringList{"\n"});
    EXPECT_EQ(text->text(), "\n");
}

TEST_F(KeyboardTest, AReturnThatEndsEditingLeavesNoCaretDrawn)
{
    // A composer that sends on Return: the line break is refused and editing ends.
    auto* text = new TextView(Rect(10, 150, 300, 80), root);
    text->shouldChangeText = [&](int, int, const QString& replacement) {
        // Editing ends in the middle of the edit, while the editor is still handling the key. The
        // caret must not be drawn again after that.
        if (replacement == QLatin1String("\n"))
            text->resignFirstResponder();
        return replacement != QLatin1String("\n");
    };
    // Dark pixels drawn in the editor: with no text, only a caret can make them.
    auto darkPixels = [&] {
        const QImage shot = text->grab().toImage();
        int dark = 0;
        // Counts every pixel whose grey value is below 128, over the whole picture of the view.
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                dark += qGray(shot.pixel(x, y)) < 128;
        return dark;
    };
    ASSERT_TRUE(text->becomeFirstResponder());
    // The baseline: the later zeros mean something only if the view's own background and edges
    // draw nothing dark.
    ASSERT_EQ(darkPixels(), 0);
    struct Case {
        const char* name;
        // The press is a function so that the return key's frame is read at the moment of
        // pressing; while the keyboard is down that frame is null.
        std::function<void()> press;
    } cases[] = {
        {"a Return key from the keyboard of the desk", [&] { QTest::keyClick(text->textEdit(), Qt::Key_Return); }},
        {"the keys' return key", [&] { TestDriver::tapAt(Keyboard::returnKeyFrame().center()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The press in the previous turn ended editing, so each turn has to take the keyboard
        // again.
        ASSERT_TRUE(text->becomeFirstResponder());
        advance(0.3);
        c.press();
        advance(0.3);
        EXPECT_FALSE(text->isFirstResponder());
        EXPECT_EQ(text->text(), "");
        EXPECT_EQ(darkPixels(), 0) << "a caret stays drawn";
    }
    // Every other key still types.
    ASSERT_TRUE(text->becomeFirstResponder());
    QTest::keyClick(text->textEdit(), Qt::Key_A);
    EXPECT_EQ(text->text(), "a");
}

TEST_F(KeyboardTest, AFormRowScrolledAwayKeepsItsFieldAndTheKeyboard)
{
    // All thirty rows share one reuse identifier, so a cell that scrolls away could be handed to
    // another row. That must not happen to the cell whose field is being edited.
    struct Form : TableViewDataSource {
        int numberOfRows(TableView&, int) override { return 30; }
        TableViewCell* cellForRow(TableView& table, const IndexPath&) override
        {
            TableViewCell* cell = table.dequeueReusableCell(QStringLiteral("field"));
            // Only a new cell gets a field. A reused one already has its own, and adding another
            // would stack two in the same row.
            if (!cell) {
                cell = new TableViewCell(CellStyle::Default, QStringLiteral("field"));
                new TextField(Rect(10, 5, 300, 34), cell->contentView());
            }
            return cell;
        }
    } form;
    auto* table = new TableView(root->bounds(), TableViewStyle::Plain, root);
    table->setDataSource(&form);
    table->reloadData();
    TextField* field = TestDriver::find<TextField>(table->cellForRow({0, 0}));
    ASSERT_NE(field, nullptr);
    ASSERT_TRUE(field->becomeFirstResponder());
    // Far enough to carry the first row, with its 34-high field, off the top of the table.
    table->setContentOffset(Point(0, 700));
    TestDriver::settle();
    EXPECT_EQ(Keyboard::firstResponder(), field);
    EXPECT_TRUE(Keyboard::isVisible());
    table->setContentOffset(Point(0, 0));
    TestDriver::settle();
    // The first row must come back with the very field that is editing, not with a different cell
    // that merely looks the same.
    EXPECT_TRUE(field->isDescendantOf(table->cellForRow({0, 0})));
    EXPECT_EQ(Keyboard::firstResponder(), field);
    // The table points at the data source on this function's stack, so it has to go before the
    // function returns; root would otherwise keep it longer.
    delete table;
}

} // namespace

namespace {

// Adds nothing to the fixture, but gives these tests their own suite name to be run by.
class DrawnKeyboardTest : public KeyboardTest {};

TEST_F(DrawnKeyboardTest, TheReturnKeyIsRetitledForEachFieldThatEdits)
{
    // A login form: Return in the user name goes on to the password.
    auto* user = new TextField(Rect(10, 60, 300, 30), root);
    auto* password = new TextField(Rect(10, 100, 300, 30), root);
    auto* note = new TextView(Rect(10, 140, 300, 60), root);
    auto* name = new TextField(Rect(10, 210, 300, 30), root);
    user->returnKeyType = ReturnKeyType::Next;
    password->returnKeyType = ReturnKeyType::Go;
    name->returnKeyType = ReturnKeyType::Done;
    // Returning false says that the field has dealt with Return itself; by then the password field
    // already has the keyboard.
    user->shouldReturn = [password] {
        password->becomeFirstResponder();
        return false;
    };
    ASSERT_TRUE(TestDriver::tap(user));
    TestDriver::settle();
    EXPECT_EQ(Keyboard::returnKeyTitle(), "下一项");
    ASSERT_TRUE(TestDriver::pressReturn(user));
    ASSERT_TRUE(password->isFirstResponder());
    EXPECT_EQ(Keyboard::returnKeyTitle(), "前往") << "after Return";
    ASSERT_TRUE(TestDriver::tap(user));
    EXPECT_EQ(Keyboard::returnKeyTitle(), "下一项") << "after a click back";
    // The drawn return key presses the user name's return too.
    TestDriver::tapKeyboardKey("下一项");
    // The title moves on to the password's kind, so the tap on the drawn key ran the same hook as
    // pressReturn did.
    EXPECT_EQ(Keyboard::returnKeyTitle(), "前往");
    ASSERT_TRUE(TestDriver::tap(note));
    EXPECT_EQ(Keyboard::returnKeyTitle(), "换行");
    ASSERT_TRUE(TestDriver::tap(name));
    EXPECT_EQ(Keyboard::returnKeyTitle(), "完成");
    // Turning the wheel over the editing field must leave both the field and the key's title
    // alone.
    TestDriver::scrollWheel(TestDriver::screenFrame(name).center(), -1);
    EXPECT_EQ(Keyboard::returnKeyTitle(), "完成") << "after a wheel";
    // Focus moved by code, by Tab, and a kind set while the field edits.
    ASSERT_TRUE(user->becomeFirstResponder());
    EXPECT_EQ(Keyboard::returnKeyTitle(), "下一项") << "focused by code, the keyboard already up";
    // Tab leaves the focus where it is (the fields take it from a touch or
    // from code): the key still reads for the field that edits.
    TestDriver::key(user->lineEdit(), Qt::Key_Tab);
    TestDriver::settle();
    EXPECT_EQ(Keyboard::firstResponder(), user);
    EXPECT_EQ(Keyboard::returnKeyTitle(), "下一项") << "after Tab";
    ASSERT_TRUE(password->becomeFirstResponder());
    // Set with no reload call: the title has to follow the kind the editing field has now, not the
    // one it had when it took the keyboard.
    password->returnKeyType = ReturnKeyType::Done;
    EXPECT_EQ(Keyboard::returnKeyTitle(), "完成") << "the kind changed while editing";
    // Finding the key by its label and getting the return key's frame shows that the title is on
    // the drawn key, not just reported by returnKeyTitle().
    EXPECT_EQ(keyboardKeyFrame("完成"), Keyboard::returnKeyFrame()) << "the key as drawn";
}

TEST_F(DrawnKeyboardTest, ReturnHandsTheKeyboardOnlyToAFieldThatShows)
{
    // The reset form: Return walks code → new password → repetition, the
    // two password fields hidden.
    auto* code = new TextField(Rect(10, 60, 300, 30), root);
    auto* hiddenBox = new View(Rect(0, 100, 320, 80), root);
    // Hidden through its parent, while the repetition field is hidden itself. Both ways have to
    // count as not showing.
    auto* newPassword = new TextField(Rect(10, 0, 300, 30), hiddenBox);
    auto* repeat = new TextField(Rect(10, 190, 300, 30), root);
    repeat->setHidden(true);
    hiddenBox->setHidden(true);
    // Points Return in one field at the next by a plain becomeFirstResponder, without checking
    // whether the target shows. Passing over hidden fields is left to the controls.
    const auto chain = [](TextField* from, TextField* to) {
        from->shouldReturn = [to] {
            to->becomeFirstResponder();
            return false;
        };
    };
    chain(code, newPassword);
    chain(newPassword, repeat);
    ASSERT_TRUE(TestDriver::type(code, "12"));
    ASSERT_TRUE(TestDriver::pressReturn(code));
    EXPECT_FALSE(newPassword->isFirstResponder());
    EXPECT_FALSE(repeat->isFirstResponder());
    EXPECT_EQ(Keyboard::firstResponder(), nullptr) << "no field after it shows: editing ends";
    TestDriver::settle();
    EXPECT_TRUE(TestDriver::keyboardFrame().isEmpty());

    // With a field after the hidden one that shows, the keyboard goes there,
    // and the keys typed next land in it.
    auto* phone = new TextField(Rect(10, 230, 300, 30), root);
    ASSERT_TRUE(TestDriver::tap(code));
    ASSERT_TRUE(TestDriver::pressReturn(code));
    // No hook names this field, so it is the kit that passes over the two hidden ones to reach it.
    EXPECT_TRUE(phone->isFirstResponder());
    TestDriver::key(phone, Qt::Key_5, Qt::NoModifier, "5");
    EXPECT_EQ(phone->text(), "5");
    // The key must not end up in the hidden field that the hook named.
    EXPECT_EQ(newPassword->text(), "");
    // A field shown again takes the keyboard as before.
    hiddenBox->setHidden(false);
    ASSERT_TRUE(TestDriver::tap(code));
    ASSERT_TRUE(TestDriver::pressReturn(code));
    EXPECT_TRUE(newPassword->isFirstResponder());
}

TEST_F(DrawnKeyboardTest, TheDrawnKeysTypeThroughTheFieldsTextRules)
{
    auto* field = new TextField(Rect(10, 60, 300, 30), root);
    field->maxLength = 6;
    QStringList asked;
    field->shouldChangeCharacters = [&](int, int, const QString& replacement) {
        asked << replacement;
        // Decided by the mode and not by the text, so the delete key passes too as long as the
        // letters are up.
        return Keyboard::primaryLanguage() != "emoji"; // as the forms that take no emoji
    };
    int changes = 0;
    field->addAction(ControlEvent::EditingChanged, [&] { ++changes; });
    ASSERT_TRUE(TestDriver::tap(field));
    TestDriver::settle();
    // "123" and "ABC" only switch the page of keys, and "拼音" is the space bar's label. The typed
    // keys are q, w, space, 1, @, e and r.
    for (const char* key : {"q", "w", "拼音", "123", "1", "@", "ABC", "e", "r"})
        EXPECT_TRUE(TestDriver::tapKeyboardKey(key));
    EXPECT_EQ(field->text(), "qw 1@e") << "six characters at most";
    EXPECT_TRUE(TestDriver::tapKeyboardKey("⌫"));
    EXPECT_EQ(field->text(), "qw 1@");
    // No "r" here: at six characters the length limit stops it before the rule is asked. The last,
    // empty entry is the delete key.
    EXPECT_EQ(asked, QStringList({"q", "w", " ", "1", "@", "e", ""}));
    // Six insertions and one deletion; the page switches and the dropped "r" do not count.
    EXPECT_EQ(changes, 7);
    // The emoji keys ask the same rule, which refuses them here.
    EXPECT_TRUE(TestDriver::tapKeyboardKey("🌐"));
    EXPECT_TRUE(TestDriver::tapKeyboardKey("😀"));
    EXPECT_EQ(field->text(), "qw 1@");
    EXPECT_EQ(asked.last(), "😀");
    EXPECT_TRUE(field->isFirstResponder());

    // A text view takes them; its delete key takes an emoji back whole.
    auto* view = new TextView(Rect(10, 100, 300, 60), root);
    ASSERT_TRUE(TestDriver::tap(view));
    // The letter key is there to be tapped, so the emoji page opened for the field did not carry
    // over to this view.
    EXPECT_TRUE(TestDriver::tapKeyboardKey("a"));
    EXPECT_TRUE(TestDriver::tapKeyboardKey("🌐"));
    EXPECT_TRUE(TestDriver::tapKeyboardKey("😂"));
    EXPECT_EQ(view->text(), "a😂");
    EXPECT_TRUE(TestDriver::tapKeyboardKey("⌫"));
    // The emoji's two UTF-16 units go with one press.
    EXPECT_EQ(view->text(), "a");
    EXPECT_TRUE(TestDriver::tapKeyboardKey("表情"));
    // "表情" is the space bar's label on the emoji page, so it types a space and does not switch
    // pages.
    EXPECT_EQ(view->text(), "a ");
    {
        // Declared ahead of a tap that is meant to find no key, with the braces keeping it to that
        // single tap.
        TestDriver::ExpectMiss miss;
        EXPECT_FALSE(TestDriver::tapKeyboardKey("123")) << "no digits among the emoji";
    }
    view->resignFirstResponder();
    // Waits until the keyboard has gone, so the last tap looks for a key that is no longer drawn.
    TestDriver::settle();
    TestDriver::ExpectMiss miss;
    EXPECT_FALSE(TestDriver::tapKeyboardKey("a")) << "no keys while the keyboard is down";
}

} // namespace

#include "support/ScreenTest.h"

#include "platform/ui/core/Keyboard.h"
#include "platform/ui/text/TextField.h"
#include "platform/ui/text/TextView.h"

#include <QLineEdit>
#include <QPlainTextEdit>

using namespace ui;

namespace {

class CompositionTest : public testsupport::BlankScreenTest {
protected:
    TextField* field = nullptr;
    QStringList changes;   // text() at each editing change
    QStringList asked;     // what the should-change hook was asked
    bool refuse = false;

    void SetUp() override
    {
        BlankScreenTest::SetUp();
        field = new TextField(Rect(20, 100, 280, 36), root);
        field->setBorderStyle(TextBorderStyle::RoundedRect);
        field->shouldChangeCharacters = [this](int pos, int len, const QString& text) {
            asked << QStringLiteral("%1,%2,%3").arg(pos).arg(len).arg(text);
            return !refuse;
        };
        // The screens' rule: cut to the limit only once the composition is over.
        field->addAction(ControlEvent::EditingChanged, [this] {
            changes << field->text();
            if (!field->hasMarkedText() && field->text().size() > 6)
                field->setText(field->text().left(6));
        });
    }
};

TEST_F(CompositionTest, MarkedTextReadsInPlaceAndIsCutOnlyAfterItsCommit)
{
    ASSERT_TRUE(TestDriver::type(field, QStringLiteral("家长会")));
    EXPECT_EQ(Keyboard::primaryLanguage(), QStringLiteral("zh-Hans"));
    changes.clear();
    asked.clear();

    ASSERT_TRUE(TestDriver::compose(field, QStringLiteral("tongzhi")));
    EXPECT_TRUE(field->hasMarkedText());
    EXPECT_EQ(field->markedText(), QStringLiteral("tongzhi"));
    EXPECT_EQ(field->text(), QStringLiteral("家长会tongzhi")) << "not cut while composing";
    EXPECT_EQ(field->markedTextRange(), std::make_pair(3, 7));
    EXPECT_EQ(changes.size(), 7) << "each letter is an editing change";
    EXPECT_TRUE(asked.isEmpty()) << "letters being composed are not edits yet";

    // For a person to look at: the letters underlined after the committed text.
    TestDriver::settle();
    EXPECT_FALSE(screenshotForReview(QStringLiteral("composition")).isNull());

    ASSERT_TRUE(TestDriver::commitComposition(field, QStringLiteral("通知书")));
    EXPECT_FALSE(field->hasMarkedText());
    EXPECT_TRUE(field->markedText().isNull());
    EXPECT_EQ(field->markedTextRange(), std::make_pair(-1, 0));
    EXPECT_EQ(asked, QStringList{QStringLiteral("3,0,通知书")});
    EXPECT_EQ(field->text(), QStringLiteral("家长会通知书"));

    // Past the limit only once committed: then the rule cuts.
    ASSERT_TRUE(TestDriver::compose(field, QStringLiteral("ab")));
    EXPECT_EQ(field->text(), QStringLiteral("家长会通知书ab"));
    ASSERT_TRUE(TestDriver::commitComposition(field));
    EXPECT_EQ(field->text(), QStringLiteral("家长会通知书"));
}

TEST_F(CompositionTest, DeleteCancelRefusalSelectionAndResign)
{
    field->setText(QStringLiteral("一二三"));
    ASSERT_TRUE(TestDriver::compose(field, QStringLiteral("bei")));
    EXPECT_TRUE(field->deleteBackward());
    EXPECT_EQ(field->text(), QStringLiteral("一二三be")) << "delete takes back a letter, not a character";

    // Choosing nothing (an empty commit) ends the composition with nothing added.
    ASSERT_TRUE(TestDriver::commitComposition(field, QString("")));
    EXPECT_EQ(field->text(), QStringLiteral("一二三"));
    EXPECT_TRUE(asked.isEmpty());

    // A refused commit leaves the committed text as it was.
    refuse = true;
    ASSERT_TRUE(TestDriver::compose(field, QStringLiteral("jing")));
    TestDriver::commitComposition(field, QStringLiteral("京"));
    EXPECT_FALSE(field->hasMarkedText());
    EXPECT_EQ(field->text(), QStringLiteral("一二三"));
    EXPECT_EQ(changes.last(), QStringLiteral("一二三"));
    refuse = false;

    // Composing over a selection replaces it; resigning keeps the letters as typed.
    field->lineEdit()->setSelection(1, 1);
    ASSERT_TRUE(TestDriver::compose(field, QStringLiteral("si")));
    EXPECT_EQ(field->text(), QStringLiteral("一si三"));
    field->resignFirstResponder();
    EXPECT_FALSE(field->hasMarkedText());
    EXPECT_EQ(field->text(), QStringLiteral("一si三"));

    // A secure field takes no composition.
    field->setSecureTextEntry(true);
    EXPECT_FALSE(TestDriver::compose(field, QStringLiteral("mima")));
    EXPECT_EQ(field->text(), QStringLiteral("一si三"));
}

TEST_F(CompositionTest, InputsMadeOnAScreenAlreadyShownShowTheirText)
{
    auto* view = new TextView(Rect(20, 160, 280, 120), root);
    EXPECT_TRUE(field->lineEdit()->isVisible());
    EXPECT_TRUE(view->textEdit()->isVisible());
}

TEST_F(CompositionTest, TextViewComposesLikeAField)
{
    auto* view = new TextView(Rect(20, 160, 280, 120), root);
    int changed = 0;
    view->didChange = [&] { ++changed; };
    QStringList viewAsked;
    view->shouldChangeText = [&](int pos, int len, const QString& t) {
        viewAsked << QStringLiteral("%1,%2,%3").arg(pos).arg(len).arg(t);
        return true;
    };
    ASSERT_TRUE(TestDriver::type(view, QStringLiteral("第")));
    changed = 0;
    ASSERT_TRUE(TestDriver::compose(view, QStringLiteral("yi")));
    EXPECT_EQ(view->text(), QStringLiteral("第yi"));
    EXPECT_EQ(view->markedTextRange(), std::make_pair(1, 2));
    EXPECT_EQ(changed, 2);
    ASSERT_TRUE(TestDriver::commitComposition(view, QStringLiteral("一")));
    EXPECT_EQ(view->text(), QStringLiteral("第一"));
    EXPECT_EQ(viewAsked.last(), QStringLiteral("1,0,一"));
    EXPECT_FALSE(view->hasMarkedText());
}

TEST_F(CompositionTest, TextSetWhileEditingLeavesTheCaretAtItsEnd)
{
    // A screen that adds to what is typed (a name placeholder button): the
    // person's next keys go after it, in a field as in a text view.
    auto* view = new TextView(Rect(20, 160, 280, 120), root);
    ASSERT_TRUE(TestDriver::type(field, QStringLiteral("ab")));
    field->setText(field->text() + QStringLiteral("%n"));
    ASSERT_TRUE(TestDriver::type(field, QStringLiteral("c")));
    EXPECT_EQ(field->text(), QStringLiteral("ab%nc"));
    ASSERT_TRUE(TestDriver::type(view, QStringLiteral("ab")));
    view->setText(view->text() + QStringLiteral("%n"));
    ASSERT_TRUE(TestDriver::type(view, QStringLiteral("c")));
    EXPECT_EQ(view->text(), QStringLiteral("ab%nc")) << "the keys after the screen's text went to the start";
}

} // namespace

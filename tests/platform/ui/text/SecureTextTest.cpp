// A secure field's dots as drawn: a long password's dots stand inside the
// field's insets as plain text does, every dot whole.
#include "support/ScreenTest.h"

#include "platform/testing/TestDriver.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/text/TextField.h"

#include <QImage>

using namespace ui;

namespace {

class SecureTextTest : public testsupport::BlankScreenTest {};

//! The runs of dark columns along the middle line of `r` in `shot`: where
//! each starts and how wide it is.
QList<QPair<int, int>> darkRuns(const QImage& shot, const QRect& r)
{
    QList<QPair<int, int>> runs;
    for (int x = r.left(); x <= r.right(); ++x) {
        bool dark = false;
        for (int y = r.top(); y <= r.bottom() && !dark; ++y)
            dark = qGray(shot.pixel(x, y)) < 128;
        if (dark && !runs.isEmpty() && runs.last().first + runs.last().second == x)
            ++runs.last().second;
        else if (dark)
            runs << qMakePair(x, 1);
    }
    return runs;
}

TEST_F(SecureTextTest, TwentyFiveDotsStandWholeInsideTheInsets)
{
    // A form's password field: a 10 pt view inset on its left, 15 pt text.
    auto* field = new TextField(Rect(10, 100, 300, 44), root);
    field->setSecureTextEntry(true);
    field->setBackgroundColor(Qt::white);
    field->setFont(Font::systemFont(15));
    field->setLeftView(new View(Rect(0, 0, 10, 44)));
    ASSERT_TRUE(TestDriver::type(field, QString(25, u'a')));
    for (bool editing : {true, false}) {
        SCOPED_TRACE(editing ? "editing" : "done");
        if (!editing)
            field->resignFirstResponder();
        TestDriver::settle();
        const QImage shot = PhoneWindow::shared().snapshot();
        const QRectF f = TestDriver::screenFrame(field);
        const int insetLeft = qRound(f.left()) + 10;
        const QRect middle(qRound(f.left()), qRound(f.center().y()) - 2, qRound(f.width()), 5);
        QList<QPair<int, int>> runs = darkRuns(shot, middle);
        if (editing && !runs.isEmpty() && runs.last().second <= 2)
            runs.removeLast(); // the caret
        ASSERT_EQ(runs.size(), 25) << "every dot drawn, none scrolled away";
        EXPECT_GT(runs.first().first, insetLeft) << "the first dot starts inside the inset";
        for (const auto& run : runs)
            EXPECT_NEAR(run.second, runs[1].second, 1) << "a dot cut at " << run.first;
        EXPECT_LT(runs.last().first + runs.last().second, qRound(f.right())) << "the last dot inside the field";
    }
}

TEST_F(SecureTextTest, DotsThatRunPastANarrowFieldScrollWhole)
{
    // The login page's password: the clear button narrows the room while
    // it edits, and the dots scroll with the caret at their end.
    for (int width : {150, 173, 196, 219}) {
        SCOPED_TRACE(width);
        auto* field = new TextField(Rect(10, 100, width, 44), root);
        field->setSecureTextEntry(true);
        field->setBackgroundColor(Qt::white);
        field->setFont(Font::systemFont(15));
        field->setClearButtonMode(TextFieldViewMode::WhileEditing);
        field->setLeftView(new View(Rect(0, 0, 10, 44)));
        ASSERT_TRUE(TestDriver::type(field, QString(25, u'a')));
        TestDriver::settle();
        const QImage shot = PhoneWindow::shared().snapshot();
        const QRectF f = TestDriver::screenFrame(field);
        const QRect middle(qRound(f.left()) + 10, qRound(f.center().y()) - 2, qRound(f.width()) - 40, 5);
        QList<QPair<int, int>> runs = darkRuns(shot, middle);
        if (!runs.isEmpty() && runs.last().second <= 2)
            runs.removeLast(); // the caret
        ASSERT_GE(runs.size(), 3);
        for (const auto& run : runs)
            EXPECT_NEAR(run.second, runs[1].second, 1) << "a dot cut at " << run.first;
        field->resignFirstResponder();
        delete field;
    }
}

} // namespace

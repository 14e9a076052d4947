// The share sheet: its columns, what a tap on each part does, its lifetime.
#include "support/ScreenTest.h"

#include "foundation/views/ShareListView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/testing/TestDriver.h"

#include <QPointer>

namespace {

using testsupport::ScreenTest;

// The panel offers its buttons through the sheet but not its captions, so these are picked out by
// type. Only direct children count, in subview order, which the test relies on to pair label i
// with button i.
QList<ui::Label*> labelsOf(const ShareListView& sheet)
{
    QList<ui::Label*> out;
    for (ui::View* v : sheet.panel()->subviews())
        if (auto* l = qobject_cast<ui::Label*>(v))
            out << l;
    return out;
}

TEST_F(ScreenTest, ShareSheetColumnsAreQuartersOfTheScreenWhateverTheCount)
{
    const ui::Size screen = ui::PhoneWindow::shared().screenSize();
    // Held as double so that i * W / 4 below is not cut to whole numbers.
    const double W = screen.width(), H = screen.height();
    ShareListView sheet({"a", "b", "c", "d", "e"}, {"x1", "x2", "x3", "x4", "x5"});
    EXPECT_EQ(sheet.frame(), ui::Rect(0, 0, W, H));
    EXPECT_EQ(sheet.dimmingView()->frame(), ui::Rect(0, 0, W, H - 120));
    EXPECT_EQ(sheet.panel()->frame(), ui::Rect(0, H - 120, W, 120));

    const QList<ui::Button*> buttons = sheet.buttons();
    const QList<ui::Label*> labels = labelsOf(sheet);
    ASSERT_EQ(buttons.size(), 5);
    ASSERT_EQ(labels.size(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(buttons[i]->frame(), ui::Rect(i * W / 4, 10, W / 4, 60));
        // Tags start at 1, so the callback gets the column index plus one.
        EXPECT_EQ(buttons[i]->tag(), i + 1);
        EXPECT_EQ(buttons[i]->imageEdgeInsets, (ui::EdgeInsets{10, 20, 10, 20}));
        EXPECT_EQ(labels[i]->frame(), ui::Rect(i * W / 4, 70, W / 4, 30));
        EXPECT_EQ(labels[i]->text(), QString(QChar(u'a' + i)));
    }
    // Four fill the width exactly; the fifth lies past the right edge.
    EXPECT_EQ(buttons[3]->frame().right(), W);
    // The fifth column starts at 4 * W / 4, which is W itself.
    EXPECT_GE(buttons[4]->frame().left(), W);

    ShareListView fewerPictures({"a", "b"}, {"x1"});
    EXPECT_EQ(fewerPictures.buttons().size(), 2) << "the titles decide the count";
}

TEST_F(ScreenTest, ShareSheetReportsButtonsStaysUpAndGoesOnlyFromTheDimmedPart)
{
    showBlankScreen();
    QList<int> tags;
    // QPointer turns null when the sheet is destroyed, so the end of the test can see the deletion
    // without touching freed memory.
    QPointer<ShareListView> sheet = new ShareListView({"微信", "朋友圈", "QQ", "QQ空间"}, {});
    sheet->setCallback([&](int tag) { tags << tag; });
    sheet->show();
    ASSERT_TRUE(sheet->isVisible());

    ASSERT_TRUE(ui::TestDriver::tap(sheet->buttons()[1]));
    // The second tap lands only if the first left the sheet up. Index 1 carries tag 2, hence two
    // entries of 2.
    ASSERT_TRUE(ui::TestDriver::tap(sheet->buttons()[1]));
    EXPECT_EQ(tags, (QList<int>{2, 2}));

    // The white band under the captions is no button.
    const ui::Rect panel = sheet->panel()->frame();
    // Captions end at 70 + 30 = 100 inside the 120-high panel, so 5 above the bottom falls in the
    // empty last 20.
    ui::TestDriver::tapAt(ui::Point(panel.center().x(), panel.bottom() - 5));
    drain();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(tags.size(), 2);

    ASSERT_TRUE(ui::TestDriver::tap(sheet->dimmingView()));
    drain();
    EXPECT_FALSE(sheet) << "the cancelled sheet is freed";
    EXPECT_EQ(tags.size(), 2) << "a cancel calls nothing";
}

} // namespace

// The popover list, the blurred modal view, and the window closing over an alert.
#include "support/ScreenTest.h"

#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/overlays/BlurredModalView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/overlays/PopoverListView.h"
#include "platform/testing/TestDriver.h"

#include <QCloseEvent>
#include <QCoreApplication>

using namespace ui;

namespace {

// Plays both roles for the list: rows are read from names, and the index of each chosen row is
// appended to picked. The list is given just its address, so it must outlast the list's use of it.
struct Schools : PopoverListViewDataSource, PopoverListViewDelegate {
    QStringList names{QStringLiteral("实验小学"), QStringLiteral("第二中学"), QStringLiteral("育才小学")};
    QList<int> picked;
    int popoverListViewNumberOfRows(PopoverListView&, int) override { return int(names.size()); }
    TableViewCell* popoverListViewCellForRow(PopoverListView& list, const IndexPath& ip) override
    {
        // Gives null when no cell with this identifier is free, and then a new one is made. The
        // text is set on both paths because a reused cell still carries the text of its earlier
        // row.
        TableViewCell* cell = list.dequeueReusableCell(QStringLiteral("cell"));
        if (!cell)
            cell = new TableViewCell(CellStyle::Default, QStringLiteral("cell"));
        cell->textLabel()->setText(names.value(ip.row));
        return cell;
    }
    void popoverListViewDidSelectRow(PopoverListView&, const IndexPath& ip) override { picked << ip.row; }
};

class PopoverAndModalTest : public testsupport::BlankScreenTest {};

TEST_F(PopoverAndModalTest, PopoverListsRowsTellsTheChoiceAndLeavesOnDoneOrEscape)
{
    Schools schools;
    // Dismissing may delete the list, so it is watched through a QPointer; the checks accept a
    // deleted list as well as a hidden one.
    QPointer<PopoverListView> list = new PopoverListView(Rect(0, 0, 200, 160));
    list->setTitle(QStringLiteral("请选择"));
    list->setDataSource(&schools);
    list->setDelegate(&schools);
    int done = 0;
    // The handler closes the list itself, so tapping the button both counts and dismisses.
    list->setDoneButtonWithTitle(QStringLiteral("确定"), [&] {
        ++done;
        list->dismiss();
    });
    list->show();
    TestDriver::settle();
    EXPECT_TRUE(TestDriver::showsText(QStringLiteral("请选择")));
    EXPECT_EQ(TestDriver::rowTexts(list->tableView()).size(), 3);
    EXPECT_FALSE(list->indexPathForSelectedRow().has_value());
    ASSERT_TRUE(TestDriver::selectRow(list->tableView(), 1));
    EXPECT_EQ(schools.picked, QList<int>{1});
    // The optional is dereferenced directly, so this relies on the row staying selected after the
    // delegate was told.
    EXPECT_EQ(list->indexPathForSelectedRow()->row, 1);
    screenshotForReview(QStringLiteral("popover-list"));
    ASSERT_TRUE(TestDriver::tap(list->doneButton()));
    TestDriver::settle();
    EXPECT_EQ(done, 1);
    EXPECT_TRUE(list.isNull() || !list->isVisible());

    QPointer<PopoverListView> second = new PopoverListView(Rect(0, 0, 200, 115));
    // Unlike the first handler this one does not dismiss, so the list can be seen to close through
    // Esc alone. The count stays at 1, left from the first list.
    second->setDoneButtonWithTitle(QStringLiteral("确定"), [&] { ++done; });
    second->show();
    TestDriver::pressEscape();
    TestDriver::settle();
    EXPECT_EQ(done, 1) << "Esc closes without the done handler";
    EXPECT_TRUE(second.isNull() || !second->isVisible());
}

TEST_F(PopoverAndModalTest, BlurredModalShowsTitleAndMessageAndATapClosesIt)
{
    auto* modal = new BlurredModalView(QStringLiteral("聊天组简介"), QStringLiteral("每周五下午活动"));
    modal->show();
    TestDriver::settle();
    // From here on the modal is looked up through visibleViews and not through the pointer, which
    // may dangle once the tap has closed it.
    ASSERT_EQ(BlurredModalView::visibleViews().size(), 1);
    EXPECT_TRUE(TestDriver::showsText(QStringLiteral("每周五下午活动")));
    screenshotForReview(QStringLiteral("blurred-modal"));
    TestDriver::tapAt(Point(10, 10));
    TestDriver::settle();
    EXPECT_TRUE(BlurredModalView::visibleViews().isEmpty());
}

TEST_F(PopoverAndModalTest, ClosingTheWindowPressesTheCancelButtonOnly)
{
    QStringList pressed;
    auto* alert = new AlertView(QStringLiteral("提示"), QStringLiteral("确定退出吗？"), nullptr, QStringLiteral("取消"));
    // The cancel title given to the constructor takes index 0; the button added next comes after
    // it.
    alert->setButtonAction(0, [&] { pressed << QStringLiteral("取消"); });
    alert->addButton(QStringLiteral("确定"), [&] { pressed << QStringLiteral("确定"); });
    alert->show();
    QCloseEvent close;
    // sendEvent delivers the event before it returns and does not take ownership, so the event can
    // live on the stack and the result can be checked on the next line.
    QCoreApplication::sendEvent(&PhoneWindow::shared(), &close);
    EXPECT_EQ(pressed, QStringList{QStringLiteral("取消")});

    // An alert without a cancel button is closed without any press.
    pressed.clear();
    // No cancel title is given to the constructor. The button captioned 取消 below is added like the
    // other one, and its caption does not make it the cancel button, so closing the window presses
    // neither.
    auto* choice = new AlertView(QStringLiteral("解散聊天组"), QStringLiteral("您确定要解散当前聊天组吗?"));
    choice->addButton(QStringLiteral("解散"), [&] { pressed << QStringLiteral("解散"); });
    choice->addButton(QStringLiteral("取消"), [&] { pressed << QStringLiteral("取消"); });
    choice->show();
    QCloseEvent again;
    QCoreApplication::sendEvent(&PhoneWindow::shared(), &again);
    EXPECT_TRUE(pressed.isEmpty());
    // The alert is gone all the same, although none of its handlers ran.
    EXPECT_EQ(TestDriver::currentAlert(), nullptr);
}

} // namespace

// The pushed-message list: pages of 20, the load-more row and its anchor, the
// messages for empty and failed loads.
#include "ShellTest.h"

#include "shell/AppDelegate.h"

#include "foundation/cells/InterfaceCells.h"
#include "platform/ui/core/Keyboard.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/overlays/ProgressOverlay.h"
#include "platform/testing/TestDriver.h"
#include "shell/MyNoticeViewController.h"

#include <QJsonArray>
#include <QPlainTextEdit>

using namespace shelltest;
using shell::MyNoticeViewController;

namespace {

// Builds `count` messages with falling IDs, newest first: page(20, 100) runs from 100 to 81 and
// page(5, 80) from 80 to 76, so the two join without a gap or a duplicate.
QJsonArray page(int count, int firstId)
{
    QJsonArray list;
    for (int i = 0; i < count; ++i)
        list.append(QJsonObject{{"ID", QString::number(firstId - i)},
                                {"TITLE", QStringLiteral("通知%1").arg(firstId - i)},
                                {"REQUESTDATE", "2026-12-15 10:00:00"},
                                {"CONTENT", QStringLiteral("第%1条推送的内容，家长请注意查看。").arg(firstId - i)}});
    return list;
}

// Each test sets the server's pages before open(), because the list loads its newest page as soon
// as it is shown.
class PushedMessagesTest : public ShellTest {
protected:
    // The list sits in its own navigation controller, presented over a plain base screen without
    // animation. The settle lets the presentation finish before the list is returned.
    MyNoticeViewController* open()
    {
        auto* base = new ui::ViewController;
        show(new ui::NavigationController(base));
        auto* list = new MyNoticeViewController;
        base->presentViewController(new ui::NavigationController(list), false);
        ui::TestDriver::settle();
        return list;
    }
    //! Pulls the list down past its refresh header, once what the last load
    //! showed has faded as a person waits for it.
    static void pullToRefresh(MyNoticeViewController* list)
    {
        ui::TestDriver::settle();
        ASSERT_TRUE(ui::TestDriver::pullToRefresh(list->tableView()));
    }
    // The server picks the answer by the form field "dtype": "DOWN", sent by the load-more row,
    // gets `older`, and all other values get `newest`. A later call replaces both answers, which
    // lets a test change the server between two loads.
    void replyPages(const QJsonArray& newest, const QJsonArray& older)
    {
        server().setFixture("getuserpushmsglist",
                            QJsonObject{{"loopback", QJsonObject{{"selectBy", "dtype"},
                                                                 {"cases", QJsonObject{
                                                                               {"DOWN", QJsonObject{{"code", "0"}, {"msglist", older}}},
                                                                               {"*", QJsonObject{{"code", "0"}, {"msglist", newest}}},
                                                                           }}}}});
    }
};

// Only a text of exactly two parts, date and time, is cut to its date. A date alone and a text
// with a third part come back unchanged.
TEST(PushedMessageDate, DatePartOnlyForDateAndTime)
{
    EXPECT_EQ(MyNoticeViewController::dateText("2026-12-15 10:00"), "2026-12-15");
    EXPECT_EQ(MyNoticeViewController::dateText("2026-12-15"), "2026-12-15");
    EXPECT_EQ(MyNoticeViewController::dateText("2026-12-15 10:00 extra"), "2026-12-15 10:00 extra");
}

// Follows the list through all its states: a full page of 20, an older page that makes 25, an
// empty older page that ends it, and a pull that starts again at 20.
TEST_F(PushedMessagesTest, FullPageOffersMoreAndTheAnchorFetchesOlder)
{
    replyPages(page(20, 100), page(5, 80));
    MyNoticeViewController* list = open();
    ASSERT_TRUE(until([&] { return list->list().size() == 20; }));
    // Presented in a plain navigation controller: the list runs under its
    // translucent bar and starts its rows below it.
    EXPECT_GE(firstRowBelowBar(list->tableView(), list->navigationController()), 0);
    EXPECT_TRUE(list->hasMore());
    // Each message has a section of its own, and the load-more row takes one more: 20 + 1.
    EXPECT_EQ(list->tableView()->numberOfSections(), 21);
    const auto first = server().requestsTo("getuserpushmsglist").first();
    // A message ID of "0" together with an empty "dtype" asks for the newest page.
    EXPECT_EQ(first.formValue("msgid"), "0");
    EXPECT_EQ(first.formValue("size"), "20");
    EXPECT_EQ(first.formValue("dtype"), "");
    screenshotForReview("pushed_messages");

    ui::TestDriver::settle(); // the loading overlay fades, and takes touches until it has
    // Row 0 of section 20: the messages fill sections 0 to 19, so the load-more row is the next
    // one.
    ASSERT_TRUE(ui::TestDriver::selectRow(list->tableView(), 0, 20)); // the row under the page
    ASSERT_TRUE(until([&] { return list->list().size() == 25; }));
    const auto second = server().requestsTo("getuserpushmsglist").last();
    // The anchor is the ID of the last message loaded, 100 - 19 = 81, and the server's older page
    // goes on from 80.
    EXPECT_EQ(second.formValue("msgid"), "81");
    EXPECT_EQ(second.formValue("dtype"), "DOWN");
    EXPECT_TRUE(list->hasMore()) << "a short older page keeps the row until one comes back empty";

    // The newest page stays as it was for the pull at the end; only the older one is now empty.
    // With 25 messages loaded, the load-more row has moved to section 25.
    replyPages(page(20, 100), QJsonArray{});
    ui::TestDriver::settle();
    ASSERT_TRUE(ui::TestDriver::selectRow(list->tableView(), 0, 25));
    ASSERT_TRUE(until([&] { return !list->hasMore(); }));
    EXPECT_EQ(list->list().size(), 25);
    EXPECT_EQ(list->tableView()->numberOfSections(), 25);
    // The end of the list is told by a text over the list's own view, and the load-more section
    // goes away, which leaves 25 sections for 25 messages.
    ASSERT_NE(ui::ProgressOverlay::overlayFor(list->view()), nullptr);
    EXPECT_EQ(ui::ProgressOverlay::overlayFor(list->view())->labelText(), QStringLiteral("已没有更多数据"));

    // A pull shows only the newest page again.
    pullToRefresh(list);
    // Falling from 25 to 20 shows that a refresh replaces the rows. Adding to them would leave the
    // older ones in place.
    ASSERT_TRUE(until([&] { return list->list().size() == 20; }));
    EXPECT_EQ(list->list().first().notifyid, "100");
}

// 19 is one short of a full page, so no load-more row is offered. An empty newest page is a valid
// answer and clears the rows, unlike the failures in the next test.
TEST_F(PushedMessagesTest, ShortAndEmptyNewestPages)
{
    replyPages(page(19, 50), QJsonArray{});
    MyNoticeViewController* list = open();
    ASSERT_TRUE(until([&] { return list->list().size() == 19; }));
    EXPECT_FALSE(list->hasMore());
    EXPECT_EQ(list->tableView()->numberOfSections(), 19);

    replyPages(QJsonArray{}, QJsonArray{});
    pullToRefresh(list);
    ASSERT_TRUE(until([&] { return overlayText() == QStringLiteral("没有查到数据！"); }));
    EXPECT_TRUE(list->list().isEmpty());
    EXPECT_EQ(list->tableView()->numberOfSections(), 0);
}

// Two kinds of failure, each with its own text: a reply with an error code, whose "msg" is not
// shown, and an HTTP status of 500. The texts differ, so the second wait cannot be met by the
// first overlay.
TEST_F(PushedMessagesTest, FailuresKeepTheRows)
{
    replyPages(page(3, 10), QJsonArray{});
    MyNoticeViewController* list = open();
    ASSERT_TRUE(until([&] { return list->list().size() == 3; }));
    server().setReply("getuserpushmsglist", QJsonObject{{"code", "9"}, {"msg", "x"}});
    pullToRefresh(list);
    ASSERT_TRUE(until([&] { return overlayText() == QStringLiteral("获取数据失败"); }));
    EXPECT_EQ(list->list().size(), 3);
    server().setFixture("getuserpushmsglist", QJsonObject{{"loopback", QJsonObject{{"status", 500}}}});
    pullToRefresh(list);
    ASSERT_TRUE(until([&] { return overlayText() == QStringLiteral("通讯失败，请检查网络是否正常！"); }));
    EXPECT_EQ(list->list().size(), 3);
}

// Checks that the row height is worked out for the text it holds. The sentence has 28 characters
// and follows the 2 of "通知", so the four texts are 2, 30, 86 and 170 characters long.
TEST_F(PushedMessagesTest, EachMessageShowsItsLastLineInsideItsRowAndTakesNoKeyboard)
{
    // One, two, four and seven lines of text at the row's width.
    const QString sentence = QStringLiteral("本周五下午三点在学校礼堂召开家长会，请各位家长准时参加。");
    QJsonArray list;
    const int repeats[] = {0, 1, 3, 6};
    for (int i = 0; i < 4; ++i) {
        QString text = QStringLiteral("通知");
        for (int r = 0; r < repeats[i]; ++r)
            text += sentence;
        list.append(QJsonObject{{"ID", QString::number(10 - i)},
                                {"TITLE", QStringLiteral("通知%1").arg(i)},
                                {"REQUESTDATE", "2026-12-15 10:00:00"},
                                {"CONTENT", text}});
    }
    replyPages(list, QJsonArray{});
    MyNoticeViewController* screen = open();
    ASSERT_TRUE(until([&] { return screen->list().size() == 4; }));
    ui::TestDriver::settle();
    ui::TableView* table = screen->tableView();
    for (int section = 0; section < 4; ++section) {
        SCOPED_TRACE(section);
        // Brings each row to the top so that its cell is on screen and can be measured. The settle
        // lets the layout finish first.
        table->scrollToRow({section, 0}, ui::ScrollPosition::Top, false);
        ui::TestDriver::settle();
        auto* cell = qobject_cast<NoticeInfoCell*>(table->cellForRow({section, 0}));
        ASSERT_NE(cell, nullptr);
        QPlainTextEdit* edit = cell->sms_content->textEdit();
        // A cursor at the end of the document marks the last line, however the text wraps.
        // cursorRect() answers in viewport coordinates, so it is first compared with the
        // viewport's height.
        QTextCursor end(edit->document());
        end.movePosition(QTextCursor::End);
        const QRect lastLine = edit->cursorRect(end);
        EXPECT_LE(lastLine.bottom(), edit->viewport()->height()) << "the text view shows its last line";
        // The row and the separator are measured in screen coordinates, so the line is mapped to
        // the phone window before it is compared with them.
        const QPoint top = edit->viewport()->mapTo(&ui::PhoneWindow::shared(), lastLine.topLeft());
        const ui::Rect drawn(top, QSizeF(lastLine.size()));
        const ui::Rect row = ui::TestDriver::screenFrame(cell);
        EXPECT_GE(drawn.top(), row.top());
        EXPECT_LE(drawn.bottom(), row.bottom()) << "row " << row.height() << " high";
        // The 1 allows for rounding where the text ends right at the separator.
        EXPECT_LE(drawn.bottom(), ui::TestDriver::screenFrame(cell->sp_line).top() + 1) << "above the separator";
    }

    // The message reads only: a tap on it raises no keyboard and leaves no caret.
    auto* cell = qobject_cast<NoticeInfoCell*>(table->cellForRow({3, 0}));
    // Section 3 was the last one scrolled to, so its cell is still on screen and needs no new
    // scroll.
    ASSERT_NE(cell, nullptr);
    ui::TestDriver::tap(cell->sms_content);
    ui::TestDriver::settle();
    EXPECT_TRUE(ui::TestDriver::keyboardFrame().isEmpty());
    EXPECT_FALSE(cell->sms_content->textEdit()->hasFocus());
}

} // namespace

/*
 * Exercises the list of joined classes against canned server replies: what its rows show, and what
 * quitting, changing a remark or editing a password sends and reloads. openJoined() puts the
 * screen up and waits for its getmemberlistbyuid request; tests then tap controls on a row fetched
 * with cell() and look at the recorded requests, the overlay text and the stored count. Request
 * totals run from the start of a test, so a reload shows up as a second getmemberlistbyuid. A
 * reply that differs from the default must be set before the action that asks for it.
 */
#include "ClassesTest.h"

#include "support/SideDoor.h"

#include "classes/AddClassViewController.h"
#include "classes/EditClassPasswordViewController.h"
#include "foundation/alerts/BlockTextPromptAlertView.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/text/TextField.h"
#include "platform/ui/core/Window.h"
#include "platform/ui/core/PhoneWindow.h"

#include <QJsonArray>

using ui::TestDriver;

namespace {

class JoinedClassesTest : public classestest::ClassesTest {
protected:
    // Sets showJoinedClass before open(), so the screen already has its mode when it appears. The
    // wait is an EXPECT because gtest's ASSERT macros need a void function; on a timeout the test
    // records the failure and carries on with the returned screen.
    AddClassViewController* openJoined()
    {
        auto* screen = new AddClassViewController;
        screen->showJoinedClass = true;
        open(screen);
        EXPECT_TRUE(untilRequests(QStringLiteral("getmemberlistbyuid")));
        return screen;
    }
    // Gives null when the row has no cell or the cell is of another type, so a caller that
    // dereferences the result relies on the row existing.
    JoinedClassCell* cell(AddClassViewController* s, int row)
    {
        return qobject_cast<JoinedClassCell*>(s->joinedClassesTableView->cellForRow(ui::IndexPath{0, row}));
    }
    static int schoolCount() { return int(platform::UserDefaults::standard().integerForKey(QStringLiteral("schoolinfolist"))); }
    //! The remark prompt's field, typed into, and "确定" pressed.
    void remark(AddClassViewController* s, const QString& text)
    {
        // A failed ASSERT in this helper returns from the helper only; the calling test goes on to
        // its next line.
        ASSERT_TRUE(TestDriver::tap(cell(s, 0)->modifyBtn));
        advance(0.5);
        // The field is recognised by the remark it starts with, that of row 0, so this text must
        // match the fixture's first row.
        auto* field = TestDriver::find<ui::TextField>(nullptr, [](ui::TextField* f) {
            return f->text() == QStringLiteral("小明爸爸");
        });
        ASSERT_NE(field, nullptr);
        // Clearing first keeps the old remark out of the new one. With an empty text nothing is
        // pasted, and the cleared field itself is the empty input.
        TestDriver::clear(field);
        if (!text.isEmpty())
            TestDriver::paste(field, text); // one insertion, as a person pastes it
        ASSERT_TRUE(TestDriver::tapText(QStringLiteral("确定")));
        advance(1);
    }
};

// Three member kinds share one cell type: a parent row offers its remark, a head teacher row puts
// the class password in the same labels, and a subject teacher row hides both label and button.
TEST_F(JoinedClassesTest, RowsByMemberKind)
{
    AddClassViewController* s = openJoined();
    ASSERT_EQ(s->joinedClasses.size(), 3);
    EXPECT_EQ(TestDriver::navigationTitle(nav()), QStringLiteral("我的班级"));
    ui::TableView* table = s->joinedClassesTableView;
    // Heights 160 and 120, plus 5 on every row but the last.
    EXPECT_EQ(table->rectForRow(ui::IndexPath{0, 0}).height(), 165);
    EXPECT_EQ(table->rectForRow(ui::IndexPath{0, 1}).height(), 165);
    EXPECT_EQ(table->rectForRow(ui::IndexPath{0, 2}).height(), 120);
    EXPECT_TRUE(TestDriver::showsText(QStringLiteral("已加班级"), table)); // the section's drawn header

    JoinedClassCell* parent = cell(s, 0);
    ASSERT_NE(parent, nullptr);
    EXPECT_EQ(parent->classInfoLabel->text(), QStringLiteral("一年级一班"));
    EXPECT_EQ(parent->remarkLabel->text(), QStringLiteral("备注信息："));
    EXPECT_EQ(parent->remarkInfoLabel->text(), QStringLiteral("小明爸爸"));
    EXPECT_EQ(parent->modifyBtn->currentTitle(), QStringLiteral("修改备注"));
    EXPECT_FALSE(parent->strip()->isHiddenView());
    // The strip starts where the 160 of content ends and fills the extra 5, which gives the row
    // height of 165.
    EXPECT_EQ(parent->strip()->frame().y(), 160);

    JoinedClassCell* head = cell(s, 1);
    EXPECT_EQ(head->remarkLabel->text(), QStringLiteral("班级口令："));
    EXPECT_EQ(head->remarkInfoLabel->text(), QStringLiteral("654321"));
    EXPECT_EQ(head->modifyBtn->currentTitle(), QStringLiteral("编辑口令"));

    JoinedClassCell* other = cell(s, 2);
    EXPECT_EQ(other->typeInfoLabel->text(), QStringLiteral("任课老师(数学)"));
    EXPECT_TRUE(other->remarkLabel->isHiddenView());
    EXPECT_TRUE(other->modifyBtn->isHiddenView());
    EXPECT_TRUE(other->strip()->isHiddenView()); // last row
    // Though hidden, the strip is still placed at 120, just below the last row's own height.
    EXPECT_EQ(other->strip()->frame().y(), 120);
    EXPECT_TRUE(s->m_noClassLabel->isHiddenView());
    screenshot(QStringLiteral("classes-joined-list"));
}

TEST_F(JoinedClassesTest, EmptyListShowsTheNoClassText)
{
    // Code "0" with an empty array is a successful load without rows, not a failure. It has to be
    // in place before openJoined() sends the request.
    server().setReply(QStringLiteral("getmemberlistbyuid"), QJsonObject{{"code", "0"}, {"classinfolist", QJsonArray()}});
    AddClassViewController* s = openJoined();
    EXPECT_TRUE(s->joinedClassesTableView->isHiddenView());
    EXPECT_FALSE(s->m_noClassLabel->isHiddenView());
    EXPECT_EQ(s->m_noClassLabel->text(), QStringLiteral("您还没有加入班级"));
    // Back on the joined list closes the screen.
    ASSERT_TRUE(TestDriver::tapNavigationBarButton(nav(), QStringLiteral("返回")));
    TestDriver::settle();
    EXPECT_EQ(top(), root_);
}

// Two ways to fail: a reply with a non-zero code shows the server's own msg, while an HTTP error
// shows a fixed text.
TEST_F(JoinedClassesTest, RefusedAndFailedLoadsSayWhy)
{
    server().setReply(QStringLiteral("getmemberlistbyuid"), QJsonObject{{"code", "1"}, {"msg", "会话已过期"}});
    openJoined();
    EXPECT_EQ(overlayText(), QStringLiteral("会话已过期"));
    server().setFixture(QStringLiteral("getmemberlistbyuid"), QJsonObject{{"loopback", QJsonObject{{"status", 500}}}});
    auto* again = new AddClassViewController;
    open(again);
    // The first screen's load is counted too, so the second screen's request brings the total to
    // 2.
    ASSERT_TRUE(untilRequests(QStringLiteral("getmemberlistbyuid"), 2));
    EXPECT_TRUE(until([] { return overlayText() == QStringLiteral("请求出错，请稍后再试"); }));
}

TEST_F(JoinedClassesTest, QuitAsksFirstThenLowersTheCountAndReloadsQuietly)
{
    AddClassViewController* s = openJoined();
    ASSERT_TRUE(TestDriver::tap(cell(s, 1)->exitBtn));
    ASSERT_NE(TestDriver::currentAlert(), nullptr);
    EXPECT_EQ(TestDriver::currentAlert()->message(), QStringLiteral("您确定要退出该班级吗？"));
    ASSERT_TRUE(TestDriver::tapAlertButton(0)); // 取消
    advance(1);
    // Cancelling must leave the server untouched; the same row is then tapped again and confirmed.
    EXPECT_EQ(requestsTo(QStringLiteral("quitclass")), 0);

    ASSERT_TRUE(TestDriver::tap(cell(s, 1)->exitBtn));
    ASSERT_TRUE(TestDriver::tapAlertButton(1)); // 确定
    ASSERT_TRUE(untilRequests(QStringLiteral("quitclass")));
    EXPECT_EQ(lastTo(QStringLiteral("quitclass")).formValue(QStringLiteral("memberid")), QStringLiteral("9002"));
    EXPECT_EQ(lastTo(QStringLiteral("quitclass")).formValue(QStringLiteral("membertype")), QStringLiteral("2"));
    ASSERT_TRUE(untilRequests(QStringLiteral("getmemberlistbyuid"), 2));
    // The count goes from 1 to 0 on a successful quit; the forced-offline test below expects it to
    // stay at 1.
    EXPECT_EQ(schoolCount(), 0);
    EXPECT_EQ(overlayText(), QStringLiteral("您已成功退出该班级！")); // not replaced by the loading overlay
    EXPECT_FALSE(s->showLoadingView);
}

// A reply with code "S2" must not count as a quit: the stored count stays at 1 and the list is not
// loaded again, so the only list request is the one from opening.
TEST_F(JoinedClassesTest, ForcedOfflineReplyIsNoQuit)
{
    server().setReply(QStringLiteral("quitclass"), QJsonObject{{"code", "S2"}, {"msg", "您的账号在别处登录"}});
    AddClassViewController* s = openJoined();
    ASSERT_TRUE(TestDriver::tap(cell(s, 0)->exitBtn));
    ASSERT_TRUE(TestDriver::tapAlertButton(1));
    ASSERT_TRUE(untilRequests(QStringLiteral("quitclass")));
    EXPECT_EQ(schoolCount(), 1);
    EXPECT_EQ(requestsTo(QStringLiteral("getmemberlistbyuid")), 1);
}

TEST_F(JoinedClassesTest, RemarkChecksLengthAndEmojiBeforeSending)
{
    AddClassViewController* s = openJoined();
    // Nine characters is one over the limit of eight. Both emoji cases are only four UTF-16 units
    // long, so the length check cannot be what refuses them: the face takes two units, and the
    // keycap is a plain 1 followed by the combining mark U+20E3.
    const std::pair<QString, QString> refused[] = {
        {QStringLiteral(""), QStringLiteral("备注不能为空或是超过8个字")},
        {QStringLiteral("一二三四五六七八九"), QStringLiteral("备注不能为空或是超过8个字")},
        {QString::fromUtf8("爸爸😀"), QStringLiteral("不支持输入表情符号")},
        {QStringLiteral("爸爸1") + QChar(0x20E3), QStringLiteral("不支持输入表情符号")},
    };
    for (const auto& [text, message] : refused) {
        remark(s, text);
        EXPECT_EQ(overlayText(), message) << qPrintable(text);
        EXPECT_EQ(requestsTo(QStringLiteral("editmembername")), 0) << qPrintable(text);
        advance(3);
    }
    remark(s, QStringLiteral(" 小明的爸爸呀 ")); // 8 units, sent as typed
    ASSERT_TRUE(untilRequests(QStringLiteral("editmembername")));
    // The leading and trailing spaces count towards the eight units and reach the server
    // untrimmed.
    EXPECT_EQ(lastTo(QStringLiteral("editmembername")).formValue(QStringLiteral("groupmembername")),
              QStringLiteral(" 小明的爸爸呀 "));
    EXPECT_EQ(lastTo(QStringLiteral("editmembername")).formValue(QStringLiteral("memberid")), QStringLiteral("9001"));
    ASSERT_TRUE(untilRequests(QStringLiteral("getmemberlistbyuid"), 2));
    EXPECT_EQ(overlayText(), QStringLiteral("备注信息修改成功！"));
}

// Called directly, the setter skips the prompt's length check: ten characters are sent as they
// are. Row 1 is a head teacher row and row 7 lies beyond the three loaded, so neither may send
// anything.
TEST_F(JoinedClassesTest, UnusedRemarkSetterSendsOnlyForParentRows)
{
    AddClassViewController* s = openJoined();
    testsupport::sideDoor("no control calls this setter: it is reached only by name", [&] {
        s->modifyRemarkOrPassword(1, QStringLiteral("x"));
        s->modifyRemarkOrPassword(7, QStringLiteral("x"));
        s->modifyRemarkOrPassword(0, QStringLiteral("一二三四五六七八九十"));
    });
    ASSERT_TRUE(untilRequests(QStringLiteral("editmembername")));
    // One request in total, carrying row 0's text, shows that the two earlier calls sent nothing.
    EXPECT_EQ(requestsTo(QStringLiteral("editmembername")), 1);
    EXPECT_EQ(lastTo(QStringLiteral("editmembername")).formValue(QStringLiteral("groupmembername")),
              QStringLiteral("一二三四五六七八九十"));
}

// Saving the unchanged password reloads the list while the editor is still on top; the editor
// leaves the screen only afterwards. The check on top() must therefore come before time is
// advanced.
TEST_F(JoinedClassesTest, HeadTeacherOpensThePasswordEditorAndItsSaveReloadsTheList)
{
    AddClassViewController* s = openJoined();
    ASSERT_TRUE(TestDriver::tap(cell(s, 1)->modifyBtn));
    TestDriver::settle();
    auto* editor = qobject_cast<EditClassPasswordViewController*>(top());
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->dic.value(QStringLiteral("classid")).toString(), QStringLiteral("5002"));
    EXPECT_EQ(editor->pwdLabel->text(), QStringLiteral("654321"));
    ASSERT_TRUE(TestDriver::tap(editor->saveButton));
    ASSERT_TRUE(untilRequests(QStringLiteral("getmemberlistbyuid"), 2)); // told at once
    EXPECT_EQ(top(), editor);
    advance(2.1);
    TestDriver::settle();
    EXPECT_EQ(top(), s);
}

} // namespace

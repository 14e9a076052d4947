/*
 * Drives the notice composer and the reply screen through taps, keys and the time picker, then
 * checks the forms that reach the test server. The fixtures write the kind, recipients or sender
 * into the stored keys before they build a screen, because the screens take their input from
 * there. A typical test types a text, puts the keyboard away, taps send, waits for the request,
 * and then lets the virtual clock run until the screen has left the navigation stack. The picker
 * tests add a presented navigation controller whose confirmed or cancelled time must show up in
 * the request date. Loops that build several screens reset the shared state between rounds.
 */
#include "NoticesTest.h"

#include "foundation/hud/LoadingClass.h"
#include "foundation/pickers/DateTimeViewController.h"
#include "notices/NoticeComposers.h"
#include "notices/NoticeSupport.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Keyboard.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/overlays/ProgressOverlay.h"
#include "platform/testing/TestDriver.h"
#include "support/PhoneSizes.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTest>

namespace {

using namespace notices;
using noticestest::NoticesTest;

class ComposerTest : public NoticesTest {
protected:
    // Opens a composer of the given kind for two fixed recipients. The keys are stored before the
    // controller is created, so a test that needs other values has to change them after this call
    // or build the controller itself. The plain root below it is what remains when the composer
    // pops, which is why tests expect a count of 1 after leaving.
    NewSMSViewController* compose(const QString& kind, const QString& classId = {})
    {
        set(keys::sendsms_type, kind);
        set(keys::select_count, "2");
        set(keys::select_userID, "501,504");
        set(keys::select_userName, "刘洋家长,周舟家长");
        auto* c = new NewSMSViewController;
        // Only a null id is skipped, so the default argument leaves the controller's classId
        // untouched while an explicit empty string would still be assigned.
        if (!classId.isNull())
            c->classId = classId;
        showRoot(new ui::ViewController);
        push(c);
        return c;
    }
    //! Into the text view by a tap, then everything selected and deleted by keys.
    static void emptyByKeys(ui::TextView* tv)
    {
        // A failed ASSERT returns from this helper only; the calling test goes on and fails at its
        // own later checks.
        ASSERT_TRUE(ui::TestDriver::tap(tv));
        ui::TestDriver::key(tv->textEdit(), Qt::Key_A, Qt::ControlModifier);
        ui::TestDriver::key(tv->textEdit(), Qt::Key_Backspace);
    }
    //! The clipboard's road into the focused text view (Ctrl+V).
    static void pasteByKeys(ui::TextView* tv, const QString& text)
    {
        QGuiApplication::clipboard()->setText(text);
        ui::TestDriver::key(tv->textEdit(), Qt::Key_V, Qt::ControlModifier);
    }
    //! The composer's drawn back button.
    void tapBack() { ASSERT_TRUE(ui::TestDriver::tap(ui::TestDriver::navigationBarButtons(nav_).value(0))); }
    void reappear()
    {
        push(new ui::ViewController);
        nav_->popViewController(false);
        settle();
    }
};

TEST_F(ComposerTest, EachKindSendsWithItsOperationAndScope)
{
    set(keys::SendGroupSMS_SchoolID, "301");
    set(keys::allTeacher_schoolID, "302");
    set(keys::sms_gourp_id, "801");
    set(keys::sms_gourp_schoolid, "301");
    // One row for each notice kind. The form column lists the fields that matter for that kind,
    // while the fields common to the kinds are checked once in the loop.
    const struct {
        const char* kind;
        const char* title;
        const char* path;
        // The stored key that is set to "1" before sending and must fall back to "0" once the
        // notice has gone out.
        const char* flag;
        QList<QPair<QString, QString>> form;
    } cases[] = {
        {"1", "班级通知", "sendclasssms", "classsend", {{"classid", "12"}, {"memberids", "501,504"}}},
        {"2", "群发家长通知", "sendgradeclasssms", "PersonGroup",
         {{"classids", "501,504"}, {"schoolid", "301"}, {"needreply", "YES"}}},
        {"3", "群发办公通知", "sendschteachersms", "allteachersend", {{"teacherids", "501,504"}, {"schoolid", "302"}}},
        {"4", "办公通知", "sendgroupsms", "groupteachersend",
         {{"memberids", "501,504"}, {"groupid", "801"}, {"schoolid", "301"}, {"msgtype", "TEACHER"}}},
        {"6", "学生分组通知", "sendgroupsms", "groupteachersend", {{"msgtype", "STUDENT"}}},
        {"5", "本班教师通知", "sendteacherclasssms", "myclassteachersend", {{"classid", "12"}, {"teacherids", "501,504"}}},
        {"10", "联系老师", "sendcontectteachersms", "myclassteachersend", {{"classid", "12"}, {"teacherids", "501,504"}}},
    };
    for (const auto& c : cases) {
        set(c.flag, "1");
        set(keys::classsend, "1");
        NewSMSViewController* composer = compose(c.kind, "12");
        EXPECT_EQ(ui::TestDriver::navigationTitle(nav_), c.title);
        // Read after the composer has opened, because an unscheduled notice sends this stored
        // moment as its request date, not the moment of the tap on send.
        const QString loaded = value(keys::send_SMS_Time);
        ASSERT_TRUE(ui::TestDriver::type(composer->descTextView, "明天开会"));
        // Kinds 4 and 6 share sendgroupsms, so the requests are counted from here. For kind 6 the
        // path has already been asked once, and a plain wait for one request would be satisfied by
        // kind 4's.
        const int asked = requestsTo(c.path);
        composer->view()->endEditing(true); // the keyboard goes, the send button shows
        ui::TestDriver::settle();
        ASSERT_TRUE(ui::TestDriver::tap(composer->mSendBtn));
        // The tap's own result is not checked; the request count further down shows that it added
        // nothing.
        ui::TestDriver::tap(composer->mSendBtn); // a second tap while sending sends nothing more
        ASSERT_TRUE(waitFor(c.path, asked + 1));
        for (const auto& [key, v] : c.form)
            EXPECT_EQ(form(c.path, key), v) << c.kind << " " << key.toStdString();
        EXPECT_EQ(form(c.path, "smscontent"), "明天开会");
        EXPECT_EQ(form(c.path, "userid"), "2001");
        EXPECT_EQ(form(c.path, "requestdate"), loaded);
        EXPECT_EQ(form(c.path, "reserveflag"), "0");
        EXPECT_EQ(form(c.path, "syncsmsflag"), "0");
        // The flag falls only after the request has been seen by the server, so it is polled
        // instead of read at once.
        ASSERT_TRUE(until([&] { return value(c.flag) == "0"; })) << c.kind;
        replies();
        EXPECT_EQ(requestsTo(c.path), asked + 1) << c.kind;
        // Kind 2 resets only its own flag.
        EXPECT_EQ(value(keys::classsend), QString(c.kind) == "1" ? "0" : "1") << c.kind;
        // The composer does not leave at once; a second of virtual time passes before the stack is
        // expected to hold the root alone.
        advance(1.0);
        settle();
        EXPECT_TRUE(platform::UserDefaults::standard().boolForKey(keys::SendMsgOk));
        EXPECT_EQ(nav_->count(), 1);
        // Cleared so that the next round's check can only pass through its own send.
        platform::UserDefaults::standard().setBool(false, keys::SendMsgOk);
    }
}

// Walks one text view through its limits in turn, emptying it by keys between the steps. The
// length rule goes by where a change starts: position 119 is still accepted and position 120 is
// refused. A long paste that starts earlier is let in and then shortened.
TEST_F(ComposerTest, TypingRulesKeepTheNoticeShortAndPlain)
{
    NewSMSViewController* c = compose("1", "12");
    ui::TextView* tv = c->descTextView;
    ASSERT_TRUE(ui::TestDriver::type(tv, QString(119, QLatin1Char('a'))));
    EXPECT_TRUE(ui::TestDriver::type(tv, "b")); // position 119
    EXPECT_EQ(tv->text().size(), 120);
    // The counter shows what is left of 120, so a full text reads 0.
    EXPECT_EQ(c->textnum->text(), "还可输入0字");
    EXPECT_FALSE(ui::TestDriver::type(tv, "c")); // position 120
    EXPECT_EQ(tv->text().size(), 120);
    // The refused character also takes the focus away. The reply screen differs here and keeps its
    // keyboard at the limit.
    EXPECT_FALSE(tv->isFirstResponder());

    // A paste at 100 goes in and is cut back to 120.
    emptyByKeys(tv);
    ASSERT_TRUE(ui::TestDriver::type(tv, QString(100, QLatin1Char('a'))));
    // 100 characters plus 50 pasted would make 150; the last 30 of the paste are cut and the 20
    // that fit stay.
    pasteByKeys(tv, QString(50, QLatin1Char('p')));
    EXPECT_EQ(tv->text(), QString(100, QLatin1Char('a')) + QString(20, QLatin1Char('p')));
    EXPECT_EQ(c->textnum->text(), "还可输入0字");

    // A typed line break closes the keyboard and does not go in.
    emptyByKeys(tv);
    ASSERT_TRUE(ui::TestDriver::type(tv, "abc"));
    ui::TestDriver::key(tv->textEdit(), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    EXPECT_EQ(tv->text(), "abc");
    EXPECT_FALSE(tv->isFirstResponder());

    // The emoji keyboard refuses every change.
    ui::Keyboard::setPrimaryLanguage("emoji");
    EXPECT_FALSE(ui::TestDriver::type(tv, "x"));
    EXPECT_EQ(tv->text(), "abc");
    EXPECT_EQ(overlayText(), "不支持输入表情符号");
    // The language is set on the keyboard class, not on this text view, so it must be put back or
    // the typing below would be refused as well.
    ui::Keyboard::setPrimaryLanguage("zh-Hans");

    // "插入姓名" puts the name token in at the cursor while the text stays under 120.
    emptyByKeys(tv);
    // The token is 6 characters long and the result must stay below 120. With 113 characters it
    // ends at 119 and goes in; with 114 it would reach exactly 120, so the text further down stays
    // unchanged.
    ASSERT_TRUE(ui::TestDriver::type(tv, QString(113, QLatin1Char('a'))));
    // Ctrl+Home and three steps right put the cursor at index 3, so the token found there proves
    // that it is inserted at the cursor and not appended.
    ui::TestDriver::key(tv->textEdit(), Qt::Key_Home, Qt::ControlModifier);
    for (int i = 0; i < 3; ++i)
        ui::TestDriver::key(tv->textEdit(), Qt::Key_Right);
    ASSERT_TRUE(ui::TestDriver::tap(c->label_name));
    EXPECT_EQ(tv->text().mid(3, 6), "%name%");
    emptyByKeys(tv);
    ASSERT_TRUE(ui::TestDriver::type(tv, QString(114, QLatin1Char('a'))));
    ASSERT_TRUE(ui::TestDriver::tap(c->label_name));
    EXPECT_EQ(tv->text().size(), 114);
}

TEST_F(ComposerTest, SendIsReachedByATapBesideTheTextOrAReturn)
{
    // The keyboard covers "发送"; what closes it, as the composer's rules say.
    const struct {
        const char* how;
        std::function<void(NewSMSViewController*)> close;
    } ways[] = {
        {"a tap beside the text", [](NewSMSViewController* c) { ui::TestDriver::tap(c->textnum); }},
        {"Return", [](NewSMSViewController* c) { QTest::keyClick(c->descTextView->textEdit(), Qt::Key_Return); }},
        {"换行", [](NewSMSViewController*) { ui::TestDriver::tapAt(ui::Keyboard::returnKeyFrame().center()); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        // Clears the kit's state left by the round before, so each way starts from a freshly built
        // screen.
        ui::TestDriver::resetKit();
        NewSMSViewController* c = compose("1", "12");
        ASSERT_TRUE(ui::TestDriver::tap(c->descTextView));
        ASSERT_TRUE(ui::TestDriver::type(c->descTextView, "明天春游"));
        settle();
        ASSERT_FALSE(ui::TestDriver::keyboardFrame().isEmpty());
        // Out of sight under the keys (a finger there would type on the space bar).
        EXPECT_FALSE(ui::TestDriver::isOnScreen(c->mSendBtn)) << "under the keyboard";
        way.close(c);
        settle();
        EXPECT_TRUE(ui::TestDriver::keyboardFrame().isEmpty());
        // None of the ways may alter the text; in particular, Return must not leave a line break
        // in it.
        EXPECT_EQ(c->descTextView->text(), "明天春游");
        ASSERT_TRUE(ui::TestDriver::tap(c->mSendBtn));
        ASSERT_TRUE(waitFor("sendclasssms"));
        // The wait above asks for the first sendclasssms request, so the recorded ones are dropped
        // or the next round would pass on this round's request.
        server().clearRequests();
        replies();
        settle(2);
    }
}

TEST_F(ComposerTest, RefusesEmptyAndEmojiTextsAtSend)
{
    NewSMSViewController* c = compose("1", "12");
    // Nothing has been typed yet, so no keyboard covers the button and it can be tapped directly.
    ASSERT_TRUE(ui::TestDriver::tap(c->mSendBtn));
    EXPECT_EQ(overlayText(), "内容不能为空！");
    // With an ordinary keyboard language the emoji gets through typing. The check at send is
    // therefore a second one, independent of the refusal while typing.
    ASSERT_TRUE(ui::TestDriver::type(c->descTextView, QString::fromUtf8("开会\xF0\x9F\x98\x80")));
    ASSERT_TRUE(ui::TestDriver::tap(c->textnum)); // beside the text: the keyboard goes
    settle();
    ASSERT_TRUE(ui::TestDriver::tap(c->mSendBtn));
    EXPECT_EQ(overlayText(), "不支持输入表情符号");
    // The count is taken after the replies are handled, so that a late request would still be
    // noticed.
    replies();
    EXPECT_EQ(requestsTo("sendclasssms"), 0);
}

// Through the picker as a person uses it: a confirmed time schedules the
// notice; cancelling the picker later sends it unscheduled, still with the
// moment last confirmed as its request date.
TEST_F(ComposerTest, AChosenTimeIsSentAsScheduledAndACancelKeepsTheLastConfirmedMoment)
{
    NewSMSViewController* c = compose("1", "12");
    EXPECT_TRUE(c->time_lab->isHidden());
    // Returns null when no picker came up. It uses EXPECT because ASSERT needs a function
    // returning void, so callers have to assert the pointer themselves before using it.
    const auto openPicker = [&]() -> ui::NavigationController* {
        EXPECT_TRUE(ui::TestDriver::tap(c->time_bt));
        settle();
        // The picker may be presented by the composer or by its navigation controller, so both are
        // asked.
        ui::ViewController* shown = c->presentedViewController() ? c->presentedViewController() : nav_->presentedViewController();
        auto* pickerNav = qobject_cast<ui::NavigationController*>(shown);
        EXPECT_TRUE(pickerNav && qobject_cast<DateTimeViewController*>(pickerNav->topViewController()));
        return pickerNav;
    };
    ui::NavigationController* pickerNav = openPicker();
    ASSERT_TRUE(pickerNav);
    auto* picker = qobject_cast<DateTimeViewController*>(pickerNav->topViewController());
    const QDateTime chosen(QDate(2026, 12, 20), QTime(8, 30));
    picker->dayPicker()->spinTo(chosen);
    picker->timePicker()->spinTo(chosen);
    ASSERT_TRUE(ui::TestDriver::tapNavigationBarButton(pickerNav, QStringLiteral("确定")));
    settle();
    ASSERT_FALSE(c->presentedViewController() || nav_->presentedViewController());
    EXPECT_FALSE(c->time_lab->isHidden());
    // The label stops at the minute, while the form carries the same moment with seconds as
    // 08:30:00.
    EXPECT_EQ(c->time_lab->text(), "2026-12-20 08:30");
    ASSERT_TRUE(ui::TestDriver::type(c->descTextView, "定时通知"));
    ASSERT_TRUE(ui::TestDriver::tap(c->mSendBtn));
    ASSERT_TRUE(waitFor("sendclasssms"));
    EXPECT_EQ(form("sendclasssms", "requestdate"), "2026-12-20 08:30:00");
    EXPECT_EQ(form("sendclasssms", "reserveflag"), "1");
    // The first composer is allowed to finish and leave before a second one is opened.
    replies();
    advance(1.0);
    settle();

    // Chosen again, then the picker cancelled: no time shows, the notice is
    // not scheduled, and the request date is the moment confirmed.
    c = compose("1", "12");
    pickerNav = openPicker();
    ASSERT_TRUE(pickerNav);
    picker = qobject_cast<DateTimeViewController*>(pickerNav->topViewController());
    const QDateTime second(QDate(2026, 12, 21), QTime(9, 15));
    picker->dayPicker()->spinTo(second);
    picker->timePicker()->spinTo(second);
    ASSERT_TRUE(ui::TestDriver::tapNavigationBarButton(pickerNav, QStringLiteral("确定")));
    settle();
    EXPECT_EQ(c->time_lab->text(), "2026-12-21 09:15");
    // Time moves on between confirming and cancelling, yet the request date below must still be
    // 09:15:00 and follow neither the clock nor the cancel.
    advance(30);
    pickerNav = openPicker();
    ASSERT_TRUE(pickerNav);
    ASSERT_TRUE(ui::TestDriver::tapNavigationBarButton(pickerNav, QStringLiteral("取消")));
    settle();
    ASSERT_FALSE(c->presentedViewController() || nav_->presentedViewController());
    EXPECT_TRUE(c->time_lab->isHidden());
    // With no time chosen the title takes the place of the time label again.
    EXPECT_FALSE(c->time_title->isHidden());
    ASSERT_TRUE(ui::TestDriver::type(c->descTextView, "马上发"));
    ASSERT_TRUE(ui::TestDriver::tap(c->mSendBtn));
    // The request from the first half is still recorded, so this one has to be waited for as the
    // second.
    ASSERT_TRUE(waitFor("sendclasssms", 2));
    EXPECT_EQ(form("sendclasssms", "reserveflag"), "0");
    EXPECT_EQ(form("sendclasssms", "requestdate"), "2026-12-21 09:15:00");
}

//! The send-time picker on the two small phone sizes.
class SendTimePickerTest : public testsupport::OnPhoneSize<ComposerTest> {
protected:
    //! Where the hour wheel's centre line stands on the screen.
    static ui::Point hourWheel(DateTimeViewController* picker)
    {
        // The time picker has two wheels side by side, so a quarter of its width is the middle of
        // the left one. At a width of 320 that is 80 from its left edge.
        const ui::Rect r = ui::TestDriver::screenFrame(picker->timePicker());
        return ui::Point(r.left() + r.width() / 4, r.center().y());
    }
};

TEST_P(SendTimePickerTest, TheWheelsAndTheWarningStandOnTheScreenBelowTheBar)
{
    NewSMSViewController* c = compose("1", "12");
    ASSERT_TRUE(ui::TestDriver::tap(c->time_bt));
    settle();
    ui::ViewController* shown = c->presentedViewController() ? c->presentedViewController() : nav_->presentedViewController();
    auto* pickerNav = qobject_cast<ui::NavigationController*>(shown);
    ASSERT_NE(pickerNav, nullptr);
    auto* picker = qobject_cast<DateTimeViewController*>(pickerNav->topViewController());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(ui::TestDriver::navigationTitle(pickerNav), "定时发送");

    const double barBottom = ui::TestDriver::screenFrame(pickerNav->navigationBar()).bottom();
    // The parameter is the phone size itself, so the lower limit follows the size under test.
    const double screenBottom = GetParam().height();
    const ui::Rect day = ui::TestDriver::screenFrame(picker->dayPicker());
    const ui::Rect time = ui::TestDriver::screenFrame(picker->timePicker());
    // The three checks stack the layout from top to bottom: bar, day wheels, time wheels, screen
    // edge. The gap allowed between the two pickers is where the warning has to fit later on.
    EXPECT_GE(day.top(), barBottom);
    EXPECT_LE(day.bottom(), time.top());
    EXPECT_LE(time.bottom(), screenBottom) << "the time wheel is cut";
    EXPECT_EQ(picker->timePicker()->wheelTexts().size(), 2);

    // An hour back is in the past: "确定" shows the warning, on the screen
    // between the wheels, and the picker stays.
    ui::TestDriver::scrollWheel(hourWheel(picker), 1);
    // In "yyyy-MM-dd HH:mm" text the hour starts at index 11 and is two characters long.
    EXPECT_EQ(picker->chosenMoment().mid(11, 2), "09");
    ASSERT_TRUE(ui::TestDriver::tapNavigationBarButton(pickerNav, QStringLiteral("确定")));
    settle();
    // A refused moment must leave the picker presented, so that the person can correct it.
    EXPECT_NE(c->presentedViewController() ? c->presentedViewController() : nav_->presentedViewController(), nullptr);
    ASSERT_TRUE(ui::TestDriver::showsText(QStringLiteral("请选择晚于当前时间的时间")));
    const ui::Rect warning = ui::TestDriver::screenFrame(picker->notice_label);
    EXPECT_GE(warning.top(), day.bottom());
    EXPECT_LE(warning.bottom(), time.top());

    // An hour ahead is taken, and the composer shows it.
    ui::TestDriver::scrollWheel(hourWheel(picker), -2);
    ASSERT_TRUE(ui::TestDriver::tapNavigationBarButton(pickerNav, QStringLiteral("确定")));
    settle();
    EXPECT_EQ(c->presentedViewController() ? c->presentedViewController() : nav_->presentedViewController(), nullptr);
    EXPECT_EQ(c->time_lab->text().mid(11, 2), "11");
}

INSTANTIATE_TEST_SUITE_P(PhoneSizes, SendTimePickerTest, ::testing::Values(QSize(320, 480), QSize(320, 568)),
                         testsupport::phoneSizeName);

// The kind decides which controls show and whose name the token stands for: a parent's for kind 2,
// a teacher's for kind 5. The reply switch shows for kind 2 and is hidden for kind 5.
TEST_F(ComposerTest, KindsDecideTheTokenAndTheReplyCheck)
{
    NewSMSViewController* c = compose("2");
    EXPECT_FALSE(c->synchBtn->isHidden());
    EXPECT_EQ(c->tipsLabel->text(), "(代表家长姓名)");
    EXPECT_EQ(c->select_count->titleForState(ui::StateNormal), "已添加2个发送对象");
    // The first tap gives "NO", so the reply starts out as wanted. This agrees with the needreply
    // value "YES" that kind 2 sends when the switch is not touched.
    ASSERT_TRUE(ui::TestDriver::tap(c->synchBtn));
    EXPECT_EQ(c->m_needReply, "NO");
    ASSERT_TRUE(ui::TestDriver::tap(c->synchBtn));
    EXPECT_EQ(c->m_needReply, "YES");

    c = compose("5");
    EXPECT_TRUE(c->synchBtn->isHidden());
    EXPECT_EQ(c->tipsLabel->text(), "(代表教师姓名)");
    EXPECT_FALSE(c->mSecondLab->isHidden());
    EXPECT_TRUE(c->placholdLab->isHidden());

    EXPECT_TRUE(compose("10")->label_name->isHidden());
    // Opened before any recipient was chosen (no count stored): none, not "(null)".
    platform::UserDefaults::standard().removeObjectForKey(keys::select_count);
    // Built by hand because compose() would store a count of "2" again and hide the case being
    // tested.
    auto* none = new NewSMSViewController;
    push(none);
    EXPECT_EQ(none->select_count->titleForState(ui::StateNormal), "已添加0个发送对象");
    // The name button depends on the account as well as on the kind: kind 1 shows it in the typing
    // test, but not for this login.
    logIn("1001", "P_USER");
    EXPECT_TRUE(compose("1")->label_name->isHidden());
}

// Leaving with an unsent text needs a confirmation. Unlike a successful send, it must not reset
// the kind's flag, so classsend is still "1" at the end.
TEST_F(ComposerTest, BackWithTextAsksAndLeavesTheFlagsAlone)
{
    set(keys::classsend, "1");
    NewSMSViewController* c = compose("1", "12");
    // The recipient button opens a panel with the stored names. It has to be dismissed before the
    // text view can be used.
    ASSERT_TRUE(ui::TestDriver::tap(c->select_count));
    EXPECT_TRUE(ui::TestDriver::showsText("收件人"));
    EXPECT_TRUE(ui::TestDriver::showsText("刘洋家长,周舟家长"));
    ui::TestDriver::tapAt(ui::TestDriver::screenFrame(c->view()).topLeft() + ui::Point(10, 100)); // beside the panel: it goes
    ASSERT_TRUE(ui::TestDriver::type(c->descTextView, "未发送"));
    tapBack();
    settle();
    ASSERT_NE(ui::TestDriver::currentAlert(), nullptr);
    EXPECT_TRUE(ui::TestDriver::showsText("尚有未发送内容，确认退出？"));
    // Button 1 confirms leaving; the stack then holds only the root.
    ASSERT_TRUE(ui::TestDriver::tapAlertButton(1));
    settle();
    EXPECT_EQ(nav_->count(), 1);
    EXPECT_EQ(value(keys::classsend), "1");
}

class ReplyTest : public NoticesTest {
protected:
    // Opens a reply to one fixed sender. As with the composer, the stored keys come first and a
    // plain root lies below, so a finished reply leaves a count of 1.
    ReceviceSMSViewController* reply()
    {
        set(keys::reply_username, "张老师");
        set(keys::reply_userid, "3001");
        set(keys::reply_smsid, "88");
        auto* r = new ReceviceSMSViewController;
        showRoot(new ui::ViewController);
        push(r);
        return r;
    }
};

// The prompt is real text inside the text view, so an empty check on the view alone would let it
// through. replyText() is what separates the prompt from what the person wrote.
TEST_F(ReplyTest, ThePlaceholderIsNeverSent)
{
    ReceviceSMSViewController* r = reply();
    EXPECT_EQ(r->select_count->titleForState(ui::StateNormal), "张老师");
    EXPECT_EQ(r->descTextView->text(), "请输入内容");
    ASSERT_TRUE(ui::TestDriver::tap(r->mSendBtn));
    EXPECT_TRUE(ui::TestDriver::showsText("内容不能为空！"));
    // Inserting the name replaces the prompt instead of joining it, so the reply is the token
    // alone.
    ASSERT_TRUE(ui::TestDriver::tapText("插入姓名", r->view()));
    EXPECT_EQ(r->replyText(), "%name%");
    replies();
    // Neither the refused tap nor the inserted name may have caused a request.
    EXPECT_EQ(requestsTo("sendreplysms"), 0);
}

TEST_F(ReplyTest, SendsToTheSenderAndGoesBackToTheDetail)
{
    set(keys::classsend, "1");
    ReceviceSMSViewController* r = reply();
    // Taken once the screen is open; without a chosen time this moment is sent as the request
    // date.
    const QString loaded = value(keys::send_SMS_Time);
    ASSERT_TRUE(ui::TestDriver::type(r->descTextView, "收到"));
    EXPECT_EQ(r->replyText(), "收到");
    ASSERT_TRUE(ui::TestDriver::tap(r->mSendBtn));
    ASSERT_TRUE(waitFor("sendreplysms"));
    EXPECT_EQ(form("sendreplysms", "touid"), "3001");
    EXPECT_EQ(form("sendreplysms", "receiveid"), "88");
    EXPECT_EQ(form("sendreplysms", "smscontent"), "收到");
    EXPECT_EQ(form("sendreplysms", "requestdate"), loaded);
    EXPECT_EQ(form("sendreplysms", "reserveflag"), "0");
    // A sent reply resets classsend too, and only once the answer has been handled, hence the
    // polling.
    ASSERT_TRUE(until([&] { return value(keys::classsend) == "0"; }));
    advance(1.0);
    settle();
    EXPECT_EQ(nav_->count(), 1);
    EXPECT_EQ(value(keys::sms_startTime_type), "0");
}

// A reply takes only the moment from the picker. It replaces the request date, but reserveflag
// stays "0", whereas the composer sends "1" after a confirmed time.
TEST_F(ReplyTest, AConfirmedTimeIsTheRequestDateOfAnUnscheduledReply)
{
    ReceviceSMSViewController* r = reply();
    ASSERT_TRUE(ui::TestDriver::tapText(QStringLiteral("定时发送"), r->send_view));
    settle();
    auto* shown = qobject_cast<ui::NavigationController*>(nav_->presentedViewController());
    // The chain stays null if nothing was presented or if another screen is on top, so a single
    // assertion covers both cases.
    auto* picker = shown ? qobject_cast<DateTimeViewController*>(shown->topViewController()) : nullptr;
    ASSERT_NE(picker, nullptr);
    // The day wheel turned to tomorrow, then "确定".
    picker->dayPicker()->setDate(picker->dayPicker()->date().addDays(1));
    // Read before confirming, while the picker is still up, to compare with the form later.
    const QString chosen = picker->chosenMoment();
    ASSERT_TRUE(ui::TestDriver::tapText(QStringLiteral("确定"), shown->view()));
    settle();
    ASSERT_EQ(nav_->presentedViewController(), nullptr);
    ASSERT_TRUE(ui::TestDriver::type(r->descTextView, "好的"));
    // At the limit the reply keeps the keyboard open.
    ASSERT_TRUE(ui::TestDriver::type(r->descTextView, QString(118, QLatin1Char('a'))));
    EXPECT_EQ(r->descTextView->text().size(), 120);
    EXPECT_FALSE(ui::TestDriver::type(r->descTextView, "b"));
    EXPECT_EQ(r->descTextView->text().size(), 120);
    EXPECT_TRUE(r->descTextView->isFirstResponder());
    ASSERT_TRUE(ui::TestDriver::tap(r->textnum)); // a tap on the input area puts the keyboard away
    settle();
    ASSERT_TRUE(ui::TestDriver::tap(r->mSendBtn));
    ASSERT_TRUE(waitFor("sendreplysms"));
    EXPECT_EQ(form("sendreplysms", "requestdate"), chosen);
    EXPECT_EQ(form("sendreplysms", "reserveflag"), "0") << "a reply is never a scheduled one";
}

// While the keyboard is up, the recipient and the text must both fit between the bar and the keys.
// Once it is gone, the send area must sit directly below the input area again and be free to tap.
TEST_F(ReplyTest, WhileTypingTheInputAreaStaysBelowTheBarAndReturnClosesTheKeyboard)
{
    const struct {
        const char* how;
        std::function<void(ReceviceSMSViewController*)> close;
    } ways[] = {
        {"Return", [](ReceviceSMSViewController* r) { QTest::keyClick(r->descTextView->textEdit(), Qt::Key_Return); }},
        {"换行", [](ReceviceSMSViewController*) { ui::TestDriver::tapAt(ui::Keyboard::returnKeyFrame().center()); }},
        {"a tap on the input area", [](ReceviceSMSViewController* r) { ui::TestDriver::tap(r->textnum); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        // Starts each way from clean kit state, so a keyboard left open by the round before cannot
        // affect the frames measured here.
        ui::TestDriver::resetKit();
        ReceviceSMSViewController* r = reply();
        ASSERT_TRUE(ui::TestDriver::tap(r->descTextView));
        ASSERT_TRUE(ui::TestDriver::type(r->descTextView, "收到"));
        settle();
        const double barBottom = ui::TestDriver::screenFrame(nav_->navigationBar()).bottom();
        const double keyboardTop = ui::TestDriver::keyboardFrame().top();
        // The recipient button stands for the top of the input area: if the area moved up too far
        // for the keyboard, this would slip under the bar first.
        const ui::Rect recipient = ui::TestDriver::screenFrame(r->select_count);
        EXPECT_GE(recipient.top(), barBottom) << "\"张老师\" shows below the bar";
        EXPECT_LE(ui::TestDriver::screenFrame(r->descTextView).bottom(), keyboardTop);
        EXPECT_GE(ui::TestDriver::screenFrame(r->descTextView).top(), barBottom);
        way.close(r);
        settle();
        EXPECT_TRUE(ui::TestDriver::keyboardFrame().isEmpty());
        EXPECT_EQ(r->replyText(), "收到");
        // Compares the two edges directly, so the send area may neither overlap the input area nor
        // leave a gap once the keyboard has gone.
        EXPECT_DOUBLE_EQ(ui::TestDriver::screenFrame(r->send_view).top(), ui::TestDriver::screenFrame(r->reply_txt).bottom());
        EXPECT_TRUE(ui::TestDriver::isOnScreen(r->mSendBtn));
        ASSERT_TRUE(ui::TestDriver::tap(r->mSendBtn)) << "nothing covers 发送";
        ASSERT_TRUE(waitFor("sendreplysms"));
        // Without this the next round's wait would be met by the request just sent.
        server().clearRequests();
        replies();
        settle(2);
    }
}

} // namespace

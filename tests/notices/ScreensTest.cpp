/*
 * Checks how a push message updates the notices tab, and draws the notice screens and recipient
 * pickers to pictures. The picture tests bring a screen into a telling state, wait for its rows,
 * then call shoot, which fails if no image comes out; how the image looks is not compared. Screens
 * get their input from fields set before the push or from keys in user defaults, so those lines
 * have to come first.
 */
#include "NoticesTest.h"

#include "notices/NoticeComposers.h"
#include "notices/NoticeDetails.h"
#include "notices/NoticeSupport.h"
#include "notices/RecipientPickers.h"
#include "notices/XxtPageViewController.h"
#include "platform/core/UserDefaults.h"
#include "platform/services/push/RemoteNotifications.h"
#include "platform/ui/core/Application.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/navigation/TabBarController.h"
#include "platform/testing/TestDriver.h"
#include "shell/AppDelegate.h"

#include <QDir>

namespace {

using namespace notices;
using noticestest::NoticesTest;

class ScreensTest : public NoticesTest {
protected:
    // The order matters: the transition ends first, then the replies come in, and the last 2.5
    // seconds outlast the messages and spinners those replies may have caused.
    void shoot(const QString& name)
    {
        settle();
        replies();
        settle(2.5); // messages and spinners gone
        EXPECT_FALSE(screenshotForReview(name).isNull()) << name.toStdString();
    }
    // Pushes a screen, waits until loaded accepts it and returns it even if the wait failed.
    // Callers spell out T because it cannot be deduced from a lambda passed as std::function.
    template <class T>
    T* pushed(T* screen, const std::function<bool(T*)>& loaded)
    {
        push(screen);
        EXPECT_TRUE(until([&] { return loaded(screen); })) << screen->metaObject()->className();
        return screen;
    }
    //! Taps one of the notices tab's three header buttons once its replies are in.
    void tapHeader(ui::Button* button)
    {
        replies();
        settle(0.5);
        ASSERT_TRUE(ui::TestDriver::tap(button));
    }
    static int rowCount(ui::TableView* table) { return int(ui::TestDriver::rowTexts(table).size()); }
};

// One unread count has to reach three places: the stored value, the app icon and the tab bar's
// badge.
TEST_F(ScreensTest, APushRaisesTheBadgesOfTheTabAndTheIcon)
{
    auto* tab = new XxtPageViewController;
    auto* tabs = new ui::TabBarController; // as the app holds the tab: the bar draws its badge
    tabs->setViewControllers({tab});
    showRoot(tabs);
    ASSERT_TRUE(until([&] { return ui::TestDriver::tabBadge(tabs, 0) == "3"; }));
    replies();
    shell::AppDelegate app;
    auto& remote = platform::push::RemoteNotifications::shared();
    remote.setLatency(0);
    remote.setDelegate(&app);
    // The server's count changes to 4 after the badge has shown 3, so a 4 further down proves that
    // the push made the app ask again.
    server().setReply("getunreadcount", QJsonObject{{"code", "0"}, {"msg", ""}, {"count", "4"}});
    // Leaving the inbox for the sent list first gives the later check on img_2 its meaning: the
    // push itself must bring the inbox back.
    tapHeader(tab->bt3);
    remote.deliver(QVariantMap{{"xg", "1"}, {"aps", QVariantMap{{"alert", "新的班级通知"}}}});
    drain();
    EXPECT_EQ(value(keys::unreadCountNumber), "4");
    EXPECT_EQ(ui::Application::applicationIconBadgeNumber(), 4);
    EXPECT_EQ(tab->img_2->image().name(), "sms_sjx_p") << "the inbox's button is lit";
    ASSERT_TRUE(until([&] { return ui::TestDriver::tabBadge(tabs, 0) == "4"; }));
    // The notification service is shared and outlives this test, while app is a local object, so
    // the link is cut before app goes away.
    remote.setDelegate(nullptr);
}

// The screens are pushed on top of one another, from the tab's three lists through the details to
// the composer and the reply.
TEST_F(ScreensTest, NoticeScreensRenderToPng)
{
    auto* tab = new XxtPageViewController;
    showRoot(tab);
    // Twenty rows are a full inbox list. Waiting for the count keeps a half-loaded list out of the
    // picture.
    ASSERT_TRUE(until([&] { return rowCount(tab->listTableView) == 20; }));
    shoot("notices-inbox");
    tapHeader(tab->bt3);
    ASSERT_TRUE(until([&] { return rowCount(tab->listTableView) == 20; }));
    shoot("notices-sent");
    tapHeader(tab->bt1);
    ASSERT_TRUE(until([&] { return rowCount(tab->listTableView) == 7; }));
    shoot("notices-send-menu");

    tapHeader(tab->bt2);
    ASSERT_TRUE(until([&] { return rowCount(tab->listTableView) == 20; }));
    replies();
    settle(0.5);
    ASSERT_TRUE(ui::TestDriver::selectRow(tab->listTableView, 0, 0)); // the first notice opens
    settle();
    ASSERT_NE(topAs<ReceviceSMSDetailViewController>(), nullptr);
    shoot("notices-received-detail");

    set(keys::send_smsid, "219");
    set(keys::send_smscontent, "本周五下午三点召开家长会，地点三年级二班教室，联系电话 0571-88886666。");
    set(keys::send_msgType, "CLASSES_PUSHMSG");
    set(keys::send_msgTypeName, "班级通知");
    set(keys::send_msgSchoolName, "实验小学");
    set(keys::send_msgGradeName, "三年级");
    set(keys::send_msgClassName, "2班");
    // The detail screens are handed nothing directly; the send_ keys above describe the notice.
    // The wait is for the four entries of its list, and two for the parent-group screen after it.
    pushed<SendSMSDetailViewController>(new SendSMSDetailViewController, [](auto* d) { return d->_tablist.size() == 4; });
    shoot("notices-sent-detail");
    pushed<SendGroupSMSDetailViewController>(new SendGroupSMSDetailViewController,
                                             [](auto* d) { return d->_tablist.size() == 2; });
    shoot("notices-parent-group-detail");

    set(keys::sendsms_type, "2");
    set(keys::select_count, "2");
    auto* composer = new NewSMSViewController;
    push(composer);
    ASSERT_TRUE(
        ui::TestDriver::type(composer->descTextView, QStringLiteral("本周五下午三点召开家长会，请各位家长准时参加。")));
    ASSERT_TRUE(ui::TestDriver::tap(composer->textnum)); // a tap beside the text: the keyboard goes
    settle();
    set(keys::send_SMS_Time, "2026-12-18 15:00:00");
    set(keys::send_SMS_Time_flag, "1");
    // The time was stored while the composer was already showing. Covering it and popping back
    // makes it appear again, which is when it can take the schedule over.
    push(new ui::ViewController);
    nav_->popViewController(false);
    shoot("notices-composer-scheduled");

    set(keys::reply_username, "张老师");
    set(keys::reply_userid, "3001");
    push(new ReceviceSMSViewController);
    shoot("notices-reply");
}

// Each picker gets its input before it is pushed, and the pickers pile up on one stack without
// going back in between.
TEST_F(ScreensTest, TheNinePickersRenderToPng)
{
    showRoot(new ui::ViewController);
    pushed<ClassSelectViewController>(new ClassSelectViewController,
                                      [](auto* p) { return p->tableView->numberOfSections() == 2; });
    shoot("picker-1-classes");
    auto* students = new StudentSelectViewController;
    students->classId = "12";
    pushed<StudentSelectViewController>(students, [](auto* p) { return rowCount(p->tableView) == 4; });
    replies(); // the spinner goes
    settle(0.5);
    // One ticked row beside unticked ones puts both states into the picture.
    ASSERT_TRUE(ui::TestDriver::selectRow(students->tableView, 0));
    settle(0.5);
    shoot("picker-2-students");

    set(keys::ALL_TEACHER, "YES");
    auto* schools = new SchoolSelectViewController;
    LimitSchoolModel a, b;
    a.schoolId = "301", a.schoolname = "实验小学";
    b.schoolId = "302", b.schoolname = "城东中学";
    // Two schools are needed: with a single one the picker goes on by itself and there would be
    // nothing left to draw.
    schools->items = {a, b};
    push(schools);
    shoot("picker-3-schools");
    set(keys::allteachersend, "1");
    auto* teachers = new AllTeacherSelectViewController;
    teachers->schoolModel = a;
    pushed<AllTeacherSelectViewController>(teachers, [](auto* p) { return rowCount(p->tableView) == 3; });
    replies();
    settle(0.5);
    ASSERT_TRUE(ui::TestDriver::tap(teachers->selectAllButton()));
    shoot("picker-4-all-teachers");
    auto* classes = new ChooseTableView;
    classes->selectSchool = a;
    pushed<ChooseTableView>(classes, [](auto* p) { return p->tableView->numberOfSections() == 3; });
    replies();
    settle(0.5);
    ASSERT_TRUE(ui::TestDriver::tapText(QStringLiteral("三年级"), classes->tableView)); // opens the grade
    settle(0.5);
    // One class picked by hand and the whole of "四年级" by its button show an unticked and a ticked
    // grade header together.
    ASSERT_TRUE(ui::TestDriver::selectRow(classes->tableView, 1, 0));
    ASSERT_TRUE(ui::TestDriver::tap(ui::TestDriver::find<ui::Button>(
        classes->tableView, [](ui::Button* b) { return b->accessibilityLabel() == QStringLiteral("选择四年级"); })));
    settle(0.5);
    shoot("picker-5-parent-group-classes");

    auto* groups = new TeacherGroupViewController;
    groups->flag = "TEACHERMSG";
    pushed<TeacherGroupViewController>(groups, [](auto* p) { return p->tableView->numberOfSections() == 2; });
    shoot("picker-6-teacher-groups");
    set(keys::sms_gourp_id, "803");
    // The member picker takes its group from the sms_gourp_id key set just above and its kind from
    // flag, so group 803 opens without the group picker.
    auto* members = new TeacherGroupMemberViewController;
    members->flag = "STUDENTMSG";
    pushed<TeacherGroupMemberViewController>(members, [](auto* p) { return rowCount(p->tableView) == 2; });
    shoot("picker-7-group-members");

    pushed<MyClassTeacherViewController>(new MyClassTeacherViewController,
                                         [](auto* p) { return p->tableView->numberOfSections() == 2; });
    shoot("picker-8-class-teacher-classes");
    auto* classTeachers = new MyClassTeacherMemberViewController;
    classTeachers->classId = "11";
    pushed<MyClassTeacherMemberViewController>(classTeachers, [](auto* p) { return rowCount(p->tableView) == 3; });
    shoot("picker-9-class-teachers");
}

} // namespace

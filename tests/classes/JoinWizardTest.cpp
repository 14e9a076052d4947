/*
 * Walks the join wizard through its real screen, with taps, typing, the keyboard bar and the
 * navigation bar, against the loopback server. Choosing a row starts a 0.3 s timer that moves on
 * by itself; the move usually sends a request whose reply fills the next page, and pages change
 * with a fade. The helpers therefore advance the clock past the timer, wait for the request and
 * then let the fade finish. The tests compare the visible page with the wizard's step and the sent
 * form, and follow what a join does after its message.
 */
#include "ClassesTest.h"

#include "classes/AddClassViewController.h"
#include "classes/BindKidsViewController.h"
#include "platform/core/UserDefaults.h"
#include "platform/testing/DoubleClick.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Keyboard.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/text/TextField.h"

#include <QJsonObject>

using ui::TestDriver;

namespace {

class JoinWizardTest : public classestest::ClassesTest {
protected:
    AddClassViewController* openWizard()
    {
        auto* s = new AddClassViewController;
        // Skips the list of joined classes, so the screen opens on the school types and back from
        // there closes it.
        s->showJoinedClass = false;
        open(s);
        // EXPECT, not ASSERT: the function returns a value, and a fatal assertion needs a void
        // function.
        EXPECT_TRUE(untilRequests(QStringLiteral("getschooltypelist")));
        s_ = s;
        return s;
    }
    //! Taps a row and lets the 0.3 s auto-advance run with its request.
    void choose(ui::TableView* table, int row, int section, const QString& path, int count = 1)
    {
        // The arguments run row, then section, as in selectRow. `count` is the total number of
        // requests to the path since the log was cleared, so pass 2 when a page is asked for
        // again.
        ASSERT_TRUE(TestDriver::selectRow(table, row, section)) << table->tag() << " " << row << " " << section << " " << qPrintable(path);
        if (!path.isEmpty()) {
            advance(0.31);
            ASSERT_TRUE(untilRequests(path, count));
        }
        advance(0.5); // the page fade
    }
    // Reads the letters from the screen, so it works after openWizard and once the schools are
    // loaded; a letter that is not there gives -1.
    int section(const QString& letter) const { return int(s_->schoolFirstLetters().indexOf(letter)); }
    void toClasses(const QString& letter, int row)
    {
        choose(s_->schoolTypeTableView, 0, 0, QStringLiteral("getschoollistbytype"));
        choose(s_->schoolsTableView, row, section(letter), QStringLiteral("getclasseslistbyschoolid"));
    }
    //! The text the list draws in the header of `section` (empty when none is drawn).
    static QString header(ui::TableView* table, int section)
    {
        ui::View* view = table->headerViewForSection(section);
        // A header scrolled out of view gives the same empty text as no header, so a test sees
        // what a person would.
        return view && TestDriver::isOnScreen(view) ? TestDriver::visibleTexts(view).join(QStringLiteral(" ")) : QString();
    }
    // Both conditions are needed: pages are hidden as well as covered, and a page that is not
    // hidden may still lie outside the screen.
    bool onTop(ui::View* page) const { return !page->isHiddenView() && TestDriver::isOnScreen(page); }
    void typeInto(ui::TextField* field, const QString& text)
    {
        TestDriver::clear(field);
        ASSERT_TRUE(TestDriver::type(field, text));
        advance(0.3); // the keyboard has come in
        // The keyboard must be closed before the next tap, as it could cover the button at the
        // bottom of the form.
        ASSERT_TRUE(TestDriver::tapText(QStringLiteral("收起键盘"))); // the keyboard bar's close button
        advance(0.5);
    }
    //! The bar's back arrow; the page fade and the arrow's hold run out after it.
    void back()
    {
        ASSERT_TRUE(TestDriver::tapNavigationBarButton(nav(), QStringLiteral("返回")));
        advance(0.5);
    }
    //! The 下一步 button drawn at the bottom of a page.
    void next(ui::View* page) { ASSERT_TRUE(TestDriver::tapText(QStringLiteral("下一步"), page)); }
    // The count kept in the user defaults; SetUp stores 1 and a successful join raises it.
    static int schoolCount() { return int(platform::UserDefaults::standard().integerForKey(QStringLiteral("schoolinfolist"))); }

    // Set by openWizard and not owned here. A test that creates the screen itself must not use
    // section or toClasses.
    AddClassViewController* s_ = nullptr;
};

TEST_F(JoinWizardTest, ParentWalksThroughEveryStepToTheBindWizard)
{
    AddClassViewController* s = openWizard();
    EXPECT_EQ(s->wizard.step, StepSchoolType);
    EXPECT_EQ(rows(s->schoolTypeTableView), QStringList({QStringLiteral("小学"), QStringLiteral("初中")}));
    EXPECT_EQ(header(s->schoolTypeTableView, 0), QStringLiteral("请选择学校类型"));
    screenshot(QStringLiteral("classes-wizard-school-types"));
    ASSERT_TRUE(TestDriver::tap(s->nextButton));
    EXPECT_EQ(overlayText(), QStringLiteral("请选择学校类型"));

    // A choice advances by itself 0.3 s later.
    ASSERT_TRUE(TestDriver::selectRow(s->schoolTypeTableView, 0));
    // 0.29 s is just short of the 0.3 s timer and the next 0.02 s makes 0.31 s, so the two checks
    // show that the request is sent neither early nor late.
    advance(0.29);
    EXPECT_EQ(requestsTo(QStringLiteral("getschoollistbytype")), 0);
    advance(0.02);
    ASSERT_TRUE(untilRequests(QStringLiteral("getschoollistbytype")));
    EXPECT_EQ(lastTo(QStringLiteral("getschoollistbytype")).formValue(QStringLiteral("schooltype")), QStringLiteral("1"));
    EXPECT_EQ(s->wizard.step, StepSchool);
    // Only letters that have schools appear, and a name starting with a digit goes under "#", at
    // the end.
    EXPECT_EQ(s->schoolsTableView->sectionIndexTitles(),
              QStringList({"B", "C", "E", "S", "Y", "#"}));
    EXPECT_EQ(rows(s->schoolsTableView, section("Y")),
              QStringList({QStringLiteral("敔山湾学校"), QStringLiteral("阳光小学")}));
    EXPECT_EQ(rows(s->schoolsTableView, section("#")), QStringList({QStringLiteral("1号学校")}));
    advance(0.5);
    screenshot(QStringLiteral("classes-wizard-schools"));

    choose(s->schoolsTableView, 0, section("S"), QStringLiteral("getclasseslistbyschoolid"));
    EXPECT_EQ(lastTo(QStringLiteral("getclasseslistbyschoolid")).formValue(QStringLiteral("schoolid")), QStringLiteral("301"));
    EXPECT_EQ(s->wizard.step, StepClass);
    EXPECT_TRUE(onTop(s->classesView));
    // Grades grouped by id: the two grades named 二年级 stay apart.
    ASSERT_EQ(s->classesTableView->numberOfSections(), 3);
    EXPECT_EQ(header(s->classesTableView, 0), QStringLiteral("一年级"));
    EXPECT_EQ(header(s->classesTableView, 1), QStringLiteral("二年级"));
    EXPECT_EQ(header(s->classesTableView, 2), QStringLiteral("二年级"));
    EXPECT_EQ(rows(s->classesTableView, 0), QStringList({QStringLiteral("一班"), QStringLiteral("二班")}));
    screenshot(QStringLiteral("classes-wizard-classes"));

    choose(s->classesTableView, 0, 0, QStringLiteral("getcourseclasslistbyuid"));
    EXPECT_EQ(requestsTo(QStringLiteral("confrontingteacher")), 0); // a parent is not asked about
    EXPECT_EQ(s->wizard.step, StepForm);
    EXPECT_TRUE(onTop(s->joinClassView));
    EXPECT_EQ(s->schoolLabel->text(), QStringLiteral("实验小学"));
    EXPECT_EQ(s->gradeClassLabel->text(), QStringLiteral("一年级一班"));
    EXPECT_FALSE(s->joinCodeView->isHiddenView());
    // With the password row shown, the remark row sits 62 points below it; when it is hidden, the
    // remark row moves up into its place, as a later test checks.
    EXPECT_EQ(s->commentsView->frame().y(), s->joinCodeView->frame().y() + 62);
    EXPECT_EQ(s->joinClassButton->frame().y(), s->commentsView->frame().bottom() + 25);
    EXPECT_EQ(s->commentsField->placeholder(), QStringLiteral("请输入备注信息，例如：xxx父亲"));
    screenshot(QStringLiteral("classes-join-form-parent"));

    // The checks, in order, before anything is sent.
    const std::tuple<QString, QString, QString> refused[] = {
        {QStringLiteral("   "), QStringLiteral("小明爸爸"), QStringLiteral("请输入班级验证口令")},
        {QStringLiteral("1234"), QStringLiteral("  "), QStringLiteral("请输入备注信息")},
        {QStringLiteral("1234"), QStringLiteral("一二三四五六七八九"), QStringLiteral("备注信息需小于8个字")},
    };
    // Each pair breaks one rule: a password of blanks, a remark of blanks, then a remark of nine
    // characters. Blanks count as nothing typed, and the wait lets one message go before the next
    // is checked.
    for (const auto& [password, remark, message] : refused) {
        typeInto(s->joinCodeField, password);
        typeInto(s->commentsField, remark);
        ASSERT_TRUE(TestDriver::tap(s->joinClassButton)) << qPrintable(message);
        EXPECT_EQ(overlayText(), message);
        advance(2.5);
    }
    EXPECT_EQ(requestsTo(QStringLiteral("joinclasses")), 0);

    // A tab reaches a field only by paste (the key moves the focus on).
    TestDriver::clear(s->joinCodeField);
    ASSERT_TRUE(TestDriver::paste(s->joinCodeField, QStringLiteral(" 1234\t")));
    typeInto(s->commentsField, QStringLiteral(" 小明的爸爸呀呀 ")); // 8 after trimming
    // The remark must be trimmed before it is measured: with its two blanks it is nine characters
    // long, as long as the one refused above.
    ASSERT_TRUE(TestDriver::tap(s->joinClassButton));
    ASSERT_TRUE(untilRequests(QStringLiteral("joinclasses")));
    const auto join = lastTo(QStringLiteral("joinclasses"));
    EXPECT_EQ(join.formValue(QStringLiteral("classid")), QStringLiteral("5001"));
    EXPECT_EQ(join.formValue(QStringLiteral("classpwd")), QStringLiteral("1234"));
    EXPECT_EQ(join.formValue(QStringLiteral("membername")), QStringLiteral("小明的爸爸呀呀"));
    EXPECT_EQ(join.formValue(QStringLiteral("membertypeid")), QStringLiteral("PARENT"));
    EXPECT_FALSE(join.hasFormKey(QStringLiteral("courseid")));
    // Raised from 1 as soon as the join succeeds, before the screen moves on.
    EXPECT_EQ(schoolCount(), 2);
    EXPECT_EQ(overlayText(), QStringLiteral("加入班级成功"));
    // 1.9 s is still before the move to the bind screen and 2.1 s in all is after it, so the
    // message stays readable for about 2 s.
    advance(1.9);
    EXPECT_EQ(top(), s);
    advance(0.2);
    TestDriver::settle();
    auto* bind = qobject_cast<BindKidsViewController*>(top());
    ASSERT_NE(bind, nullptr);
    EXPECT_TRUE(bind->enterFormAddClass);
    // The bind screen is handed the class just joined, so the parent does not have to choose it
    // again.
    EXPECT_EQ(bind->currentClassDic,
              (QVariantMap{{"schoolname", QStringLiteral("实验小学")}, {"classid", "5001"},
                           {"gradename", QStringLiteral("一年级")}, {"classname", QStringLiteral("一班")}}));
}

TEST_F(JoinWizardTest, ADoubleClickOnAChoiceTakesOneStep)
{
    // The step comes 0.3 s after the tap, so the second click of a double
    // click still finds the list it chose in.
    AddClassViewController* s = openWizard();
    ui::TableViewCell* cell = s->schoolTypeTableView->cellForRow(ui::IndexPath::forRow(0, 0));
    ASSERT_TRUE(cell);
    ASSERT_TRUE(ui::doubleClick(cell));
    advance(0.31);
    ASSERT_TRUE(untilRequests(QStringLiteral("getschoollistbytype")));
    advance(0.5);
    // A wait that must fail: it gives a late second request time to arrive instead of counting
    // once and missing it.
    EXPECT_FALSE(until([&] { return requestsTo(QStringLiteral("getschoollistbytype")) > 1; }, 1000))
        << "the second click chose again";
    EXPECT_EQ(s->wizard.step, StepSchool);
}

TEST_F(JoinWizardTest, SchoolWithoutClassesStaysAndBackGoesOnePage)
{
    AddClassViewController* s = openWizard();
    toClasses(QStringLiteral("B"), 0); // 北京路小学 has no classes
    EXPECT_EQ(overlayText(), QStringLiteral("没有班级可选"));
    EXPECT_EQ(s->wizard.step, StepSchool);
    EXPECT_TRUE(onTop(s->schoolsView));
    back();
    EXPECT_EQ(s->wizard.step, StepSchoolType);
    EXPECT_TRUE(onTop(s->schoolTypeView));
    // Leaving the school page drops the school choice, while the type chosen on the page now shown
    // is kept.
    EXPECT_EQ(s->wizard.selectSchool.section, -1);
    EXPECT_EQ(s->wizard.selectSchoolType, 0); // the earlier choice stays
    back(); // opened on the wizard: Back from the first step closes the screen
    TestDriver::settle();
    EXPECT_EQ(top(), root_);
}

TEST_F(JoinWizardTest, AlreadyJoinedClassAndEmptyNextButtons)
{
    AddClassViewController* s = openWizard();
    toClasses(QStringLiteral("S"), 0);
    // No class is chosen yet, so the button gives a hint and the wizard stays for the real choice
    // below.
    next(s->classesView);
    EXPECT_EQ(overlayText(), QStringLiteral("请选择班级"));
    // The choice is made and the server is asked, but the reply finds the class already joined, so
    // the wizard remains on the class page.
    choose(s->classesTableView, 0, 1, QStringLiteral("getcourseclasslistbyuid")); // 5002, joined already
    EXPECT_EQ(overlayText(), QStringLiteral("您已加入本班"));
    EXPECT_EQ(s->wizard.step, StepClass);
    back();
    EXPECT_EQ(s->wizard.step, StepSchool);
    EXPECT_EQ(s->wizard.selectClass.row, -1);
}

TEST_F(JoinWizardTest, TeacherOfTheSchoolChoosesKindAndCourseAndReturnsToTheJoinedList)
{
    platform::UserDefaults::standard().setString(QStringLiteral("P_TEACHER"), QStringLiteral("roleid"));
    platform::UserDefaults::standard().setString(QString(QLatin1String("")), QStringLiteral("username"));
    AddClassViewController* s = openWizard();
    toClasses(QStringLiteral("S"), 0);
    choose(s->classesTableView, 1, 0, QStringLiteral("getclassmembertypelist")); // 二班 (5003)
    EXPECT_EQ(requestsTo(QStringLiteral("confrontingteacher")), 1);
    // For a teacher of the chosen school the member kinds are asked for instead of the check for a
    // class already joined.
    EXPECT_EQ(requestsTo(QStringLiteral("getcourseclasslistbyuid")), 0);
    EXPECT_EQ(s->wizard.step, StepRole);
    EXPECT_EQ(rows(s->rolesTableView),
              QStringList({QStringLiteral("家长"), QStringLiteral("班主任"), QStringLiteral("任课老师")}));
    screenshot(QStringLiteral("classes-wizard-roles"));
    next(s->rolesView);
    EXPECT_EQ(overlayText(), QStringLiteral("请选择角色"));
    choose(s->rolesTableView, 1, 0, QStringLiteral("getcourselist"));
    EXPECT_EQ(s->wizard.step, StepCourse);
    screenshot(QStringLiteral("classes-wizard-courses"));
    // A course needs no further list, so there is no path to wait for and the clock is moved on
    // below to let the timer run out.
    choose(s->coursesTableView, 0, 0, QString());
    advance(0.31);
    EXPECT_EQ(s->wizard.step, StepForm);
    // A teacher has neither a password nor a remark to give, so both rows are hidden and the
    // button alone is used.
    EXPECT_TRUE(s->joinCodeView->isHiddenView());
    EXPECT_TRUE(s->commentsView->isHiddenView());
    EXPECT_EQ(s->commentsField->placeholder(), QStringLiteral("无需输入备注信息"));
    screenshot(QStringLiteral("classes-join-form-teacher"));

    // Back from each page, the choices before it kept.
    back();
    EXPECT_EQ(s->wizard.step, StepCourse);
    // Leaving the form drops nothing; the course choice goes with the next step back, when the
    // course page itself is left.
    EXPECT_EQ(s->wizard.selectCourse, 0);
    back();
    EXPECT_EQ(s->wizard.step, StepRole);
    EXPECT_EQ(s->wizard.selectCourse, -1);
    advance(0.5);
    EXPECT_TRUE(TestDriver::keyboardFrame().isEmpty());
    // Choosing the role again loads the courses again, hence the second request.
    choose(s->rolesTableView, 1, 0, QStringLiteral("getcourselist"), 2);
    choose(s->coursesTableView, 0, 0, QString());
    advance(0.31);
    ASSERT_EQ(s->wizard.step, StepForm);

    ASSERT_TRUE(TestDriver::tap(s->joinClassButton));
    ASSERT_TRUE(untilRequests(QStringLiteral("joinclasses")));
    const auto join = lastTo(QStringLiteral("joinclasses"));
    EXPECT_EQ(join.formValue(QStringLiteral("membername")), QStringLiteral("老师"));
    EXPECT_EQ(join.formValue(QStringLiteral("membertypeid")), QStringLiteral("TEACHERCLASS"));
    EXPECT_EQ(join.formValue(QStringLiteral("courseid")), QStringLiteral("1"));
    EXPECT_EQ(join.formValue(QStringLiteral("classpwd")), QStringLiteral("无"));
    // A teacher has no child to bind, so after the delay the screen stays and shows the joined
    // list, loaded anew.
    advance(2.1);
    ASSERT_TRUE(untilRequests(QStringLiteral("getmemberlistbyuid")));
    // The wizard is set back to its first step, ready for another join, although the joined list
    // is the page in view.
    EXPECT_EQ(s->wizard.step, StepSchoolType);
    EXPECT_FALSE(s->showJoinedClass);
    EXPECT_TRUE(onTop(s->joinedClassesView));
    EXPECT_EQ(s->wizard.selectCourse, -1);
    back(); // closes the screen although the joined list is on top
    TestDriver::settle();
    EXPECT_EQ(top(), root_);
}

TEST_F(JoinWizardTest, TeachersWhoJoinAsParents)
{
    platform::UserDefaults::standard().setString(QStringLiteral("P_TEACHER"), QStringLiteral("roleid"));
    AddClassViewController* s = openWizard();
    // Not a teacher of 阳光小学: straight to the form, as a parent.
    toClasses(QStringLiteral("Y"), 1);
    choose(s->classesTableView, 0, 0, QStringLiteral("getcourseclasslistbyuid"));
    // The member kinds are never asked for on this road: whoever does not teach at the school
    // joins as a parent.
    EXPECT_EQ(requestsTo(QStringLiteral("getclassmembertypelist")), 0);
    EXPECT_EQ(s->wizard.step, StepForm);
    EXPECT_FALSE(s->wizard.isLocalTeacher);
    back();
    EXPECT_EQ(s->wizard.step, StepClass);

    // A teacher of the school choosing "家长" fills the parent form.
    back();
    // The second request to this path, as the classes of the other school were loaded before.
    choose(s->schoolsTableView, 0, section(QStringLiteral("S")), QStringLiteral("getclasseslistbyschoolid"), 2);
    choose(s->classesTableView, 1, 0, QStringLiteral("getclassmembertypelist"));
    choose(s->rolesTableView, 0, 0, QString());
    advance(0.31);
    EXPECT_EQ(s->wizard.step, StepForm);
    // This flag is what sends back from the form to the roles, and not to the courses, which were
    // never shown.
    EXPECT_TRUE(s->wizard.isLocalTeacherButParent);
    EXPECT_FALSE(s->commentsView->isHiddenView());
    EXPECT_TRUE(s->joinCodeView->isHiddenView()); // 5003 needs no password
    // The remark row takes the place of the hidden password row and leaves no gap.
    EXPECT_EQ(s->commentsView->frame().y(), s->joinCodeView->frame().y());
    // Back from this form goes to the roles (a screen leaving after a join takes no taps).
    back();
    EXPECT_EQ(s->wizard.step, StepRole);
    choose(s->rolesTableView, 0, 0, QString());
    advance(0.31);
    ASSERT_EQ(s->wizard.step, StepForm);
    typeInto(s->commentsField, QStringLiteral("小明爸爸"));
    ASSERT_TRUE(TestDriver::tap(s->joinClassButton));
    ASSERT_TRUE(untilRequests(QStringLiteral("joinclasses")));
    // A class that asks for no password still sends the field, with the text "无".
    EXPECT_EQ(lastTo(QStringLiteral("joinclasses")).formValue(QStringLiteral("classpwd")), QStringLiteral("无"));
    EXPECT_EQ(lastTo(QStringLiteral("joinclasses")).formValue(QStringLiteral("membertypeid")), QStringLiteral("PARENT"));
}

TEST_F(JoinWizardTest, RefusedAndForcedOfflineJoinsCountNothing)
{
    AddClassViewController* s = openWizard();
    toClasses(QStringLiteral("S"), 0);
    choose(s->classesTableView, 0, 2, QStringLiteral("getcourseclasslistbyuid")); // 三班 (5004) refuses
    typeInto(s->commentsField, QStringLiteral("小明爸爸"));
    ASSERT_TRUE(TestDriver::tap(s->joinClassButton));
    ASSERT_TRUE(untilRequests(QStringLiteral("joinclasses")));
    EXPECT_EQ(overlayText(), QStringLiteral("班级口令不正确"));
    // The second attempt is answered with the code S2 instead of an ordinary refusal; neither may
    // count as a join.
    server().setReply(QStringLiteral("joinclasses"), QJsonObject{{"code", "S2"}, {"msg", "您的账号在别处登录"}});
    advance(2.5);
    ASSERT_TRUE(TestDriver::tap(s->joinClassButton));
    ASSERT_TRUE(untilRequests(QStringLiteral("joinclasses"), 2));
    // Longer than the delay after a successful join, so a wrongly started move to another screen
    // would have shown by now.
    advance(2.5);
    TestDriver::settle();
    EXPECT_EQ(schoolCount(), 1);
    EXPECT_EQ(top(), s);
    // The form stays open with what was typed, so the join can be tried again, as the second tap
    // above did.
    EXPECT_EQ(s->wizard.step, StepForm);
}

TEST_F(JoinWizardTest, StartFromTheJoinedListAndBackToIt)
{
    // showJoinedClass keeps its default here, so the screen opens on the joined classes and asks
    // for those first.
    auto* s = new AddClassViewController;
    open(s);
    ASSERT_TRUE(untilRequests(QStringLiteral("getmemberlistbyuid")));
    ASSERT_TRUE(TestDriver::tap(s->firstJoinClassButton));
    ASSERT_TRUE(untilRequests(QStringLiteral("getschooltypelist")));
    EXPECT_EQ(TestDriver::navigationTitle(nav()), QStringLiteral("加入班级"));
    EXPECT_EQ(s->wizard.step, StepSchoolType);
    // The reminder banner goes only for a tap on its last 50 points.
    advance(0.5);
    const ui::Rect banner = TestDriver::screenFrame(s->schoolTypeHeaderView);
    // 100 points from the left edge is outside the closing area, so the banner must stay; the tap
    // 20 points from the right edge falls inside it.
    TestDriver::tapAt(ui::Point(banner.x() + 100, banner.center().y()));
    EXPECT_NE(s->schoolTypeTableView->tableHeaderView(), nullptr);
    TestDriver::tapAt(ui::Point(banner.right() - 20, banner.center().y()));
    EXPECT_EQ(s->schoolTypeTableView->tableHeaderView(), nullptr);
    back();
    // Entered from the joined list, the first step goes back to that list; opened directly on the
    // wizard, the same arrow closes the screen.
    EXPECT_EQ(s->wizard.step, StepJoined);
    EXPECT_EQ(TestDriver::navigationTitle(nav()), QStringLiteral("我的班级"));
    EXPECT_TRUE(onTop(s->joinedClassesView));
}

} // namespace

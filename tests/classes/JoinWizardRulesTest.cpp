// The join wizard's rules without its pages, against the loopback server:
// the roads to the form and what the join sends, the next buttons with no
// choice, a step back from every step, refusals of each list, and a reply
// that comes after the wizard is gone.
#include "ClassesTest.h"

#include "classes/JoinWizard.h"
#include "platform/core/UserDefaults.h"

#include <QJsonArray>
#include <QJsonObject>

#include <memory>

using classes::JoinWizard;

namespace {

//! Records what the wizard asks of its screen.
struct RecordingView : classes::JoinWizardView {
    // Steps are kept in the order reported, so a test can compare the whole path and not just the
    // last step.
    QList<int> moves;
    QList<int> reloads;
    int joins = 0;
    bool joinedAsTeacher = false;
    QVariantMap handOver;
    void wizardMovedTo(int step) override { moves << step; }
    void wizardReloaded(int step) override { reloads << step; }
    void wizardJoined(bool asTeacher, const QVariantMap& given) override
    {
        ++joins;
        joinedAsTeacher = asTeacher;
        handOver = given;
    }
};

// Builds a wizard on a recording view in place of a screen. Tests call choose, next, back and join
// directly, wait for the server's request log, then compare the recorded calls, the wizard's
// public state and the overlay text.
class JoinWizardRulesTest : public classestest::ClassesTest {
protected:
    void SetUp() override
    {
        ClassesTest::SetUp();
        wizard = std::make_unique<JoinWizard>(&view);
    }
    //! Chooses on `step` and presses its next button; waits for `path`'s `count`th request.
    void chooseAndNext(int step, int section, int row, const QString& path, int count = 1)
    {
        // Choosing does not move the wizard by itself here; the 0.3 s auto-advance belongs to the
        // screen, so next has to be called.
        wizard->choose(step, section, row);
        wizard->next(step);
        // An empty path stands for a step that moves on without a request, such as choosing a
        // course.
        if (!path.isEmpty()) {
            ASSERT_TRUE(untilRequests(path, count)) << qPrintable(path);
        }
    }
    // Turns an index letter into the section number of the school list. A letter that is not in
    // the list gives -1, so the fixtures must hold a school under it.
    int section(const QString& letter) const { return int(JoinWizard::schoolFirstLetters().indexOf(letter)); }
    //! Opens on the school types and chooses the first, then the school.
    void toClasses(const QString& letter, int row)
    {
        // The order is fixed: the schools are asked for by the chosen type and the classes by the
        // chosen school, so each reply must be in before the next choice.
        wizard->start();
        ASSERT_TRUE(untilRequests(QStringLiteral("getschooltypelist")));
        chooseAndNext(StepSchoolType, 0, 0, QStringLiteral("getschoollistbytype"));
        chooseAndNext(StepSchool, section(letter), row, QStringLiteral("getclasseslistbyschoolid"));
    }
    //! The requests after the classes' one, in order.
    QStringList askedSince(int from) const
    {
        // `from` is a request count taken earlier, which is also the index of the first request
        // made after it.
        QStringList paths;
        const auto all = server().requests();
        for (qsizetype i = from; i < all.size(); ++i)
            paths << all.at(i).path;
        return paths;
    }

    // Declared before the wizard, so it is destroyed after it; the wizard holds a pointer to this
    // view.
    RecordingView view;
    std::unique_ptr<JoinWizard> wizard;
};

TEST_F(JoinWizardRulesTest, EachKindOfUserReachesTheFormAndJoinsWithTheirOwnForm)
{
    // One user's way through the wizard. A role or course of -1 means that the step is not
    // reached; `asked` and `moves` cover what happens after the class is chosen, `password` and
    // `remark` are typed, and the last four are the expected form values.
    struct Road {
        const char* who;
        bool teacher;
        const char* letter;
        int school, classSection, classRow, role, course;
        QStringList asked;
        QList<int> moves;
        QString password, remark;
        QString classpwd, membername, membertypeid, courseid;
    };
    const QString check = QStringLiteral("getcourseclasslistbyuid");
    const QString teaches = QStringLiteral("confrontingteacher");
    const QString kinds = QStringLiteral("getclassmembertypelist");
    const QString courses = QStringLiteral("getcourselist");
    const Road roads[] = {
        {"a parent, a class with a password",
         false,
         "S",
         0,
         0,
         0,
         -1,
         -1,
         {check},
         {StepForm},
         QStringLiteral(" 1234\t"),
         QStringLiteral(" 小明爸爸 "),
         QStringLiteral("1234"),
         QStringLiteral("小明爸爸"),
         QStringLiteral("PARENT"),
         {}},
        {"a parent, no password asked",
         false,
         "S",
         0,
         0,
         1,
         -1,
         -1,
         {check},
         {StepForm},
         QStringLiteral("9999"),
         QStringLiteral("小明爸爸"),
         QStringLiteral("无"),
         QStringLiteral("小明爸爸"),
         QStringLiteral("PARENT"),
         {}},
        {"a teacher of another school",
         true,
         "Y",
         1,
         0,
         0,
         -1,
         -1,
         {teaches, check},
         {StepForm},
         QStringLiteral("1234"),
         QStringLiteral("李老师"),
         QStringLiteral("1234"),
         QStringLiteral("李老师"),
         QStringLiteral("PARENT"),
         {}},
        {"a teacher of the school as a parent",
         true,
         "S",
         0,
         0,
         1,
         0,
         -1,
         {teaches, kinds},
         {StepRole, StepForm},
         {},
         QStringLiteral("小明爸爸"),
         QStringLiteral("无"),
         QStringLiteral("小明爸爸"),
         QStringLiteral("PARENT"),
         {}},
        {"a teacher of the school as a teacher",
         true,
         "S",
         0,
         0,
         1,
         1,
         1,
         {teaches, kinds, courses},
         {StepRole, StepCourse, StepForm},
         QStringLiteral("typed"),
         QStringLiteral("typed"),
         QStringLiteral("无"),
         QStringLiteral("王家长"),
         QStringLiteral("TEACHERCLASS"),
         QStringLiteral("2")},
    };
    for (const Road& road : roads) {
        SCOPED_TRACE(road.who);
        server().clearRequests();
        // The record is overwritten in place, so its address stays valid for the old wizard until
        // the next line replaces that one.
        view = RecordingView{};
        wizard = std::make_unique<JoinWizard>(&view);
        wizard->isTeacher = road.teacher;
        toClasses(QString::fromLatin1(road.letter), road.school);
        ASSERT_EQ(wizard->step, StepClass);
        EXPECT_EQ(view.moves, QList<int>({StepSchoolType, StepSchool, StepClass}));
        // The class step is reported as a move but not as a reload, so this list is one shorter
        // than the moves.
        EXPECT_EQ(view.reloads, QList<int>({StepSchoolType, StepSchool}));
        view.moves.clear();
        const int before = server().requestCount();
        // Waits for the last request that this choice causes. A teacher of another school has
        // {confrontingteacher, getcourseclasslistbyuid}, so the second is awaited; where a role
        // follows, the chain pauses at the member kinds.
        chooseAndNext(StepClass, road.classSection, road.classRow, road.role >= 0 ? kinds : road.asked.last());
        if (road.role >= 0)
            chooseAndNext(StepRole, 0, road.role, road.course >= 0 ? courses : QString());
        if (road.course >= 0)
            chooseAndNext(StepCourse, 0, road.course, QString());
        EXPECT_EQ(askedSince(before), road.asked);
        EXPECT_EQ(view.moves, road.moves);
        ASSERT_EQ(wizard->step, StepForm);

        // Typed text is sent trimmed, " 1234\t" as "1234". It is ignored where it does not apply:
        // a class without a password sends "无" although "9999" was typed, and a teacher's member
        // name is the stored user name, not "typed".
        wizard->join(road.password, road.remark);
        ASSERT_TRUE(untilRequests(QStringLiteral("joinclasses")));
        const auto join = lastTo(QStringLiteral("joinclasses"));
        EXPECT_EQ(join.formValue(QStringLiteral("classpwd")), road.classpwd);
        EXPECT_EQ(join.formValue(QStringLiteral("membername")), road.membername);
        EXPECT_EQ(join.formValue(QStringLiteral("membertypeid")), road.membertypeid);
        // For parents the key must be absent altogether; an empty value would not do.
        EXPECT_EQ(join.hasFormKey(QStringLiteral("courseid")), !road.courseid.isEmpty());
        EXPECT_EQ(join.formValue(QStringLiteral("courseid")), road.courseid);
        EXPECT_EQ(view.joins, 1);
        // A course is chosen on the teacher road alone, so it also tells which kind of join the
        // view must be told of.
        EXPECT_EQ(view.joinedAsTeacher, road.course >= 0);
        EXPECT_EQ(view.handOver.value(QStringLiteral("schoolname")).toString(),
                  QString::fromUtf8(road.letter[0] == 'S' ? "实验小学" : "阳光小学"));
        EXPECT_EQ(view.handOver.value(QStringLiteral("classid")), join.formValue(QStringLiteral("classid")));
        // Lets the success message run out, so that the next road starts without it.
        advance(2.5);
    }
}

TEST_F(JoinWizardRulesTest, NextWithoutAChoiceSaysWhatIsMissingAndAsksNothing)
{
    const std::pair<int, QString> cases[] = {
        {StepSchoolType, QStringLiteral("请选择学校类型")}, {StepSchool, QStringLiteral("请选择学校")},
        {StepClass, QStringLiteral("请选择班级")},          {StepRole, QStringLiteral("请选择角色")},
        {StepCourse, QStringLiteral("请选择课程")},
    };
    for (const auto& [step, hint] : cases) {
        // A choice past the end of the list is no choice either.
        wizard->choose(step, 0, 99);
        // The wizard was never started and no list is loaded, so next has to stop at its own
        // check; that is why the request count below can be zero.
        wizard->next(step);
        EXPECT_EQ(overlayText(), hint) << step;
        advance(2.5);
    }
    EXPECT_EQ(server().requestCount(), 0);
    EXPECT_TRUE(view.moves.isEmpty());
}

TEST_F(JoinWizardRulesTest, BackDropsTheChoiceOfTheStepItLeaves)
{
    // A start step with the two flags that decide where back leads. They matter for the form,
    // which has three ways in: from the class, from the course for a teacher, and from the role
    // for a teacher joining as a parent.
    struct Case {
        int from;
        bool localTeacher, asParent;
        int to;
    };
    const Case cases[] = {
        {StepSchoolType, false, false, StepJoined}, {StepSchool, false, false, StepSchoolType},
        {StepClass, false, false, StepSchool},      {StepRole, true, false, StepClass},
        {StepCourse, true, false, StepRole},        {StepForm, false, false, StepClass},
        {StepForm, true, false, StepCourse},        {StepForm, true, true, StepRole},
        {StepJoined, false, false, StepJoined},
    };
    for (const Case& c : cases) {
        // Gives all five steps row 0 without loading any list. choose stores the row as it is;
        // whether it exists is checked by next. The loop relies on the step values being
        // consecutive.
        for (int step = StepSchoolType; step <= StepCourse; ++step)
            wizard->choose(step, 0, 0);
        // State is set directly instead of walking to the step, so each case tests the back rule
        // alone.
        wizard->step = c.from;
        wizard->isLocalTeacher = c.localTeacher;
        wizard->isLocalTeacherButParent = c.asParent;
        EXPECT_EQ(wizard->back(), c.to) << c.from;
        EXPECT_EQ(wizard->step, c.to);
        // Same order as the steps, so that `step - StepSchoolType` finds the choice of a step.
        const int kept[] = {wizard->selectSchoolType, wizard->selectSchool.row, wizard->selectClass.row,
                            wizard->selectRole, wizard->selectCourse};
        // Leaving the class step, for example, must turn the class row to -1 and keep the other
        // four at 0. The form and the joined list have no choice of their own, so from there all
        // five stay.
        for (int step = StepSchoolType; step <= StepCourse; ++step)
            EXPECT_EQ(kept[step - StepSchoolType], step == c.from ? -1 : 0) << c.from << " " << step;
    }
    // back reports its target by its return value and does not call wizardMovedTo.
    EXPECT_TRUE(view.moves.isEmpty());
}

TEST_F(JoinWizardRulesTest, ARefusedOrEmptyListLeavesTheStepAsItIs)
{
    struct Case {
        const char* path;
        QJsonObject reply;
        QString hint;
        int stays;
    };
    const QJsonObject refused{{"code", "1"}, {"msg", "暂不可用"}};
    // A successful reply without any list must be treated like one with an empty list.
    const QJsonObject noList{{"code", 0}};
    const Case cases[] = {
        {"getclasseslistbyschoolid", refused, QStringLiteral("暂不可用"), StepSchool},
        {"getclasseslistbyschoolid", QJsonObject{{"code", "0"}, {"classlist", QJsonArray{}}},
         QStringLiteral("没有班级可选"), StepSchool},
        {"confrontingteacher", refused, QStringLiteral("暂不可用"), StepClass},
        {"getcourseclasslistbyuid", refused, QStringLiteral("暂不可用"), StepClass},
        {"getclassmembertypelist", refused, QStringLiteral("暂不可用"), StepClass},
        {"getclassmembertypelist", noList, QStringLiteral("没有班级可选"), StepClass},
        {"getcourselist", refused, QStringLiteral("暂不可用"), StepRole},
        {"getcourselist", QJsonObject{{"code", 0}, {"courselist", QJsonArray{}}}, QStringLiteral("没有班级可选"),
         StepRole},
    };
    for (const Case& c : cases) {
        const QString path = QString::fromLatin1(c.path);
        SCOPED_TRACE(c.path);
        // A reply set for one case would stay in force for the next, so the fixtures are loaded
        // afresh and the one path is replaced after that.
        server().clearFixtures();
        ASSERT_GT(server().loadFixtures(QStringLiteral(CLASSES_FIXTURES)), 0);
        server().setReply(path, c.reply);
        server().clearRequests();
        view = RecordingView{};
        wizard = std::make_unique<JoinWizard>(&view);
        // A teacher: of 实验小学 the kinds and courses are asked for, of
        // 阳光小学 whether the class is joined already.
        wizard->isTeacher = true;
        const bool elsewhere = path == QLatin1String("getcourseclasslistbyuid");
        toClasses(elsewhere ? QStringLiteral("Y") : QStringLiteral("S"), elsewhere ? 1 : 0);
        // Where the classes' list itself fails, toClasses has already run into it and the wizard
        // is still at the school.
        if (c.stays != StepSchool) {
            const bool courses = path == QLatin1String("getcourselist");
            // The courses lie one step further: the member kinds must load properly first, then
            // the role in row 1 asks for the courses. In the other cases this choice meets the
            // failing path at once.
            chooseAndNext(StepClass, 0, 1, courses ? QStringLiteral("getclassmembertypelist") : path);
            if (courses)
                chooseAndNext(StepRole, 0, 1, path);
        }
        EXPECT_EQ(overlayText(), c.hint);
        EXPECT_EQ(wizard->step, c.stays);
        // The last reported move must agree with the wizard's own step, so the view was not sent
        // ahead before the failure.
        EXPECT_EQ(view.moves.last(), c.stays);
        EXPECT_EQ(requestsTo(QStringLiteral("joinclasses")), 0);
        advance(2.5);
    }
}

TEST_F(JoinWizardRulesTest, AReplyAfterTheWizardIsGoneOnlyTakesTheOverlayAway)
{
    wizard->start();
    EXPECT_TRUE(overlayShowsLoading());
    // Destroyed while its first request is still on the way. The reply must neither touch the
    // wizard nor call the view, yet the loading overlay must still be taken down.
    wizard.reset();
    ASSERT_TRUE(untilRequests(QStringLiteral("getschooltypelist")));
    EXPECT_FALSE(overlayShowsLoading());
    EXPECT_TRUE(view.reloads.isEmpty());
}

} // namespace

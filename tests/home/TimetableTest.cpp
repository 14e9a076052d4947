/*
 * Tests the timetable's records and rules on their own, then the timetable screen as a person uses
 * it against the test server. A screen test starts with openTimetable(), which waits for the three
 * opening requests; edits go on through enterEditMode() and then openChooser() or
 * openTimeEditor(). Results are read from the cells, the lesson-time rows and the requests the
 * server recorded. A changed server reply must be set before the tap or return to the screen that
 * asks for it. The last suite repeats the time editor with the keyboard up on two phone sizes.
 */
#include "HomeTest.h"

#include "home/TimeTableModels.h"
#include "home/TimeTableViewController.h"
#include "home/TimeTableViews.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/core/Keyboard.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/screens/NavigationItem.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/text/TextField.h"
#include "platform/testing/DoubleClick.h"
#include "support/PhoneSizes.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <functional>

using namespace home;

namespace {

// Text that does not parse gives an invalid QVariant, so a slip in a sample looks like a refused
// record and not like a parse error.
QVariant json(const char* text) { return QJsonDocument::fromJson(QByteArray(text)).toVariant(); }

TEST(TimetableModels, RequiredFieldsNumbersAsTextAndOtherKeysIgnored)
{
    // A required field may be empty, as coursename is here, but its key must be there. Numbers
    // become text, 12 giving "12", and the unknown key extra does no harm.
    const auto lesson = HCClassTimeTableModel::fromDict(json(R"({"classid":12,"coursename":"","endtime":"08:45",
        "id":3,"starttime":"08:00","timehead":"第一节课","weekday":"星期一","extra":1})"));
    ASSERT_TRUE(lesson);
    EXPECT_EQ(lesson->classid, QStringLiteral("12"));
    EXPECT_EQ(lesson->id, QStringLiteral("3"));
    EXPECT_TRUE(lesson->coursename.isEmpty());
    // This sample lacks endtime and the next has it as null; either way the whole record is
    // refused, not filled with a default.
    EXPECT_FALSE(HCClassTimeTableModel::fromDict(json(R"({"classid":1,"coursename":"a","id":3,"starttime":"",
        "timehead":"","weekday":""})")));
    EXPECT_FALSE(HCClassTimeTableModel::fromDict(json(R"({"classid":1,"coursename":"a","endtime":null,"id":3,
        "starttime":"","timehead":"","weekday":""})")));
    // An array in place of an object gives no record, even though it holds the right key names.
    EXPECT_FALSE(HCGradeCourseModel::fromDict(json(R"(["id","name"])")));
    const auto course = HCGradeCourseModel::fromDict(json(R"({"id":"c1","name":"语文","grade":"x"})"));
    ASSERT_TRUE(course);
    EXPECT_EQ(course->name, QStringLiteral("语文"));
    // A list of another shape gives no records.
    EXPECT_TRUE(modelsFrom<HCCourseTimeModel>(json(R"({"coursetimelist":{"a":1}})"), QStringLiteral("coursetimelist")).isEmpty());
}

TEST(TimetableRules, LessonsADayAndTheLockFlag)
{
    // The first letter decides: L gives 6, J 8 and H 10. LH therefore counts as L, while a
    // lower-case l, another letter or an empty grade falls back to 8.
    const QList<QPair<QString, int>> grades{{"L1", 6}, {"J3", 8}, {"H2", 10}, {"X", 8}, {"", 8}, {"LH", 6}, {"l1", 8}};
    for (const auto& [grade, count] : grades)
        EXPECT_EQ(HCTimeTableVC::courseCountFor(grade), count) << grade.toStdString();
    // Text counts as locked when it starts like a yes or a number other than zero: in " +007" the
    // space, sign and zeros are passed over and the 7 decides. A missing value or a list counts as
    // not locked, so an odd reply leaves editing open.
    const QList<QPair<QVariant, bool>> locks{{QVariant(true), true}, {QVariant(false), false}, {QVariant(2), true},
                                             {QVariant(0), false},   {QVariant("YES"), true}, {QVariant(" +007"), true},
                                             {QVariant("0"), false}, {QVariant("no"), false}, {QVariant(), false},
                                             {QVariant(QVariantList{1}), false}};
    for (const auto& [value, locked] : locks)
        EXPECT_EQ(HCTimeTableVC::lockedValue(value), locked) << value.toString().toStdString();
}

class TimetableTest : public hometest::HomeTest {
protected:
    // The default grade J2 gives eight lessons a day; a test that needs another number of rows
    // passes its own grade.
    HCTimeTableVC* openTimetable(const QString& gradeid = QStringLiteral("J2"))
    {
        auto* screen = new HCTimeTableVC;
        screen->classListInfo.classid = QStringLiteral("301");
        screen->classListInfo.gradeid = gradeid;
        screen->classListInfo.schoolName = QStringLiteral("第一中学");
        screen->classListInfo.gradename = QStringLiteral("初二");
        screen->classListInfo.name = QStringLiteral("三班");
        open(screen);
        // EXPECT is used because ASSERT can't stand in a function that returns a value. On a
        // timeout the screen is still returned, and the test goes on with what has arrived.
        EXPECT_TRUE(untilRequests(QStringLiteral("gettimetablebyclassid")));
        EXPECT_TRUE(untilRequests(QStringLiteral("getcoursetimebyclassid")));
        EXPECT_TRUE(untilRequests(QStringLiteral("gettimetableedituser")));
        return screen;
    }
    // Day and row count from zero, with Monday as day 0, so cell(s, 2, 1) is Wednesday's second
    // lesson. at() stops the run on an index outside the week or the day.
    static HCLessionUnit* cell(HCTimeTableVC* s, int day, int row) { return s->viewArray.at(day)->viewArray.at(row); }
    static HCCourseTimeUnitView* timeRow(HCTimeTableVC* s, int row) { return s->perCourseTimeView->timeViewArray.at(row); }
    //! "编辑" on the bar; the lock reply turns edit mode on.
    void enterEditMode(HCTimeTableVC* s)
    {
        // A failed ASSERT leaves this helper alone; the calling test goes on, then still in
        // display mode.
        ASSERT_TRUE(ui::TestDriver::tapNavigationBarButton(nav_, QStringLiteral("编辑")));
        ASSERT_TRUE(until([&] { return s->isEditing(); }));
        settle();
    }
    //! The lesson's pencil opens the course chooser.
    HCCourseNameView* openChooser(HCLessionUnit* c)
    {
        EXPECT_TRUE(ui::TestDriver::tap(c->editBut));
        // The result is null when the chooser did not open, so a caller checks it before use.
        EXPECT_TRUE(until([&] { return c->courseNameView != nullptr; }));
        settle();
        return c->courseNameView;
    }
    //! The lesson-time row's pencil opens the time editor.
    static HCCourseTimeView* openTimeEditor(HCCourseTimeUnitView* row)
    {
        EXPECT_TRUE(ui::TestDriver::tap(row->editBut));
        ui::TestDriver::settle();
        // Read after the animation has settled; null if no editor opened, which callers assert.
        return row->courseTimeView;
    }
    //! Types `text` over what a time field holds, then puts the keyboard away with Return.
    static void typeTime(HCTimeSelectView* field, const QString& text)
    {
        ASSERT_TRUE(ui::TestDriver::tap(field->timeField));
        ASSERT_TRUE(ui::TestDriver::clear(field->timeField));
        ASSERT_TRUE(ui::TestDriver::type(field->timeField, text));
        ASSERT_TRUE(ui::TestDriver::pressReturn(field->timeField));
        ui::TestDriver::settle();
    }
};

TEST_F(TimetableTest, TheWeekShowsEachLessonInItsRowAndTheLastEditor)
{
    HCTimeTableVC* s = openTimetable();
    // Five school days, each with the eight lessons of grade J2.
    ASSERT_EQ(s->viewArray.size(), 5);
    EXPECT_EQ(s->viewArray.at(0)->viewArray.size(), 8);
    EXPECT_EQ(cell(s, 0, 0)->shownName(), QStringLiteral("语文"));
    EXPECT_EQ(cell(s, 0, 1)->shownName(), QStringLiteral("数学"));
    EXPECT_EQ(cell(s, 1, 0)->shownName(), QStringLiteral("英语")); // the first of two for one row
    EXPECT_EQ(cell(s, 4, 7)->shownName(), QStringLiteral("体育"));
    EXPECT_EQ(s->bottomLabel->text(), QStringLiteral("最近更新：李老师2026-12-01 09:30编辑了课程表!"));
    EXPECT_EQ(timeRow(s, 0)->textLabel->text(), QStringLiteral("早读课"));
    EXPECT_EQ(timeRow(s, 0)->timeLabel->text(), QStringLiteral("08:00-08:45"));
    EXPECT_EQ(timeRow(s, 2)->textLabel->text(), QStringLiteral("第三节课")); // a one-character name keeps the fixed one
    // A row without a lesson time shows zeros, not an empty label.
    EXPECT_EQ(timeRow(s, 3)->timeLabel->text(), QStringLiteral("00:00-00:00"));
    // The cell takes the lesson time of its row, whatever the day: the second row has t2. A row
    // without one, like the sixth below, leaves courseModel null.
    EXPECT_EQ(cell(s, 2, 1)->courseModel->id, QStringLiteral("t2"));
    EXPECT_FALSE(cell(s, 2, 5)->courseModel);
    screenshotForReview(QStringLiteral("timetable"));
}

TEST_F(TimetableTest, ANewReplyClearsWhatItNoLongerHolds)
{
    // A grade starting with L gives six rows a day.
    HCTimeTableVC* s = openTimetable(QStringLiteral("L4"));
    EXPECT_EQ(s->viewArray.at(0)->viewArray.size(), 6);
    // The new reply holds a single lesson, Monday's second. All other cells must lose what the
    // first reply put there.
    server().setReply(QStringLiteral("gettimetablebyclassid"),
                      QJsonObject{{QStringLiteral("timetablelist"),
                                   QJsonArray{QJsonObject{{"classid", "301"}, {"coursename", "化学"}, {"endtime", ""},
                                                          {"id", "9"}, {"starttime", ""}, {"timehead", "第二节课"},
                                                          {"weekday", "星期一"}}}}});
    // Only the first row keeps a time, now ending at 08:40 and not 08:45, so both a changed row
    // and a dropped one can be seen.
    server().setReply(QStringLiteral("getcoursetimebyclassid"),
                      QJsonObject{{QStringLiteral("code"), 0},
                                  {QStringLiteral("coursetimelist"),
                                   QJsonArray{QJsonObject{{"endtime", "08:40"}, {"id", "n1"}, {"starttime", "08:00"},
                                                          {"timename", "晨读"}, {"classid", "301"}}}}});
    comeBack();
    // The count is two because opening the screen has already sent each request once.
    ASSERT_TRUE(untilRequests(QStringLiteral("gettimetablebyclassid"), 2));
    ASSERT_TRUE(untilRequests(QStringLiteral("getcoursetimebyclassid"), 2));
    EXPECT_EQ(cell(s, 0, 0)->shownName(), QString());
    // The record must go as well as the shown name, or a later edit would start from a lesson the
    // server no longer has.
    EXPECT_FALSE(cell(s, 0, 0)->model);
    EXPECT_EQ(cell(s, 0, 1)->shownName(), QStringLiteral("化学"));
    EXPECT_EQ(cell(s, 1, 0)->shownName(), QString());
    EXPECT_EQ(timeRow(s, 0)->timeLabel->text(), QStringLiteral("08:00-08:40"));
    EXPECT_EQ(timeRow(s, 1)->timeLabel->text(), QStringLiteral("00:00-00:00"));
    // Losing the second lesson time reaches the cells too: Thursday's second cell held one before.
    EXPECT_FALSE(cell(s, 3, 1)->courseModel);

    // A refused lesson-time reply changes nothing.
    server().setReply(QStringLiteral("getcoursetimebyclassid"), QJsonObject{{QStringLiteral("code"), QStringLiteral("1")}});
    comeBack();
    ASSERT_TRUE(untilRequests(QStringLiteral("getcoursetimebyclassid"), 3));
    // The time from the last accepted reply, 08:40, stays; a refusal must not fall back to zeros.
    EXPECT_EQ(timeRow(s, 0)->timeLabel->text(), QStringLiteral("08:00-08:40"));
}

TEST_F(TimetableTest, ALockedTimetableStaysInDisplayMode)
{
    HCTimeTableVC* s = openTimetable();
    // The lock is asked for at the tap on 编辑, so the reply is set first.
    server().setReply(QStringLiteral("getcoursetablelock"), QJsonObject{{QStringLiteral("locked"), true}});
    ASSERT_TRUE(ui::TestDriver::tapNavigationBarButton(nav_, QStringLiteral("编辑")));
    ASSERT_TRUE(untilRequests(QStringLiteral("getcoursetablelock")));
    EXPECT_EQ(alertMessage(), QStringLiteral("课程表已被班主任锁定,无法修改"));
    // The mode waits for the reply and is not switched on at the tap, so a locked timetable shows
    // no edit buttons at all.
    EXPECT_FALSE(s->isEditing());
    EXPECT_TRUE(timeRow(s, 0)->editBut->isHidden());
}

TEST_F(TimetableTest, EditModeShowsAddOrEditButtonsAndDoneHidesThem)
{
    HCTimeTableVC* s = openTimetable();
    // Reads the titles afresh at each call, since the button changes its text with the mode.
    auto bar = [this] { return ui::TestDriver::navigationBarButtonTitles(nav_); };
    ASSERT_TRUE(bar().contains(QStringLiteral("编辑")));
    // A person taps "编辑" on the bar; the lock reply turns it into "完成".
    ASSERT_TRUE(ui::TestDriver::tapNavigationBarButton(nav_, QStringLiteral("编辑")));
    ASSERT_TRUE(until([&] { return s->isEditing(); }));
    EXPECT_TRUE(bar().contains(QStringLiteral("完成")));
    EXPECT_FALSE(bar().contains(QStringLiteral("编辑")));
    EXPECT_FALSE(timeRow(s, 0)->editBut->isHidden());
    EXPECT_FALSE(cell(s, 0, 0)->editBut->isHidden());        // a lesson: edit
    EXPECT_TRUE(cell(s, 0, 0)->defaultImageView->isHidden());
    EXPECT_FALSE(cell(s, 0, 2)->defaultImageView->isHidden()); // no lesson: add
    settle();
    screenshotForReview(QStringLiteral("timetable-edit"));
    ASSERT_TRUE(ui::TestDriver::tapNavigationBarButton(nav_, QStringLiteral("完成")));
    // No wait is needed here: leaving edit mode asks the server nothing.
    EXPECT_FALSE(s->isEditing());
    EXPECT_TRUE(bar().contains(QStringLiteral("编辑")));
    EXPECT_FALSE(bar().contains(QStringLiteral("完成")));
    EXPECT_TRUE(timeRow(s, 0)->editBut->isHidden());
    EXPECT_TRUE(cell(s, 0, 0)->editBut->isHidden());
    // Switching the mode on and off must not send a save by itself.
    EXPECT_EQ(requestsTo(QStringLiteral("addeditcoursetable")), 0);
}

// A save into an empty lesson, as a person makes it: the add button, a course
// of the chooser. The cell then shows the course at its top and the add
// button at its bottom edge (not the pencil), also after leaving edit mode and
// entering it again, as the lesson record itself still has no course.
TEST_F(TimetableTest, ASavedLessonShowsItsCourseOverTheAddButtonAtTheBottomEdge)
{
    HCTimeTableVC* s = openTimetable();
    ASSERT_TRUE(ui::TestDriver::tapNavigationBarButton(nav_, QStringLiteral("编辑")));
    ASSERT_TRUE(until([&] { return s->isEditing(); }));
    settle();
    HCLessionUnit* c = cell(s, 2, 1); // Wednesday, second lesson: empty
    // The height is kept for two sums. The add button is 30 high, so centred its y is (h - 30) /
    // 2; after the save its lower edge is at h itself.
    const double h = c->height();
    ASSERT_TRUE(ui::TestDriver::isOnScreen(c->defaultImageView));
    EXPECT_EQ(c->defaultImageView->y(), (h - 30) / 2) << "centred before the first save";
    ASSERT_TRUE(ui::TestDriver::tap(c->defaultImageView));
    ASSERT_TRUE(until([&] { return c->courseNameView != nullptr; }));
    HCCourseNameView* chooser = c->courseNameView;
    EXPECT_EQ(chooser->courseButtons.size(), 4); // the entry without an id is skipped
    settle();
    screenshotForReview(QStringLiteral("course-chooser"));
    ASSERT_TRUE(ui::TestDriver::tapText(QStringLiteral("数学"), chooser));
    ASSERT_TRUE(untilRequests(QStringLiteral("addeditcoursetable")));
    const loopback::RecordedRequest sent = lastTo(QStringLiteral("addeditcoursetable"));
    EXPECT_EQ(sent.formValue(QStringLiteral("coursename")), QStringLiteral("数学"));
    EXPECT_EQ(sent.formValue(QStringLiteral("weekday")), QStringLiteral("星期三"));
    EXPECT_EQ(sent.formValue(QStringLiteral("classid")), QStringLiteral("301"));
    // The cell has no lesson record, so the id sent is that of the row's lesson time, t2.
    EXPECT_EQ(sent.formValue(QStringLiteral("id")), QStringLiteral("t2"));
    // The chooser closes when the save is accepted, so the layout is read only after it has gone
    // and the animation is over.
    ASSERT_TRUE(until([&] { return c->courseNameView == nullptr; }));
    settle();
    // Checked twice, after the save and after entering edit mode again, since the second entry
    // lays the buttons out anew. The pencil must be disabled as well as out of sight, so that it
    // takes no taps.
    const auto savedLayout = [&](const char* when) {
        EXPECT_EQ(c->shownName(), QStringLiteral("数学")) << when;
        EXPECT_TRUE(ui::TestDriver::isOnScreen(c->defaultImageView)) << when;
        EXPECT_EQ(c->defaultImageView->frame().bottom(), h) << when << ": the add button at the bottom edge";
        EXPECT_FALSE(ui::TestDriver::isOnScreen(c->editBut)) << when << ": no pencil";
        EXPECT_FALSE(c->editBut->isEnabled()) << when;
    };
    savedLayout("after the save");
    // The name fills a strip at the top of the cell, from 5 to 20, which keeps it clear of the add
    // button below.
    EXPECT_EQ(c->textBut->frame(), ui::Rect(0, 5, c->width(), 15));
    screenshotForReview(QStringLiteral("timetable-after-save"));

    ASSERT_TRUE(ui::TestDriver::tapNavigationBarButton(nav_, QStringLiteral("完成")));
    // Leaving edit mode hides the button but keeps the name just saved.
    EXPECT_FALSE(ui::TestDriver::isOnScreen(c->defaultImageView));
    EXPECT_EQ(c->shownName(), QStringLiteral("数学"));
    ASSERT_TRUE(ui::TestDriver::tapNavigationBarButton(nav_, QStringLiteral("编辑")));
    ASSERT_TRUE(until([&] { return s->isEditing(); }));
    settle();
    savedLayout("in edit mode again");
}

TEST_F(TimetableTest, ARefusedOrFailedSaveIsReportedAndTheChooserStays)
{
    HCTimeTableVC* s = openTimetable();
    enterEditMode(s);
    HCLessionUnit* c = cell(s, 0, 0);
    // The save is answered but refused with a code other than zero, and its msg is the text the
    // alert must show.
    server().setReply(QStringLiteral("addeditcoursetable"),
                      QJsonObject{{QStringLiteral("code"), QStringLiteral("3")}, {QStringLiteral("msg"), QStringLiteral("无权修改")}});
    HCCourseNameView* chooser = openChooser(c);
    ASSERT_NE(chooser, nullptr);
    ASSERT_TRUE(ui::TestDriver::type(chooser->textFiled, QStringLiteral("书法")));
    ASSERT_TRUE(ui::TestDriver::tap(chooser->commitBut));
    ASSERT_TRUE(untilRequests(QStringLiteral("addeditcoursetable")));
    EXPECT_EQ(lastTo(QStringLiteral("addeditcoursetable")).formValue(QStringLiteral("coursename")), QStringLiteral("书法"));
    ASSERT_TRUE(ui::TestDriver::currentAlert());
    EXPECT_EQ(ui::TestDriver::currentAlert()->title(), QStringLiteral("错误提示"));
    EXPECT_EQ(alertMessage(), QStringLiteral("无权修改"));
    ui::TestDriver::tapAlertButton(0);
    EXPECT_TRUE(c->courseNameView);
    // Cell and record keep the old course: the name is taken over only once the server has
    // accepted it.
    EXPECT_EQ(c->shownName(), QStringLiteral("语文"));
    EXPECT_EQ(c->model->coursename, QStringLiteral("语文"));

    // This time the request itself fails, with status 500 and a body that is no JSON. Such a
    // failure must be reported too, and must leave the chooser open.
    server().setFixture(QStringLiteral("addeditcoursetable"),
                        QJsonObject{{QStringLiteral("loopback"), QJsonObject{{QStringLiteral("status"), 500},
                                                                             {QStringLiteral("rawBody"), QStringLiteral("x")}}}});
    ui::TestDriver::settle(0.5); // the first tap's hold
    // The chooser still holds the typed course, so a second tap sends it again without new typing.
    ASSERT_TRUE(ui::TestDriver::tap(chooser->commitBut));
    ASSERT_TRUE(untilRequests(QStringLiteral("addeditcoursetable"), 2));
    EXPECT_TRUE(until([] { return ui::TestDriver::currentAlert() != nullptr; }));
    EXPECT_TRUE(c->courseNameView);

    // Closing sends nothing.
    ui::TestDriver::tapAlertButton(0);
    ASSERT_TRUE(ui::TestDriver::tap(chooser->closeBut));
    // Gives a request that closing might have started the time to arrive, so the count of two
    // below means something.
    drain();
    EXPECT_FALSE(c->courseNameView);
    EXPECT_EQ(requestsTo(QStringLiteral("addeditcoursetable")), 2);
}

// Two quick clicks on a panel's "确定" (0.2 s apart; the fast server has
// answered and the panel closed in between): one save, and the second click
// does not land on the lesson's add button the closing panel uncovers.
TEST_F(TimetableTest, ASecondQuickClickOnAPanelsConfirmSavesOnceAndOpensNothingBelow)
{
    HCTimeTableVC* s = openTimetable();
    enterEditMode(s);
    // Counts course choosers and time editors over the whole screen, because a stray click could
    // open either kind in a cell or row the test does not know beforehand.
    const auto panelsOpen = [&] {
        int open = 0;
        for (HCTimeTabelUnitView* day : s->viewArray)
            for (HCLessionUnit* lesson : day->viewArray)
                open += lesson->courseNameView ? 1 : 0;
        for (HCCourseTimeUnitView* row : s->perCourseTimeView->timeViewArray)
            open += row->courseTimeView ? 1 : 0;
        return open;
    };
    const auto clickTwice = [&](ui::View* confirm, const QString& path, const std::function<bool()>& closed) {
        // Taken before the first tap: the panel and its button are gone when the second click
        // needs the position.
        const ui::Point at = ui::TestDriver::screenFrame(confirm).center();
        ui::TestDriver::tapAt(at);
        ASSERT_TRUE(untilRequests(path));
        // The second click must come after the panel has closed, or it would land on the same
        // button and not on what lies below. The condition asks the cell or row that owned the
        // panel, never the panel itself.
        ASSERT_TRUE(until(closed)) << "the panel stays after the save";
        ui::secondClickAt(at);
        settle();
        // Each path is used once in this test, so one request means that the second click saved
        // nothing.
        EXPECT_EQ(requestsTo(path), 1);
        EXPECT_EQ(panelsOpen(), 0) << "the second click opened a panel under the first";
    };

    HCLessionUnit* c = cell(s, 0, 0);
    HCCourseNameView* chooser = openChooser(c);
    ASSERT_NE(chooser, nullptr);
    ASSERT_TRUE(ui::TestDriver::type(chooser->textFiled, QStringLiteral("书法")));
    clickTwice(chooser->commitBut, QStringLiteral("addeditcoursetable"), [&] { return !c->courseNameView; });

    HCCourseTimeUnitView* row = timeRow(s, 1);
    HCCourseTimeView* editor = openTimeEditor(row);
    ASSERT_TRUE(editor);
    // The times were not changed, yet a valid range is still sent and the editor still closes.
    clickTwice(editor->confirmButton, QStringLiteral("editcoursetime"), [&] { return !row->courseTimeView; });
}

TEST_F(TimetableTest, TimeFieldsWrapAndTheEditorSendsTheValuesItChecked)
{
    HCTimeTableVC* s = openTimetable();
    enterEditMode(s);
    HCCourseTimeUnitView* row = timeRow(s, 1); // 08:55-09:40
    HCCourseTimeView* editor = openTimeEditor(row);
    ASSERT_TRUE(editor);
    // The fields start from the row's times, 08:55-09:40, split into hours and minutes.
    EXPECT_EQ(editor->startTimeHour->timeField->text(), QStringLiteral("08"));
    EXPECT_EQ(editor->endTimeMinute->timeField->text(), QStringLiteral("40"));
    settle();
    screenshotForReview(QStringLiteral("lesson-time-editor"));

    // One step takes the start minute from 55 to 56. The end hour below is set to its last value,
    // 23, so that one more step must wrap it to 00 and not give 24.
    ASSERT_TRUE(ui::TestDriver::tap(editor->startTimeMinute->addBut));
    EXPECT_EQ(editor->startTimeMinute->timeField->text(), QStringLiteral("56"));
    typeTime(editor->endTimeHour, QStringLiteral("23"));
    ASSERT_TRUE(ui::TestDriver::tap(editor->endTimeHour->addBut));
    EXPECT_EQ(editor->endTimeHour->timeField->text(), QStringLiteral("00"));
    // The label follows both steps and typing. The end, 00:40, now lies before the start, 08:56,
    // which sets up the refusal below.
    EXPECT_EQ(editor->timeShowLabel->text(), QStringLiteral("08:56-00:40"));

    // Reversed: refused, the editor stays and nothing is sent.
    ASSERT_TRUE(ui::TestDriver::tap(editor->confirmButton));
    EXPECT_EQ(alertMessage(), QStringLiteral("您选择的时间不正确"));
    ui::TestDriver::tapAlertButton(0);
    EXPECT_TRUE(row->courseTimeView);
    EXPECT_EQ(requestsTo(QStringLiteral("editcoursetime")), 0);

    // A single typed digit is what the check reads and what goes out, as two digits.
    typeTime(editor->endTimeHour, QStringLiteral("9"));
    ASSERT_TRUE(ui::TestDriver::tap(editor->confirmButton));
    ASSERT_TRUE(untilRequests(QStringLiteral("editcoursetime")));
    const loopback::RecordedRequest sent = lastTo(QStringLiteral("editcoursetime"));
    EXPECT_EQ(sent.formValue(QStringLiteral("starttime")), QStringLiteral("08:56"));
    EXPECT_EQ(sent.formValue(QStringLiteral("endtime")), QStringLiteral("09:40"));
    // The lesson time's id and name go out with the new times, though only the times were edited.
    EXPECT_EQ(sent.formValue(QStringLiteral("id")), QStringLiteral("t2"));
    EXPECT_EQ(sent.formValue(QStringLiteral("timename")), QStringLiteral("第二节课"));
    // The row changes after the reply, so the answer must have been handled before the label is
    // read.
    drain();
    EXPECT_EQ(row->timeLabel->text(), QStringLiteral("08:56-09:40"));
    // The record takes the new time too; with the label alone changed, the next editor would open
    // with the old start.
    EXPECT_EQ(row->model->starttime, QStringLiteral("08:56"));
}

TEST_F(TimetableTest, TheTimeEditorChecksRangesAndEqualTimesAndCloseSendsNothing)
{
    HCTimeTableVC* s = openTimetable();
    enterEditMode(s);
    HCCourseTimeUnitView* row = timeRow(s, 5); // no slot: 00:00-00:00
    HCCourseTimeView* editor = openTimeEditor(row);
    ASSERT_TRUE(editor);
    // A row without times leaves the fields empty, with 00 as placeholder only. The check reads
    // empty as zero, so start and end are both 00:00 and equal times are refused.
    EXPECT_TRUE(editor->startTimeHour->timeField->text().isEmpty());
    EXPECT_EQ(editor->startTimeHour->timeField->placeholder(), QStringLiteral("00"));
    ASSERT_TRUE(ui::TestDriver::tap(editor->confirmButton)); // equal times
    EXPECT_EQ(alertMessage(), QStringLiteral("您选择的时间不正确"));
    ui::TestDriver::tapAlertButton(0);
    // Stepping down from an empty field counts from zero and wraps to 59.
    ASSERT_TRUE(ui::TestDriver::tap(editor->startTimeMinute->reduceBut));
    EXPECT_EQ(editor->startTimeMinute->timeField->text(), QStringLiteral("59"));
    // The range is now 00:59-99:00. The end is later than the start, so only the check of the
    // hour's own range can refuse it.
    typeTime(editor->endTimeHour, QStringLiteral("99"));
    ASSERT_TRUE(ui::TestDriver::tap(editor->confirmButton));
    EXPECT_EQ(alertMessage(), QStringLiteral("您选择的时间不正确"));
    ui::TestDriver::tapAlertButton(0);
    ASSERT_TRUE(ui::TestDriver::tap(editor->closeButton));
    drain();
    EXPECT_FALSE(row->courseTimeView);
    // Neither the two refusals nor the closing sent anything.
    EXPECT_EQ(requestsTo(QStringLiteral("editcoursetime")), 0);
}

//! The lesson-time editor on the two small phone sizes, a field editing under the simulated keyboard.
class TimeEditorKeyboardTest : public testsupport::OnPhoneSize<TimetableTest> {};

TEST_P(TimeEditorKeyboardTest, ThePanelKeepsItsTitleAndButtonsOnScreenAndTheStatusBarHidden)
{
    HCTimeTableVC* s = openTimetable();
    enterEditMode(s);
    HCCourseTimeUnitView* row = timeRow(s, 1);
    ASSERT_TRUE(ui::TestDriver::tap(row->editBut));
    HCCourseTimeView* editor = row->courseTimeView;
    ASSERT_TRUE(editor);
    settle();
    EXPECT_TRUE(ui::PhoneWindow::shared().statusBar()->isHidden());
    // The simulated keyboard covers the bottom of the screen, so this is the lowest y at which a
    // field can still be seen whole.
    const double keyboardTop = GetParam().height() - ui::Keyboard::kHeight;
    // The start hour, then the end minute (the lowest field): the panel moves
    // itself to the top, and nothing lifts it further.
    for (HCTimeSelectView* field : {editor->startTimeHour, editor->endTimeMinute}) {
        SCOPED_TRACE(field->tag());
        ASSERT_TRUE(ui::TestDriver::tap(field->timeField));
        settle();
        ASSERT_FALSE(ui::TestDriver::keyboardFrame().isEmpty());
        // Exactly zero for both fields: a smaller value would mean that something else had lifted
        // the panel as well.
        EXPECT_DOUBLE_EQ(ui::TestDriver::screenFrame(editor->bgView).top(), 0);
        EXPECT_TRUE(ui::TestDriver::isOnScreen(editor->timeShowLabel));
        EXPECT_GE(ui::TestDriver::screenFrame(editor->timeShowLabel).top(), 0);
        for (HCTimeSelectView* f : {editor->startTimeHour, editor->startTimeMinute})
            EXPECT_TRUE(ui::TestDriver::isOnScreen(f->addBut));
        // The field being edited must end above the keyboard, which is hardest for the lowest one
        // on the 480-point screen.
        EXPECT_LE(ui::TestDriver::screenFrame(field->timeField).bottom(), keyboardTop);
        EXPECT_TRUE(ui::PhoneWindow::shared().statusBar()->isHidden());
    }
    // A step button works with the keyboard up and another field in use: the hour goes from 08 to
    // 09.
    EXPECT_TRUE(ui::TestDriver::tap(editor->startTimeHour->addBut));
    EXPECT_EQ(editor->startTimeHour->timeField->text(), QStringLiteral("09"));
    // Typing ends: the panel goes back, the status bar stays hidden until a button closes the editor.
    ui::TestDriver::pressReturn(editor->endTimeMinute->timeField);
    settle();
    // 130 is the panel's place without a keyboard; it must come back there and not stay at the
    // top.
    EXPECT_DOUBLE_EQ(ui::TestDriver::screenFrame(editor->bgView).top(), 130);
    EXPECT_TRUE(ui::PhoneWindow::shared().statusBar()->isHidden());
    ASSERT_TRUE(ui::TestDriver::tap(editor->closeButton));
    settle();
    EXPECT_FALSE(row->courseTimeView);
    // Closing the editor, and not the end of typing, brings the status bar back.
    EXPECT_FALSE(ui::PhoneWindow::shared().statusBar()->isHidden());
}

// Both phones are 320 wide and differ in height, 480 against 568, so the room above the keyboard
// is what varies between the two runs.
INSTANTIATE_TEST_SUITE_P(PhoneSizes, TimeEditorKeyboardTest, ::testing::Values(QSize(320, 480), QSize(320, 568)),
                         testsupport::phoneSizeName);

} // namespace

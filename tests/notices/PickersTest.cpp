/*
 * Walks the recipient pickers as a person would, tapping drawn rows and buttons, and checks what
 * each step leaves behind. A flow begins either at the send menu of the notices tab or at a picker
 * pushed with its input already set. The choice travels to the composer through user defaults, so
 * the tests read those keys after "下一步", and the journal shows the order in which they were
 * written. Form fields of the latest request show what a picker asked the server for. The helpers
 * wait for replies and transitions before they tap, because a spinner or a running push would
 * swallow the step.
 */
#include "NoticesTest.h"

#include "foundation/cells/FileItemTableCell.h"
#include "foundation/hud/LoadingClass.h"
#include "notices/NoticeComposers.h"
#include "notices/NoticeSupport.h"
#include "notices/RecipientPickers.h"
#include "notices/XxtPageViewController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/screens/NavigationItem.h"
#include "platform/ui/overlays/ProgressOverlay.h"
#include "platform/testing/TestDriver.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace {

using namespace notices;
using noticestest::NoticesTest;

//! The titles the list's section headers show: what a screen reader reads
//! of a drawn title, else the texts of the header's views.
QStringList headerTitles(ui::TableView* table)
{
    QStringList out;
    for (int s = 0; s < table->numberOfSections(); ++s)
        if (ui::View* header = table->headerViewForSection(s)) {
            const QStringList texts = ui::TestDriver::visibleTexts(header);
            out.append(texts.isEmpty() ? header->accessibleText() : texts.join(QStringLiteral(" | ")));
        }
    return out;
}

QStringList rows(ui::TableView* table, int section = -1) { return ui::TestDriver::rowTexts(table, section); }

// The helpers tap through TestDriver and fail with ASSERT, which ends the helper but not the test
// that called it. A test therefore still checks the screen it expects next before using it.
class PickersTest : public NoticesTest {
protected:
    XxtPageViewController* tab = nullptr;
    void openTab()
    {
        tab = new XxtPageViewController;
        showRoot(tab);
        // A flow can start once the send menu holds its seven kinds and the unread count has come
        // in as 3. Without the wait, startFlow could look for a title in a menu still being
        // filled.
        ASSERT_TRUE(until([&] { return tab->boxes().menu().size() == 7 && tab->boxes().unread() == 3; }));
        replies();
    }
    // Polls until the top screen is a T, settling half a second before each look. A timeout is
    // recorded as a non-fatal failure and null comes back, so callers check the pointer with
    // ASSERT_NE before touching the screen.
    template <class T>
    T* waitForTop()
    {
        T* found = nullptr;
        EXPECT_TRUE(until([&] {
            settle(0.5);
            found = topAs<T>();
            return found != nullptr;
        })) << "no " << T::staticMetaObject.className() << " came on top";
        settle(); // let the push finish: the kit ignores pushes during a transition
        return found;
    }
    //! Opens a send flow as a person does: "群发" shows the send menu, then the kind's row.
    void startFlow(const QString& title)
    {
        replies(); // a person waits for the spinner to go
        settle(0.5);
        ASSERT_TRUE(ui::TestDriver::tap(tab->bt1));
        // The title has to equal the row's whole text. A kind that is not in the menu gives -1,
        // which the next check stops before it is used as a row number.
        const int row = int(rows(tab->listTableView).indexOf(title));
        ASSERT_GE(row, 0) << title.toStdString() << " is not in the send menu";
        ASSERT_TRUE(ui::TestDriver::selectRow(tab->listTableView, row));
    }
    void tap(ui::TableView* table, int row, int section = 0)
    {
        replies(); // a person waits for the spinner to go
        settle(0.5);
        ASSERT_TRUE(ui::TestDriver::selectRow(table, row, section));
        // Settling after the tap as well lets the redraw or the push it caused take place before
        // the test looks at the screen.
        settle(0.5);
    }
    void tap(ui::View* control)
    {
        replies();
        settle(0.5);
        ASSERT_TRUE(ui::TestDriver::tap(control));
        settle(0.5);
    }
    //! The bar's "下一步": the picker sends on.
    void next()
    {
        replies();
        settle(0.5);
        ASSERT_TRUE(ui::TestDriver::tapNavigationBarButton(nav_, QStringLiteral("下一步")));
    }
    //! Whether each row of a section shows its tick, as drawn (rows off screen: no).
    static QList<bool> drawnTicks(RecipientPicker* picker, int section = 0)
    {
        QList<bool> out;
        for (int row = 0; row < rows(picker->tableView, section).size(); ++row) {
            auto* cell = qobject_cast<FileItemTableCell*>(
                picker->tableView->cellForRow(ui::IndexPath::forRow(row, section)));
            const QString art = cell && cell->checkImageView() ? cell->checkImageView()->image().name() : QString();
            // The ticked artwork of member rows, and of group rows.
            out.append(art == QStringLiteral("letter_class_un.png") || art == QStringLiteral("Selected.png"));
        }
        return out;
    }
    //! The ticks of the class rows that show, as drawn (true: ticked).
    static QList<bool> classTicks(ChooseTableView* classes)
    {
        QList<bool> out;
        for (int section = 0; section < classes->tableView->numberOfSections(); ++section)
            for (int row = 0; row < rows(classes->tableView, section).size(); ++row)
                if (ui::TableViewCell* cell = classes->tableView->cellForRow(ui::IndexPath::forRow(row, section)))
                    out.append(cell->imageView()->image().name() == QStringLiteral("sms_check_on"));
        return out;
    }
    //! The tick button drawn in a grade's header.
    static ui::Button* gradeButton(ChooseTableView* classes, const QString& grade)
    {
        return ui::TestDriver::find<ui::Button>(classes->tableView, [grade](ui::Button* b) {
            return b->accessibilityLabel() == QStringLiteral("选择") + grade;
        });
    }
};

// Follows one notice from the send menu through class and student pickers to the composer, then
// sends it. The middle part compares the order of the writes to user defaults and not just the
// final values.
TEST_F(PickersTest, AClassNoticeFlowHandsItsKeysOverInOrder)
{
    openTab();
    // The journal has to run before the flow starts, because classsend and sendsms_type, the first
    // two entries expected below, are written ahead of the chosen people.
    NoticeDefaults::startJournal();
    startFlow("班级通知");
    auto* classes = waitForTop<ClassSelectViewController>();
    ASSERT_NE(classes, nullptr);
    ASSERT_TRUE(until([&] { return classes->tableView->numberOfSections() == 2; }));
    EXPECT_EQ(headerTitles(classes->tableView), (QStringList{"实验小学", "城东中学"}));
    EXPECT_EQ(rows(classes->tableView, 0).value(1), "三年级     2班 | 30");
    EXPECT_EQ(form("getcourseclasslistbyuid", "msgtype"), "CLASSES_PUSHMSG");
    // No school narrows this class list; the parent-group picker uses the same request but does
    // send a schoolid.
    EXPECT_FALSE(formKeys("getcourseclasslistbyuid").contains("schoolid"));

    // Row 1 is "2班" of "三年级", whose id 12 must reach the student picker and later the composer as
    // classId.
    tap(classes->tableView, 1);
    auto* students = waitForTop<StudentSelectViewController>();
    ASSERT_NE(students, nullptr);
    EXPECT_EQ(students->classId, "12");
    ASSERT_TRUE(until([&] { return rows(students->tableView).size() == 4; }));
    EXPECT_EQ(form("getmemberlistbyclassid", "membertype"), "PARENT");
    EXPECT_EQ(form("getmemberlistbyclassid", "includemyself"), "YES");
    EXPECT_EQ(rows(students->tableView).value(0), "1391234**** | 刘洋家长");
    EXPECT_EQ(rows(students->tableView).value(2), "未绑定家长") << "no number beside it";

    // The taps go from the bottom up on purpose: the hand-over below still reads "501,504", so the
    // people go out in list order and not in the order they were picked. The tap on row 2 leaves
    // no trace, which keeps the count at 2.
    tap(students->tableView, 3);
    tap(students->tableView, 2); // no id: cannot be chosen
    tap(students->tableView, 0);
    next();
    auto* composer = waitForTop<NewSMSViewController>();
    ASSERT_NE(composer, nullptr);
    EXPECT_EQ(composer->classId, "12");

    // These nine keys are compared in the order listed. The time is taken from the composer
    // itself, since it depends on the moment the test runs.
    const QList<QPair<QString, QVariant>> expected = {
        {"classsend", "1"},
        {"sendsms_type", "1"},
        {"select_userName", "刘洋家长,周舟家长"},
        {"select_userID", "501,504"},
        {"select_count", "2"},
        {"date_day", ""},
        {"date_time", ""},
        {"send_SMS_Time", composer->dateTime},
        {"send_SMS_Time_flag", "0"},
    };
    // The tab's own replies (count, offline copies) may land in between.
    QSet<QString> handOver;
    for (const auto& e : expected)
        handOver.insert(e.first);
    QList<QPair<QString, QVariant>> journal;
    // Filtering by key drops writes the tab makes on its own, while the order among the nine keys
    // stays as it was.
    for (const auto& w : NoticeDefaults::journal())
        if (handOver.contains(w.first))
            journal.append(w);
    // The journal may be longer than the list, as later writes of the same keys are allowed; just
    // the first nine are compared. The length check also keeps journal[i] in range.
    ASSERT_GE(journal.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(journal[i].first, expected[i].first) << i;
        // Comparing as text lets a value pass whether it was stored as a number or as a string.
        EXPECT_EQ(journal[i].second.toString(), expected[i].second.toString()) << i;
    }

    // Sent: the student picker closes itself when it shows again.
    ASSERT_TRUE(ui::TestDriver::type(composer->descTextView, "开会"));
    ASSERT_TRUE(ui::TestDriver::tap(composer->textnum)); // a tap beside the text: the keyboard goes
    settle();
    ASSERT_TRUE(ui::TestDriver::tap(composer->mSendBtn));
    // A successful send turns classsend back to "0", and that flag is what makes the student
    // picker close when it shows again. Waiting for it separates the server's answer from the
    // closing that follows.
    ASSERT_TRUE(until([&] { return value(keys::classsend) == "0"; }));
    advance(1.0);
    settle();
    // Just the tab is left: the composer and both pickers are gone from the stack.
    EXPECT_EQ(nav_->count(), 1);
}

// Covers select-all from a partly chosen list, the refusal of an empty choice, and the flag that
// closes the picker.
TEST_F(PickersTest, SelectAllSkipsRowsThatCannotBeChosenAndFlipsBack)
{
    // A blank screen at the bottom stays behind when the picker closes itself, so the final count
    // of 1 has something to count.
    showRoot(new ui::ViewController);
    auto* students = new StudentSelectViewController;
    students->classId = "12";
    push(students);
    ASSERT_TRUE(until([&] { return rows(students->tableView).size() == 4; }));
    // One row is picked beforehand to show that select-all completes a partial choice and does not
    // flip rows one by one; flipping would have left row 1 unticked.
    tap(students->tableView, 1);
    tap(students->selectAllButton());
    EXPECT_EQ(drawnTicks(students), (QList<bool>{true, true, false, true}));
    // Everyone who can be chosen is ticked by now, so the same button clears the list.
    tap(students->selectAllButton());
    EXPECT_EQ(drawnTicks(students), (QList<bool>{false, false, false, false}));
    // Started after the choice was cleared, the journal would catch any key written by "下一步". An
    // empty choice has to be refused before the hand-over begins, so it stays empty.
    NoticeDefaults::startJournal();
    next();
    EXPECT_TRUE(ui::TestDriver::showsText("人员不能为空！"));
    EXPECT_TRUE(NoticeDefaults::journal().isEmpty());

    // A flow flag of "0" closes the picker when it shows again.
    set(keys::classsend, "0");
    push(new ui::ViewController);
    // Covering the picker with a blank screen and popping that without animation makes the picker
    // appear again, which is when it reads the flag.
    nav_->popViewController(false);
    settle();
    EXPECT_EQ(nav_->count(), 1);
}

// Checks that the header button follows the rows as well as the reverse, and that ticks look right
// in pixels and not just by image name.
TEST_F(PickersTest, EveryoneChosenByHandTicksTheHeaderAndTicksAreDrawnFull)
{
    showRoot(new ui::ViewController);
    auto* students = new StudentSelectViewController;
    students->classId = "12";
    push(students);
    ASSERT_TRUE(until([&] { return rows(students->tableView).size() == 4; }));
    settle();
    ASSERT_NE(students->selectAllButton(), nullptr);
    EXPECT_EQ(students->selectAllButton()->currentImage().name(), "sms_check_off");
    // The header's tick stands apart from its "全选", as drawn.
    ui::Button* all = students->selectAllButton();
    // The gap runs from the right edge of the image to the left edge of the title: a tick ending
    // at x = 22 needs its text to begin at 26 or later. The next check keeps the title inside the
    // button.
    EXPECT_GE(all->titleLabel()->frame().left() - all->imageRect().right(), 4) << "the tick touches its text";
    EXPECT_LE(all->titleLabel()->frame().right(), all->width());
    for (int row : {0, 1, 3}) // row 2 has no id and cannot be chosen
        tap(students->tableView, row);
    // Three of four rows are chosen, and that counts as everyone, because row 2 is left out of the
    // sum.
    EXPECT_EQ(students->selectAllButton()->currentImage().name(), "sms_check_on");

    // Each row's tick as drawn: the artwork's 22 points, the tick for a chosen row.
    const auto ticks = [&](const QList<bool>& chosen) {
        for (int row = 0; row < 4; ++row) {
            auto* cell = qobject_cast<FileItem_CheckTableCell_TwoPara*>(
                students->tableView->cellForRow(ui::IndexPath::forRow(row, 0)));
            ASSERT_NE(cell, nullptr) << row;
            ui::ImageView* tick = cell->checkImageView();
            ASSERT_NE(tick, nullptr) << row;
            EXPECT_EQ(ui::TestDriver::screenFrame(tick).size(), ui::Size(22, 22)) << row;
            EXPECT_EQ(tick->image().name(), chosen[row] ? "letter_class_un.png" : "letter_class_check.png") << row;
            // The ticked artwork is the filled blue circle, the other an empty white one.
            const QImage art = tick->image().qimage();
            // Samples the middle column at 4/22 of the height, so artwork 44 pixels high is read
            // at y = 8. White has equal blue and red and fails the "more than 60 apart" test,
            // while the filled blue circle passes it.
            const QColor middle = art.pixelColor(art.width() / 2, art.height() * 4 / 22);
            EXPECT_EQ(middle.blue() > middle.red() + 60, chosen[row]) << row;
        }
    };
    ticks({true, true, false, true});

    // With everyone chosen, select-all clears them all, and the header follows.
    ASSERT_TRUE(ui::TestDriver::tap(students->selectAllButton()));
    settle(0.5);
    EXPECT_EQ(students->selectAllButton()->currentImage().name(), "sms_check_off");
    ticks({false, false, false, false});
    ASSERT_TRUE(ui::TestDriver::tap(students->selectAllButton()));
    settle(0.5);
    EXPECT_EQ(students->selectAllButton()->currentImage().name(), "sms_check_on");
    ticks({true, true, false, true});
}

// Follows sendsms_type as it changes from "3" to "2" and back to "3" while the flow moves from
// menu to schools to teachers. Each value has to be read at its own step, since the next screen
// overwrites it.
TEST_F(PickersTest, SchoolPickerLeadsToTheTeachersOfTheSchool)
{
    openTab();
    startFlow("群发办公通知");
    // Read straight after the menu row is selected, before waitForTop lets the school picker
    // settle and put its own value there.
    EXPECT_EQ(value(keys::sendsms_type), "3");
    auto* schools = waitForTop<SchoolSelectViewController>();
    ASSERT_NE(schools, nullptr);
    EXPECT_EQ(value(keys::sendsms_type), "2");
    EXPECT_EQ(form("getschoollistbyuid", "msgtype"), "ALL_TEACHER_MSG");
    EXPECT_EQ(ui::TestDriver::navigationTitle(nav_), "群发办公通知");
    // Row 1 is the school with id 302; the tap stores that id under two keys, both checked once
    // the teacher picker is up.
    tap(schools->tableView, 1);
    auto* teachers = waitForTop<AllTeacherSelectViewController>();
    ASSERT_NE(teachers, nullptr);
    EXPECT_EQ(value(keys::SendGroupSMS_SchoolID), "302");
    EXPECT_EQ(value(keys::allTeacher_schoolID), "302");
    EXPECT_EQ(value(keys::sendsms_type), "3");
    ASSERT_TRUE(waitFor("getschteacherlist"));
    EXPECT_EQ(form("getschteacherlist", "includemyself"), "NO");
    ASSERT_TRUE(until([&] { return rows(teachers->tableView).size() == 3; }));
    tap(teachers->selectAllButton());
    // The middle teacher is passed over by select-all, which is why ids 601 and 603 are handed
    // over without the one between them.
    EXPECT_EQ(drawnTicks(teachers), (QList<bool>{true, false, true})); // "137": no usable number
    next();
    ASSERT_NE(waitForTop<NewSMSViewController>(), nullptr);
    EXPECT_EQ(value(keys::select_userID), "601,603");
    EXPECT_EQ(value(keys::select_userName), "张老师,王老师");
    // A notice to a whole school belongs to no class, so the composer gets an empty classId.
    EXPECT_EQ(topAs<NewSMSViewController>()->classId, "");
    EXPECT_EQ(ui::TestDriver::navigationTitle(nav_), "群发办公通知");
}

// The first half gives the picker one school and taps nothing; the second gives it two, so that it
// waits for a tap. With ALL_TEACHER at "NO" the way leads to the class picker for parents and not
// to the teachers.
TEST_F(PickersTest, ASingleSchoolGoesOnByItselfAndASchoolWithoutIdIsRefused)
{
    set(keys::ALL_TEACHER, "NO");
    showRoot(new ui::ViewController);
    auto* one = new SchoolSelectViewController;
    LimitSchoolModel s;
    s.schoolId = "301";
    s.schoolname = "实验小学";
    one->items = {s};
    push(one);
    // The title is read right after the push, before the picker has moved on to the class list.
    EXPECT_EQ(ui::TestDriver::navigationTitle(nav_), "群发家长通知");
    ASSERT_NE(waitForTop<ChooseTableView>(), nullptr);

    auto* none = new SchoolSelectViewController;
    LimitSchoolModel blank;
    blank.schoolname = "无编号学校";
    none->items = {blank, s};
    set(keys::SendGroupSMS_SchoolID, "old");
    // The stored school id is set to "old" first, so the last check can tell a refused tap from
    // one that stored an empty id.
    push(none);
    tap(none->tableView, 0);
    EXPECT_EQ(overlayText(), "人员不能为空！");
    EXPECT_EQ(value(keys::SendGroupSMS_SchoolID), "old");
}

// Mixes the two ways of choosing, by a grade's button and by single class rows, and checks that
// they agree in the ticks and in the hand-over.
TEST_F(PickersTest, ParentGroupClassesAreGroupedByGradeAndHandedOverInKeyOrder)
{
    showRoot(new ui::ViewController);
    auto* classes = new ChooseTableView;
    LimitSchoolModel s;
    s.schoolId = "301";
    classes->selectSchool = s;
    push(classes);
    ASSERT_TRUE(until([&] { return classes->tableView->numberOfSections() == 3; }));
    EXPECT_EQ(form("getcourseclasslistbyuid", "schoolid"), "301");
    EXPECT_EQ(form("getcourseclasslistbyuid", "msgtype"), "PARENT_GROUP_MSG");
    EXPECT_EQ(headerTitles(classes->tableView), (QStringList{"三年级", "四年级", "五年级"}));
    // Collapsed at first; a grade's button picks its classes without opening it.
    EXPECT_TRUE(rows(classes->tableView).isEmpty());
    replies();
    settle(0.5);
    // Looks the button up anew on each call, so it reads the header as it stands now, and gives
    // false if there is no such button.
    const auto gradeTicked = [&](const QString& grade) {
        ui::Button* button = gradeButton(classes, grade);
        return button && button->currentImage().name() == QStringLiteral("sms_check_on");
    };
    ASSERT_TRUE(ui::TestDriver::tap(gradeButton(classes, QStringLiteral("三年级"))));
    EXPECT_TRUE(gradeTicked(QStringLiteral("三年级")));
    ASSERT_TRUE(ui::TestDriver::tapText(QStringLiteral("四年级"), classes->tableView)); // the header opens its grade
    settle(0.5);
    // The grade picked by its button just before is still closed, so section 1 is the one that has
    // rows.
    EXPECT_EQ(rows(classes->tableView, 1), QStringList{"1班"});
    tap(classes->tableView, 0, 1);
    ASSERT_TRUE(ui::TestDriver::tapText(QStringLiteral("三年级"), classes->tableView));
    settle(0.5);
    EXPECT_EQ(rows(classes->tableView, 0), (QStringList{"1班", "2班"}));
    // Both open grades show: two classes ticked through the button of "三年级", then the one ticked
    // by its own row in "四年级".
    EXPECT_EQ(classTicks(classes), (QList<bool>{true, true, true}));
    // A grade's tick stands for the whole grade. Dropping "2班" unticks the header but leaves "1班"
    // chosen, so ids 11 and 21 are handed over and the count is 2.
    tap(classes->tableView, 1, 0); // unpicks one class of the grade
    EXPECT_FALSE(gradeTicked(QStringLiteral("三年级")));
    ASSERT_TRUE(ui::TestDriver::tapNavigationBarButton(nav_, QStringLiteral("下一步")));
    ASSERT_NE(waitForTop<NewSMSViewController>(), nullptr);
    EXPECT_EQ(value(keys::select_userName), "三年级-1班,四年级-1班");
    EXPECT_EQ(value(keys::select_userID), "11,21");
    EXPECT_EQ(value(keys::select_count), "2");
    // Popping the composer brings back the same picker, its classes still chosen, for the
    // select-all part.
    nav_->popViewController(false);
    settle();

    // Select-all, then clear-all whatever was picked in between.
    tap(classes->selectAllBtn);
    ASSERT_TRUE(ui::TestDriver::tapText(QStringLiteral("五年级"), classes->tableView));
    settle(0.5);
    // The class was ticked by select-all, so this tap unpicks it. The next press of the button
    // must still clear the list, although not everything is chosen any more, and must not fill it
    // up again.
    tap(classes->tableView, 0, 2);
    tap(classes->selectAllBtn);
    for (const QString& grade : {QStringLiteral("三年级"), QStringLiteral("四年级"), QStringLiteral("五年级")})
        EXPECT_FALSE(gradeTicked(grade)) << grade.toStdString();
    // All three grades are open by now, with two, one and one classes, hence four entries.
    EXPECT_EQ(classTicks(classes), (QList<bool>{false, false, false, false}));
    next();
    EXPECT_EQ(overlayText(), "选择不能为空！");
}

// Choosing rows 2 and 10 shows the ordering rule: as text "10" comes before "2", so class 110 goes
// out ahead of class 102. Numeric or tap order would give "102,110".
TEST_F(PickersTest, ElevenClassesOfAGradeGoOutInTheTextOrderOfTheirKeys)
{
    QJsonArray list;
    // Ids run from 100 to 111 beside the row number, so row 10 is class 110. A grade this long is
    // needed to get row numbers of two digits. The reply is replaced before the picker is pushed
    // and asks for it.
    for (int i = 0; i < 12; ++i)
        list.append(QJsonObject{{"id", 100 + i}, {"name", QString("%1班").arg(i)}, {"gradename", "一年级"}});
    server().setReply("getcourseclasslistbyuid", QJsonObject{{"code", "0"}, {"msg", ""}, {"classlist", list}});
    showRoot(new ui::ViewController);
    auto* classes = new ChooseTableView;
    LimitSchoolModel s;
    s.schoolId = "301";
    classes->selectSchool = s;
    push(classes);
    replies();
    settle(0.5);
    ASSERT_TRUE(ui::TestDriver::tapText(QStringLiteral("一年级"), classes->tableView)); // opens the grade
    settle(0.5);
    ASSERT_EQ(rows(classes->tableView, 0).size(), 12);
    tap(classes->tableView, 2);
    tap(classes->tableView, 10);
    next();
    EXPECT_EQ(value(keys::select_userID), "110,102");
}

// Also checks that an empty group is refused without leaving the picker, and that the chosen group
// reaches the member picker through user defaults.
TEST_F(PickersTest, TeacherGroupsOfferOnlyWritableGroupsOfTheirKind)
{
    openTab();
    startFlow("办公通知");
    auto* groups = waitForTop<TeacherGroupViewController>();
    ASSERT_NE(groups, nullptr);
    ASSERT_TRUE(until([&] { return groups->tableView->numberOfSections() > 0; }));
    EXPECT_EQ(headerTitles(groups->tableView), (QStringList{"实验小学", "城东中学"}));
    EXPECT_EQ(rows(groups->tableView, 0).size(), 2); // 801 and 805; 804 may not send
    EXPECT_EQ(rows(groups->tableView, 1).value(0), "行政组 | 0人");
    tap(groups->tableView, 0, 1);
    EXPECT_TRUE(ui::TestDriver::showsText("选择的人数为空！"));
    // The same picker object has to be on top still; the refusal opens nothing.
    EXPECT_EQ(topAs<TeacherGroupViewController>(), groups);
    settle(2.5); // the message over the list goes
    tap(groups->tableView, 0, 0);
    auto* members = waitForTop<TeacherGroupMemberViewController>();
    ASSERT_NE(members, nullptr);
    // The group's id and its school are stored by the tap, and the same id then appears as groupid
    // in the request for the members.
    EXPECT_EQ(value(keys::sms_gourp_id), "801");
    EXPECT_EQ(value(keys::sms_gourp_schoolid), "301");
    ASSERT_TRUE(waitFor("getmemberlistbygrpid"));
    EXPECT_EQ(form("getmemberlistbygrpid", "groupid"), "801");
    EXPECT_EQ(form("getmemberlistbygrpid", "includemyself"), "NO");
    ASSERT_TRUE(until([&] { return rows(members->tableView).size() == 3; }));
    tap(members->tableView, 2);
    tap(members->tableView, 1); // no usable number: no check shown, yet it can be chosen
    NoticeDefaults::startJournal();
    next();
    ASSERT_NE(waitForTop<NewSMSViewController>(), nullptr);
    // The composer may write more keys once it opens, so the order is checked on the first four,
    // beginning with the type.
    EXPECT_EQ(NoticeDefaults::journalKeys().mid(0, 4),
              (QStringList{"sendsms_type", "select_userName", "select_userID", "select_count"}));
    EXPECT_EQ(value(keys::sendsms_type), "4");
    EXPECT_EQ(value(keys::select_userID), "902,903");
}

// Members without a number are shown with "无" in its place. The end of the test presses "下一步" with
// nobody chosen.
TEST_F(PickersTest, AStudentGroupShowsTheParentsNumbers)
{
    openTab();
    startFlow("学生分组通知");
    // One writable student group: its members open without a tap.
    auto* members = waitForTop<TeacherGroupMemberViewController>();
    ASSERT_NE(members, nullptr);
    EXPECT_EQ(value(keys::sms_gourp_id), "803");
    ASSERT_TRUE(until([&] { return rows(members->tableView).size() == 2; }));
    EXPECT_EQ(rows(members->tableView), (QStringList{"1391234**** | 刘洋", "无 | 陈晨"}));
    EXPECT_EQ(ui::TestDriver::navigationTitle(nav_), "学生分组通知");
    NoticeDefaults::startJournal();
    next();
    // The type is written before the choice is looked at, so an empty choice still leaves
    // sendsms_type behind while none of the select_ keys is touched. The student picker differs:
    // there an empty choice writes nothing.
    EXPECT_EQ(NoticeDefaults::journalKeys(), QStringList{"sendsms_type"});
    EXPECT_EQ(value(keys::sendsms_type), "6");
}

TEST_F(PickersTest, OneStudentGroupOpensItsMembersAtOnceWhicheverWayTheListComes)
{
    // The group list answers while the group picker still slides in (a fast
    // server), or after it has come to rest (a slow one): either way its one
    // group is chosen by itself and the members open over it, once.
    QFile file(QStringLiteral(NOTICE_FIXTURES "/getschgrouplistbyuid.json"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Both rounds answer with the same group list read from the fixture, so the delay is the one
    // thing that differs.
    const QJsonObject groups = QJsonDocument::fromJson(file.readAll()).object();
    for (const bool slow : {false, true}) {
        SCOPED_TRACE(slow ? "slow server" : "fast server");
        // The slow round wraps the list in a "loopback" object that holds the answer back for 300
        // ms; the fast round sends the list as it is.
        server().setFixture("getschgrouplistbyuid",
                            slow ? QJsonValue(QJsonObject{{"loopback", QJsonObject{{"delayMs", 300}, {"body", groups}}}})
                                 : QJsonValue(groups));
        openTab();
        ASSERT_TRUE(ui::TestDriver::tap(tab->bt1)); // "群发": the send menu
        replies();
        settle();
        // Requests from the first round are still counted in the second, so the check below
        // compares with this number and not with 1.
        const int asked = requestsTo("getmemberlistbygrpid");
        ASSERT_TRUE(ui::TestDriver::tapText(QStringLiteral("学生分组通知"), tab->listTableView));
        ASSERT_NE(topAs<TeacherGroupViewController>(), nullptr);
        if (slow)
            settle(); // at rest before its list comes
        // In the slow round the picker is at rest when the list arrives; in the fast one there was
        // no settling since the tap, so the list meets a running transition. A push made then
        // would be ignored by the kit, which is why the members must wait.
        replies();
        if (!slow) {
            ASSERT_NE(topAs<TeacherGroupViewController>(), nullptr) << "the list came while the picker slid in";
        }
        // The first settle ends the slide and lets the members open, replies() brings in their
        // list, and the second settle finishes that push.
        settle();
        replies();
        settle();
        auto* members = topAs<TeacherGroupMemberViewController>();
        ASSERT_NE(members, nullptr) << ui::TestDriver::describeScreen().toStdString();
        EXPECT_EQ(nav_->count(), 3) << "the send menu, the group picker and its members";
        EXPECT_EQ(requestsTo("getmemberlistbygrpid"), asked + 1);
        EXPECT_EQ(form("getmemberlistbygrpid", "groupid"), "803");
        EXPECT_EQ(ui::TestDriver::navigationTitle(nav_), "学生分组通知");
        EXPECT_EQ(rows(members->tableView).size(), 2);

        // Back on the group picker its one group is the chosen one.
        ASSERT_TRUE(ui::TestDriver::tap(ui::TestDriver::navigationBarButtons(nav_).value(0)));
        settle();
        auto* picker = topAs<TeacherGroupViewController>();
        ASSERT_NE(picker, nullptr);
        ASSERT_EQ(picker->tableView->numberOfSections(), 1);
        EXPECT_EQ(drawnTicks(picker), QList<bool>{true});
        EXPECT_EQ(picker->sections[0].rows.value(0).id, "803"); // the id a row does not show
    }
}

// The composer gets both the chosen teachers and the class they were chosen from.
TEST_F(PickersTest, ClassTeacherNoticeChoosesTeachersWithANumber)
{
    openTab();
    startFlow("本班教师通知");
    auto* classes = waitForTop<MyClassTeacherViewController>();
    ASSERT_NE(classes, nullptr);
    ASSERT_TRUE(until([&] { return classes->tableView->numberOfSections() == 2; }));
    EXPECT_EQ(rows(classes->tableView, 0).value(0), "三年级     1班 | 6人");
    tap(classes->tableView, 0);
    auto* teachers = waitForTop<MyClassTeacherMemberViewController>();
    ASSERT_NE(teachers, nullptr);
    EXPECT_EQ(teachers->classId, "11");
    ASSERT_TRUE(waitFor("getteacherlistbyclassid"));
    EXPECT_EQ(form("getteacherlistbyclassid", "includemyself"), "NO");
    ASSERT_TRUE(until([&] { return rows(teachers->tableView).size() == 3; }));
    // Tapped from last to first, yet handed over as 701 then 703: list order decides here too, and
    // the refused row in between adds nothing.
    tap(teachers->tableView, 2);
    tap(teachers->tableView, 1); // "1361": cannot be chosen
    tap(teachers->tableView, 0);
    next();
    ASSERT_NE(waitForTop<NewSMSViewController>(), nullptr);
    EXPECT_EQ(value(keys::select_userName), "张老师,王老师");
    EXPECT_EQ(value(keys::select_userID), "701,703");
    EXPECT_EQ(topAs<NewSMSViewController>()->classId, "11");
}

// One teacher is contacted at a time, so a tap on a row takes the place of ticking and "下一步".
TEST_F(PickersTest, ContactTeacherHandsOneTeacherOverOnATap)
{
    openTab();
    startFlow("联系老师");
    EXPECT_EQ(value(keys::sendsms_type), "10");
    auto* classes = waitForTop<MyClassTeacherViewController>();
    ASSERT_NE(classes, nullptr);
    ASSERT_TRUE(waitFor("getparentclasslistbyuid"));
    ASSERT_TRUE(until([&] { return classes->tableView->numberOfSections() == 1; }));
    // Row 1 is a class without teachers. The refusal leaves the picker in place, and row 0 can be
    // tapped right after.
    tap(classes->tableView, 1); // no teachers
    EXPECT_EQ(overlayText(), "选择的人数为空！");
    tap(classes->tableView, 0);
    auto* teachers = waitForTop<MyClassTeacherMemberViewController>();
    ASSERT_NE(teachers, nullptr);
    ASSERT_TRUE(waitFor("getteacherlistbyclassid"));
    EXPECT_EQ(form("getteacherlistbyclassid", "includemyself"), "YES"); // a teacher contacting teachers
    // There is no select-all header and no button in the bar, as the tap on a teacher does the
    // handing over itself.
    EXPECT_EQ(teachers->tophead, nullptr);
    EXPECT_TRUE(teachers->navigationItem()->rightBarButtonItems().isEmpty());
    ASSERT_TRUE(until([&] { return rows(teachers->tableView).size() == 3; }));
    tap(teachers->tableView, 1);
    ASSERT_NE(waitForTop<NewSMSViewController>(), nullptr);
    // One tap must store a complete hand-over of count, id and name, just as the multiple choice
    // does.
    EXPECT_EQ(value(keys::select_count), "1");
    EXPECT_EQ(value(keys::select_userID), "702");
    EXPECT_EQ(value(keys::select_userName), "李老师");
}

} // namespace

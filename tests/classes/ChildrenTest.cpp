/*
 * Drives the screens on which a parent lists, binds and unbinds children, with taps and typing on
 * one side and a scripted server on the other. A test opens a screen, waits until the expected
 * request is counted, then checks its form values, the widgets, the overlay message or the top of
 * the navigation stack. Replies have to be set before the step that sends the request. Request
 * counts add up within a test until they are cleared, so a later wait names the total it expects,
 * and advance() moves time past the screens' delays.
 */
#include "ClassesTest.h"

#include "platform/testing/DoubleClick.h"

#include "classes/AddClassViewController.h"
#include "classes/BindKidsViewController.h"
#include "classes/ManageKidsViewController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Keyboard.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/text/KeyboardManager.h"
#include "platform/ui/text/TextField.h"

#include <QJsonArray>
#include <QLineEdit>
#include <QJsonObject>

using ui::TestDriver;

namespace {

// Counts the calls instead of noting just that one came, so a test can see 0 while the delay still
// runs and would notice a second call.
struct Finished : QObject, BindKidsViewControllerDeleagte {
    int calls = 0;
    void bindKidsFinished() override { ++calls; }
};

class ChildrenTest : public classestest::ClassesTest {
protected:
    // EXPECT stands here because gtest's ASSERT macros need a function that returns void. If the
    // request doesn't come, the failure is recorded and the caller still gets the screen.
    ManageKidsViewController* openChildren()
    {
        auto* s = new ManageKidsViewController;
        open(s);
        EXPECT_TRUE(untilRequests(QStringLiteral("getchildlist")));
        return s;
    }
    ManageKidsViewCell* cell(ManageKidsViewController* s, int row)
    {
        return qobject_cast<ManageKidsViewCell*>(s->m_tableView->cellForRow(ui::IndexPath{0, row}));
    }
    // Opens the bind wizard in either of its two ways. From the join flow the class is already
    // known, and the wizard asks for its students on opening; otherwise it gets a list of classes
    // and starts with the choice among them. Everything is set before open(), since the screen
    // acts on it once shown.
    BindKidsViewController* openBind(bool fromJoin, Finished* delegate = nullptr)
    {
        auto* b = new BindKidsViewController;
        if (fromJoin) {
            b->enterFormAddClass = true;
            b->currentClassDic = QVariantMap{{"schoolname", QStringLiteral("实验小学")}, {"classid", "5001"},
                                             {"gradename", QStringLiteral("一年级")}, {"classname", QStringLiteral("一班")}};
        } else {
            const QVariantMap reply = QVariantMap{}; // the children list hands over the parent's classes
            // The first entry spells out std::tuple so that the list's type can be deduced; the
            // others are then built from bare braces. One school is split by another and has class
            // 5001 twice: the four entries come out as 5001 and 5003 under the first school and
            // 6001 under the second.
            for (const auto& [school, id, grade, name] :
                 {std::tuple{"实验小学", "5001", "一年级", "一班"}, {"北京路小学", "6001", "三年级", "二班"},
                  {"实验小学", "5003", "一年级", "二班"}, {"实验小学", "5001", "一年级", "一班"}})
                b->m_array << QVariantMap{{"schoolname", QString::fromUtf8(school)}, {"classid", id},
                                          {"gradename", QString::fromUtf8(grade)}, {"classname", QString::fromUtf8(name)}};
        }
        if (delegate)
            b->setDelegate(delegate, delegate);
        open(b);
        return b;
    }
    //! "绑定子女" on the children list, the first class, its first student,
    //! the card's tail typed, "绑定": once the bind went, the list is back.
    void bindAChild(ManageKidsViewController* s)
    {
        // The counts are read before the tap, because this helper runs twice in one test and the
        // totals go on from the first run. A wait for a fixed 1 would be met at once the second
        // time.
        const int bound = requestsTo(QStringLiteral("bind"));
        const int asked = requestsTo(QStringLiteral("getparentclasslist"));
        ASSERT_TRUE(TestDriver::tap(s->bindButton));
        ASSERT_TRUE(untilRequests(QStringLiteral("getparentclasslist"), asked + 1));
        TestDriver::settle();
        auto* b = qobject_cast<BindKidsViewController*>(top());
        ASSERT_NE(b, nullptr);
        const int members = requestsTo(QStringLiteral("getmemberlistbyclassid"));
        ASSERT_TRUE(TestDriver::selectRow(b->m_classesView->m_tableView, 0, 0));
        ASSERT_TRUE(untilRequests(QStringLiteral("getmemberlistbyclassid"), members + 1));
        TestDriver::settle();
        pickStudent(b, 0, 0);
        ASSERT_TRUE(TestDriver::type(b->m_bindView->m_textField, QStringLiteral("12345X")));
        ASSERT_TRUE(TestDriver::tap(b->m_bindView->bindButton));
        ASSERT_TRUE(untilRequests(QStringLiteral("bind"), bound + 1));
        // The success message stays up for about 2 s before the wizard leaves; 2.1 is just past
        // that.
        advance(2.1);
        TestDriver::settle();
        ASSERT_EQ(top(), s);
    }
    // Takes the section before the row, as IndexPath does, while selectRow takes the row first,
    // hence the swap. A failed ASSERT ends just this helper, and the test that called it goes on.
    void pickStudent(BindKidsViewController* b, int section, int row)
    {
        ASSERT_TRUE(TestDriver::selectRow(b->m_studentsView->m_tableView, row, section));
        ASSERT_FALSE(b->m_bindView->isHiddenView());
    }
};

TEST_F(ChildrenTest, RowsAndHeightsByClassCount)
{
    ManageKidsViewController* s = openChildren();
    EXPECT_EQ(TestDriver::navigationTitle(nav()), QStringLiteral("子女管理"));
    ASSERT_EQ(s->m_array.size(), 3);
    EXPECT_FALSE(s->m_tableView->isHiddenView());
    EXPECT_TRUE(s->m_noChildLabel->isHiddenView());
    ui::TableView& t = *s->m_tableView;
    // The heights fit 30 above the classes, 60 for a class and 5 below the row: 30 + 60 + 5 = 95
    // and 30 + 3 * 60 + 5 = 215. The last row lacks the 5 and, though it has no class, has the
    // height of one: 30 + 60 = 90.
    EXPECT_EQ(t.rectForRow(ui::IndexPath{0, 0}).height(), 95);  // one class
    EXPECT_EQ(t.rectForRow(ui::IndexPath{0, 1}).height(), 215); // three classes
    EXPECT_EQ(t.rectForRow(ui::IndexPath{0, 2}).height(), 90);  // none, last
    EXPECT_TRUE(TestDriver::showsText(QStringLiteral("子女信息")));
    EXPECT_TRUE(TestDriver::showsText(QStringLiteral("二年级一班")));
    EXPECT_FALSE(cell(s, 0)->bottomView->isHiddenView());
    EXPECT_TRUE(cell(s, 2)->bottomView->isHiddenView());
    // Lines: none for one class; a full-width one and indented ones for three.
    auto lines = [](ManageKidsViewCell* c) {
        QList<ui::Rect> out;
        // A line is known by its height of 1 and nothing else. The frames come in the order of the
        // subviews, which the indexes below rely on.
        for (ui::View* v : c->contentView()->subviews())
            if (v->height() == 1)
                out << v->frame();
        return out;
    };
    EXPECT_TRUE(lines(cell(s, 0)).isEmpty());
    const QList<ui::Rect> three = lines(cell(s, 1));
    ASSERT_EQ(three.size(), 3);
    EXPECT_EQ(three[0], ui::Rect(0, 30, t.width(), 1));
    // The indented lines start 15 in and are 15 narrower, so they still end at the right edge.
    EXPECT_EQ(three[1], ui::Rect(15, 90, t.width() - 15, 1));
    EXPECT_EQ(three[2], ui::Rect(15, 150, t.width() - 15, 1));
    screenshot(QStringLiteral("classes-children-list"));
}

TEST_F(ChildrenTest, EmptyListAndARefusedReload)
{
    // Code 0 without any list counts as a success with no children. The reply is set first because
    // the list is asked for on opening.
    server().setReply(QStringLiteral("getchildlist"), QJsonObject{{"code", "0"}});
    ManageKidsViewController* s = openChildren();
    EXPECT_TRUE(s->m_tableView->isHiddenView());
    EXPECT_FALSE(s->m_noChildLabel->isHiddenView());
    EXPECT_EQ(s->m_noChildLabel->text(), QStringLiteral("您还没有绑定子女"));

    // Rows come after a bind; a refused reload keeps them and says why.
    server().clearFixtures();
    server().loadFixtures(QStringLiteral(CLASSES_FIXTURES));
    advance(1);
    bindAChild(s);
    // The first request came from opening the screen, the second from the bind; nothing here asks
    // for a reload by hand.
    ASSERT_TRUE(untilRequests(QStringLiteral("getchildlist"), 2));
    EXPECT_EQ(s->m_array.size(), 3);
    EXPECT_FALSE(s->m_tableView->isHiddenView());
    server().setReply(QStringLiteral("getchildlist"), QJsonObject{{"code", "1"}, {"msg", "服务繁忙"}});
    advance(1);
    bindAChild(s);
    ASSERT_TRUE(untilRequests(QStringLiteral("getchildlist"), 3));
    EXPECT_EQ(s->m_array.size(), 3);
    EXPECT_EQ(overlayText(), QStringLiteral("服务繁忙"));
}

TEST_F(ChildrenTest, UnbindAsksFirstAndReloadsQuietly)
{
    ManageKidsViewController* s = openChildren();
    advance(1);
    ASSERT_TRUE(TestDriver::tap(cell(s, 1)->unbindBtn));
    ASSERT_NE(TestDriver::currentAlert(), nullptr);
    EXPECT_EQ(TestDriver::currentAlert()->message(), QStringLiteral("您确定要解绑吗？"));
    // Button 0 declines, button 1 confirms. The advance before the count gives a wrongly sent
    // request time to show up.
    ASSERT_TRUE(TestDriver::tapAlertButton(0));
    advance(1);
    EXPECT_EQ(requestsTo(QStringLiteral("unbind")), 0);
    ASSERT_TRUE(TestDriver::tap(cell(s, 1)->unbindBtn));
    ASSERT_TRUE(TestDriver::tapAlertButton(1));
    ASSERT_TRUE(untilRequests(QStringLiteral("unbind")));
    EXPECT_EQ(lastTo(QStringLiteral("unbind")).formValue(QStringLiteral("studentid")), QStringLiteral("7002"));
    ASSERT_TRUE(untilRequests(QStringLiteral("getchildlist"), 2));
    EXPECT_EQ(overlayText(), QStringLiteral("解绑成功!"));
    // The success message was still up after the second list request, so the reload has to run
    // without the loading view.
    EXPECT_FALSE(s->showLoadingView);
}

TEST_F(ChildrenTest, BindButtonOpensTheBindWizardOrTheJoinWizard)
{
    ManageKidsViewController* s = openChildren();
    advance(1);
    // The button doesn't open a screen by itself. It asks for the parent's classes, and the reply
    // decides: some classes lead to the bind wizard, an empty list to a message and then the join
    // wizard.
    ASSERT_TRUE(TestDriver::tap(s->bindButton));
    ASSERT_TRUE(untilRequests(QStringLiteral("getparentclasslist")));
    TestDriver::settle();
    auto* bind = qobject_cast<BindKidsViewController*>(top());
    ASSERT_NE(bind, nullptr);
    EXPECT_EQ(bind->m_array.size(), 4);
    EXPECT_FALSE(bind->enterFormAddClass);
    ASSERT_TRUE(TestDriver::tapNavigationBarButton(nav(), QStringLiteral("返回")));
    TestDriver::settle();

    server().setReply(QStringLiteral("getparentclasslist"), QJsonObject{{"code", "0"}, {"classinfolist", QJsonArray()}});
    ASSERT_TRUE(TestDriver::tap(s->bindButton));
    ASSERT_TRUE(untilRequests(QStringLiteral("getparentclasslist"), 2));
    EXPECT_EQ(overlayText(), QStringLiteral("您还没有班级，请先加入班级"));
    // Two checks enclose the delay of about 2 s: at 1.9 the message is up and the list still on
    // top, at 2.1 the join wizard has opened.
    advance(1.9);
    EXPECT_EQ(overlayText(), QStringLiteral("您还没有班级，请先加入班级"));
    EXPECT_EQ(top(), s);
    advance(0.2);
    TestDriver::settle();
    auto* add = qobject_cast<AddClassViewController*>(top());
    ASSERT_NE(add, nullptr);
    EXPECT_FALSE(add->showJoinedClass);
    EXPECT_EQ(add->wizard.step, StepSchoolType);
    EXPECT_TRUE(untilRequests(QStringLiteral("getschooltypelist"))); // straight on the wizard

    // Back from the children list goes to the navigation root, past the screens beneath.
    ASSERT_TRUE(TestDriver::tapNavigationBarButton(nav(), QStringLiteral("返回")));
    TestDriver::settle();
    ASSERT_EQ(top(), s);
    ASSERT_TRUE(TestDriver::tapNavigationBarButton(nav(), QStringLiteral("返回")));
    TestDriver::settle();
    EXPECT_EQ(top(), root_);
}

TEST_F(ChildrenTest, ClassListRefusalSaysWhy)
{
    server().setReply(QStringLiteral("getparentclasslist"), QJsonObject{{"code", "2"}, {"msg", "您不是家长"}});
    ManageKidsViewController* s = openChildren();
    advance(1);
    ASSERT_TRUE(TestDriver::tap(s->bindButton));
    ASSERT_TRUE(untilRequests(QStringLiteral("getparentclasslist")));
    // The server's own msg is shown, not the message for a parent without classes, so a refusal is
    // told apart from an empty list.
    EXPECT_EQ(overlayText(), QStringLiteral("您不是家长"));
    EXPECT_EQ(top(), s);
}

TEST_F(ChildrenTest, BindStepsFromTheChildrenList)
{
    Finished finished;
    BindKidsViewController* b = openBind(false, &finished);
    EXPECT_EQ(TestDriver::navigationTitle(nav()), QStringLiteral("绑定子女"));
    // Classes grouped by school, the duplicate dropped, first-arrival order.
    ASSERT_EQ(b->m_classesView->m_array.size(), 2);
    EXPECT_EQ(rows(b->m_classesView->m_tableView, 0),
              QStringList({QStringLiteral("一年级 | 一班"), QStringLiteral("一年级 | 二班")}));
    EXPECT_EQ(rows(b->m_classesView->m_tableView, 1), QStringList({QStringLiteral("三年级 | 二班")}));
    screenshot(QStringLiteral("classes-bind-classes"));

    // Row 1 of section 0 is the second class of the first school, whose id is 5003.
    ASSERT_TRUE(TestDriver::selectRow(b->m_classesView->m_tableView, 1, 0));
    ASSERT_TRUE(untilRequests(QStringLiteral("getmemberlistbyclassid")));
    const auto list = lastTo(QStringLiteral("getmemberlistbyclassid"));
    EXPECT_EQ(list.formValue(QStringLiteral("classid")), QStringLiteral("5003"));
    EXPECT_EQ(list.formValue(QStringLiteral("membertype")), QStringLiteral("STUDENT"));
    EXPECT_EQ(list.formValue(QStringLiteral("includemyself")), QStringLiteral("NO"));
    BindKidsStudentsView* students = b->m_studentsView;
    ASSERT_FALSE(students->isHiddenView());
    QStringList letters;
    for (const QVariant& sec : students->m_array)
        letters << sec.toMap().value("letter").toString();
    // No student under I, U, V; 1号同学 falls back to A, after 阿明.
    EXPECT_EQ(letters.join(QString()), QStringLiteral("ABCDEFGHJKLMNOPQRSTWXYZ"));
    EXPECT_EQ(rows(students->m_tableView, 0), QStringList({QStringLiteral("阿明"), QStringLiteral("1号同学")}));
    EXPECT_EQ(students->m_buttonView->subviews().size(), 27);
    screenshot(QStringLiteral("classes-bind-students"));

    // The index bar: "@" nothing, a missing letter the section before it.
    // The section whose first row the list was scrolled to.
    auto topSection = [&] {
        // Looks for a section whose first row lies less than 30 from the scroll offset, since the
        // row need not start exactly there. With none near, the -1 makes value() give an empty
        // QVariant, and the letter comparison fails without a crash.
        ui::TableView* t = students->m_tableView;
        for (int sec = 0; sec < t->numberOfSections(); ++sec)
            if (qAbs(t->rectForRow(ui::IndexPath{sec, 0}).y() - t->contentOffset().y()) < 30)
                return sec;
        return -1;
    };
    auto tapLetter = [&](QChar letter) {
        // The tag is the character code less 54: "@" is 64 and gives 10, A gives 11, Z gives 36,
        // which makes 27 tags for the 27 buttons.
        auto* button = qobject_cast<ui::Button*>(students->m_buttonView->viewWithTag(letter.unicode() - 54));
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(TestDriver::tap(button));
        advance(1);
    };
    // Where the list lands is what counts here, not its glide.
    ui::View::setAnimationsEnabled(false);
    tapLetter(u'L');
    const int l = topSection();
    EXPECT_EQ(students->m_array.value(l).toMap().value("letter").toString(), QStringLiteral("L"));
    tapLetter(u'@');
    EXPECT_EQ(topSection(), l);
    tapLetter(u'I'); // no I: the section before it, H
    EXPECT_EQ(students->m_array.value(topSection()).toMap().value("letter").toString(), QStringLiteral("H"));
    // Z is too near the end for its first row to reach the top, so the check is on the largest
    // offset, content height less visible height, rather than on topSection().
    tapLetter(u'Z');
    EXPECT_EQ(students->m_tableView->contentOffset().y(),
              students->m_tableView->contentSize().height() - students->m_tableView->height()); // as far as it goes
    tapLetter(u'A');
    EXPECT_EQ(topSection(), 0);
    // The switch is static and would outlast this test. A failed ASSERT in tapLetter leaves just
    // the lambda, so this line is still reached.
    ui::View::setAnimationsEnabled(true);

    pickStudent(b, 10, 0); // L: 李四
    BindKidsBindView* bind = b->m_bindView;
    EXPECT_EQ(bind->m_studentLabel->text(), QStringLiteral("李四"));
    EXPECT_EQ(bind->m_classLabel->text(), QStringLiteral("一年级二班"));
    EXPECT_EQ(bind->m_textField->placeholder(), QStringLiteral("请输入李四身份证后六位"));
    screenshot(QStringLiteral("classes-bind-card"));

    // Six characters at most, wherever the cursor is; any characters.
    ASSERT_TRUE(TestDriver::type(bind->m_textField, QStringLiteral("12345")));
    // Five characters are turned away before any request: an alert asks for six and no checkidcard
    // goes out.
    ASSERT_TRUE(TestDriver::tap(bind->bindButton));
    ASSERT_NE(TestDriver::currentAlert(), nullptr);
    EXPECT_EQ(TestDriver::currentAlert()->message(), QStringLiteral("请输入身份证号后六位"));
    TestDriver::tapAlertButton(0);
    advance(1);
    EXPECT_EQ(requestsTo(QStringLiteral("checkidcard")), 0);
    // Into the field, the cursor moved by the arrow keys after "12".
    ASSERT_TRUE(TestDriver::tap(bind->m_textField));
    QWidget* keys = bind->m_textField->lineEdit();
    TestDriver::key(keys, Qt::Key_Home);
    TestDriver::key(keys, Qt::Key_Right);
    TestDriver::key(keys, Qt::Key_Right);
    TestDriver::key(keys, Qt::Key_9, Qt::NoModifier, QStringLiteral("9"));
    EXPECT_EQ(bind->m_textField->text(), QStringLiteral("129345"));
    // The 9 before went in at the cursor, "12" + "9" + "345", and filled the six places. This one
    // would be the seventh, so the text stays as it is.
    TestDriver::key(keys, Qt::Key_9, Qt::NoModifier, QStringLiteral("9"));
    EXPECT_EQ(bind->m_textField->text(), QStringLiteral("129345"));
    // The first character selected and "ab" pasted over it: seven, refused.
    TestDriver::key(keys, Qt::Key_Home);
    TestDriver::key(keys, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_FALSE(TestDriver::paste(bind->m_textField, QStringLiteral("ab")));
    // 6 - 1 + 2 = 7, and the paste is refused as a whole: it isn't cut to fit, and the selected
    // character isn't lost.
    EXPECT_EQ(bind->m_textField->text(), QStringLiteral("129345"));

    // A wrong tail: the server's message, no bind.
    ASSERT_TRUE(TestDriver::tap(bind->bindButton));
    ASSERT_TRUE(untilRequests(QStringLiteral("checkidcard")));
    EXPECT_EQ(lastTo(QStringLiteral("checkidcard")).formValue(QStringLiteral("studentid")), QStringLiteral("8010"));
    EXPECT_EQ(overlayText(), QStringLiteral("身份证信息不匹配"));
    EXPECT_EQ(requestsTo(QStringLiteral("bind")), 0);

    advance(2); // the message read, the tail typed again
    TestDriver::clear(bind->m_textField);
    ASSERT_TRUE(TestDriver::type(bind->m_textField, QStringLiteral("12345X")));
    ASSERT_TRUE(TestDriver::tap(bind->bindButton));
    // This one tap sends two requests, checkidcard with the tail and, once that is accepted, bind
    // with the student.
    ASSERT_TRUE(untilRequests(QStringLiteral("bind")));
    EXPECT_EQ(lastTo(QStringLiteral("checkidcard")).formValue(QStringLiteral("cardid")), QStringLiteral("12345X"));
    EXPECT_EQ(lastTo(QStringLiteral("bind")).formValue(QStringLiteral("studentid")), QStringLiteral("8010"));
    EXPECT_EQ(overlayText(), QStringLiteral("绑定成功!"));
    // The delegate is told after about 2 s, not with the reply: no call at 1.9, exactly one at
    // 2.1.
    advance(1.9);
    EXPECT_EQ(finished.calls, 0);
    advance(0.2);
    TestDriver::settle();
    EXPECT_EQ(finished.calls, 1);
    EXPECT_EQ(top(), root_);
}

TEST_F(ChildrenTest, BindFromTheJoinFlowEndsOnAFreshChildrenList)
{
    BindKidsViewController* b = openBind(true);
    // No class is tapped: opening from the join flow sends the request for class 5001 by itself.
    ASSERT_TRUE(untilRequests(QStringLiteral("getmemberlistbyclassid")));
    EXPECT_EQ(lastTo(QStringLiteral("getmemberlistbyclassid")).formValue(QStringLiteral("classid")), QStringLiteral("5001"));
    EXPECT_FALSE(b->m_studentsView->isHiddenView());
    pickStudent(b, 0, 0);
    ASSERT_TRUE(TestDriver::type(b->m_bindView->m_textField, QStringLiteral("12345X")));
    ASSERT_TRUE(TestDriver::tap(b->m_bindView->bindButton));
    ASSERT_TRUE(untilRequests(QStringLiteral("bind")));
    advance(2.1);
    TestDriver::settle();
    EXPECT_NE(qobject_cast<ManageKidsViewController*>(top()), nullptr);
    EXPECT_EQ(nav()->viewControllers().size(), 3); // the wizard stays beneath
}

// "绑定" clicked twice, 0.2 or 0.3 s apart, with the keyboard up (the field
// still edited) or down, against a server that answers at once or late: one
// identity check goes.
TEST_F(ChildrenTest, TwoQuickClicksOnBindCheckTheCardOnce)
{
    ui::KeyboardManager::shared().setEnabled(true); // as the app has it
    // A double click: the second press comes within the window system's
    // double-click interval of the first click. "busy": the app takes it
    // when its own clock is past the first tap's hold (0.35 s), as a busy
    // app under a person's 0.3 s double click does.
    const struct {
        bool keyboardUp;
        // Seconds between the two presses: 0.2 and 0.3 lie inside the 0.35 s hold, 0.38 just past
        // it.
        double gap;
        // 400 is longer than the 0.2 and 0.3 s gaps it is paired with, so that the second press
        // can come before the answer.
        int delayMs;
        bool busy = false;
    } cases[] = {{true, 0.2, 0}, {true, 0.3, 0}, {false, 0.2, 0}, {false, 0.3, 0},
                 {true, 0.2, 400}, {false, 0.3, 400}, {true, 0.38, 0, true}, {false, 0.38, 0, true},
                 {true, 0.38, 5, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.keyboardUp ? "keyboard up" : "keyboard down") << ", " << c.gap
                                        << " s apart, server " << c.delayMs << " ms" << (c.busy ? ", busy" : ""));
        // A refusal sends no bind and leaves the card on the screen, so the button is still there
        // for a second check to go from if nothing holds it back.
        server().setFixture(QStringLiteral("checkidcard"),
                            QJsonObject{{"loopback", QJsonObject{{"delayMs", c.delayMs},
                                                                 {"body", QJsonObject{{"code", "1"},
                                                                                      {"msg", QStringLiteral("身份证信息不匹配")}}}}}});
        nav()->popToRootViewController(false);
        TestDriver::settle();
        BindKidsViewController* b = openBind(true);
        ASSERT_TRUE(untilRequests(QStringLiteral("getmemberlistbyclassid")));
        TestDriver::settle();
        pickStudent(b, 0, 0);
        ui::TextField* field = b->m_bindView->m_textField;
        ASSERT_TRUE(TestDriver::tap(field));
        ASSERT_TRUE(TestDriver::type(field, QStringLiteral("123456")));
        if (!c.keyboardUp) {
            ASSERT_TRUE(TestDriver::pressReturn(field));
        }
        TestDriver::settle();
        // From here the counts are this case's alone. The clearing also lets the next case's wait
        // for getmemberlistbyclassid start from zero; otherwise an earlier case's request would
        // meet it.
        server().clearRequests();
        // The point is fixed before the first tap, so the second press comes down at the same
        // place on the screen even if the button has moved meanwhile.
        const ui::Point where = TestDriver::screenFrame(b->m_bindView->bindButton).center();
        TestDriver::tapAt(where);
        if (c.busy) {
            ASSERT_TRUE(untilRequests(QStringLiteral("checkidcard"))); // answered before the second press
        }
        advance(c.gap);
        ui::secondClickAt(where);
        ASSERT_TRUE(untilRequests(QStringLiteral("checkidcard")));
        ASSERT_TRUE(until([&] { return overlayText() == QStringLiteral("身份证信息不匹配"); }));
        // A second check sent late needs time to go out; without this wait the count below could
        // be taken too early.
        advance(3);
        TestDriver::settle();
        EXPECT_EQ(requestsTo(QStringLiteral("checkidcard")), 1);
    }
    // The manager is shared, so the setting made at the start would otherwise reach the tests that
    // run after this one.
    ui::KeyboardManager::reset();
}

TEST_F(ChildrenTest, RefusedStudentListLeavesTheEmptyClassStepAndEmojiIsRefused)
{
    server().setReply(QStringLiteral("getmemberlistbyclassid"), QJsonObject{{"code", "1"}, {"msg", "班级不存在"}});
    BindKidsViewController* b = openBind(true);
    ASSERT_TRUE(untilRequests(QStringLiteral("getmemberlistbyclassid")));
    EXPECT_EQ(overlayText(), QStringLiteral("班级不存在"));
    // Without a list the student step stays hidden. The class step beneath is empty, since the
    // join flow hands over one class in currentClassDic and leaves m_array unfilled.
    EXPECT_TRUE(b->m_studentsView->isHiddenView());
    EXPECT_TRUE(b->m_classesView->m_array.isEmpty());

    ASSERT_TRUE(TestDriver::tapNavigationBarButton(nav(), QStringLiteral("返回")));
    TestDriver::settle();
    EXPECT_EQ(top(), root_);

    // The identity field refuses typing from the emoji keyboard.
    advance(3);
    server().clearFixtures();
    server().loadFixtures(QStringLiteral(CLASSES_FIXTURES));
    b = openBind(true);
    // The total is 2 because the refused request counts as well; loading the fixtures anew doesn't
    // reset the counts.
    ASSERT_TRUE(untilRequests(QStringLiteral("getmemberlistbyclassid"), 2));
    TestDriver::settle();
    pickStudent(b, 0, 0);
    ui::TextField* field = b->m_bindView->m_textField;
    ASSERT_TRUE(TestDriver::tap(field));
    TestDriver::settle();
    TestDriver::tapAt(ui::Keyboard::globeKeyFrame().center()); // the emoji keys
    // "1" is an ordinary character that the field takes in the tests above. Here it is refused
    // because of the keyboard in use, so the rule looks at the input mode and not just at the
    // text.
    EXPECT_FALSE(TestDriver::type(field, QStringLiteral("1")));
    EXPECT_EQ(overlayText(), QStringLiteral("不支持输入表情符号"));
    EXPECT_FALSE(field->isFirstResponder());
}

} // namespace

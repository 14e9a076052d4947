/*
 * Drives the class password screen by its buttons and checks both what it shows and what it sends
 * to setclasspwd. A test opens the editor on a class dictionary holding a given password, taps
 * yes, no, change or save, then reads the last request, the overlay text and the top screen. A
 * successful save tells the delegate at once and pops the screen 2 s later, so the tests move the
 * clock past that point before they look at the navigation stack or open another editor.
 */
#include "ClassesTest.h"

#include "classes/EditClassPasswordViewController.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Label.h"

#include <QJsonObject>

using ui::TestDriver;

namespace {

// Counts the notifications of a saved password. It is a QObject as well because setDelegate takes
// an object beside the interface, and one test deletes the listener while the editor is still
// open.
struct Listener : QObject, EditClassPasswordViewControllerDelegate {
    int changed = 0;
    void classPwdChanged() override { ++changed; }
};

class EditClassPasswordTest : public classestest::ClassesTest {
protected:
    EditClassPasswordViewController* openWith(const QString& classpwd, Listener* listener = nullptr)
    {
        auto* editor = new EditClassPasswordViewController;
        editor->dic = QVariantMap{{"schoolname", QStringLiteral("实验小学")}, {"gradename", QStringLiteral("二年级")},
                                  {"classname", QStringLiteral("一班")}, {"classid", "5002"}, {"classpwd", classpwd}};
        // Without a listener setDelegate is not called at all, so those tests also cover saving
        // with no delegate.
        if (listener)
            editor->setDelegate(listener, listener);
        open(editor);
        return editor;
    }
    // Accepts exactly six ASCII digits. The text is checked as text, not as a number, so a leading
    // zero is fine: "012345" passes, "12345" and "12345X" do not.
    static bool sixDigits(const QString& text)
    {
        if (text.size() != 6)
            return false;
        for (QChar c : text)
            if (c < u'0' || c > u'9')
                return false;
        return true;
    }
};

TEST_F(EditClassPasswordTest, NoPasswordOpensOnNoAndYesShowsAFreshOne)
{
    EditClassPasswordViewController* e = openWith(QStringLiteral("无"));
    EXPECT_EQ(TestDriver::navigationTitle(nav()), QStringLiteral("班级口令"));
    EXPECT_TRUE(e->noButton->isSelected());
    EXPECT_FALSE(e->yesButton->isSelected());
    EXPECT_TRUE(e->passwordBackView->isHiddenView());
    EXPECT_TRUE(TestDriver::showsText(QStringLiteral("二年级一班")));
    EXPECT_TRUE(barShowsTheAppsOrangeAndAWhiteBackArrow(screenshot(QStringLiteral("classes-password-off"))));
    ASSERT_TRUE(TestDriver::tap(e->yesButton));
    EXPECT_TRUE(e->yesButton->isSelected());
    EXPECT_FALSE(e->noButton->isSelected());
    EXPECT_FALSE(e->passwordBackView->isHiddenView());
    EXPECT_TRUE(sixDigits(e->pwdLabel->text())) << qPrintable(e->pwdLabel->text());
    // Tapping the selected one moves the selection to the other; the panel follows "是".
    ASSERT_TRUE(TestDriver::tap(e->noButton));
    // The first tap above selects no; this second tap on the same button flips the pair back to
    // yes. The tap on the selected yes below flips it to no again, and the panel hides with it.
    ASSERT_TRUE(TestDriver::tap(e->noButton));
    EXPECT_TRUE(e->yesButton->isSelected());
    EXPECT_FALSE(e->passwordBackView->isHiddenView());
    ASSERT_TRUE(TestDriver::tap(e->yesButton));
    EXPECT_TRUE(e->noButton->isSelected());
    EXPECT_TRUE(e->passwordBackView->isHiddenView());
}

TEST_F(EditClassPasswordTest, StoredPasswordIsShownAndSavedBackUntilChanged)
{
    Listener listener;
    EditClassPasswordViewController* e = openWith(QStringLiteral("123456"), &listener);
    EXPECT_TRUE(e->yesButton->isSelected());
    EXPECT_EQ(e->pwdLabel->text(), QStringLiteral("123456"));
    screenshot(QStringLiteral("classes-password-on"));
    ASSERT_TRUE(TestDriver::tap(e->saveButton));
    ASSERT_TRUE(untilRequests(QStringLiteral("setclasspwd")));
    auto sent = lastTo(QStringLiteral("setclasspwd"));
    EXPECT_EQ(sent.formValue(QStringLiteral("classid")), QStringLiteral("5002"));
    EXPECT_EQ(sent.formValue(QStringLiteral("classpwd")), QStringLiteral("123456"));
    EXPECT_EQ(sent.formValue(QStringLiteral("needpwd")), QStringLiteral("YES"));
    EXPECT_EQ(listener.changed, 1); // told at once
    EXPECT_EQ(overlayText(), QStringLiteral("班级口令修改成功！"));
    // 1.5 s is still before the pop and the further 0.6 s makes 2.1 s, just after it, so the two
    // checks enclose the 2 s delay.
    advance(1.5);
    EXPECT_EQ(top(), e);
    advance(0.6);
    TestDriver::settle();
    EXPECT_EQ(top(), root_); // popped 2 s later
}

TEST_F(EditClassPasswordTest, NewPasswordsAndSwitchingOff)
{
    EditClassPasswordViewController* e = openWith(QStringLiteral(""));
    EXPECT_TRUE(e->yesButton->isSelected()); // anything but "无" counts as on
    EXPECT_EQ(e->pwdLabel->text(), QStringLiteral(""));
    QString shown;
    // Checks the form of three generated passwords but does not compare them, as two random ones
    // may be equal. The last one is kept, since the save must send what the label shows.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(TestDriver::tap(e->changeButton));
        shown = e->pwdLabel->text();
        EXPECT_TRUE(sixDigits(shown));
    }
    ASSERT_TRUE(TestDriver::tap(e->saveButton));
    ASSERT_TRUE(untilRequests(QStringLiteral("setclasspwd")));
    EXPECT_EQ(lastTo(QStringLiteral("setclasspwd")).formValue(QStringLiteral("classpwd")), shown);

    // Off, on the screen opened again (the saved one leaves): the empty
    // text and "NO", whatever the panel holds.
    advance(2.1);
    TestDriver::settle();
    e = openWith(shown);
    ASSERT_TRUE(TestDriver::tap(e->noButton));
    ASSERT_TRUE(TestDriver::tap(e->saveButton));
    // The log still holds the save made before the screen was reopened, so the second request is
    // awaited; with a count of 1 the wait could end on the old one.
    ASSERT_TRUE(untilRequests(QStringLiteral("setclasspwd"), 2));
    EXPECT_EQ(lastTo(QStringLiteral("setclasspwd")).formValue(QStringLiteral("classpwd")), QStringLiteral(""));
    EXPECT_EQ(lastTo(QStringLiteral("setclasspwd")).formValue(QStringLiteral("needpwd")), QStringLiteral("NO"));
}

TEST_F(EditClassPasswordTest, TwoQuickTapsOnASlowSaveSendThePasswordOnce)
{
    // The reply is held back for 1500 ms, so the second tap, 0.4 s after the first, falls while
    // the save is still under way.
    server().setFixture(QStringLiteral("setclasspwd"),
                        QJsonObject{{"loopback", QJsonObject{{"delayMs", 1500}, {"body", QJsonObject{{"code", "0"}, {"msg", "ok"}}}}}});
    EditClassPasswordViewController* e = openWith(QStringLiteral("123456"));
    ASSERT_TRUE(TestDriver::tap(e->saveButton));
    advance(0.4);
    // The result of this tap is left unchecked on purpose: what matters is the number of requests,
    // not whether the button took the tap.
    TestDriver::tap(e->saveButton);
    ASSERT_TRUE(until([&] { return overlayText() == QStringLiteral("班级口令修改成功！"); }));
    EXPECT_EQ(requestsTo(QStringLiteral("setclasspwd")), 1);
    advance(2.1);
    TestDriver::settle();
    EXPECT_EQ(top(), root_);
    // Counted again after the pop, in case a second save was merely put off.
    EXPECT_EQ(requestsTo(QStringLiteral("setclasspwd")), 1);
}

TEST_F(EditClassPasswordTest, RefusalStaysAndAGoneDelegateIsSkipped)
{
    server().setReply(QStringLiteral("setclasspwd"), QJsonObject{{"code", "1"}, {"msg", "您不是班主任"}});
    auto* listener = new Listener;
    EditClassPasswordViewController* e = openWith(QStringLiteral("123456"), listener);
    ASSERT_TRUE(TestDriver::tap(e->saveButton));
    ASSERT_TRUE(untilRequests(QStringLiteral("setclasspwd")));
    EXPECT_EQ(overlayText(), QStringLiteral("您不是班主任"));
    EXPECT_EQ(listener->changed, 0);
    // Longer than the 2 s pop delay of a successful save, so a screen that is still on top was
    // really not going to leave.
    advance(3);
    EXPECT_EQ(top(), e);

    // The code is the number 0 here and the text "0" in the slow save above; both must count as
    // success.
    server().setReply(QStringLiteral("setclasspwd"), QJsonObject{{"code", 0}, {"msg", "ok"}});
    // Deleted between two saves: the second one must succeed and pop the screen without calling
    // the listener that is gone.
    delete listener;
    ASSERT_TRUE(TestDriver::tap(e->saveButton));
    ASSERT_TRUE(untilRequests(QStringLiteral("setclasspwd"), 2));
    advance(2.1);
    TestDriver::settle();
    EXPECT_EQ(top(), root_);
}

} // namespace

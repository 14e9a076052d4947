// The demo set of the loopback server, as a person trying the app meets it.

#include "ClassesTest.h"

#include "classes/AddClassViewController.h"
#include "classes/BindKidsViewController.h"
#include "classes/BindKidsViews.h"
#include "classes/ClassesScreens.h"
#include "classes/ManageKidsViewController.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/text/TextField.h"
#include "shell/ShellScreens.h"

using ui::TestDriver;

namespace {

// Runs the screens on the demo fixtures instead of the class fixtures, and reaches them through
// the shell's registry as the app does, not by constructing them directly.
class DemoSetTest : public classestest::ClassesTest {
protected:
    void SetUp() override
    {
        ClassesTest::SetUp();
        // The base set-up has just loaded the class fixtures; they are dropped so that replies
        // come from the demo set.
        server().clearFixtures();
        ASSERT_GT(server().loadFixtures(QStringLiteral(DEMO_FIXTURES)), 0);
        // The registry is shared by the whole process, so it is emptied before registering and
        // again in TearDown; otherwise entries from one test would still be there in the next.
        shell::ShellScreens::shared() = {};
        classes::registerScreens();
    }
    void TearDown() override
    {
        shell::ShellScreens::shared() = {};
        ClassesTest::TearDown();
    }
    static void loginAs(const char* userid)
    {
        // Replaces the user id alone; the parent role and the name stored by the base set-up stay.
        // Call it before opening a screen, so that its first request already sees the new id.
        platform::UserDefaults::standard().setString(QString::fromLatin1(userid), QStringLiteral("userid"));
    }
};

TEST_F(DemoSetTest, ScreensAreRegisteredForTheShell)
{
    shell::ShellScreens& screens = shell::ShellScreens::shared();
    ASSERT_TRUE(screens.addClass);
    auto* fromTabs = qobject_cast<AddClassViewController*>(screens.addClass());
    ASSERT_NE(fromTabs, nullptr);
    EXPECT_TRUE(fromTabs->pushStyle);
    EXPECT_TRUE(fromTabs->showJoinedClass);
    // The screen was never pushed on a navigation controller, so the test deletes it itself.
    delete fromTabs;
    EXPECT_TRUE(screens.hasScreen(QStringLiteral("我的班级")));
    EXPECT_TRUE(screens.hasScreen(QStringLiteral("子女管理")));
    ui::ViewController* kids = screens.makeScreen(QStringLiteral("子女管理"));
    EXPECT_NE(qobject_cast<ManageKidsViewController*>(kids), nullptr);
    delete kids;
}

TEST_F(DemoSetTest, ParentWithoutClassesIsSentToTheJoinWizard)
{
    loginAs("1001");
    open(shell::ShellScreens::shared().addClass());
    auto* add = qobject_cast<AddClassViewController*>(top());
    ASSERT_TRUE(untilRequests(QStringLiteral("getmemberlistbyuid")));
    EXPECT_FALSE(add->m_noClassLabel->isHiddenView());
    // Leaves the first screen before the second is opened, so that both start from the root.
    ASSERT_TRUE(TestDriver::tapNavigationBarButton(nav(), QStringLiteral("返回")));
    TestDriver::settle();

    open(shell::ShellScreens::shared().makeScreen(QStringLiteral("子女管理")));
    ASSERT_TRUE(untilRequests(QStringLiteral("getchildlist")));
    auto* kids = qobject_cast<ManageKidsViewController*>(top());
    ASSERT_NE(kids, nullptr);
    ASSERT_TRUE(TestDriver::tap(kids->bindButton));
    ASSERT_TRUE(untilRequests(QStringLiteral("getparentclasslist")));
    // The reply does not have to switch screens at once: the join screen is looked for 2.1 s
    // later, once the delay has run out and the transition has settled.
    advance(2.1);
    TestDriver::settle();
    EXPECT_NE(qobject_cast<AddClassViewController*>(top()), nullptr);
}

TEST_F(DemoSetTest, ParentWithAChildToBindBindsIt)
{
    loginAs("1003");
    open(shell::ShellScreens::shared().makeScreen(QStringLiteral("子女管理")));
    ASSERT_TRUE(untilRequests(QStringLiteral("getchildlist")));
    auto* kids = qobject_cast<ManageKidsViewController*>(top());
    ASSERT_NE(kids, nullptr);
    ASSERT_TRUE(TestDriver::tap(kids->bindButton));
    ASSERT_TRUE(untilRequests(QStringLiteral("getparentclasslist")));
    // With a class to offer, the bind screen is expected without the 2.1 s wait of the test above.
    TestDriver::settle();
    auto* bind = qobject_cast<BindKidsViewController*>(top());
    ASSERT_NE(bind, nullptr);
    // The three panels of the bind screen are used in order: the class chosen here causes the
    // member request, whose reply fills the student list, and the student leads to the panel with
    // the text field.
    ASSERT_TRUE(TestDriver::selectRow(bind->m_classesView->m_tableView, 0, 0));
    ASSERT_TRUE(untilRequests(QStringLiteral("getmemberlistbyclassid")));
    ASSERT_TRUE(TestDriver::selectRow(bind->m_studentsView->m_tableView, 0, 0));
    ASSERT_TRUE(TestDriver::type(bind->m_bindView->m_textField, QStringLiteral("12345X")));
    ASSERT_TRUE(TestDriver::tap(bind->m_bindView->bindButton));
    ASSERT_TRUE(untilRequests(QStringLiteral("bind")));
    advance(2.1);
    ASSERT_TRUE(untilRequests(QStringLiteral("getchildlist"), 2)); // the list is told and reloads
    TestDriver::settle();
    // The very same list screen must be on top again, not a new one.
    EXPECT_EQ(top(), kids);
}

} // namespace

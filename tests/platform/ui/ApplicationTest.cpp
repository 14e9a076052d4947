// The phone's application life-cycle follows the desktop's focus: the
// delegate hears each event first, then the notification of its name goes out.
#include "platform/core/NotificationCenter.h"
#include "platform/ui/Application.h"
#include "platform/ui/PhoneWindow.h"
#include "support/AppTest.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace ui;

namespace {

// Both roads of an event end in the one `events` list, so a single comparison shows their order.
// Entries made here start with "delegate "; the fixture's observers add the bare notification
// name.
struct Journal : ApplicationDelegate {
    QStringList events;
    void applicationWillResignActive() override { events << "delegate willResignActive"; }
    void applicationDidEnterBackground() override { events << "delegate didEnterBackground"; }
    void applicationWillEnterForeground() override { events << "delegate willEnterForeground"; }
    void applicationDidBecomeActive() override { events << "delegate didBecomeActive"; }
};

class ApplicationTest : public testsupport::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        for (const char* name : {"applicationWillResignActive", "applicationDidEnterBackground",
                                 "applicationWillEnterForeground", "applicationDidBecomeActive"}) {
            // `observer_` is the key for all four registrations, so a single removal in TearDown
            // drops them together. The lambda records the name carried by the notification itself,
            // not the one it was registered under.
            platform::NotificationCenter::defaultCenter().addObserver(
                &observer_, QString::fromLatin1(name),
                [this](const platform::Notification& n) { journal_.events << n.name; });
        }
        Application::setDelegate(&journal_);
    }
    void TearDown() override
    {
        // The centre and Application outlive the test while `journal_` and `observer_` are members
        // of the fixture. Both links are cut before the base teardown, or a later change of focus
        // would write into a destroyed journal.
        platform::NotificationCenter::defaultCenter().removeObserver(&observer_);
        Application::setDelegate(nullptr);
        AppTest::TearDown();
    }
    Journal journal_;
    QObject observer_;
};

TEST_F(ApplicationTest, LosingAndRegainingTheFocusTellsThePhonesEventsInOrder)
{
    QWidget& phone = PhoneWindow::shared();
    phone.show();
    phone.activateWindow();
    // Qt's own state is awaited here, not Application::isActive(): Application starts out active,
    // so that could hold before the window has the focus.
    ASSERT_TRUE(waitUntil([] { return QGuiApplication::applicationState() == Qt::ApplicationActive; }));
    journal_.events.clear(); // where the test program's focus began is not the app's business

    phone.hide(); // no window of the app has the focus: minimised, or another program's
    ASSERT_TRUE(waitUntil([] { return !Application::isActive(); }));
    // The whole list is compared, so a missing, extra or swapped entry fails. All four must be
    // recorded by the time the wait sees isActive() turn false.
    EXPECT_EQ(journal_.events, (QStringList{"delegate willResignActive", "applicationWillResignActive",
                                            "delegate didEnterBackground", "applicationDidEnterBackground"}));
    journal_.events.clear();
    phone.show();
    phone.activateWindow();
    ASSERT_TRUE(waitUntil([] { return Application::isActive(); }));
    EXPECT_EQ(journal_.events, (QStringList{"delegate willEnterForeground", "applicationWillEnterForeground",
                                            "delegate didBecomeActive", "applicationDidBecomeActive"}));
}

TEST_F(ApplicationTest, TheSameStateTwiceTellsNothing)
{
    Application::applicationStateChanged(true); // the app starts active
    EXPECT_TRUE(journal_.events.isEmpty());
    Application::applicationStateChanged(false);
    Application::applicationStateChanged(false);
    // QStringList::count matches whole entries, so "delegate didEnterBackground" is not counted.
    // Two calls with false must leave one notification, not two.
    EXPECT_EQ(journal_.events.count("applicationDidEnterBackground"), 1);
}

} // namespace

// The phone's application life-cycle follows the desktop's focus: the
// delegate hears each event first, then the notification of its name goes out.
#include "platform/core/NotificationCenter.h"
#include "platform/ui/core/Application.h"
#include "support/AppTest.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace ui;

namespace {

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
            platform::NotificationCenter::defaultCenter().addObserver(
                &observer_, QString::fromLatin1(name),
                [this](const platform::Notification& n) { journal_.events << n.name; });
        }
        Application::setDelegate(&journal_);
    }
    void TearDown() override
    {
        platform::NotificationCenter::defaultCenter().removeObserver(&observer_);
        Application::setDelegate(nullptr);
        AppTest::TearDown();
    }
    Journal journal_;
    QObject observer_;
};

//! What the windowing system tells Qt when no window of the app has the focus
//! (another program's window, minimised) and when one gets it back. The
//! offscreen platform of the tests never loses the focus by itself.
void desktopFocus(bool inApp)
{
    emit qApp->applicationStateChanged(inApp ? Qt::ApplicationActive : Qt::ApplicationInactive);
}

TEST_F(ApplicationTest, LosingAndRegainingTheFocusTellsThePhonesEventsInOrder)
{
    desktopFocus(false);
    EXPECT_FALSE(Application::isActive());
    EXPECT_EQ(journal_.events, (QStringList{"delegate willResignActive", "applicationWillResignActive",
                                            "delegate didEnterBackground", "applicationDidEnterBackground"}));
    journal_.events.clear();
    desktopFocus(true);
    EXPECT_TRUE(Application::isActive());
    EXPECT_EQ(journal_.events, (QStringList{"delegate willEnterForeground", "applicationWillEnterForeground",
                                            "delegate didBecomeActive", "applicationDidBecomeActive"}));
}

TEST_F(ApplicationTest, TheSameStateTwiceTellsNothing)
{
    desktopFocus(true); // the app starts active
    EXPECT_TRUE(journal_.events.isEmpty());
    desktopFocus(false);
    emit qApp->applicationStateChanged(Qt::ApplicationHidden); // still away
    desktopFocus(false);
    EXPECT_EQ(journal_.events.count("applicationDidEnterBackground"), 1);
}

} // namespace

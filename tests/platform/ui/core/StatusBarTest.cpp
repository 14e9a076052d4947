// The status bar draws its content once and copies it while nothing in it
// changes; its text comes from launch text pictures, which a launch finds in
// the cache that an earlier one left.
#include "platform/core/ResetRegistry.h"
#include "platform/ui/core/Application.h"
#include "platform/ui/core/LaunchText.h"
#include "platform/ui/core/PhoneWindow.h"
#include "support/AppTest.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QImage>
#include <QTest>

#include <thread>

using namespace ui;

namespace {

class StatusBarTest : public testsupport::AppTest {
protected:
    static QImage bar()
    {
        PhoneWindow& phone = PhoneWindow::shared();
        return phone.snapshot().copy(0, 0, phone.width(), int(PhoneWindow::kStatusBarHeight));
    }
    //! What a bar that never drew before draws now.
    static QImage freshBar(StatusBarStyle style)
    {
        PhoneWindow::destroyShared();
        PhoneWindow::shared().setStatusBarStyle(style);
        return bar();
    }
    static void prepareOnAnotherThread()
    {
        const double ratio = PhoneWindow::shared().devicePixelRatioF();
        std::thread([ratio] { StatusBar::prepareContent(ratio); }).join();
    }
};

// Over the bare phone window (black) only the light style's text shows.
TEST_F(StatusBarTest, WhatChangesIsDrawnAgain)
{
    PhoneWindow::shared().setStatusBarStyle(StatusBarStyle::LightContent);
    const QImage first = bar();
    EXPECT_EQ(bar(), first);

    Application::setApplicationIconBadgeNumber(3);
    const QImage badged = bar();
    EXPECT_NE(badged, first);
    Application::setApplicationIconBadgeNumber(0);
    EXPECT_EQ(bar(), first);

    PhoneWindow::shared().setStatusBarStyle(StatusBarStyle::Default);
    EXPECT_NE(bar(), first);
    PhoneWindow::shared().setStatusBarStyle(StatusBarStyle::LightContent);
    EXPECT_EQ(bar(), first);

    advance(60); // the next minute
    EXPECT_NE(bar(), first);
}

// Nothing else on the screen changes, yet the bar on screen shows the new
// minute: it repaints itself when the minute it shows has passed.
TEST_F(StatusBarTest, TheNextMinuteIsPaintedOnItsOwn)
{
    struct PaintCount : QObject {
        int paints = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            paints += event->type() == QEvent::Paint;
            return false;
        }
    } count;
    PhoneWindow& phone = PhoneWindow::shared();
    phone.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&phone));
    phone.statusBar()->installEventFilter(&count);
    QCoreApplication::processEvents(); // the paints of the showing
    count.paints = 0;
    advance(61);
    EXPECT_TRUE(waitUntil([&] { return count.paints > 0; }, 2000));
    phone.statusBar()->removeEventFilter(&count);
}

// A second launch paints the bar from the launch text cache that the first
// one's font thread filled: the same pixels, and nothing drawn with the fonts.
TEST_F(StatusBarTest, ABarFromTheLaunchCacheIsTheBarDrawnWithTheFonts)
{
    for (const int badge : {0, 27}) {
        for (const StatusBarStyle style : {StatusBarStyle::Default, StatusBarStyle::LightContent}) {
            platform::ResetRegistry::resetAll();
            QFile::remove(LaunchText::cachePath());
            Application::setApplicationIconBadgeNumber(badge);
            const QImage own = freshBar(style);
            prepareOnAnotherThread();
            ASSERT_TRUE(LaunchText::save());

            platform::ResetRegistry::resetAll(); // the next launch
            Application::setApplicationIconBadgeNumber(badge);
            EXPECT_EQ(freshBar(style), own) << "style " << int(style) << " badge " << badge;
            // 13:47, 19:58, 22:36: every digit.
            for (const int seconds : {13620, 22260, 9480}) {
                advance(seconds);
                freshBar(style);
            }
            EXPECT_EQ(LaunchText::drawnCount(), 0) << "style " << int(style) << " badge " << badge;
        }
    }
}

} // namespace

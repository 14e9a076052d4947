// The status bar draws its content once and copies it while nothing in it
// changes; content drawn ahead on another thread stands in for the first
// paint only when it shows what that paint would draw.
#include "platform/ui/Application.h"
#include "platform/ui/PhoneWindow.h"
#include "support/AppTest.h"

#include <QImage>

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
        const QSize size(PhoneWindow::shared().width(), int(PhoneWindow::kStatusBarHeight));
        const double ratio = PhoneWindow::shared().devicePixelRatioF();
        std::thread([size, ratio] { StatusBar::prepareContent(size, ratio); }).join();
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

TEST_F(StatusBarTest, ContentDrawnAheadIsWhatTheBarDraws)
{
    for (const StatusBarStyle style : {StatusBarStyle::Default, StatusBarStyle::LightContent}) {
        const QImage own = freshBar(style);
        PhoneWindow::destroyShared();
        PhoneWindow::shared().setStatusBarStyle(style);
        prepareOnAnotherThread();
        EXPECT_EQ(bar(), own) << "style " << int(style);
    }
}

TEST_F(StatusBarTest, ContentDrawnAheadOfAnotherMinuteIsNotShown)
{
    const QImage tenOClock = freshBar(StatusBarStyle::LightContent);
    PhoneWindow::destroyShared();
    PhoneWindow::shared().setStatusBarStyle(StatusBarStyle::LightContent);
    prepareOnAnotherThread(); // 10:00
    advance(60);
    const QImage shown = bar();
    EXPECT_NE(shown, tenOClock);
    EXPECT_EQ(shown, freshBar(StatusBarStyle::LightContent)); // 10:01, drawn by the bar itself
}

} // namespace

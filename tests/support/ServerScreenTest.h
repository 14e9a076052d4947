#pragma once
// Screen tests of features that talk to the platform server. Header only:
// the server clients they point at the loopback server are linked by the
// feature tests that use them, not by the harness.

#include "core/LoopbackServer.h"
#include "foundation/hud/LoadingClass.h"
#include "platform/core/Reachability.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/overlays/ProgressOverlay.h"
#include "platform/testing/TestDriver.h"
#include "serverclient/http/JSONReplyOperation.h"
#include "serverclient/http/ServerConfig.h"
#include "support/ScreenTest.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QString>

#include <functional>

namespace testsupport {

//! Waits on the loopback server and what it was asked, the app-wide overlay,
//! and the screens in a navigation controller.
class ServerScreenTest : public ScreenTest {
protected:
    //! Runs the event loop and the platform clock until `done`.
    [[nodiscard]] bool until(const std::function<bool()>& done, int timeoutMs = 20000)
    {
        return waitUntil(
            [&] {
                platform::Clock::advance(0);
                return done();
            },
            timeoutMs);
    }
    //! Waits until `path` has been asked `count` times in all.
    bool waitFor(const QString& path, int count = 1)
    {
        return until([&] { return requestsTo(path) >= count; });
    }
    //! Until `count` requests reached `path` and every reply was handed to its callback.
    bool untilRequests(const QString& path, int count = 1)
    {
        return until(
            [&] { return requestsTo(path) >= count && serverclient::JSONReplyOperation::outstanding() == 0; });
    }
    int requestsTo(const QString& path) const { return int(server().requestsTo(path).size()); }
    loopback::RecordedRequest lastTo(const QString& path) const
    {
        const auto list = server().requestsTo(path);
        return list.isEmpty() ? loopback::RecordedRequest() : list.last();
    }
    //! The form value of the last request to `path`.
    QString form(const QString& path, const QString& key) const { return lastTo(path).formValue(key); }

    //! The app-wide overlay's text now (message or spinner label), empty when none shows.
    static QString overlayText()
    {
        ui::ProgressOverlay* hud = LoadingClass::shared().HUD();
        if (!hud || !hud->isShowing())
            return {};
        return hud->detailsLabelText().isEmpty() ? hud->labelText() : hud->detailsLabelText();
    }

    //! A navigation controller over a plain root screen (so that pops have
    //! somewhere to go), shown as the key window's root.
    void showOverPlainRoot()
    {
        root_ = new ui::ViewController;
        nav_ = new ui::NavigationController(root_);
        show(nav_);
    }
    //! Pushes `screen` and lets the push finish.
    void open(ui::ViewController* screen)
    {
        nav_->pushViewController(screen, false);
        ui::TestDriver::settle();
    }

    ui::NavigationController* nav_ = nullptr;
    ui::ViewController* root_ = nullptr;
};

//! A feature's screens over the loopback server loaded with a folder of
//! fixtures: the kit reset around each test and the network reachable.
class FixtureScreenTest : public ServerScreenTest {
protected:
    void SetUp() override
    {
        qputenv("SCHOOLHOME_CREDENTIALS", "file");
        ScreenTest::SetUp();
        beforeKitReset();
        ui::TestDriver::resetKit();
    }
    //! What a fixture sets up before the kit is reset (the clock, say).
    virtual void beforeKitReset() {}

    void TearDown() override
    {
        ui::AlertView::dismissAll();
        drain();
        QCoreApplication::processEvents();
        ui::TestDriver::resetKit();
        platform::Reachability::setOverride(std::nullopt);
        nav_ = nullptr;
        ScreenTest::TearDown();
    }

    //! Points the server clients at the emptied loopback server, loads the
    //! fixtures below `folder` (more than `moreThan` of them, else the test
    //! stops) and makes the network reachable.
    void loadFixtures(const QString& folder, int moreThan)
    {
        serverclient::ServerConfig::setBaseUrl(server().baseUrl());
        server().clearFixtures();
        server().clearRequests();
        QString error;
        ASSERT_GT(server().loadFixtures(folder, &error), moreThan) << error.toStdString();
        platform::Reachability::setOverride(true);
    }

    //! Waits until every request the screens sent has its answer and what the
    //! answer starts on the main queue has run (a loaded machine may take
    //! seconds); fails the test if an answer is still missing after 20 s.
    static void replies()
    {
        QDeadlineTimer limit(20000);
        const auto turn = [] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            platform::Clock::advance(0);
        };
        turn();
        while (serverclient::JSONReplyOperation::outstanding() > 0 && !limit.hasExpired())
            turn();
        EXPECT_EQ(serverclient::JSONReplyOperation::outstanding(), 0) << "a request got no answer within 20 s";
        for (int i = 0; i < 3; ++i)
            turn();
    }
    //! Lets animations end (what the feature's screens need to settle).
    virtual void settle(double seconds = 1.0) { ui::TestDriver::settle(seconds); }

    //! Shows `root` in a navigation controller in the phone window.
    ui::NavigationController* showRoot(ui::ViewController* root)
    {
        nav_ = new ui::NavigationController(root);
        ui::TestDriver::showInWindow(nav_);
        settle();
        return nav_;
    }
    //! Pushes `screen` on the navigation controller and lets it settle.
    void push(ui::ViewController* screen)
    {
        nav_->pushViewController(screen, false);
        settle();
    }
    ui::ViewController* top() const { return nav_ ? nav_->topViewController() : nullptr; }
    template <class T>
    T* topAs() const
    {
        return qobject_cast<T*>(top());
    }
};

} // namespace testsupport

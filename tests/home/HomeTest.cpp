/*
 * Prepares the app for tests of the home screens and gives them their tools. SetUp points the
 * server and web addresses at the loopback server, loads the fixtures, logs in user 1001 and shows
 * a navigation controller with a plain root. The helpers then push and pop screens over that root,
 * wait for replies and read the overlay or alert on show. Waiting goes through until(), which runs
 * due work without moving the virtual clock.
 */
#include "HomeTest.h"

#include "foundation/hud/LoadingClass.h"
#include "home/HomeScreens.h"
#include "platform/core/Reachability.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/overlays/ProgressOverlay.h"
#include "platform/ui/screens/ViewController.h"
#include "serverclient/http/JSONReplyOperation.h"
#include "serverclient/http/ServerConfig.h"

namespace hometest {

void HomeTest::SetUp()
{
    // Set ahead of the base SetUp, so code that runs there already sees it.
    qputenv("SCHOOLHOME_CREDENTIALS", "file");
    ScreenTest::SetUp();
    serverclient::ServerConfig::setBaseUrl(server().baseUrl());
    QString host = server().baseUrl().toString();
    // Paths are added to this host with their own leading slash, so one left here would double it.
    while (host.endsWith(QLatin1Char('/')))
        host.chop(1);
    qputenv("SCHOOLHOME_WEB_HOST", host.toUtf8());
    qputenv("SCHOOLHOME_EDU_HOST", "http://localhost:1");
    server().clearFixtures();
    QString error;
    // No fixtures loaded is a fatal failure, and gtest then skips the test body.
    ASSERT_GT(server().loadFixtures(QStringLiteral(HOME_FIXTURES), &error), 0) << error.toStdString();
    // Request counts in the tests start from zero here.
    server().clearRequests();
    platform::Reachability::setOverride(true);
    home::registerScreens();
    platform::UserDefaults::standard().setString(QStringLiteral("1001"), QStringLiteral("userid"));
    root_ = new ui::ViewController;
    nav_ = new ui::NavigationController(root_);
    show(nav_);
}

void HomeTest::TearDown()
{
    // The override is global; without this it would stay on for tests of other fixtures.
    platform::Reachability::setOverride(std::nullopt);
    ScreenTest::TearDown();
}

loopback::RecordedRequest HomeTest::lastTo(const QString& path) const
{
    const auto list = server().requestsTo(path);
    return list.isEmpty() ? loopback::RecordedRequest() : list.last();
}

bool HomeTest::until(const std::function<bool()>& done, int timeoutMs)
{
    return waitUntil(
        [&] {
            // Advancing by 0 runs what is already due and leaves the time as it is, so a long wait
            // does not turn the poster strip.
            platform::Clock::advance(0);
            return done();
        },
        timeoutMs);
}

bool HomeTest::untilRequests(const QString& path, int count)
{
    // A request is counted once it reaches the server, which is before the app has handled the
    // reply; the second condition waits for that too. More requests than count are accepted.
    return until([&] { return requestsTo(path) >= count && serverclient::JSONReplyOperation::outstanding() == 0; });
}

void HomeTest::open(ui::ViewController* screen)
{
    nav_->pushViewController(screen, false);
    ui::TestDriver::settle();
}

ui::ViewController* HomeTest::top() const { return nav_->topViewController(); }

void HomeTest::comeBack()
{
    nav_->pushViewController(new ui::ViewController, false);
    ui::TestDriver::settle();
    nav_->popViewController(false);
    ui::TestDriver::settle();
}

QString HomeTest::overlayText()
{
    ui::ProgressOverlay* hud = LoadingClass::shared().HUD();
    if (!hud || !hud->isShowing())
        return {};
    // The details text comes first, and the main label is used when there is none.
    return hud->detailsLabelText().isEmpty() ? hud->labelText() : hud->detailsLabelText();
}

QString HomeTest::alertMessage()
{
    ui::AlertView* alert = ui::TestDriver::currentAlert();
    return alert ? alert->message() : QString();
}

} // namespace hometest

#include "VotesTest.h"

#include "foundation/hud/LoadingClass.h"
#include "platform/core/Reachability.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/ProgressOverlay.h"
#include "platform/ui/TestDriver.h"
#include "serverclient/http/ServerConfig.h"
#include "votes/VotesScreens.h"

#include <QCoreApplication>

#include <ctime>

namespace votestest {

void VotesTest::SetUp()
{
    qputenv("SCHOOLHOME_CREDENTIALS", "file");
    // The states and deadlines are read in local time: Beijing, whatever the machine says.
    qputenv("TZ", "Asia/Shanghai");
    tzset();
    ScreenTest::SetUp();
    platform::Clock::setCurrentDateTime(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
    ui::TestDriver::resetKit();
    votes::registerScreens();
    serverclient::ServerConfig::setBaseUrl(server().baseUrl());
    server().clearFixtures();
    server().clearRequests();
    QString error;
    ASSERT_GT(server().loadFixtures(QStringLiteral(VOTE_FIXTURES), &error), 10) << error.toStdString();
    platform::Reachability::setOverride(true);
    auto& d = platform::UserDefaults::standard();
    d.setString(QStringLiteral("1001"), QStringLiteral("userid"));
    d.setString(QStringLiteral("P_TEACHER"), QStringLiteral("roleid"));
    d.setString(QStringLiteral("tok-1001"), QStringLiteral("accessToken"));
}

void VotesTest::TearDown()
{
    ui::AlertView::dismissAll();
    drain();
    QCoreApplication::processEvents();
    ui::TestDriver::resetKit();
    platform::Reachability::setOverride(std::nullopt);
    nav_ = nullptr;
    ScreenTest::TearDown();
}

bool VotesTest::until(const std::function<bool()>& done, int timeoutMs)
{
    return waitUntil(
        [&] {
            platform::Clock::advance(0);
            return done();
        },
        timeoutMs);
}

bool VotesTest::waitFor(const QString& path, int count)
{
    return until([&] { return requestsTo(path) >= count; });
}

QString VotesTest::form(const QString& path, const QString& key) const
{
    const auto list = server().requestsTo(path);
    return list.isEmpty() ? QString() : list.last().formValue(key);
}

void VotesTest::settle(double seconds)
{
    for (int i = 0; i < 40; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        platform::Clock::advance(0);
    }
    ui::TestDriver::settle(seconds);
}

ui::NavigationController* VotesTest::showRoot(ui::ViewController* root)
{
    nav_ = new ui::NavigationController(root);
    ui::TestDriver::showInWindow(nav_);
    settle();
    return nav_;
}

void VotesTest::push(ui::ViewController* screen)
{
    nav_->pushViewController(screen, false);
    settle();
}

QString VotesTest::overlayText()
{
    ui::ProgressOverlay* hud = LoadingClass::shared().HUD();
    if (!hud || !hud->isShowing())
        return {};
    return hud->detailsLabelText().isEmpty() ? hud->labelText() : hud->detailsLabelText();
}

} // namespace votestest

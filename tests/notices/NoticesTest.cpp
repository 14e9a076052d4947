#include "NoticesTest.h"

#include "platform/core/Reachability.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TestDriver.h"
#include "foundation/hud/LoadingClass.h"
#include "notices/NoticeSupport.h"
#include "notices/NoticesScreens.h"
#include "serverclient/http/ServerConfig.h"

#include <QCoreApplication>

namespace noticestest {

void NoticesTest::SetUp()
{
    qputenv("SCHOOLHOME_CREDENTIALS", "file");
    ScreenTest::SetUp();
    ui::TestDriver::resetKit();
    notices::registerScreens();
    serverclient::ServerConfig::setBaseUrl(server().baseUrl());
    server().clearFixtures();
    server().clearRequests();
    QString error;
    ASSERT_GT(server().loadFixtures(QStringLiteral(NOTICE_FIXTURES), &error), 20) << error.toStdString();
    platform::Reachability::setOverride(true);
    logIn(QStringLiteral("2001"), QStringLiteral("P_TEACHER"));
}

void NoticesTest::TearDown()
{
    notices::NoticeDefaults::stopJournal();
    ui::AlertView::dismissAll();
    drain();
    QCoreApplication::processEvents();
    ui::TestDriver::resetKit();
    platform::Reachability::setOverride(std::nullopt);
    nav_ = nullptr;
    ScreenTest::TearDown();
}

bool NoticesTest::until(const std::function<bool()>& done, int timeoutMs)
{
    return waitUntil(
        [&] {
            platform::Clock::advance(0);
            return done();
        },
        timeoutMs);
}

bool NoticesTest::waitFor(const QString& path, int count)
{
    return until([&] { return requestsTo(path) >= count; });
}

void NoticesTest::replies()
{
    // Replies come back through the event loop; give them a few turns.
    for (int i = 0; i < 40; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        platform::Clock::advance(0);
    }
}

QString NoticesTest::form(const QString& path, const QString& key) const
{
    const auto list = server().requestsTo(path);
    return list.isEmpty() ? QString() : list.last().formValue(key);
}

QStringList NoticesTest::formKeys(const QString& path) const
{
    const auto list = server().requestsTo(path);
    return list.isEmpty() ? QStringList() : list.last().formKeys();
}

void NoticesTest::logIn(const QString& userid, const QString& roleid)
{
    set(QStringLiteral("userid"), userid);
    set(QStringLiteral("roleid"), roleid);
    set(QStringLiteral("accessToken"), QStringLiteral("tok-") + userid);
}

void NoticesTest::set(const QString& key, const QString& v) { platform::UserDefaults::standard().setString(v, key); }
QString NoticesTest::value(const QString& key) { return platform::UserDefaults::standard().stringForKey(key); }

ui::NavigationController* NoticesTest::show(ui::ViewController* root)
{
    nav_ = new ui::NavigationController(root);
    ui::TestDriver::showInWindow(nav_);
    settle();
    return nav_;
}

ui::ViewController* NoticesTest::top() const { return nav_ ? nav_->topViewController() : nullptr; }

void NoticesTest::push(ui::ViewController* screen)
{
    nav_->pushViewController(screen, false);
    settle();
}

void NoticesTest::settle(double seconds) { ui::TestDriver::settle(seconds); }

} // namespace noticestest

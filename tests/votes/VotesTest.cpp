#include "VotesTest.h"

#include "platform/core/UserDefaults.h"
#include "platform/testing/TestDriver.h"
#include "platform/ui/navigation/NavigationController.h"
#include "votes/VotesScreens.h"

#include <ctime>

namespace votestest {

void VotesTest::SetUp()
{
    // The states and deadlines are read in local time: Beijing, whatever the machine says.
    qputenv("TZ", "Asia/Shanghai");
    tzset();
    FixtureScreenTest::SetUp();
    votes::registerScreens();
    loadFixtures(QStringLiteral(VOTE_FIXTURES), 10);
    if (HasFatalFailure())
        return;
    auto& d = platform::UserDefaults::standard();
    d.setString(QStringLiteral("1001"), QStringLiteral("userid"));
    d.setString(QStringLiteral("P_TEACHER"), QStringLiteral("roleid"));
    d.setString(QStringLiteral("tok-1001"), QStringLiteral("accessToken"));
}

void VotesTest::beforeKitReset()
{
    platform::Clock::setCurrentDateTime(QDateTime(QDate(2026, 12, 15), QTime(10, 0)));
}

void VotesTest::settle(double seconds)
{
    replies();
    FixtureScreenTest::settle(seconds);
}

void VotesTest::goBack(ui::TestDriver::Where where)
{
    // The vote screens hide the navigation bar and draw their own, its back button "返回".
    ui::TestDriver::tapText(QStringLiteral("返回"), nav_->topViewController()->view(), where);
    settle();
}

} // namespace votestest

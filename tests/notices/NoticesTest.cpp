/*
 * Gives a notice test its ground: screens registered, twenty-row fixtures loaded, a teacher's
 * login written to user defaults. Its accessors read back what a screen stored or posted.
 */
#include "NoticesTest.h"

#include "platform/core/UserDefaults.h"
#include "foundation/hud/LoadingClass.h"
#include "notices/NoticeSupport.h"
#include "notices/NoticesScreens.h"

namespace noticestest {

void NoticesTest::SetUp()
{
    FixtureScreenTest::SetUp();
    notices::registerScreens();
    loadFixtures(QStringLiteral(NOTICE_FIXTURES), 20);
    // A fatal failure inside loadFixtures ends just that call, so SetUp has to stop itself here.
    if (HasFatalFailure())
        return;
    logIn(QStringLiteral("2001"), QStringLiteral("P_TEACHER"));
}

void NoticesTest::TearDown()
{
    notices::NoticeDefaults::stopJournal();
    FixtureScreenTest::TearDown();
}

QStringList NoticesTest::formKeys(const QString& path) const
{
    const auto list = server().requestsTo(path);
    // The latest request to the path counts; with none made the key list is empty.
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

} // namespace noticestest

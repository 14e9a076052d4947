/*
 * Checks that lines logged with and without a category land in the captured log, and that Qt's
 * filter rules silence them by category name. Those rules hold for the whole process, so the
 * fixture clears them after each test.
 */
#include "platform/core/Log.h"
#include "support/AppTest.h"

#include <QLoggingCategory>

namespace {

class LogTest : public testsupport::AppTest {
protected:
    void TearDown() override
    {
        QLoggingCategory::setFilterRules(QString());
        AppTest::TearDown();
    }
};

TEST_F(LogTest, CategoriesCanBeTurnedOffByTheUsualRules)
{
    platform::log("plain line");
    platform::logIn("schoolhome.test.replies", "result = {}");
    platform::logIn("schoolhome.test", "sent");
    EXPECT_EQ(logLines(), QStringList({"plain line", "result = {}", "sent"}));

    QLoggingCategory::setFilterRules("schoolhome.test.replies.info=false");
    EXPECT_FALSE(platform::logEnabled("schoolhome.test.replies"));
    platform::logIn("schoolhome.test.replies", "result = {\"code\":\"0\"}");
    platform::logIn("schoolhome.test", "sent again");
    platform::log("another plain line");
    // The first three lines were logged before the rule, so index 3 is where a muted reply would
    // show up.
    EXPECT_EQ(logLines().mid(3), QStringList({"sent again", "another plain line"}));

    // The wildcard reaches the plain line too, so the count stays at 3 + 2 = 5.
    QLoggingCategory::setFilterRules("schoolhome.*.info=false");
    platform::log("all off");
    EXPECT_EQ(logLines().size(), 5);
}

} // namespace

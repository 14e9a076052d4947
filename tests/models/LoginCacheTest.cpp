#include "Json.h"
#include "models/session/LoginCache.h"
#include "support/AppTest.h"

#include <gtest/gtest.h>

namespace {

class LoginCacheTest : public testsupport::AppTest {};

QStringList roleIds(const LoginCache& cache) {
    QStringList ids;
    for (const RoleInfo& r : cache.classCircleRoleAry)
        ids << r.roleid;
    return ids;
}

TEST_F(LoginCacheTest, FreshInstanceAndClear) {
    LoginCache cache;
    EXPECT_EQ(cache.classCircleOrignX, 55);
    EXPECT_TRUE(cache.updateUrl.isNull());
    EXPECT_TRUE(cache.p_schoollist.isEmpty() && cache.class_list.isEmpty() && cache.classCircleRoleAry.isEmpty());
    cache.clearLoginCache();
    EXPECT_EQ(cache.classCircleOrignX, 55);
    EXPECT_EQ(&LoginCache::shareInstance(), &LoginCache::shareInstance());
}

TEST_F(LoginCacheTest, TeacherNoManagerRoleGoesFirst) {
    LoginCache cache;
    cache.refillRoles(json(R"({"rolelist":[{"roleid":"A","rolename":"a"},{"roleid":"TEACHER_NoManager","rolename":"老师"},
        {"roleid":"B"},"junk"]})"));
    EXPECT_EQ(roleIds(cache), QStringList({"TEACHER_NoManager", "A", "B"}));
    EXPECT_EQ(cache.classCircleRoleAry[0].rolename, "老师");
    cache.refillRoles(json(R"({"rolelist":[{"roleid":"C"}]})"));
    EXPECT_EQ(roleIds(cache), QStringList({"C"}));
}

TEST_F(LoginCacheTest, ChoosingTheLoginPageForgetsTheUsersListsAndRoles) {
    LoginCache cache;
    cache.refillSchools(json(R"({"schoollist":[{"schoolid":"1"},{"schoolid":"2"}]})"));
    ASSERT_EQ(cache.p_schoollist.size(), 2);
    ASSERT_TRUE(cache.refillClassList(LimitSchoolList::fromDict(json(R"({"code":"0","schoollist":[{"id":"9"}]})"))));
    cache.refillRoles(json(R"({"rolelist":[{"roleid":"A"}]})"));
    cache.updateUrl = "itms://new";
    cache.p_list.append(1);

    cache.clearLoginCache();
    EXPECT_TRUE(cache.p_schoollist.isEmpty());
    EXPECT_TRUE(cache.class_list.isEmpty());
    EXPECT_TRUE(cache.p_list.isEmpty());
    EXPECT_TRUE(cache.classCircleRoleAry.isEmpty()); // the next user must not publish under these
    EXPECT_EQ(cache.updateUrl, "itms://new");
}

TEST_F(LoginCacheTest, ClassListChangesOnlyOnSuccess) {
    LoginCache cache;
    cache.refillClassList(LimitSchoolList::fromDict(json(R"({"code":"0","schoollist":[{"id":"9","name":"一中"}]})")));
    EXPECT_FALSE(cache.refillClassList(LimitSchoolList::fromDict(json(R"({"code":"1","schoollist":[]})"))));
    ASSERT_EQ(cache.class_list.size(), 1);
    EXPECT_EQ(cache.class_list[0].schoolname, "一中");
}

TEST_F(LoginCacheTest, EmojiTestUsesUnicodeEmojiProperties) {
    struct Case { QString text; bool emoji; };
    const Case cases[] = {
        {QString::fromUcs4(U"\U0001F600"), true},             // grinning face
        {QString::fromUcs4(U"\U0001F914"), true},             // thinking face, above U+1F77F
        {QString::fromUcs4(U"\U0001F1E8\U0001F1F3"), true},   // flag
        {QString::fromUcs4(U"1\u20E3"), true},                // keycap
        {QString::fromUcs4(U"\u00A9"), true},
        {QString::fromUcs4(U"\u2764\uFE0F"), true},           // heart with emoji presentation
        {QString::fromUcs4(U"好的\U0001F44D"), true},
        {QStringLiteral("通知，明天。"), false},
        {QString::fromUcs4(U"\u2103"), false},                 // ℃
        {QString::fromUcs4(U"\u2192"), false},                 // →
        {QString::fromUcs4(U"\u2460"), false},                 // ①
        {QStringLiteral("abc 123 #"), false},
        {QString(), false},
        {QString(QChar(0xD83D)), false},                        // lone high surrogate
    };
    for (const Case& c : cases)
        EXPECT_EQ(LoginCache::isContainEmoji(c.text), c.emoji) << c.text.toStdString();
}

TEST_F(LoginCacheTest, TimeFromString) {
    EXPECT_EQ(LoginCache::timeFromString("2015-06-01 08:30:00"), QDateTime(QDate(2015, 6, 1), QTime(8, 30)));
    EXPECT_FALSE(LoginCache::timeFromString("2015-06-01").isValid());
}

} // namespace

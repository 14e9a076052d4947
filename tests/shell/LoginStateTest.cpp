/*
 * Pins down which stored keys change and which survive a start, a logout and a password changed
 * elsewhere. The tests write keys to the standard settings, call a LoginState function and read
 * the keys back. The key login_type carries the state: empty text means logged in, "login" means
 * logged out. The password rule of the main tabs is checked here as well, on plain strings and
 * without the fixture.
 */
#include "platform/core/UserDefaults.h"
#include "shell/LoginState.h"
#include "shell/MainViewController.h"
#include "support/AppTest.h"

#include <gtest/gtest.h>

using shell::LoginState;

namespace {

class LoginStateTest : public testsupport::AppTest {
protected:
    void SetUp() override
    {
        // Set before the base SetUp(), so the choice of credential store is already there for
        // whatever that starts.
        qputenv("SCHOOLHOME_CREDENTIALS", "file");
        AppTest::SetUp();
    }
    platform::UserDefaults& d() { return platform::UserDefaults::standard(); }
    QString s(const char* key) { return d().stringForKey(QString::fromLatin1(key)); }
};

TEST_F(LoginStateTest, FirstStartFillsEveryKey)
{
    LoginState::normalize();
    EXPECT_EQ(s("checkuserpassword"), "NO");
    EXPECT_EQ(s("checkuserpasswordmodified"), "NO");
    for (const char* key : {"login_name", "userName", "accessToken", "userid"}) {
        // The check for the key is needed beside the comparison: a missing key reads as a null
        // string, which Qt takes as equal to an empty one.
        EXPECT_TRUE(d().contains(QString::fromLatin1(key))) << key;
        EXPECT_EQ(s(key), QString("")) << key;
    }
    EXPECT_EQ(s("PushNotifNum"), "0");
    EXPECT_EQ(s("login_type"), "login");
    EXPECT_FALSE(LoginState::isLoggedIn());
}

TEST_F(LoginStateTest, LoggedInUserKeepsSessionAndOnlyFlagsReset)
{
    d().setString(QString(""), "login_type");
    d().setString("tok", "accessToken");
    d().setString("1001", "userid");
    d().setString("张三", "userName");
    d().setString("YES", "checkuserpassword");
    d().setString("YES", "checkuserpasswordmodified");
    // For a logged-in user this value must outlast normalize(); on a first start it becomes "0".
    d().setString("some payload", "PushNotifNum");
    LoginState::normalize();
    EXPECT_TRUE(LoginState::isLoggedIn());
    EXPECT_EQ(s("accessToken"), "tok");
    EXPECT_EQ(s("userid"), "1001");
    EXPECT_EQ(s("userName"), "张三");
    EXPECT_EQ(s("PushNotifNum"), "some payload");
    EXPECT_EQ(s("checkuserpassword"), "NO");
    EXPECT_EQ(s("checkuserpasswordmodified"), "NO");
}

TEST_F(LoginStateTest, LoginTypeOtherThanEmptyTextBecomesLogin)
{
    // Neither another type nor a single blank passes for empty text. The number 0 and the blank
    // are the near misses.
    const QList<QVariant> values{QVariant(QStringLiteral("x")), QVariant(0), QVariant(true), QVariant(QStringLiteral(" "))};
    for (const QVariant& value : values) {
        d().setObject(value, "login_type");
        LoginState::normalize();
        EXPECT_EQ(s("login_type"), "login") << value.toString().toStdString();
    }
}

TEST_F(LoginStateTest, MissingTokenEmptiesUserId)
{
    // A user id without a token is no session, so normalize() drops the id too.
    d().setString("1001", "userid");
    LoginState::normalize();
    EXPECT_EQ(s("userid"), QString(""));
}

TEST_F(LoginStateTest, LogoutLeavesNoCredentialButKeepsProfile)
{
    d().setString(QString(""), "login_type");
    d().setString("tok", "accessToken");
    d().setString("cipher", "pwd");
    d().setString("1001", "userid");
    d().setString("parent01", "login_name");
    d().setString("yes", "login_auto");
    LoginState::setSavedPassword("abc12345");

    LoginState::resetToLoggedOut();
    EXPECT_EQ(s("login_type"), "login");
    EXPECT_EQ(s("login_auto"), "no");
    EXPECT_EQ(s("checkuserpasswordmodified"), "NO");
    EXPECT_EQ(s("accessToken"), QString(""));
    // The stored "pwd" is removed outright, while the token above stays as a key with empty text.
    EXPECT_FALSE(d().contains("pwd"));
    EXPECT_TRUE(LoginState::savedPassword().isEmpty());
    EXPECT_EQ(s("userid"), "1001");
    EXPECT_EQ(s("login_name"), "parent01");
}

TEST_F(LoginStateTest, PasswordChangedElsewhere)
{
    d().setString(QString(""), "login_type");
    d().setString("tok", "accessToken");
    LoginState::setSavedPassword("abc12345");
    LoginState::markPasswordChangedElsewhere();
    // This flag is what sets the case apart from a plain logout, which leaves it at "NO".
    EXPECT_EQ(s("checkuserpasswordmodified"), "YES");
    EXPECT_EQ(s("login_auto"), "no");
    EXPECT_EQ(s("login_type"), "login");
    EXPECT_EQ(s("accessToken"), QString(""));
    EXPECT_TRUE(LoginState::savedPassword().isEmpty());
}

TEST_F(LoginStateTest, ImPasswordIsTheUserId)
{
    EXPECT_EQ(LoginState::imPassword("1001"), "1001");
}

TEST(PasswordRule, StrongPasswordsHaveEightCharactersLettersAndDigits)
{
    // Length is counted in characters, not bytes: "密码密码密码12" has eight but fails for want of a
    // Latin letter. "abc1234" has both kinds but only seven. Blanks count towards the length, so
    // "a1" with six of them is strong.
    const struct {
        const char* password;
        bool strong;
    } cases[] = {
        {"abcd1234", true}, {"abc1234", false}, {"abcdefgh", false}, {"12345678", false},
        {"", false},        {"ABCDEFG1", true}, {"密码密码密码12", false}, {"a1      ", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shell::MainViewController::isStrongPassword(QString::fromUtf8(c.password)), c.strong) << c.password;
    EXPECT_FALSE(shell::CommonFunc::haveLettersAndNumbers(QString()));
}

} // namespace

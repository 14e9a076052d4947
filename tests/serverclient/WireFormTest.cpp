// The request as it reaches the server: path, body order and escaping,
// headers, token, time-out, cookies, base URL configuration.
#include "ServerTest.h"

#include "serverclient/http/FormParams.h"
#include "serverclient/http/ServerConfig.h"

#include "platform/core/Bundle.h"
#include "platform/core/LaunchHold.h"
#include "platform/core/UserDefaults.h"

#include <QJsonObject>

using namespace serverclient;
using servertest::Outcome;

namespace {

class WireFormTest : public servertest::ServerTest {};

// Text is escaped byte by byte in UTF-8, so é becomes %C3%A9. A space turns into %20 and a plus
// into %2B, which leaves no plus in the output for a server to read as a space. The set left alone
// is this client's own: it includes * ' , [ ] but not the tilde, so a general URL encoder is no
// drop-in replacement.
TEST(FormEncoding, EscapesAllButTheUnreservedSet)
{
    struct Case {
        QString in;
        QByteArray out;
    } cases[] = {
        {QStringLiteral("a b+c&d=é"), "a%20b%2Bc%26d%3D%C3%A9"},
        {QStringLiteral("AZaz09-_.'*,[]"), "AZaz09-_.'*,[]"},
        {QStringLiteral("/:?#~!$()@;%"), "%2F%3A%3F%23%7E%21%24%28%29%40%3B%25"},
        {QStringLiteral("语"), "%E8%AF%AD"},
        {QStringLiteral("\n"), "%0A"},
        {QString(), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(percentEscape(c.in), c.out) << c.in.toStdString();
}

TEST(FormEncoding, SortsKeysWithoutRegardToCaseAndKeepsMissingValues)
{
    FormParams p{{QStringLiteral("userid"), QStringLiteral("1")},
                 {QStringLiteral("token"), QStringLiteral("t")},
                 {QStringLiteral("Smsid"), QString()},
                 {QStringLiteral("deviceType"), QStringLiteral("IOS")}};
    // In plain byte order "Smsid" would come first, as capitals sort before small letters.
    // Ignoring case puts it after "deviceType". Its null value is still sent, as "Smsid=".
    EXPECT_EQ(encodeForm(p), QByteArray("deviceType=IOS&Smsid=&token=t&userid=1"));
    p.set(QStringLiteral("token"), QStringLiteral("u")); // replaces, keeps one pair
    EXPECT_EQ(p.size(), 4);
}

TEST_F(WireFormTest, InboxPostsSortedEscapedBodyWithTheListedHeadersOnly)
{
    server->setReply(QStringLiteral("getsmsreceivelist"), QJsonObject{{"code", "0"}});
    Outcome o;
    // The third argument is null and must appear as "dtype=" in the body instead of being left
    // out.
    client->getNoticeBoxList<NoticeBox::Inbox>({QStringLiteral("815"), QStringLiteral("0"), QString(), QStringLiteral("20")},
                                               {}, onFailure(o));
    const auto r = onlyRequest();
    EXPECT_EQ(r.method, QStringLiteral("POST"));
    EXPECT_EQ(r.path, QStringLiteral("getsmsreceivelist"));
    EXPECT_EQ(r.formKeys(), (QStringList{"dtype", "size", "smsid", "token", "userid"}));
    // The token differs from request to request, so the body is checked up to it and after it, but
    // not across it.
    EXPECT_TRUE(r.body.contains("dtype=&size=20&smsid=0&token="));
    EXPECT_TRUE(r.body.endsWith("&userid=815"));

    EXPECT_EQ(r.header("Accept"), QByteArray("application/json"));
    EXPECT_EQ(r.header("Content-Type"), QByteArray("application/x-www-form-urlencoded; charset=utf-8"));
    EXPECT_EQ(r.header("Accept-Language"), HttpClient::acceptLanguage().toUtf8());
    EXPECT_TRUE(r.header("Accept-Language").endsWith(", en-us;q=0.8"));
    EXPECT_TRUE(r.header("User-Agent").contains("(iPhone; iOS 8.1; Scale/")) << r.header("User-Agent").toStdString();
    // C and POSIX are locale names, not languages, and must not reach the header on a machine that
    // runs with one of them.
    EXPECT_FALSE(r.header("Accept-Language").startsWith("C,"));
    EXPECT_FALSE(r.header("Accept-Language").startsWith("POSIX,"));
    EXPECT_TRUE(r.header("User-Agent").contains("; Scale/"));
    EXPECT_FALSE(r.hasHeader("Authorization"));
    // A list of what may appear, not of what must: it leaves room for headers the transport adds,
    // such as host and content-length, and fails on anything else. Names are lowered first because
    // HTTP header names ignore case.
    const QSet<QByteArray> allowed{"accept", "content-type", "accept-language", "user-agent", "host",
                                   "content-length", "connection", "accept-encoding", "cookie"};
    for (const auto& h : r.headers)
        EXPECT_TRUE(allowed.contains(h.first.toLower())) << h.first.toStdString();
}

TEST_F(WireFormTest, EscapesValuesOnTheWire)
{
    server->setReply(QStringLiteral("sendreplysms"), QJsonObject{{"code", "0"}});
    client->sendreplysms(QStringLiteral("815"), QStringLiteral("7"), QStringLiteral("a b+c&d=é"),
                         QStringLiteral("2026-12-15 10:00:00"), QStringLiteral("0"), QString(), {}, {});
    const auto r = onlyRequest();
    // The closing & belongs to the check, as it proves that the value ends there and nothing was
    // added.
    EXPECT_TRUE(r.body.contains("smscontent=a%20b%2Bc%26d%3D%C3%A9&"));
    EXPECT_TRUE(r.body.contains("requestdate=2026-12-15%2010%3A00%3A00&"));
    EXPECT_TRUE(r.body.contains("receiveid=&"));
    EXPECT_EQ(r.formValue(QStringLiteral("smscontent")), QStringLiteral("a b+c&d=é"));
}

TEST_F(WireFormTest, EveryRequestCarriesAFreshTokenOfTheStoredSession)
{
    client->getUnreadSMSNumber({}, {});
    client->getUnreadSMSNumber({}, {});
    ASSERT_TRUE(waitForRequests(2));
    const auto rs = server->requests();
    const QString t1 = rs.at(0).formValue(QStringLiteral("token"));
    const QString t2 = rs.at(1).formValue(QStringLiteral("token"));
    // The exact time expected below shows that the clock stands still in these tests. Access
    // token, user and version are the same too, so the difference has to come from the six-digit
    // third field.
    EXPECT_NE(t1, t2);
    const QStringList f = tokenFields(t1);
    ASSERT_EQ(f.size(), 6);
    EXPECT_EQ(f.at(0), QStringLiteral("tok-abc"));
    EXPECT_EQ(f.at(1), QStringLiteral("202612151000000"));
    EXPECT_EQ(f.at(2).size(), 6);
    EXPECT_EQ(f.at(3), QStringLiteral("815"));
    EXPECT_EQ(f.at(4), QStringLiteral("IOS"));
    EXPECT_EQ(f.at(5), platform::Bundle::shortVersion());
}

TEST(RequestToken, TimeFieldHasThreeDigitSeconds)
{
    // Date and time take 8 and 4 digits, and the seconds are padded to three: 09:30:05 ends in
    // 0930005. The field is therefore 15 characters long, not the usual 14.
    EXPECT_EQ(OAuthClient::tokenTime(QDateTime(QDate(2015, 3, 12), QTime(9, 30, 5))), QStringLiteral("201503120930005"));
    EXPECT_EQ(OAuthClient::tokenTime(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59))),
              QStringLiteral("202612312359059"));
    EXPECT_EQ(OAuthClient::tokenTime(QDateTime(QDate(2026, 1, 1), QTime(0, 0, 0))).size(), 15);
}

TEST(RequestToken, TextFormAndAbsentValues)
{
    const QDateTime t(QDate(2015, 3, 12), QTime(9, 30, 5));
    // An empty string leaves its field empty, while a null one is written as "(null)". The number
    // always fills six places: 42 becomes 000042, and 1999999 is brought down to 999999.
    EXPECT_EQ(OAuthClient::tokenText(QStringLiteral(""), t, 42, QStringLiteral(""), QStringLiteral("1.0")),
              QStringLiteral(",201503120930005,000042,,IOS,1.0"));
    EXPECT_EQ(OAuthClient::tokenText(QString(), t, 1999999, QStringLiteral("9"), QString()),
              QStringLiteral("(null),201503120930005,999999,9,IOS,(null)"));
}

TEST(RequestToken, Base64WithPadding)
{
    EXPECT_EQ(OAuthClient::base64EncodedStringFrom({}), QStringLiteral(""));
    EXPECT_EQ(OAuthClient::base64EncodedStringFrom("a"), QStringLiteral("YQ=="));
    EXPECT_EQ(OAuthClient::base64EncodedStringFrom("ab"), QStringLiteral("YWI="));
    EXPECT_EQ(OAuthClient::base64EncodedStringFrom("abc"), QStringLiteral("YWJj"));
    // 57 bytes are 19 groups of three, and each group becomes four characters, which makes 76. A
    // line break would make the text longer.
    EXPECT_EQ(OAuthClient::base64EncodedStringFrom(QByteArray(57, '\xff')).size(), 76); // no line breaks
}

TEST_F(WireFormTest, TokenWithoutStoredAccessTokenSaysNull)
{
    // A removed key and a stored empty string must stay distinct: the first gives "(null)", the
    // second an empty field, so the token text then begins with a comma.
    platform::UserDefaults::standard().removeObjectForKey(QStringLiteral("accessToken"));
    EXPECT_EQ(tokenFields(OAuthClient::currentToken()).value(0), QStringLiteral("(null)"));
    platform::UserDefaults::standard().setString(QStringLiteral(""), QStringLiteral("accessToken"));
    platform::UserDefaults::standard().setString(QStringLiteral(""), QStringLiteral("userid"));
    const QString text = QString::fromUtf8(QByteArray::fromBase64(OAuthClient::currentToken().toLatin1()));
    EXPECT_TRUE(text.startsWith(QLatin1Char(',')));
    EXPECT_TRUE(text.contains(QStringLiteral(",,IOS,")));
}

TEST_F(WireFormTest, RequestsHaveATransferTimeoutAndTheBaseUrlPrefix)
{
    const platform::net::Request req = client->requestForPath(QStringLiteral("getusermenus"));
    EXPECT_EQ(req.transferTimeoutMs, 60000);
    // The path is appended to the base URL as it stands, so the base has to end in a slash.
    EXPECT_EQ(req.url.toString(), server->baseUrl().toString() + QStringLiteral("getusermenus"));
}

TEST_F(WireFormTest, CookiesSetByTheServerComeBack)
{
    server->setFixture(QStringLiteral("getusermenus"),
                       QJsonObject{{"loopback", QJsonObject{{"headers", QJsonObject{{"Set-Cookie", "sid=42; Path=/"}}},
                                                             {"body", QJsonObject{{"code", "0"}}}}}});
    Outcome first, second;
    client->userMenus({}, [&](const UserMenusList&) { first.succeeded = true; }, onFailure(first));
    ASSERT_TRUE(waitFor(first));
    // Sent only after the first answer is in, because the cookie is not known before that. Just
    // the pair sid=42 comes back; the Path attribute stays with the client.
    client->userMenus({}, [&](const UserMenusList&) { second.succeeded = true; }, onFailure(second));
    ASSERT_TRUE(waitFor(second));
    EXPECT_FALSE(server->requests().at(0).hasHeader("Cookie"));
    EXPECT_EQ(server->requests().at(1).header("Cookie"), QByteArray("sid=42"));
}

// A launch holds its requests until its first frame; a request cancelled
// meanwhile never goes out, the others go in the order they were made.
TEST_F(WireFormTest, RequestsALaunchHoldsGoOutAtTheReleaseInOrder)
{
    // "dropped" gets a reply as well, so if it did go out, its outcome would complete and the
    // check on cancelled would catch it.
    for (const char* path : {"first", "dropped", "second"})
        server->setReply(QString::fromLatin1(path), QJsonObject{{"code", "0"}});
    // The count is not tied to this client, so the test compares it with its starting value and
    // not with zero.
    const int before = JSONReplyOperation::outstanding();
    platform::LaunchHold::hold();
    Outcome first, second, cancelled;
    client->send(OAuthClient::Call(QStringLiteral("first"), {}), onSuccess(first), onFailure(first));
    auto dropped = client->send(OAuthClient::Call(QStringLiteral("dropped"), {}), onSuccess(cancelled), onFailure(cancelled));
    client->send(OAuthClient::Call(QStringLiteral("second"), {}), onSuccess(second), onFailure(second));
    ASSERT_TRUE(dropped);
    dropped->cancel();
    // This wait is meant to run to its end, hence 200 ms in place of the default 20 s.
    EXPECT_FALSE(waitForRequests(1, 200)) << "nothing goes out while the launch holds it";

    platform::LaunchHold::release();
    ASSERT_TRUE(waitFor(first));
    ASSERT_TRUE(waitFor(second));
    EXPECT_TRUE(first.succeeded);
    EXPECT_TRUE(second.succeeded);
    ASSERT_EQ(server->requests().size(), 2);
    EXPECT_EQ(server->requests().at(0).path, QStringLiteral("first"));
    EXPECT_EQ(server->requests().at(1).path, QStringLiteral("second"));
    EXPECT_FALSE(cancelled.done());
    // The test gives up its own handle before the count is compared.
    dropped.reset();
    EXPECT_EQ(JSONReplyOperation::outstanding(), before) << "the cancelled one is let go";
}

TEST(ServerConfigTest, CommandLineBeatsEnvironmentBeatsDefault)
{
    // Clears the explicit URL and the variable first, since a value left in the process or set in
    // the shell would hide the default.
    ServerConfig::setBaseUrl({});
    qunsetenv(ServerConfig::kEnvironmentVariable);
    EXPECT_EQ(ServerConfig::baseUrl().port(), 80);
    EXPECT_TRUE(ServerConfig::baseUrl().toString().endsWith(QLatin1String(":80/")));
    qputenv(ServerConfig::kEnvironmentVariable, "http://127.0.0.1:8123");
    // A base URL without a closing slash gets one, also after a path: "/api" becomes "/api/"
    // below.
    EXPECT_EQ(ServerConfig::baseUrl(), QUrl(QStringLiteral("http://127.0.0.1:8123/")));
    // The variable is still set at this point, which is what proves that the command line wins.
    // The option is accepted as two arguments or joined with an equals sign, and a later call
    // replaces the earlier URL.
    ServerConfig::configure({QStringLiteral("app"), QStringLiteral("--server"), QStringLiteral("http://127.0.0.1:9/api")});
    EXPECT_EQ(ServerConfig::baseUrl(), QUrl(QStringLiteral("http://127.0.0.1:9/api/")));
    ServerConfig::configure({QStringLiteral("--server=http://localhost:7/")});
    EXPECT_EQ(ServerConfig::baseUrl(), QUrl(QStringLiteral("http://localhost:7/")));
    // Both settings belong to the whole process and would otherwise carry over into tests that run
    // later.
    ServerConfig::setBaseUrl({});
    qunsetenv(ServerConfig::kEnvironmentVariable);
}

} // namespace

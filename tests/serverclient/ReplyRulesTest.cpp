// The JSON reply rules every form post passes: content types, blank and
// doubled bodies, "S1"/"S2", HTTP errors, cancellation, threads.
#include "ServerTest.h"

#include "serverclient/fuzz/JsonTreeDifference.h"
#include "serverclient/UserClient.h"
#include "serverclient/http/HttpClient.h"
#include "serverclient/http/JSONReplyOperation.h"
#include "serverclient/http/JsonTree.h"
#include "serverclient/http/ReplyLog.h"
#include "serverclient/http/ReplyHooks.h"

#include "models/session/LoginCache.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QThread>

using namespace serverclient;
using servertest::Outcome;

namespace {

// Posts forms to a loopback server with canned replies and checks what reaches the caller, the
// notification centre, the hide-loading hook and the log. Most fixture tests go through run(),
// which sets the reply, sends the request and waits for its outcome; raw() builds a fixture with
// its own content type, body text and status. The ReplyRead and ReplyLog tests skip the server and
// call the JSON reader and the masking directly, with QJsonDocument as the yardstick for the
// reader. Hooks, log filter rules and the login cache are shared by the whole process, so tests
// that change them depend on the order of setting, running and putting back.
QJsonObject raw(const QString& contentType, const QString& body, int status = 200)
{
    return QJsonObject{{"loopback", QJsonObject{{"contentType", contentType}, {"rawBody", body}, {"status", status}}}};
}

// The server, the client, the callback makers and the waiting and log helpers come from the base
// class; this class adds the one-call round trip.
class ReplyRulesTest : public servertest::ServerTest {
protected:
    //! Posts one dictionary operation against `fixture` and waits for its outcome.
    Outcome run(const QJsonValue& fixture)
    {
        // The fixture must be in place before the post, since the server answers from it. A later
        // call simply sets another one, so a test can call run() several times.
        server->setFixture(QStringLiteral("checkmanager"), fixture);
        Outcome o;
        client->checkmanagerSuccess(onSuccess(o), onFailure(o));
        // EXPECT rather than ASSERT: gtest's ASSERT macros return without a value, which does not
        // compile in a function returning an Outcome. The wait also keeps the local outcome alive
        // while the callbacks may still fill it.
        EXPECT_TRUE(waitFor(o));
        return o;
    }
};

TEST_F(ReplyRulesTest, BodiesAndContentTypes)
{
    // The rows pin some narrow borders. An empty body succeeds even as text/html, and one space
    // does too, but two spaces fail. A second object is dropped when the first ends in a text
    // value and the next brace follows directly: {"code":"0","msg":"a"}{"code":"9"} gives "0".
    // After a number, or with a space between the objects, the same doubling fails.
    struct Case {
        const char* name;
        QJsonObject fixture;
        bool success;
        QString code; // expected "code" of the reply on success ("" for no reply)
        // Rows that leave this at Unreadable only have their failure checked; the kind is compared
        // just for the rows that name another one.
        ServerError::Kind kind = ServerError::Kind::Unreadable;
    } cases[] = {
        {"text/plain utf-8", raw("text/plain; charset=utf-8", R"({"code":"0"})"), true, "0"},
        {"text/json", raw("text/json", R"({"code":"0"})"), true, "0"},
        {"text/javascript", raw("text/javascript", R"({"code":"0"})"), true, "0"},
        {"html refused", raw("text/html", R"({"code":"0"})"), false, "", ServerError::Kind::ContentType},
        {"no type names octet-stream", raw("", R"({"code":"0"})"), false, "", ServerError::Kind::ContentType},
        {"empty body", raw("text/html", ""), true, ""},
        {"one space", raw("application/json", " "), true, ""},
        {"two spaces", raw("application/json", "  "), false, ""},
        {"plain text", raw("text/plain", "hello"), false, ""},
        {"top-level number", raw("application/json", "42"), false, ""},
        {"cut after text value", raw("application/json", R"({"code":"0","msg":"a"}{"code":"9"})"), true, "0"},
        {"no cut after number", raw("application/json", R"({"code":0}{"code":"9"})"), false, ""},
        {"no cut with space", raw("application/json", R"({"code":"0"} {"code":"9"})"), false, ""},
        {"status 404 with JSON", raw("application/json", R"({"code":"0"})", 404), false, "",
         ServerError::Kind::HttpStatus},
        {"status 500", raw("application/json", R"({"code":"0"})", 500), false, "", ServerError::Kind::HttpStatus},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = run(c.fixture);
        EXPECT_EQ(o.succeeded, c.success);
        if (c.success) {
            // A reply without the key gives an invalid QVariant whose toString() is empty, so the
            // rows for blank bodies pass with "" as their code.
            EXPECT_EQ(o.reply.value(QStringLiteral("code")).toString(), c.code);
        } else if (c.kind != ServerError::Kind::Unreadable) {
            EXPECT_EQ(int(o.error->kind), int(c.kind));
        }
    }
}

TEST_F(ReplyRulesTest, RefusedContentTypeIsNamedOnce)
{
    const Outcome o = run(raw("text/html; charset=utf-8", R"({"code":"0"})"));
    ASSERT_TRUE(o.error);
    // The charset parameter is left out of the message: "text/html; charset=utf-8" is reported as
    // text/html.
    EXPECT_EQ(o.error->toString(), QStringLiteral("unacceptable content type: text/html"));
}

TEST_F(ReplyRulesTest, BodyWithInvalidUtf8Fails)
{
    // The JSON text is not valid UTF-8: refused rather than guessed at.
    QVariant reply;
    QString error;
    // The byte 0xFF can't occur anywhere in UTF-8, so this body fails at decoding although its
    // JSON structure is complete.
    EXPECT_FALSE(JSONReplyOperation::readReply(QByteArray("{\"code\":\"\xff\"}"), QStringLiteral("text/plain"),
                                               &reply, &error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(ReplyRead, GivesTheTreeTheJsonDocumentGives)
{
    // Every kind of JSON value, repeated keys and texts, a key given twice,
    // texts beyond the shared length; `once`: read in the one pass, not
    // handed on to the document.
    const struct {
        const char* body;
        bool once;
    } cases[] = {
        {R"({"code":"0","list":[{"a":"x","b":1,"c":1.5,"d":true,"e":null,"f":[],"g":{}},{"a":"x","b":-9007199254740993,"c":1e300,"d":false,"e":"","f":["x",2],"g":{"a":"x"}}]})",
         true},
        {R"([1,"通知",{"通知":"😀","k":"k","k":"second"},[[[]]],0.1,12345678901234567890])", true},
        {R"([1,"通知",{"通知":"😀","k":"k","k":"second"},[[[]]],0.1])", true},
        {R"({"long":"0123456789012345678901234567890123456789","again":"0123456789012345678901234567890123456789"})",
         true},
        // Numbers at the edges of the integers: a whole value that fits is one.
        {R"([0,-1,-0,9007199254740993,-9223372036854775808,9223372036854775807,1.0,1e2,-0.0,2.5E-3,5e0])", true},
        {R"([9223372036854775808,-9223372036854775809,1e19,1e300,4.9e-324,123456789012345678.5])", true},
        // Escapes, surrogate pairs, control characters.
        {R"({"e":"a\"b\\c\/d\b\f\n\r\t","u":"\u901a\u77e5","p":"\ud83d\ude00","k\u0041":1,"kA":2})", true},
        {R"({"lone":"\ud83d"})", false},
        {R"({"a":{"b":[{"c":[[{"d":"deep"}]]}]}, "a":"again"})", true},
        // Whitespace of every kind between the tokens.
        {" \r\n\t{ \"a\" :\t[ 1 , 2 ] ,\n\"b\" : { } }\n ", true},
    };
    for (const auto& c : cases) {
        const QByteArray body(c.body);
        const QVariant expected = QJsonDocument::fromJson(body).toVariant();
        const std::optional<QVariant> once = readJsonTree(body);
        // An empty optional means the one pass gave up on the body. The lone surrogate is the row
        // that expects this, and a change that makes the pass give up more often fails here even
        // if the final tree stays right.
        EXPECT_EQ(once.has_value(), c.once) << c.body;
        if (once) {
            EXPECT_EQ(fuzz::treeDifference(*once, expected), QString()) << c.body;
        }
        QVariant reply;
        QString error;
        // This must hold for the rows with `once` false too: readReply then still has to deliver
        // the document's tree.
        ASSERT_TRUE(JSONReplyOperation::readReply(body, QStringLiteral("application/json"), &reply, &error))
            << c.body << " " << error.toStdString();
        EXPECT_EQ(fuzz::treeDifference(reply, expected), QString()) << c.body;
    }
    // A leading byte-order mark is not part of the text.
    QVariant reply;
    QString error;
    // QJsonDocument is not the yardstick here; the three bytes EF BB BF before the brace must be
    // skipped and the object read as usual.
    ASSERT_TRUE(JSONReplyOperation::readReply("\xEF\xBB\xBF{\"bom\":\"1\"}", QStringLiteral("application/json"), &reply,
                                              &error));
    EXPECT_EQ(reply.toMap().value(QStringLiteral("bom")), QVariant(QStringLiteral("1")));
}

// Callers see the parser's own error text, so a body the fast pass can't read must end with the
// same message QJsonDocument gives, not one of the pass's own.
TEST(ReplyRead, FailsWithTheJsonDocumentsError)
{
    const char* bodies[] = {R"({"a":1,})", R"({"a":01})",  R"({"a":"x)", "{\"a\":\"\x01\"}", R"({"a":tru})",
                            R"([1 2])",    R"({"a":1} x)", R"("text")",  R"({"a":"\x"})",    R"({a:1})",
                            R"({"a":-})",  R"({"a":1.})",  "[1e400]"};
    for (const char* body : bodies) {
        QVariant reply;
        QString error;
        QJsonParseError expected;
        const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(body), &expected);
        const bool ok =
            JSONReplyOperation::readReply(QByteArray(body), QStringLiteral("application/json"), &reply, &error);
        // Which branch a body takes is left to the Qt in use. If Qt reports an error, readReply
        // must fail with the same text; if Qt accepts the body, readReply succeeds exactly when
        // the top level is an object or an array.
        if (expected.error != QJsonParseError::NoError) {
            EXPECT_FALSE(ok) << body;
            EXPECT_EQ(error, expected.errorString()) << body;
        } else {
            EXPECT_EQ(ok, doc.isObject() || doc.isArray()) << body;
        }
    }
}

TEST(ReplyRead, EveryFuzzCorpusReplyReadsAsTheDocumentReadsIt)
{
    // The fuzz target's seeds and each input it found a fault with: what the
    // one pass reads, the document reads to the same tree.
    const QDir corpus(QStringLiteral(SERVERCLIENT_FUZZ_CORPUS));
    const QStringList names = corpus.entryList(QDir::Files, QDir::Name);
    // QDir lists a missing folder as empty, so without this lower bound a wrong corpus path would
    // let the loop run zero times and the test pass.
    ASSERT_GE(names.size(), 15);
    for (const QString& name : names) {
        QFile f(corpus.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        // An empty string means no difference; otherwise the text says where the two trees part,
        // and the file name tells which input did it.
        EXPECT_EQ(fuzz::differenceOf(f.readAll()), QString()) << name.toStdString();
    }
}

// Reading a text type without a charset as Latin-1, the old HTTP default, would turn the Chinese
// message into garbage while the JSON still parsed, so the message itself is compared.
TEST_F(ReplyRulesTest, TextReplyWithoutCharsetIsReadAsUtf8)
{
    const Outcome o = run(raw("text/plain", QStringLiteral(R"({"code":"0","msg":"获取数据失败"})")));
    ASSERT_TRUE(o.succeeded);
    EXPECT_EQ(o.reply.value(QStringLiteral("msg")).toString(), QStringLiteral("获取数据失败"));
}

TEST_F(ReplyRulesTest, GbkCharsetIsHonoured)
{
    // Calls the reader directly because raw() carries its body as a QString and could not hold
    // these GBK bytes, which are not valid UTF-8.
    QVariant reply;
    QString error;
    // "通知" in GBK.
    ASSERT_TRUE(JSONReplyOperation::readReply(QByteArray("{\"msg\":\"\xcd\xa8\xd6\xaa\"}"),
                                              QStringLiteral("text/plain; charset=GBK"), &reply, &error))
        << error.toStdString();
    EXPECT_EQ(reply.toMap().value(QStringLiteral("msg")).toString(), QStringLiteral("通知"));
}

TEST_F(ReplyRulesTest, HtmlIsAcceptedOnceTheAccountClientExists)
{
    // The order is the point: the same reply is refused before a UserClient is constructed and
    // accepted after. Both posts go through `client`, so the construction changes what other
    // clients accept too.
    EXPECT_TRUE(run(raw("text/html", R"({"code":"0"})")).failed);
    UserClient accountClient(server->baseUrl());
    EXPECT_TRUE(run(raw("text/html", R"({"code":"0"})")).succeeded);
}

TEST_F(ReplyRulesTest, NewVersionCodeHidesOverlayPostsOnceAndKeepsTheLink)
{
    int hidden = 0;
    // The setter hands back the hook that was there, which is put back later. The counting lambda
    // refers to a local variable and must not stay installed once the test has returned.
    auto previous = ReplyHooks::setHideLoading([&] { ++hidden; });
    // The cache is a singleton and may hold a link from earlier; clearing it makes the empty text
    // seen by the observer meaningful.
    LoginCache::shareInstance().updateUrl.clear();
    QStringList order;
    // A start value other than "" tells an observer that never ran from one that ran and found no
    // link yet.
    QString urlSeenByObserver = QStringLiteral("unset");
    auto& nc = platform::NotificationCenter::defaultCenter();
    const auto id = nc.addObserver(this, QStringLiteral("NewVersionNotification"), [&](const platform::Notification&) {
        order << QStringLiteral("notified");
        urlSeenByObserver = LoginCache::shareInstance().updateUrl;
    });
    server->setReply(QStringLiteral("checkmanager"), QJsonObject{{"code", "S1"}, {"msg", "http://x/app.plist"}});
    Outcome o;
    // Uses its own success callback instead of run() so that it can note its place in `order` next
    // to the observer's.
    client->checkmanagerSuccess(
        [&](const QVariantMap& r) {
            order << QStringLiteral("success");
            o.succeeded = true;
            o.reply = r;
        },
        onFailure(o));
    ASSERT_TRUE(waitFor(o));
    // The observer's lambda refers to locals of this test, so it is removed before they go out of
    // scope.
    nc.removeObserver(id);
    ReplyHooks::setHideLoading(previous);

    EXPECT_EQ(hidden, 1);
    EXPECT_EQ(postedNames().count(QStringLiteral("NewVersionNotification")), 1);
    // The notification goes out before the caller's success callback, so observers can't count on
    // anything that callback does.
    EXPECT_EQ(order, (QStringList{"notified", "success"}));
    EXPECT_EQ(urlSeenByObserver, QStringLiteral("")); // stored after the observers ran
    // The link is the reply's "msg", and it is in the cache by the time the request is over.
    EXPECT_EQ(LoginCache::shareInstance().updateUrl, QStringLiteral("http://x/app.plist"));
    EXPECT_EQ(o.reply.value(QStringLiteral("code")).toString(), QStringLiteral("S1"));
}

TEST_F(ReplyRulesTest, OfflineCodeHidesOverlayAndStillSucceeds)
{
    int hidden = 0;
    auto previous = ReplyHooks::setHideLoading([&] { ++hidden; });
    const Outcome o = run(QJsonObject{{"code", "S2"}, {"msg", "offline"}});
    ReplyHooks::setHideLoading(previous);
    EXPECT_TRUE(o.succeeded);
    EXPECT_EQ(hidden, 1);
    // Compares the whole list, so an "S2" reply that also posted the new-version notification
    // would fail.
    EXPECT_EQ(postedNames(), QStringList{QStringLiteral("TakeOffLineNotification")});
}

// The special codes count only as texts at the top level of an object: the number 0, an "S1"
// inside an array element and a missing code all succeed without a notification.
TEST_F(ReplyRulesTest, NumericCodesAndArraysPostNothing)
{
    EXPECT_TRUE(run(QJsonObject{{"code", 0}}).succeeded);
    EXPECT_TRUE(run(QJsonArray{QJsonObject{{"code", "S1"}}}).succeeded);
    EXPECT_TRUE(run(QJsonObject{{"msg", "no code"}}).succeeded);
    EXPECT_TRUE(postedNames().isEmpty());
}

TEST_F(ReplyRulesTest, FailureIsLoggedAndReachesTheCaller)
{
    // The body alone would be a good reply, so it is the status that makes this fail.
    const Outcome o = run(raw("application/json", R"({"code":"0"})", 500));
    ASSERT_TRUE(o.failed);
    EXPECT_EQ(o.error->httpStatus, 500);
    EXPECT_TRUE(logged(QStringLiteral("get token failure,reason = HTTP status 500")));
}

TEST_F(ReplyRulesTest, SuccessIsLoggedWithTheReply)
{
    run(QJsonObject{{"code", "1"}, {"msg", "bad"}});
    // One line: the reply as the server wrote it.
    const QStringList lines = logLines().filter(QStringLiteral("result = "));
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().contains(QStringLiteral("\"msg\":\"bad\""))) << lines.first().toStdString();
    EXPECT_FALSE(lines.first().contains(u'\n'));
}

TEST_F(ReplyRulesTest, AReplyPastTheBoundIsATransportFailure)
{
    // The filler alone is as many one-byte characters as the bound allows. The JSON around it adds
    // 21 bytes (19 before, 2 after), so the body is just over.
    const QString body = R"({"code":"0","msg":")" + QString(HttpClient::kMaxReplyBytes, u'x') + R"("})";
    const Outcome o = run(raw("application/json", body));
    ASSERT_TRUE(o.failed);
    EXPECT_EQ(int(o.error->kind), int(ServerError::Kind::Transport));
    EXPECT_TRUE(logged(QStringLiteral("get token failure,reason = transport error: the reply is larger than")));
}

TEST_F(ReplyRulesTest, ALongReplyIsLoggedCutAndItsSecretsMasked)
{
    // A reply of about 1 MB that is not the login's, with secrets at its start.
    QJsonArray people;
    for (int i = 0; i < 20000; ++i)
        people.append(QJsonObject{{"name", QStringLiteral("家长%1").arg(i)}, {"userpwd", "SECRET-PW"}});
    // QJsonObject keeps its keys sorted, so access_token is written first and the people last;
    // that puts secrets of both kinds ahead of the cut.
    const QJsonObject reply{{"access_token", "SECRET-AT"}, {"code", "0"}, {"people", people}};
    // Counted in QString characters rather than UTF-8 bytes, to be comparable with the sizes of
    // the log lines below.
    const qsizetype whole = QString::fromUtf8(QJsonDocument(reply).toJson(QJsonDocument::Compact)).size();
    ASSERT_GT(whole, 500 * 1024);

    const auto replyLines = [&] { return logLines().filter(QStringLiteral("result = ")); };
    ASSERT_TRUE(run(reply).succeeded);
    QStringList lines = replyLines();
    ASSERT_EQ(lines.size(), 1);
    // The 100 extra characters leave room for the text before the reply and the note about its
    // full length.
    EXPECT_LE(lines.first().size(), kLoggedReplyChars + 100);
    EXPECT_TRUE(lines.first().contains(QStringLiteral("\"access_token\":\"***\"")));
    EXPECT_TRUE(lines.first().contains(QStringLiteral("\"userpwd\":\"***\"")));
    EXPECT_TRUE(lines.first().contains(QStringLiteral("characters in all")));
    EXPECT_FALSE(lines.first().contains(QStringLiteral("SECRET")));

    // The whole reply only at the category's debug level, masked as well.
    QLoggingCategory::setFilterRules(QStringLiteral("schoolhome.serverclient.replies.debug=true"));
    // The result is kept and asserted only after the filter rules are reset; asserting here would
    // leave debug logging on for later tests when it fails.
    const bool ran = run(reply).succeeded;
    QLoggingCategory::setFilterRules(QString());
    ASSERT_TRUE(ran);
    lines = replyLines();
    // The log still holds the line of the first run, so the full one is the second.
    ASSERT_EQ(lines.size(), 2);
    // Masking shortens each password from 9 to 3 characters, about 120,000 in all. The bound
    // allows for losing all 9, or 180,000, so it holds without counting exactly, yet a cut line
    // would fall far below it.
    EXPECT_GE(lines.last().size(), whole - 20000 * qsizetype(QStringLiteral("SECRET-PW").size()));
    EXPECT_FALSE(lines.last().contains(QStringLiteral("SECRET")));
    EXPECT_FALSE(lines.last().contains(QStringLiteral("characters in all")));
}

// Keys decide, not values: "msg":"token" stays, while "Access_Token", "classpwd" and "pwd_hint"
// are masked whatever their case or the words around them. A number becomes the quoted "***" as
// well, and an escaped quote does not end a secret early.
TEST(ReplyLog, SecretsAreMaskedWhereverTheCutFalls)
{
    const struct {
        const char* json;
        // Here -1 means no cut. With 32, the row ending in "ABCDEFGH" is cut after ABCD: 28
        // characters lead up to the value and 4 belong to it. The rest is still masked and closed
        // with a quote, and the note gives the full 38.
        qsizetype maxChars;
        const char* shown;
    } cases[] = {
        {R"({"token":"T1","code":"0"})", -1, R"({"token":"***","code":"0"})"},
        {R"({"info":{"Access_Token" : "a\"b"}})", -1, R"({"info":{"Access_Token" : "***"}})"},
        {R"({"classpwd":123456,"new_pwd":"x","vcode":"654321"})", -1, R"({"classpwd":"***","new_pwd":"***","vcode":"***"})"},
        {R"({"client_secret":"S","mobile":"13800000000"})", -1, R"({"client_secret":"***","mobile":"13800000000"})"},
        // Cut inside a secret value: what is left of it is masked too.
        {R"({"code":"0","access_token":"ABCDEFGH"})", 32, R"({"code":"0","access_token":"***"… (38 characters in all))"},
        {R"({"msg":"token","pwd_hint":1})", -1, R"({"msg":"token","pwd_hint":"***"})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(maskedReplyText(QString::fromUtf8(c.json), c.maxChars), QString::fromUtf8(c.shown)) << c.json;
}

TEST_F(ReplyRulesTest, AReplyKeptAsUtf8IsLoggedAsItsDecodedText)
{
    // The line of a reply's UTF-8 text is the line of its decoded text, where
    // the cut falls inside three-byte and four-byte characters alike and
    // whatever the whole length, at either level.
    for (const char* filler : {"通", "😀", "a"}) {
        // The counts lie on both sides of the limit, and the fillers separate bytes from
        // characters: "通" is 3 bytes and 1 QString character, "😀" is 4 and 2. A third of the limit
        // in "😀" is over it in bytes but under it in characters, so a cut that counted bytes would
        // show.
        for (const qsizetype count : {qsizetype(10), kLoggedReplyChars / 3, kLoggedReplyChars - 1,
                                      kLoggedReplyChars + 1, 3 * kLoggedReplyChars}) {
            QByteArray json = R"({"token":"T","msg":")";
            for (qsizetype i = 0; i < count; ++i)
                json += filler;
            json += R"("})";
            for (const bool whole : {false, true}) {
                QLoggingCategory::setFilterRules(whole ? QStringLiteral("schoolhome.serverclient.replies.debug=true")
                                                       : QString());
                // The byte form is logged first and the decoded text right after, with nothing
                // between, because the check compares the last two lines.
                logReply(QStringLiteral("result = %@"), json);
                logReply(QStringLiteral("result = %@"), QString::fromUtf8(json));
                // Reset before the assertions, so that a failing one can't leave the debug level
                // switched on.
                QLoggingCategory::setFilterRules(QString());
                const QStringList lines = logLines().filter(QStringLiteral("result = "));
                // Lines pile up over the loops, so only a lower bound is possible here and the
                // pair is taken from the end.
                ASSERT_GE(lines.size(), 2);
                EXPECT_EQ(lines.at(lines.size() - 2), lines.last()) << filler << " " << count << " " << whole;
            }
        }
    }
}

TEST_F(ReplyRulesTest, CancelledRequestCallsNeitherCallback)
{
    server->setFixture(QStringLiteral("checkmanager"),
                       QJsonObject{{"loopback", QJsonObject{{"delayMs", 300}, {"body", QJsonObject{{"code", "0"}}}}}});
    Outcome o;
    auto op = client->send({QStringLiteral("checkmanager"), FormParams{}}, onSuccess(o), onFailure(o));
    // Waits until the server has the request, so that the cancel hits one under way and not one
    // still unsent; the 300 ms delay keeps the answer from arriving first.
    ASSERT_TRUE(waitForRequests(1));
    op->cancel();
    EXPECT_TRUE(op->isCancelled());
    // A second request to the same slow answer: once it is back, the first
    // answer would have been handed over too.
    Outcome later;
    client->send({QStringLiteral("checkmanager"), FormParams{}}, onSuccess(later), onFailure(later));
    ASSERT_TRUE(waitFor(later));
    // Neither success nor failure may have been recorded: a cancelled request stays silent and
    // does not report an error.
    EXPECT_FALSE(o.done());
}

TEST_F(ReplyRulesTest, ConnectionRefusedIsATransportFailure)
{
    // The address is copied first because the server object that knows it is destroyed on the next
    // line.
    const QUrl dead = server->baseUrl();
    server.reset(); // nothing listens on that port any more
    OAuthClient offline(dead);
    Outcome o;
    offline.checkmanagerSuccess(onSuccess(o), onFailure(o));
    ASSERT_TRUE(waitFor(o));
    EXPECT_TRUE(o.failed);
    EXPECT_EQ(int(o.error->kind), int(ServerError::Kind::Transport));
}

TEST_F(ReplyRulesTest, CallbacksRunOnTheUiThread)
{
    // A small reply is read at once, a large one on the serial queue: both
    // reach the caller whole, on the UI thread.
    for (const qsizetype size : {qsizetype(10), JSONReplyOperation::kReadInPlaceBytes * 2}) {
        SCOPED_TRACE(size);
        const QString msg(size, u'通');
        server->setReply(QStringLiteral("checkmanager"), QJsonObject{{"code", "0"}, {"msg", msg}});
        Outcome o;
        bool onMain = false;
        QString got;
        client->checkmanagerSuccess(
            [&](const QVariantMap& reply) {
                // The thread has to be asked inside the callback; after the wait the test is back
                // on its own thread and could no longer tell.
                onMain = platform::MainQueue::isMainThread();
                got = reply.value(QStringLiteral("msg")).toString();
                o.succeeded = true;
            },
            onFailure(o));
        ASSERT_TRUE(waitFor(o));
        EXPECT_TRUE(onMain);
        // Comparing the whole text also shows that the larger reply was not shortened or garbled
        // on its way between the threads.
        EXPECT_EQ(got, msg);
    }
}

} // namespace

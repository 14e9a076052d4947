/*
 * Runs a client against a loopback HTTP server, so a test can check both what was sent and what
 * the callbacks received. SetUp starts the server before the client, because the client is built
 * from the server's base URL, and stores the user id and access token that requests draw on.
 * Callbacks write into an Outcome owned by the test, and waitFor polls it until one has fired.
 */
#include "ServerTest.h"

#include "serverclient/http/JSONReplyOperation.h"

#include "platform/core/UserDefaults.h"

#include <QJsonObject>

namespace servertest {

void ServerTest::SetUp()
{
    AppTest::SetUp();
    serverclient::JSONReplyOperation::resetAcceptableContentTypes();
    server = std::make_unique<loopback::LoopbackServer>();
    ASSERT_TRUE(server->listen());
    client = std::make_unique<serverclient::OAuthClient>(server->baseUrl());
    auto& d = platform::UserDefaults::standard();
    d.setString(QStringLiteral("815"), QStringLiteral("userid"));
    d.setString(QStringLiteral("tok-abc"), QStringLiteral("accessToken"));
}

void ServerTest::TearDown()
{
    // The client goes first, so it never outlives the server it points at.
    client.reset();
    server.reset();
    AppTest::TearDown();
}

bool ServerTest::waitForRequests(int n, int timeoutMs)
{
    return waitUntil([&] { return server->requestCount() >= n; }, timeoutMs);
}

loopback::RecordedRequest ServerTest::onlyRequest()
{
    EXPECT_TRUE(waitForRequests(1));
    // Copied before the marker is sent, since lastRequest() would return the marker afterwards.
    const loopback::RecordedRequest first = server->lastRequest();
    // A stray second request has shown up once a later one has.
    EXPECT_EQ(requestsBesideAMarker(), 1);
    return first;
}

int ServerTest::requestsBesideAMarker()
{
    server->setReply(QStringLiteral("marker"), QJsonObject{{"code", "0"}});
    Outcome marker;
    client->send({QStringLiteral("marker"), serverclient::FormParams{}}, onSuccess(marker), onFailure(marker));
    if (!waitFor(marker)) {
        ADD_FAILURE() << "the marker request got no answer within 20 s";
        return -1;
    }
    // Every marker recorded so far is subtracted, so repeated calls in one test stay correct: 3
    // requests of which 2 are markers give 1.
    return server->requestCount() - int(server->requestsTo(QStringLiteral("marker")).size());
}

bool ServerTest::waitFor(const Outcome& outcome, int timeoutMs)
{
    return waitUntil([&] { return outcome.done(); }, timeoutMs);
}

serverclient::OAuthClient::DictSuccess ServerTest::onSuccess(Outcome& o)
{
    // The lambda keeps a reference, so the Outcome must live until the call has ended.
    return [&o](const QVariantMap& reply) {
        o.succeeded = true;
        o.reply = reply;
    };
}

serverclient::OAuthClient::Failure ServerTest::onFailure(Outcome& o)
{
    return [&o](serverclient::JSONReplyOperation* op, const serverclient::ServerError& e) {
        EXPECT_EQ(op, nullptr);
        o.failed = true;
        o.error = e;
    };
}

QStringList ServerTest::tokenFields(const QString& token)
{
    return QString::fromUtf8(QByteArray::fromBase64(token.toLatin1())).split(QLatin1Char(','));
}

QSet<QString> ServerTest::keySet(const loopback::RecordedRequest& r)
{
    QSet<QString> keys;
    for (const auto& p : r.form)
        keys.insert(p.first);
    for (const auto& p : r.parts)
        keys.insert(p.name);
    return keys;
}

} // namespace servertest

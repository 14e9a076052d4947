#pragma once

#include "core/LoopbackServer.h"
#include "serverclient/OAuthClient.h"

#include "support/AppTest.h"

#include <QSet>

#include <memory>
#include <optional>

namespace servertest {

//! What one call came back with.
struct Outcome {
    bool succeeded = false;
    bool failed = false;
    std::optional<serverclient::ServerError> error;
    QVariantMap reply;
    bool done() const { return succeeded || failed; }
};

//! A loopback server on a random port and a client pointed at it, with a
//! logged-in user ("815", access token "tok-abc") in user defaults.
class ServerTest : public testsupport::AppTest {
protected:
    void SetUp() override;
    void TearDown() override;

    //! Waits until `n` requests reached the server.
    [[nodiscard]] bool waitForRequests(int n, int timeoutMs = 20000);
    //! Waits for exactly one request and returns it.
    loopback::RecordedRequest onlyRequest();
    //! Waits for the outcome to arrive.
    [[nodiscard]] bool waitFor(const Outcome& outcome, int timeoutMs = 20000);
    //! Sends a request of the test's own ("marker") and waits for its answer:
    //! what the client sent before has reached the server by then. The number
    //! of other requests the server saw (-1, with a failure, when the marker
    //! got no answer).
    int requestsBesideAMarker();

    serverclient::OAuthClient::DictSuccess onSuccess(Outcome& o);
    serverclient::OAuthClient::Failure onFailure(Outcome& o);

    //! The decoded parts of the token text.
    static QStringList tokenFields(const QString& token);
    static QSet<QString> keySet(const loopback::RecordedRequest& r);

    std::unique_ptr<loopback::LoopbackServer> server;
    std::unique_ptr<serverclient::OAuthClient> client;
};

} // namespace servertest

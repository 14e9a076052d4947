// HTTP through the network module: what the callers rely on when a request
// cannot be made at all.
#include "platform/core/Net.h"
#include "support/AppTest.h"
#include "support/FileServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>

using namespace platform;

namespace {

class NetTest : public testsupport::AppTest {
protected:
    // Turns the event loop in passes of up to 20 ms until the reply ends, since its signals arrive
    // through that loop. A reply that never ends gives false after the timeout instead of hanging
    // the run.
    bool finishes(net::Reply* reply, int timeoutMs = 5000)
    {
        QElapsedTimer t;
        t.start();
        while (!reply->isFinished() && t.elapsed() < timeoutMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return reply->isFinished();
    }
};

TEST_F(NetTest, AFileThatCannotBeReadFailsItsUploadAfterTheCallerConnected)
{
    net::Manager manager;
    net::Reply* reply = manager.putFile(net::Request(QUrl("http://127.0.0.1:9/up")), "/nonexistent/clip.mp4");
    int finished = 0;
    // The handler is connected only after putFile has returned, so a failure reported from inside
    // that call would be missed and the count would stay 0.
    QObject::connect(reply, &net::Reply::finished, reply, [&] { ++finished; });
    ASSERT_TRUE(finishes(reply));
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(reply->error(), net::Error::Failed);
    EXPECT_TRUE(reply->errorString().contains("/nonexistent/clip.mp4"));
    // No server ever answered, so there is no HTTP status to report.
    EXPECT_EQ(reply->statusCode(), 0);
    delete reply;
}

TEST_F(NetTest, ARefusedConnectionFailsOnceAndAnAbortedRequestIsCanceled)
{
    net::Manager manager;
    net::Reply* refused = manager.get(net::Request(QUrl("http://127.0.0.1:9/")));
    ASSERT_TRUE(finishes(refused));
    EXPECT_EQ(refused->error(), net::Error::Failed);
    EXPECT_FALSE(refused->errorString().isEmpty());
    delete refused;

    net::Reply* aborted = manager.get(net::Request(QUrl("http://127.0.0.1:9/")));
    // Aborted before the event loop has turned again, so the result must be Canceled and not the
    // refusal that the same address gave above.
    aborted->abort();
    ASSERT_TRUE(finishes(aborted));
    EXPECT_EQ(aborted->error(), net::Error::Canceled);
    delete aborted;
}

TEST_F(NetTest, ABodyPastItsLimitEndsTheRequestAtOnce)
{
    // The body as the reader sees it and as the reply takes it in: never
    // much past the limit, however much the server has to send.
    constexpr qint64 kLimit = 1024 * 1024;
    // Room for data already under way when the limit is hit: at most 1048576 + 524288 = 1572864
    // bytes may be taken in, far below the 200 MiB on offer.
    constexpr qint64 kSlack = 512 * 1024;
    testsupport::FileServer files;
    ASSERT_TRUE(files.server.isListening());
    // A body of exactly the limit still passes. When the size is announced, a body that is too
    // large must fail before a single byte reaches the reader; when streamed, the reader may get
    // up to the limit first.
    const struct {
        const char* name;
        qint64 bytes;
        bool announce;
        net::Error error;
        qint64 delivered; // at most
    } cases[] = {
        {"streamed", 200 * kLimit, false, net::Error::TooLarge, kLimit},
        {"announced", 150 * kLimit, true, net::Error::TooLarge, 0},
        {"fits", kLimit, false, net::Error::None, kLimit},
        {"fits-announced", kLimit, true, net::Error::None, kLimit},
    };
    net::Manager manager;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        net::Request request(QUrl(files.url(c.name, c.bytes, c.announce)));
        request.maxBodyBytes = kLimit;
        net::Reply* reply = manager.get(request);
        // The handlers hold these counters by reference, so the reply is deleted at the end of the
        // same pass, before they go out of scope.
        qint64 delivered = 0;
        qint64 takenIn = 0;
        int finished = 0;
        QObject::connect(reply, &net::Reply::readyRead, reply, [&] { delivered += reply->readAll().size(); });
        QObject::connect(reply, &net::Reply::downloadProgress, reply,
                         [&](qint64 got, qint64) { takenIn = std::max(takenIn, got); });
        QObject::connect(reply, &net::Reply::finished, reply, [&] { ++finished; });
        ASSERT_TRUE(finishes(reply, 60000));
        // Picks up what arrived after the last readyRead; without it the cases that fit could come
        // out short of their full size.
        delivered += reply->readAll().size();
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(reply->error(), c.error) << reply->errorString().toStdString();
        EXPECT_LE(delivered, c.delivered);
        if (c.error == net::Error::None)
            EXPECT_EQ(delivered, c.bytes);
        else
            EXPECT_TRUE(reply->errorString().contains("larger than 1048576 bytes"));
        EXPECT_LE(takenIn, kLimit + kSlack);
        delete reply;
    }
}

} // namespace

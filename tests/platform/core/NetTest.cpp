// HTTP through the network module: what the callers rely on when a request
// cannot be made at all.
#include "platform/core/Net.h"
#include "support/AppTest.h"

#include <QCoreApplication>
#include <QElapsedTimer>

using namespace platform;

namespace {

class NetTest : public testsupport::AppTest {
protected:
    bool finishes(net::Reply* reply)
    {
        QElapsedTimer t;
        t.start();
        while (!reply->isFinished() && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return reply->isFinished();
    }
};

TEST_F(NetTest, AFileThatCannotBeReadFailsItsUploadAfterTheCallerConnected)
{
    net::Manager manager;
    net::Reply* reply = manager.putFile(net::Request(QUrl("http://127.0.0.1:9/up")), "/nonexistent/clip.mp4");
    int finished = 0;
    QObject::connect(reply, &net::Reply::finished, reply, [&] { ++finished; });
    ASSERT_TRUE(finishes(reply));
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(reply->error(), net::Error::Failed);
    EXPECT_TRUE(reply->errorString().contains("/nonexistent/clip.mp4"));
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
    aborted->abort();
    ASSERT_TRUE(finishes(aborted));
    EXPECT_EQ(aborted->error(), net::Error::Canceled);
    delete aborted;
}

} // namespace

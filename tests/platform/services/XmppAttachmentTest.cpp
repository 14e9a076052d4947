// Attachments of the XMPP client against the private Prosody: uploaded before
// their message goes, fetched within limits from the web only.
#include "ImServerTest.h"

#include "support/FileServer.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace imtest;

namespace {

class XmppAttachmentTest : public PeerTest {};

TEST_F(XmppAttachmentTest, APictureWithoutItsFileFailsAndNothingReachesThePeer)
{
    // What the chat hands over when the picture could not be written.
    QString bob;
    XmppClient& b = loggedIn("bob", &bob);
    XmppClient& a = loggedIn("alice");
    // The picture has a name but no localPath, which is all the sender can tell the missing file
    // by.
    auto m = std::make_shared<Message>();
    m->to = bob;
    MessageBody picture;
    picture.type = MessageBodyType::Image;
    picture.displayName = "image.jpg";
    m->messageBodies = {picture};
    a.asyncSendMessage(m, {});
    ASSERT_TRUE(waitUntil([&] { return !events(a).sent.empty(); }));
    EXPECT_TRUE(events(a).sent[0].second.has_value());
    EXPECT_EQ(m->deliveryState, MessageDeliveryState::Failed);
    // This message is a marker. One sender's messages arrive in order, so once it is there, a
    // picture that had been sent would have come before it and the count would be 2.
    a.asyncSendMessage(makeTextMessage(bob, "after it"), {});
    ASSERT_TRUE(waitUntil([&] { return !events(b).received.empty(); }));
    ASSERT_EQ(events(b).received.size(), 1u);
    EXPECT_EQ(events(b).received[0]->messageBodies[0].text, "after it");
}

TEST_F(XmppAttachmentTest, APictureWhoseUploadRequestWentWithTheConnectionGoesOnTheNext)
{
    QString bob;
    XmppClient& b = loggedIn("bob", &bob);
    testsupport::TcpProxy& link = proxy();
    // Only the sender goes through the proxy; the receiver keeps its connection when the link is
    // cut.
    XmppClient& a = loggedIn("alice", nullptr, config(link.port()));
    QTemporaryDir dir;
    const QString path = dir.path() + "/photo.jpg";
    {
        // The inner block closes the file, so all 1024 bytes are on disk before the upload reads
        // them.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1024, 'x'));
    }
    auto m = std::make_shared<Message>();
    m->to = bob;
    MessageBody img;
    img.type = MessageBodyType::Image;
    img.localPath = path;
    m->messageBodies = {img};

    // The request for an upload slot is lost, then the connection drops.
    link.setDropping(true);
    a.asyncSendMessage(m, {});
    // Dropped bytes prove that the request had left the client; cutting earlier would test a
    // message that was never begun.
    ASSERT_TRUE(waitUntil([&] { return link.droppedBytes() > 0; }));
    link.cut();
    // Dropping ends before the client reconnects, or the new connection would be mute as well.
    link.setDropping(false);
    ASSERT_TRUE(waitUntil([&] { return !a.isConnected(); }));
    quietFor(100); // a report of the lost message would come now
    EXPECT_TRUE(events(a).sent.empty());
    EXPECT_EQ(m->deliveryState, MessageDeliveryState::Delivering) << "it waits for the connection";
    // Lets the delay before the reconnect pass; the upload then starts again with a new request.
    advance(1);
    ASSERT_TRUE(waitUntil([&] { return !events(a).sent.empty(); }, 10000));
    EXPECT_FALSE(events(a).sent[0].second);
    EXPECT_EQ(m->deliveryState, MessageDeliveryState::Delivered);
    ASSERT_TRUE(waitUntil([&] { return !events(b).received.empty(); }));
    // Both ends hold the same address, so the receiver's message names the file uploaded on the
    // second try.
    EXPECT_EQ(events(b).received[0]->messageBodies[0].remotePath, m->messageBodies[0].remotePath);
}

TEST_F(XmppAttachmentTest, AttachmentsAreFetchedWithinLimitsFromTheWebOnly)
{
    testsupport::FileServer files;
    ASSERT_TRUE(files.server.isListening());
    QString alice;
    XmppClient& a = loggedIn("alice", &alice);
    // The raw peer sends XML written by hand, so it can announce addresses and sizes that a normal
    // client would not send.
    std::unique_ptr<RawPeer> raw = rawPeer();
    ASSERT_TRUE(raw);
    RawPeer& peer = *raw;
    int n = 0;
    // Sends one attachment message to the client and returns it as received, once its download has
    // ended either way. The calls must follow one another, since the latest message is taken to be
    // the one just sent.
    auto send = [&](const QString& type, const QString& url, const QString& extra = QString()) {
        QJsonObject body{{"type", type}, {"url", url}, {"filename", "f"}};
        if (!extra.isEmpty())
            body.insert("thumb", extra);
        const QJsonObject doc{{"bodies", QJsonArray{body}}};
        // The body is JSON inside XML, so its quotes and any other special characters are escaped;
        // the client gets the plain JSON back when it parses the message.
        peer.sendXml(QString(R"(<message type="chat" to="%1" id="a%2"><body>%3</body></message>)")
                         .arg(jid(alice))
                         .arg(n++)
                         .arg(QString::fromUtf8(QJsonDocument(doc).toJson(QJsonDocument::Compact)).toHtmlEscaped()));
        // n was already raised when the id was made, so it equals the number of messages sent: 1
        // after the first call.
        const size_t want = size_t(n);
        EXPECT_TRUE(waitUntil([&] { return events(a).received.size() >= want; }));
        MessagePtr m = events(a).received.back();
        EXPECT_TRUE(waitUntil([&] {
            const auto state = m->messageBodies[0].attachmentDownloadStatus;
            return state == AttachmentDownloadState::Successed || state == AttachmentDownloadState::Failure;
        }, 15000));
        return m;
    };
    // Asks for an attachment that has already been fetched and returns the error. It waits for the
    // completion before returning, because the completion writes to local variables.
    auto fetchAgain = [&](const MessagePtr& m, bool thumbnail) {
        bool done = false;
        OptionalError error;
        auto completion = [&](const MessagePtr&, const OptionalError& e) {
            error = e;
            done = true;
        };
        if (thumbnail)
            a.asyncFetchMessageThumbnail(m, nullptr, completion);
        else
            a.asyncFetchMessage(m, nullptr, completion);
        EXPECT_TRUE(waitUntil([&] { return done; }));
        return error;
    };

    // A picture in the clear: one request gives the picture and its thumbnail.
    MessagePtr picture = send("img", files.url("p.jpg", 300 * 1024));
    EXPECT_EQ(picture->messageBodies[0].attachmentDownloadStatus, AttachmentDownloadState::Successed);
    EXPECT_EQ(QFileInfo(picture->messageBodies[0].localPath).size(), 300 * 1024);
    // The message names no thumbnail address, so the picture itself serves as its own thumbnail.
    EXPECT_EQ(picture->messageBodies[0].thumbnailLocalPath, picture->messageBodies[0].localPath);
    EXPECT_EQ(picture->messageBodies[0].thumbnailDownloadStatus, AttachmentDownloadState::Successed);
    EXPECT_FALSE(fetchAgain(picture, true));
    EXPECT_FALSE(fetchAgain(picture, false));
    // The two repeated fetches were answered from the local file and made no new request.
    EXPECT_EQ(files.asked.count("/p.jpg"), 1) << "fetched once";

    // At and over the kind's limit, with the length announced (refused before
    // the body comes) or streamed without one (cut where it passes the
    // limit): a body of exactly the limit is kept whole, one byte more leaves
    // nothing, and a 150 MB one is read no further than the connection's
    // buffers hold beyond the limit (the kernel's socket buffers on loopback:
    // a few MB here, at most tens under load; the body is 150).
    const QDir folder(QFileInfo(picture->messageBodies[0].localPath).absolutePath());
    // The number of files before the limit cases; each case is measured against it to find
    // leftovers.
    const int kept = int(folder.entryList(QDir::Files).size());
    constexpr qint64 kLimit = 1024 * 1024;
    // Limit and buffers allow 41 MB together, far below the 150 MB body, so a client that read on
    // to the end would fail the check.
    constexpr qint64 kBuffers = 40 * 1024 * 1024;
    // Lowered to 1 MB for voice alone, which is why the cases below are sent as "audio"; the
    // picture's limit stays as it was.
    a.attachmentLimits.voice = kLimit;
    const struct {
        const char* name;
        qint64 bytes;
        bool announce;
        bool fits;
    } cases[] = {
        {"exact.amr", kLimit, true, true},
        {"exact-streamed.amr", kLimit, false, true},
        {"over.amr", kLimit + 1, true, false},
        {"over-streamed.amr", kLimit + 1, false, false},
        {"huge.amr", 150 * kLimit, true, false},
        {"huge-streamed.amr", 150 * kLimit, false, false},
    };
    int fitted = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MessagePtr m = send("audio", files.url(c.name, c.bytes, c.announce));
        // A reference into the message, which m keeps alive for the rest of the loop body.
        const MessageBody& got = m->messageBodies[0];
        EXPECT_EQ(got.attachmentDownloadStatus, c.fits ? AttachmentDownloadState::Successed : AttachmentDownloadState::Failure);
        // A refused file must leave no path behind, as a path would suggest that there is
        // something to open.
        EXPECT_EQ(got.localPath.isEmpty(), !c.fits);
        if (c.fits) {
            EXPECT_EQ(QFileInfo(got.localPath).size(), c.bytes) << "kept whole";
        }
        fitted += c.fits ? 1 : 0;
        // The two exact cases raise the count to kept + 2, and the four refused ones must leave it
        // there, including those that had already written up to the limit.
        EXPECT_EQ(int(folder.entryList(QDir::Files).size()), kept + fitted) << "no part of a refused file stays";
        // For the files one byte over, this bound cannot be reached; it is the two huge ones that
        // it puts to the test.
        EXPECT_LE(files.sent.value(QStringLiteral("/") + c.name), c.fits ? c.bytes : kLimit + kBuffers)
            << "read no further than the limit and the connection's buffers";
    }
    EXPECT_TRUE(logged("is larger than 1048576 bytes"));

    // Only web addresses are fetched.
    for (const QString& address : {QString("file:///etc/passwd"), QString("ftp://127.0.0.1/x")}) {
        // A file: address would make the client read from the receiver's own disk, so it has to
        // fail like any other scheme that is not the web's.
        MessagePtr m = send("video", address);
        EXPECT_EQ(m->messageBodies[0].attachmentDownloadStatus, AttachmentDownloadState::Failure) << address.toStdString();
    }
    // One picture and six voice files make 7 requests; the repeated fetches and the two refused
    // addresses added none.
    EXPECT_EQ(files.asked.size(), 7) << files.asked.join(QLatin1Char(' ')).toStdString();
}

TEST_F(XmppAttachmentTest, PicturesAreUploadedAndFetchedByThePeer)
{
    QString alice, bob;
    XmppClient& a = loggedIn("alice", &alice);
    XmppClient& b = loggedIn("bob", &bob);
    QTemporaryDir dir;
    const QString path = dir.path() + "/photo.jpg";
    QByteArray bytes(200 * 1024, '\0');
    // The pattern repeats every 251 bytes, which fits no power of two. Shifted by a block of 4096
    // it is off by 80 places, so a lost, doubled or swapped block shows in the comparison.
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 31 % 251);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    auto m = std::make_shared<Message>();
    m->to = bob;
    MessageBody img;
    img.type = MessageBodyType::Image;
    img.localPath = path;
    img.displayName = "image.jpg";
    img.width = 640;
    img.height = 480;
    m->messageBodies = {img};
    float lastProgress = 0;
    // The progress callback writes to a local variable that outlives the whole upload.
    a.asyncSendMessage(m, [&](float p) { lastProgress = p; });
    ASSERT_TRUE(waitUntil([&] { return !events(a).sent.empty(); }, 10000));
    // The description is read only if the check fails, so the empty error is not dereferenced on
    // success.
    ASSERT_FALSE(events(a).sent[0].second) << events(a).sent[0].second->description.toStdString();
    EXPECT_FLOAT_EQ(lastProgress, 1.0f);
    EXPECT_TRUE(m->messageBodies[0].remotePath.startsWith("http://127.0.0.1:"));
    // The sender's own message is completed by the upload: it gets the address and the length,
    // which the test did not set.
    EXPECT_EQ(m->messageBodies[0].fileLength, bytes.size());

    ASSERT_TRUE(waitUntil([&] { return !events(b).received.empty(); }));
    // The download fills in this same message object, so its status can be watched through the
    // pointer.
    MessagePtr in = events(b).received[0];
    ASSERT_TRUE(waitUntil([&] { return in->messageBodies[0].attachmentDownloadStatus == AttachmentDownloadState::Successed; }, 10000));
    QFile got(in->messageBodies[0].localPath);
    ASSERT_TRUE(got.open(QIODevice::ReadOnly));
    // Equal bytes show that the file passed unchanged through upload and download.
    EXPECT_EQ(got.readAll(), bytes);
    EXPECT_FALSE(in->messageBodies[0].localPath.contains("..")) << "the peer's name never makes the path";

    // A file that is gone fails the message before anything is sent.
    auto missing = std::make_shared<Message>();
    missing->to = bob;
    MessageBody file;
    file.type = MessageBodyType::File;
    file.localPath = dir.path() + "/gone.pdf";
    missing->messageBodies = {file};
    a.asyncSendMessage(missing, {});
    // The first entry is the picture's report, so the failure of the missing file is the second,
    // at index 1.
    ASSERT_TRUE(waitUntil([&] { return events(a).sent.size() == 2; }));
    EXPECT_TRUE(events(a).sent[1].second);
    EXPECT_EQ(missing->deliveryState, MessageDeliveryState::Failed);
}

} // namespace

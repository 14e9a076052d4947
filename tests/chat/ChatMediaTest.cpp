// Media in the chat: voice, pictures and videos on their way to the peer, a
// received video opening the movie player, and received voice playing one
// message at a time.
#include "ChatServerTest.h"
#include "support/HomeFiles.h"
#include "support/LargePhoto.h"
#include "support/SmallDisk.h"

#include "chat/ChatBubbles.h"
#include "chat/ChatCells.h"
#include "chat/ChatScreens.h"
#include "chat/ChatPanels.h"
#include "chat/ChatSendHelper.h"
#include "chat/MessageReadManager.h"
#include "chat/MessageToolBar.h"
#include "foundation/voice/TSRWDeviceManager.h"
#include "platform/audio/AudioBackend.h"
#include "platform/audio/WavFile.h"
#include "platform/core/AppHome.h"
#include "platform/core/Strings.h"
#include "platform/media/PhotoLibrary.h"
#include "platform/movie/MovieExport.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/images/ImageCache.h"
#include "platform/ui/media/ImagePickerController.h"
#include "platform/ui/media/MoviePlayerViewController.h"
#include "platform/ui/media/PictureBrowser.h"
#include "platform/testing/TestDriver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QtMath>

#include <gtest/gtest.h>

#include <cstdio>

using namespace chattest;
using chat::ChatViewController;
using platform::media::MovieExport;

using testsupport::mjpegAvi;
using testsupport::writeHomeFile;

namespace {

// Gives empty bytes when the file cannot be opened, so a missing file shows up as a failed
// comparison with the expected content.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Holds the helpers for both directions of a media message. peerReceived() and fetched() look at
// what the app sent from the peer's side; peerSends() puts a message on its way to the app. For
// the app's screen, rowOf() waits until a message is in and gives its row, which bubbleAt() turns
// into the bubble to inspect or tap.
class ChatMediaTest : public ChatServerTest {
protected:
    void SetUp() override
    {
        ChatServerTest::SetUp();
        // Voice is recorded and played without sound hardware.
        platform::audio::setBackend(platform::audio::Backend::Headless);
    }
    void TearDown() override
    {
        ChatServerTest::TearDown();
        // The override is lifted only after the base teardown, so whatever that still stops or
        // closes runs on the headless backend.
        platform::audio::setBackend(std::nullopt);
    }
    //! A voice file as the device manager writes them: `seconds` of 8 kHz mono
    //! silence, converted to AMR.
    QString amrFile(const QString& name, int seconds)
    {
        const QString wavPath = QDir(home()).filePath(name + ".wav");
        // One second is 8000 samples of 2 bytes, so 2 s make 32000 bytes. The header is given this
        // count before the samples are written.
        const std::uint32_t bytes = std::uint32_t(seconds * 8000 * 2);
        std::FILE* f = std::fopen(QFile::encodeName(wavPath).constData(), "wb");
        EXPECT_TRUE(f && platform::audio::writeWavHeader(f, platform::audio::WavFormat{}, bytes));
        const QByteArray silence(int(bytes), '\0');
        // A failed EXPECT does not leave the function, so a file that did not open has to be kept
        // away from the write. Closing flushes the samples, which the conversion below needs to
        // find on disk.
        if (f) {
            std::fwrite(silence.constData(), 1, size_t(silence.size()), f);
            std::fclose(f);
        }
        const QString amrPath = QDir(home()).filePath(name + ".amr");
        EXPECT_TRUE(TSRWDeviceManager::sharedInstance().convertWAV(wavPath, amrPath));
        return amrPath;
    }
    //! The movies the chat's player is asked to play, in order (no player opens).
    const QStringList& recordPlayedMovies()
    {
        // The maker notes the path and hands back a plain controller, so the chat still has
        // something to present. The list is returned by reference: a caller that binds it to a
        // reference sees the paths added by later taps.
        ChatViewController::setMoviePlayerMaker([this](const QString& path) -> ui::ViewController* {
            played_ << path;
            return new ui::ViewController();
        });
        return played_;
    }
    QStringList played_;
    //! The peer's n-th received message, once it is there.
    MessagePtr peerReceived(size_t n = 0)
    {
        // `n` counts from 0, so the list must be longer than `n`: the first message needs a size
        // of 1.
        EXPECT_TRUE(waitUntil([&] { return peerEvents().received.size() > n; }, 15000));
        // The size is tested again because the wait may have run out; the null returned then is
        // for the caller to assert on.
        return peerEvents().received.size() > n ? peerEvents().received[n] : nullptr;
    }
    //! What the peer downloads for a received attachment.
    QByteArray fetched(XmppClient& client, const MessagePtr& m)
    {
        bool done = false;
        OptionalError error;
        client.asyncFetchMessage(m, nullptr, [&](const MessagePtr&, const OptionalError& e) {
            error = e;
            done = true;
        });
        // A timeout and a download error both end in empty bytes, which no expected attachment
        // equals.
        if (!waitUntil([&] { return done; }, 15000) || error)
            return {};
        // The path is read under the message's lock, and only once the callback has reported
        // success.
        const auto guard = m->lock();
        return readFile(m->messageBodies[0].localPath);
    }
    //! The message the peer sends us, with one attachment body.
    static MessagePtr peerSends(XmppClient& peer, const QString& to, MessageBodyType type, const QString& path,
                                qint64 duration = 0)
    {
        // Only type, path, name and duration are filled in. Tests that need a picture size or a
        // thumbnail build the body themselves, and a video sent from here has no thumbnail.
        MessageBody b;
        b.type = type;
        b.localPath = path;
        b.displayName = QFileInfo(path).fileName();
        b.duration = duration;
        auto m = std::make_shared<Message>();
        m->to = to;
        m->messageBodies = {b};
        return peer.asyncSendMessage(m, nullptr);
    }
    //! How rows() shows a bubble of `kind`.
    static QString drawnKind(int kind) { return QStringLiteral("#%1").arg(kind); }
    //! The row that draws the chat's nth message of a kind, once what is
    //! fetched at once is in: the attachment, for a video its thumbnail's
    //! fetch ended. The fetch is the engine's to tell: a picture that cannot
    //! be decoded draws the same placeholder before and after it.
    int rowOf(ChatViewController* chat, int kind, int nth = 0)
    {
        // Returns a row of the table, not a position among the messages of that kind. With the
        // rows image, voice, voice, asking for voice with `nth` 1 gives row 2. It is -1 when the
        // wait runs out, so callers assert on it before using it.
        int row = -1;
        const bool found = until([&] {
            chat->waitForRows();
            const QStringList shown = rows(chat);
            int seen = 0;
            for (int i = 0; i < shown.size(); ++i) {
                // `seen` goes up only for rows of the wanted kind, because the first test
                // short-circuits; other rows do not shift the count.
                if (shown[i] != drawnKind(kind) || seen++ != nth)
                    continue;
                const MessagePtr m = messageAt(chat, i);
                if (!m)
                    return false;
                const auto guard = m->lock();
                const MessageBody& b = m->messageBodies[0];
                // A video counts as in when its thumbnail fetch has ended either way, so a caller
                // must still check which picture is drawn. Other kinds need a successful download;
                // a failed one keeps the wait going until it gives up.
                const bool in = kind == chat::kBodyVideo
                                    ? b.thumbnailDownloadStatus == AttachmentDownloadState::Successed
                                          || b.thumbnailDownloadStatus == AttachmentDownloadState::Failure
                                    : b.attachmentDownloadStatus == AttachmentDownloadState::Successed;
                // Set afresh on each try, so a row found while its attachment was still loading is
                // not returned.
                row = in ? i : -1;
                return in;
            }
            return false;
        });
        EXPECT_TRUE(found);
        return row;
    }
    template <class Bubble>
    static Bubble* bubbleAt(ChatViewController* chat, int row)
    {
        // The row is scrolled in and laid out first, so that there is a cell to ask for. The
        // result is null when the row has no chat cell or its bubble is of another type than
        // `Bubble`.
        chat->tableView()->scrollToRow(ui::IndexPath::forRow(row, 0), ui::ScrollPosition::Middle, false);
        chat->tableView()->layoutIfNeeded();
        auto* cell = qobject_cast<chat::TSChatViewCell*>(chat->tableView()->cellForRow(ui::IndexPath::forRow(row, 0)));
        return cell ? qobject_cast<Bubble*>(cell->bubbleView()) : nullptr;
    }
};

TEST_F(ChatMediaTest, VoiceReachesThePeerAsAmrWithItsDuration)
{
    me();
    QString peerName;
    XmppClient& peerClient = peer(&peerName);
    auto* chat = open(peerName);
    chat::NQMessageToolBar* bar = chat->chatToolBar();
    ASSERT_TRUE(ui::TestDriver::tap(bar->styleChangeButton())); // to press-to-talk
    ui::TestDriver::settle();
    // Held for 2.5 s, a length that tells the whole seconds in the message from the real length of
    // the sound.
    ui::TestDriver::longPress(bar->recordButton(), 2.5);
    ASSERT_TRUE(until([&] {
        chat->waitForRows();
        return !rows(chat).isEmpty();
    }));
    EXPECT_EQ(rows(chat).last(), drawnKind(chat::kBodyVoice));

    const MessagePtr got = peerReceived();
    ASSERT_TRUE(got);
    ASSERT_EQ(got->messageBodies.size(), 1);
    EXPECT_EQ(got->messageBodies[0].type, MessageBodyType::Voice);
    // The body carries whole seconds: 2.5 s becomes 2, while the audio itself keeps the half
    // second.
    EXPECT_EQ(got->messageBodies[0].duration, 2);
    // 2.5 s of AMR-NB 12.2: the magic line and 125 frames of 32 bytes.
    const QByteArray amr = fetched(peerClient, got);
    EXPECT_TRUE(amr.startsWith("#!AMR\n"));
    // A frame covers 20 ms, so 2.5 s are 125 frames; with the 6 bytes of the magic line that makes
    // 4006 bytes.
    EXPECT_EQ(amr.size(), 6 + 125 * 32);
    EXPECT_TRUE(until([&] {
        chat->waitForRows();
        return drawnSendState(chat).isEmpty();
    })) << "the spinner stops once delivered";
}

TEST_F(ChatMediaTest, APictureFromTheLibraryReachesThePeer)
{
    // The album and its picture have to exist before the picker is opened, as the test picks by
    // album name and index 0.
    QDir library(platform::media::PhotoLibrary::folder());
    library.mkpath(QStringLiteral("班级活动"));
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(QColor(200, 80, 40));
    ASSERT_TRUE(picture.save(library.filePath(QStringLiteral("班级活动/p1.png"))));
    me();
    QString peerName;
    XmppClient& peerClient = peer(&peerName);
    auto* chat = open(peerName);
    auto* more = static_cast<chat::NQChatBarMoreView*>(chat->chatToolBar()->moreView());
    ASSERT_TRUE(ui::TestDriver::tap(chat->chatToolBar()->moreButton()));
    ui::TestDriver::settle();
    ASSERT_TRUE(ui::TestDriver::tap(more->photoButton())); // "图片"
    ui::TestDriver::settle();
    // The picker may be presented by the chat itself or by its navigation controller, so both are
    // asked.
    auto* picker = qobject_cast<ui::ImagePickerController*>(
        chat->presentedViewController() ? chat->presentedViewController() : nav_->presentedViewController());
    ASSERT_TRUE(picker);
    // The picker's pictures must be loaded before one can be chosen by index.
    ui::TestDriver::waitForMedia();
    ASSERT_TRUE(ui::TestDriver::pickFromLibrary(picker, QStringLiteral("班级活动"), 0));
    ui::TestDriver::settle();
    chat->waitForRows();
    ASSERT_FALSE(rows(chat).isEmpty());
    EXPECT_EQ(rows(chat).last(), drawnKind(chat::kBodyImage));

    const MessagePtr got = peerReceived();
    ASSERT_TRUE(got);
    EXPECT_EQ(got->messageBodies[0].type, MessageBodyType::Image);
    EXPECT_EQ(got->messageBodies[0].width, 400);
    EXPECT_EQ(got->messageBodies[0].height, 300);
    QImage received;
    ASSERT_TRUE(received.loadFromData(fetched(peerClient, got), "JPEG"));
    EXPECT_EQ(received.size(), QSize(400, 300));
    // The library holds a PNG and the peer gets a JPEG, which is lossy. The middle of the
    // one-coloured picture may therefore differ from the original red of 200 by less than 16.
    EXPECT_LT(std::abs(received.pixelColor(200, 150).red() - 200), 16);
    EXPECT_TRUE(until([&] {
        chat->waitForRows();
        return drawnSendState(chat).isEmpty();
    })) << "the spinner stops once delivered";
}

// Calls the send helper directly, so it needs the app's home but neither the chat server nor a
// peer.
class ChatPictureFileTest : public testsupport::AppTest {};

TEST_F(ChatPictureFileTest, APictureThatCannotBeWrittenLeavesNoPartOfItToSend)
{
    SCHOOLHOME_ON_SMALL_DISK();
    testsupport::SmallDisk disk(home());
    ASSERT_TRUE(disk.mounted()) << disk.error().toStdString();
    // Neighbouring pixels differ everywhere, which JPEG compresses badly. The file stays large
    // enough that it cannot slip into some last free bytes of a full disk; the size check below
    // holds it above 64 KiB.
    QImage photo(1600, 1200, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb(x * 7 % 256, y * 13 % 256, (x ^ y) % 256));
    const ui::Image image(photo);
    const QDir buffer(TSRWDeviceManager::chatBufferFolder());

    // The same call is made first with room to spare, so the later failure can only be laid to the
    // full disk.
    const platform::im::MessageBody fits = chat::ChatSendHelper::imageBody(image, {0.6});
    ASSERT_FALSE(fits.localPath.isEmpty()) << "the photo fits an empty disk";
    const qint64 photoBytes = QFileInfo(fits.localPath).size();
    ASSERT_GT(photoBytes, 64 * 1024);
    // The first picture goes before the disk is filled. Deleted afterwards, it would leave just
    // the room the second one needs.
    QDir(buffer).removeRecursively();
    ASSERT_TRUE(disk.fill());
    const platform::im::MessageBody full = chat::ChatSendHelper::imageBody(image, {0.6});
    // The helper reports failure through empty paths, for the picture and its thumbnail alike.
    EXPECT_TRUE(full.localPath.isEmpty());
    EXPECT_TRUE(full.thumbnailLocalPath.isEmpty());
    // Hidden files are listed too, so a temporary file under a dot name would also be found.
    EXPECT_TRUE(QDir(TSRWDeviceManager::chatBufferFolder()).entryList(QDir::Files | QDir::Hidden).isEmpty())
        << "no part of a picture is left to be sent";
}

// A peer's camera photos (6000 x 4000) show in their bubbles decoded at the
// size the bubbles draw them, and one tapped opens full screen as the photo
// itself, decoded at the screen's pixels. The kit's picture cache holds those
// pixels and nothing more: no full decode, neither open nor after.
TEST_F(ChatMediaTest, LargePhotosShowAtBubbleSizeAndOneOpensAtScreenSize)
{
    me();
    QString peerName;
    XmppClient& peerClient = peer(&peerName);
    auto* chat = open(peerName);
    constexpr int kPhotos = 4;
    for (int i = 0; i < kPhotos; ++i) {
        MessageBody b;
        // Built by hand because the body has to state the photo's width and height, which
        // peerSends() leaves out.
        b.type = MessageBodyType::Image;
        b.localPath = QDir(home()).filePath(QString("photo%1.jpg").arg(i));
        ASSERT_TRUE(testsupport::writeLargePhoto(b.localPath, QSize(6000, 4000)));
        b.displayName = "image.jpg";
        b.width = 6000;
        b.height = 4000;
        auto m = std::make_shared<Message>();
        m->to = myName_;
        m->messageBodies = {b};
        peerClient.asyncSendMessage(m, nullptr);
    }
    const double dpr = qApp->devicePixelRatio();
    // A 3:2 photo is drawn at 120 x 80 points, here turned into device pixels and rounded up. A
    // ratio of 2 gives 240 x 160; a ratio of 1.33 gives 160 x 107.
    const QSize drawn(qCeil(120 * dpr), qCeil(80 * dpr));
    // Compares the centre with the colour the generated photo has there. The leeway of 24 absorbs
    // JPEG loss and scaling, yet a placeholder or a black picture should not pass.
    const auto nearMiddle = [](const QImage& picture) {
        const QColor c = picture.pixelColor(picture.rect().center());
        return qAbs(c.green() - testsupport::largePhotoMiddle().green()) < 24
               && qAbs(c.red() - testsupport::largePhotoMiddle().red()) < 24;
    };
    int first = -1;
    for (int n = 0; n < kPhotos; ++n) {
        SCOPED_TRACE(n);
        const int row = rowOf(chat, chat::kBodyImage, n);
        ASSERT_GE(row, 0);
        first = first < 0 ? row : first;
        auto* bubble = bubbleAt<chat::TSChatImageBubbleView>(chat, row);
        ASSERT_TRUE(bubble);
        // The image's size() is in points and its qimage() in pixels, so the two checks differ on
        // a screen with a ratio above 1.
        const ui::Image shown = bubble->imageView()->image();
        EXPECT_EQ(shown.size(), ui::Size(120, 80)) << "the photo, not the download-failed placeholder";
        EXPECT_EQ(shown.qimage().size(), drawn) << "decoded at the size it is drawn";
        EXPECT_EQ(bubble->imageView()->frame().size(), ui::Size(120, 80));
        EXPECT_TRUE(nearMiddle(shown.qimage()));
    }
    ui::ImageCache& cache = ui::ImageCache::shared();
    // Four bytes a pixel: at a ratio of 1 the four bubbles take 4 x 120 x 80 x 4 = 153600 bytes.
    // One full decode would take 96000000, so a single one breaks the limit.
    const qint64 bubbles = qint64(kPhotos) * drawn.width() * drawn.height() * 4;
    EXPECT_LE(cache.memoryCost(), bubbles) << "the bubbles' pixels, no full decode";

    ASSERT_TRUE(ui::TestDriver::tap(bubbleAt<chat::TSChatImageBubbleView>(chat, first)));
    ui::PictureBrowserViewController* browser = nullptr;
    // The browser does not have to be there right after the tap, so each try looks it up again
    // through its navigation controller until it has a pager.
    ASSERT_TRUE(until([&] {
        ui::TestDriver::settle();
        auto* nav = qobject_cast<ui::NavigationController*>(chat::MessageReadManager::defaultManager().photoNavigationController());
        browser = nav ? qobject_cast<ui::PictureBrowserViewController*>(nav->topViewController()) : nullptr;
        return browser && browser->browserView() && browser->browserView()->pager();
    }));
    ui::ImageView* full = nullptr;
    EXPECT_TRUE(until([&] {
        // The page and its image view can exist before the picture is decoded, so the wait goes on
        // until the image is no longer null.
        ui::PhotoScrollView* page = browser->browserView()->pager()->page(0);
        full = page ? qobject_cast<ui::ImageView*>(page->childView()) : nullptr;
        return full && !full->image().isNull();
    })) << "the full-screen picture stays black";
    ASSERT_TRUE(full);
    const QSize screen = ui::PhotoBrowserScrollView::picturePixels();
    // The photo is fitted into the screen's pixels: on 640 x 1136 the width decides and the result
    // is 640 x 426.
    EXPECT_EQ(full->image().qimage().size(), QSize(6000, 4000).scaled(screen, Qt::KeepAspectRatio))
        << "the screen's pixels";
    EXPECT_TRUE(nearMiddle(full->image().qimage()));
    // Allows for a whole screen of pixels, which the fitted picture cannot exceed.
    const qint64 page = qint64(screen.width()) * screen.height() * 4;
    EXPECT_LE(cache.memoryCost(), bubbles + page) << "no full decode, not even the check before opening";

    ASSERT_TRUE(ui::TestDriver::tap(browser->browserView()->backButton()));
    EXPECT_TRUE(until([&] {
        ui::TestDriver::settle();
        return !nav_->presentedViewController();
    })) << "the browser closes";
    // Measured again after closing, since a decode that ended late would show only now.
    EXPECT_LE(cache.memoryCost(), bubbles + page) << "no full decode stays in the cache";
}

// A received picture that cannot be decoded ends as a failed download does:
// "获取图片失败", and no black full-screen view.
TEST_F(ChatMediaTest, AReceivedPictureThatCannotBeDecodedSaysSoAndOpensNoBrowser)
{
    // A PNG of 20000 x 20000 RGB pixels: the decoder refuses it by its header
    // (over a gigabyte), so the pixel data needs no more than a token.
    static const char kHuge[] = "\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x4e\x20\x00\x00"
                                "\x4e\x20\x08\x02\x00\x00\x00\x6c\x12\xd1\x6e\x00\x00\x00\x0c\x49\x44\x41\x54\x78\x9c"
                                "\x63\x60\xa0\x0c\x00\x00\x00\x40\x00\x01\xb7\x34\x7c\xef\x00\x00\x00\x00\x49\x45\x4e"
                                "\x44\xae\x42\x60\x82";
    // The lengths are given explicitly because the first literal contains zero bytes, which would
    // otherwise end it early; the -1 drops the terminator the compiler adds. The second case turns
    // into plain text after four bytes.
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"huge.png", QByteArray(kHuge, sizeof kHuge - 1)},
        {"broken.jpg", QByteArray("\xff\xd8\xff\xe0 not the rest of a picture", 30)},
    };
    // Makes sure the header itself can be read and states the size meant. Otherwise the test could
    // pass on a file that is merely malformed, never reaching the case of a picture too large to
    // decode.
    ASSERT_EQ(QImageReader(writeHomeFile("probe.png", cases[0].bytes)).size(), QSize(20000, 20000));
    me();
    QString peerName;
    XmppClient& peerClient = peer(&peerName);
    auto* chat = open(peerName);
    int nth = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        peerSends(peerClient, myName_, MessageBodyType::Image, writeHomeFile(c.name, c.bytes));
        // `nth` moves on with each case, so the second round finds the second picture. rowOf()
        // also waits for the download to succeed, so what fails after the tap is the decoding.
        const int row = rowOf(chat, chat::kBodyImage, nth++);
        ASSERT_GE(row, 0);
        auto* bubble = bubbleAt<chat::TSChatImageBubbleView>(chat, row);
        ASSERT_TRUE(bubble);
        ASSERT_TRUE(ui::TestDriver::tap(bubble));
        ASSERT_TRUE(until([&] { return ui::TestDriver::showsText(QStringLiteral("获取图片失败")); }))
            << ui::TestDriver::visibleTexts().join(",").toStdString();
        ui::TestDriver::settle();
        EXPECT_FALSE(chat::MessageReadManager::defaultManager().photoNavigationController()) << "no browser";
        EXPECT_FALSE(nav_->presentedViewController());
        EXPECT_FALSE(ui::TestDriver::showsText(QStringLiteral("正在下载图片...")));
        // Gives the failure message time to go away; left on screen, it would satisfy the next
        // round's check before that round's tap had done anything.
        ui::TestDriver::settle(3.0);
    }
}

TEST_F(ChatMediaTest, AReceivedVideoOpensThePlayerWithTheFetchedFile)
{
    me();
    QString peerName;
    XmppClient& peerClient = peer(&peerName);
    auto* chat = open(peerName);
    const QStringList& played = recordPlayedMovies();
    const QByteArray movie = QByteArray("\x00\x00\x00\x18" "ftypmp42\x00\x00\x00\x00" "mp42isom", 24) + QByteArray(3000, 'v');
    peerSends(peerClient, myName_, MessageBodyType::Video, writeHomeFile("clip.mp4", movie));
    const int row = rowOf(chat, chat::kBodyVideo);
    ASSERT_GE(row, 0);
    auto* bubble = bubbleAt<chat::TSChatVideoBubbleView>(chat, row);
    ASSERT_TRUE(bubble);
    ASSERT_TRUE(ui::TestDriver::tap(bubble->videoPlayButton()));
    ASSERT_TRUE(until([&] { return !played.isEmpty(); }));
    ui::TestDriver::settle();
    EXPECT_EQ(readFile(played[0]), movie);
    ui::ViewController* player = nav_->presentedViewController();
    ASSERT_TRUE(player);
    // The player has to be gone before the next tap, both to reach the bubble again and for the
    // final check that nothing is presented.
    player->dismissViewController(false);
    ui::TestDriver::settle();

    // Where movies cannot be played the tap says so and opens nothing.
    ChatViewController::setMoviePlayerMaker([this](const QString& path) -> ui::ViewController* {
        // The path is still recorded, in the same list `played` refers to, so the second tap is
        // known to have reached the maker before it returned null.
        played_ << path;
        return nullptr;
    });
    ASSERT_TRUE(ui::TestDriver::tap(bubbleAt<chat::TSChatVideoBubbleView>(chat, row)->videoPlayButton()));
    ASSERT_TRUE(until([&] { return played.size() == 2; }));
    EXPECT_TRUE(ui::TestDriver::showsText("无法播放视频"));
    EXPECT_EQ(nav_->presentedViewController(), nullptr);
}

// A movie picked for the chat goes as MP4 with a thumbnail of its first
// picture, its size and its length; the peer's client fetches the thumbnail at
// once and leaves the movie on the server.
TEST_F(ChatMediaTest, ASentVideoCarriesItsFirstPictureAsItsThumbnail)
{
    me();
    QString peerName;
    XmppClient& peerClient = peer(&peerName);
    auto* chat = open(peerName);
    // The camera's movie: motion JPEG in an AVI box, under a name the camera gives movies.
    ASSERT_TRUE(filmMovie(chat, writeHomeFile("clip.mov", mjpegAvi(64, 48, 50, 25))));
    ASSERT_TRUE(until([&] {
        chat->waitForRows();
        return !rows(chat).isEmpty();
    }));
    ASSERT_EQ(rows(chat).last(), drawnKind(chat::kBodyVideo));
    // The movie just sent is the last row.
    auto* mine = bubbleAt<chat::TSChatVideoBubbleView>(chat, chat->tableView()->numberOfRows(0) - 1);
    ASSERT_TRUE(mine);
    // 64 x 48 is 4:3, so a width of 120 gives a height of 90. The frame is scaled while the image
    // keeps its own 64 x 48.
    EXPECT_EQ(mine->imageView()->frame().size(), ui::Size(120, 90)) << "drawn at the movie's shape";
    EXPECT_EQ(mine->imageView()->image().size(), ui::Size(64, 48)) << "the sender's own bubble shows the first picture";

    const MessagePtr got = peerReceived();
    ASSERT_TRUE(got);
    MessageBody b;
    // Each try copies the body under the lock. The checks that follow use that copy, so they all
    // see one state and need no lock.
    ASSERT_TRUE(waitUntil([&] {
        const auto guard = got->lock();
        b = got->messageBodies[0];
        return b.thumbnailDownloadStatus == AttachmentDownloadState::Successed;
    }, 15000));
    EXPECT_EQ(b.displayName, "video.mp4");
    EXPECT_FALSE(b.thumbnailRemotePath.isEmpty());
    EXPECT_NE(b.thumbnailRemotePath, b.remotePath) << "the thumbnail is a file of its own";
    EXPECT_EQ(b.width, 64);
    EXPECT_EQ(b.height, 48);
    EXPECT_EQ(b.duration, 2); // 50 pictures at 25 a second
    const QImage thumb(b.thumbnailLocalPath);
    ASSERT_EQ(thumb.size(), QSize(64, 48));
    // This colour has a red of 220 and a green of about 47, so checking both channels at the
    // centre tells it from a picture of another hue. The leeway of 24 is for lossy encoding.
    const QColor first = QColor::fromHsv(0, 200, 220); // the movie's first picture
    EXPECT_LT(std::abs(thumb.pixelColor(32, 24).red() - first.red()), 24);
    EXPECT_LT(std::abs(thumb.pixelColor(32, 24).green() - first.green()), 24);
    EXPECT_TRUE(waitUntil([&] {
        const auto guard = got->lock();
        return got->messageBodies[0].attachmentDownloadStatus == AttachmentDownloadState::Successed;
    })) << "the movie is fetched on arrival too";
    // The name of the export is not known here, so it is found by its pattern. Exactly one match
    // is required, or the comparison below could be made with the wrong file.
    const QStringList made = QDir(platform::AppHome::tmp()).entryList({QStringLiteral("capture-*.mp4")}, QDir::Files);
    ASSERT_EQ(made.size(), 1) << "the MP4 made of the camera's movie";
    // The peer's copy must equal the exported file byte for byte, so nothing on the way may encode
    // the movie again.
    EXPECT_EQ(fetched(peerClient, got), readFile(QDir(platform::AppHome::tmp()).filePath(made[0])));
}

// A received video shows its thumbnail in the bubble and fetches its movie on
// arrival; a tap on the picture plays nothing, the play button plays the movie. A video
// without a thumbnail of its own (an older sender) shows the placeholder and
// is never fetched as a picture.
TEST_F(ChatMediaTest, AReceivedVideoShowsItsThumbnailAndPlaysTheMovieFetchedOnArrival)
{
    me();
    QString peerName;
    XmppClient& peerClient = peer(&peerName);
    auto* chat = open(peerName);
    const QStringList& played = recordPlayedMovies();
    QString error;
    // 25 pictures at 25 a second make a movie of one second. Its 96 x 48 shape serves below to
    // recognise the thumbnail. An empty path means the export failed, with the reason in `error`.
    const QString mp4 = MovieExport::exportToMp4Now(writeHomeFile("clip.avi", mjpegAvi(96, 48, 25, 25)), &error);
    ASSERT_FALSE(mp4.isEmpty()) << error.toStdString();
    const chat::VideoAttachment video = chat::VideoAttachment::withThumbnail(mp4);
    ASSERT_FALSE(video.thumbnailPath.isEmpty());
    // The body is filled in by hand to carry a thumbnail and a size; the second video of this test
    // goes through peerSends(), which sends neither.
    MessageBody body;
    body.type = MessageBodyType::Video;
    body.localPath = video.localPath;
    body.displayName = video.displayName;
    body.thumbnailLocalPath = video.thumbnailPath;
    body.width = video.size.width();
    body.height = video.size.height();
    auto m = std::make_shared<Message>();
    m->to = myName_;
    m->messageBodies = {body};
    peerClient.asyncSendMessage(m, nullptr);
    const int row = rowOf(chat, chat::kBodyVideo);
    ASSERT_GE(row, 0);
    const MessagePtr mine = messageAt(chat, row);
    ASSERT_TRUE(mine);
    // Reads the status anew under the lock at each call, as the wait below needs.
    auto state = [&] {
        const auto guard = mine->lock();
        return mine->messageBodies[0].attachmentDownloadStatus;
    };
    // rowOf() also returns after a failed thumbnail fetch, so the size of the drawn image has to
    // show that the thumbnail itself arrived.
    ASSERT_TRUE(until([&] {
        auto* bubble = bubbleAt<chat::TSChatVideoBubbleView>(chat, row);
        return bubble && bubble->imageView()->image().size() == ui::Size(96, 48);
    })) << "the thumbnail, not the download-failed placeholder";
    ASSERT_TRUE(until([&] { return state() == AttachmentDownloadState::Successed; }))
        << "the movie is fetched on arrival, as pictures and voice are";

    auto* bubble = bubbleAt<chat::TSChatVideoBubbleView>(chat, row);
    // A tap on the picture, beside the play button.
    const auto tapPicture = [](chat::TSChatVideoBubbleView* b) {
        // An ASSERT in this lambda leaves only the lambda; the test itself goes on.
        ASSERT_TRUE(b);
        ASSERT_TRUE(ui::TestDriver::scrollTo(b->imageView()));
        // Taps 8 points in from the top left corner, on the picture but clear of the play button.
        // The frame is taken after scrolling, as that moves the bubble.
        ui::TestDriver::tapAt(ui::TestDriver::screenFrame(b->imageView()).topLeft() + ui::Point(8, 8));
    };
    tapPicture(bubble);
    // Lets 2.5 s pass in small steps before looking, so a movie started with a delay by the tap
    // would be recorded by then.
    for (int i = 0; i < 10; ++i)
        advance(0.25);
    drain();
    EXPECT_TRUE(played.isEmpty()) << "a tap on the picture plays nothing";

    ASSERT_TRUE(ui::TestDriver::tap(bubbleAt<chat::TSChatVideoBubbleView>(chat, row)->videoPlayButton()));
    ASSERT_TRUE(until([&] { return !played.isEmpty(); }));
    EXPECT_EQ(readFile(played[0]), readFile(mp4));
    // The stand-in player has no keys of its own; it closes while it still slides in.
    nav_->presentedViewController()->dismissViewController(false);
    ui::TestDriver::settle();

    // Without a thumbnail of its own: the movie is never fetched as a
    // picture, and a tap on the picture says the thumbnail failed.
    peerSends(peerClient, myName_, MessageBodyType::Video, mp4);
    // Index 1 is the second video in the chat, the one without a thumbnail.
    const int bare = rowOf(chat, chat::kBodyVideo, 1);
    ASSERT_GE(bare, 0);
    const MessagePtr old = messageAt(chat, bare);
    ASSERT_TRUE(old);
    tapPicture(bubbleAt<chat::TSChatVideoBubbleView>(chat, bare));
    EXPECT_TRUE(until([&] {
        return ui::TestDriver::showsText(platform::Strings::localized(QStringLiteral("message.thumImageFail")));
    }));
    // Had the movie been downloaded in place of the missing thumbnail, its path would be set here.
    const auto guard = old->lock();
    EXPECT_TRUE(old->messageBodies[0].thumbnailLocalPath.isEmpty()) << "the movie was fetched as a picture";
    // The only movie played is still the one from the play button.
    EXPECT_EQ(played.size(), 1);
}

TEST_F(ChatMediaTest, TheAppsMakerOpensTheKitsPlayerOnTheFetchedMovie)
{
    QString reason;
    // Playing needs a media backend on the machine, so without one the test is skipped with the
    // reason instead of failing.
    if (!ui::MoviePlayerViewController::canPlayMovies(&reason)) {
        GTEST_SKIP() << "no media backend here: " << reason.toStdString();
    }
    me();
    QString peerName;
    XmppClient& peerClient = peer(&peerName);
    auto* chat = open(peerName);
    chat::installChatPieces();
    peerSends(peerClient, myName_, MessageBodyType::Video, writeHomeFile("clip.avi", mjpegAvi(64, 48, 50, 25)));
    const int row = rowOf(chat, chat::kBodyVideo);
    ASSERT_GE(row, 0);
    ASSERT_TRUE(ui::TestDriver::tap(bubbleAt<chat::TSChatVideoBubbleView>(chat, row)->videoPlayButton()));
    ASSERT_TRUE(until([&] { return nav_->presentedViewController() != nullptr; }));
    ui::TestDriver::settle(); // the presentation slides in
    auto* player = qobject_cast<ui::MoviePlayerViewController*>(nav_->presentedViewController());
    ASSERT_TRUE(player);
    EXPECT_EQ(player->movieSourceType(), ui::MoviePlayerViewController::MovieSourceType::File);
    ASSERT_TRUE(player->contentURL().isLocalFile());
    // The movie is generated a second time with the same arguments, which gives the same bytes to
    // compare with.
    EXPECT_EQ(readFile(player->contentURL().toLocalFile()), mjpegAvi(64, 48, 50, 25));
    EXPECT_TRUE(player->unavailableReason().isEmpty()) << player->unavailableReason().toStdString();
    ASSERT_TRUE(ui::TestDriver::tap(player->doneButton()));
    ui::TestDriver::settle();
    EXPECT_EQ(nav_->presentedViewController(), nullptr);
}

TEST_F(ChatMediaTest, OneVoicePlaysAtATimeAndTheUnplayedDotClears)
{
    me();
    QString peerName;
    XmppClient& peerClient = peer(&peerName);
    auto* chat = open(peerName);
    // The duration in the body is given separately and has to match the length of the file.
    peerSends(peerClient, myName_, MessageBodyType::Voice, amrFile("two", 2), 2);
    peerSends(peerClient, myName_, MessageBodyType::Voice, amrFile("three", 3), 3);
    // Both rows are found first, so both voices are downloaded before either is tapped and a tap
    // can play at once.
    const int first = rowOf(chat, chat::kBodyVoice, 0), second = rowOf(chat, chat::kBodyVoice, 1);
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    const MessagePtr a = messageAt(chat, first);
    ASSERT_TRUE(a);
    // This and the next lambda look the bubble up at each call, so they tell what is drawn at that
    // moment. The dot shows while the bubble's isReadView is not hidden.
    auto dotShown = [&](int row) { return !bubbleAt<chat::TSChatAudioBubbleView>(chat, row)->isReadView()->isHiddenView(); };
    auto waves = [&](int row) { return bubbleAt<chat::TSChatAudioBubbleView>(chat, row)->animationImageView()->isAnimating(); };
    EXPECT_TRUE(dotShown(first));
    EXPECT_TRUE(dotShown(second));
    auto& device = TSRWDeviceManager::sharedInstance();

    ASSERT_TRUE(ui::TestDriver::tap(bubbleAt<chat::TSChatAudioBubbleView>(chat, first)));
    // Checked with no wait in between: playing starts within the tap, and the dot clears at the
    // start of playing, not at its end.
    EXPECT_TRUE(device.isPlaying());
    EXPECT_FALSE(dotShown(first));
    EXPECT_TRUE(dotShown(second));
    EXPECT_TRUE(waves(first));
    EXPECT_FALSE(waves(second));

    // The second stops the first.
    ASSERT_TRUE(ui::TestDriver::tap(bubbleAt<chat::TSChatAudioBubbleView>(chat, second)));
    EXPECT_TRUE(waves(second));
    EXPECT_FALSE(dotShown(second));
    EXPECT_FALSE(waves(first));

    // Its end leaves nothing playing; both stay played, in the store too.
    advance(3.2);
    drain();
    EXPECT_FALSE(device.isPlaying());
    EXPECT_FALSE(waves(second));
    EXPECT_FALSE(waves(first));
    EXPECT_FALSE(dotShown(first));
    EXPECT_FALSE(dotShown(second));
    // Loaded through the conversation by its id, to check what was stored and not just the message
    // object the chat draws from. The first voice was cut short by the second and must still count
    // as played.
    const MessagePtr stored = Client::shared().conversationForChatter(peerName, ConversationType::Chat)
                                  ->loadMessageWithId(a->messageId);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->ext.value("isPlayed"), QVariant(true));
}

} // namespace

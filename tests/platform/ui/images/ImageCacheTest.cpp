/*
 * Follows a picture through the shared image cache: from memory if it is there, else from disk,
 * else from a fetcher that the fixture answers out of a table. An ImageView keeps its placeholder
 * until the decoded picture is handed over on the main queue, so most checks wait for the arrival
 * first. The count of fetches, together with clearing the memory, tells which of the three places
 * served a request. Further tests cover local files, bad replies, the decoding thread, the memory
 * limit and photos scaled to their view.
 */
#include "support/ScreenTest.h"

#include "platform/ui/images/ImageCache.h"
#include "platform/ui/controls/ImageView.h"

#include "platform/core/RunLoop.h"
#include "support/LargePhoto.h"

#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QtMath>

#include <atomic>

using namespace ui;

namespace {

class ImageCacheTest : public testsupport::BlankScreenTest {
protected:
    // Counts the requests that neither memory nor disk could serve; a test of a cache hit checks
    // that it did not grow.
    int fetches = 0;
    // Maps an address to the bytes of its reply. An address that is not in it gets no data and the
    // error "404".
    QHash<QString, QByteArray> server;
    void SetUp() override
    {
        BlankScreenTest::SetUp();
        // The fetcher answers before it returns, so what the tests wait for is the decoding and
        // the hand-over, not the reply.
        ImageCache::shared().setFetcher([this](const QUrl& url, auto done) {
            ++fetches;
            if (server.contains(url.toString()))
                done(server.value(url.toString()), {});
            else
                done({}, "404");
        });
        server.insert("http://host/a.png", Image::filled(Qt::red, Size(8, 8)).pngData());
        // A fetch that succeeds with bytes that do not decode, so the error comes from the cache
        // and not from the fetcher.
        server.insert("http://host/bad.png", "<html>not a picture</html>");
    }
    //! Waits for the hand-over of the decoded picture on the main queue.
    bool arrived(ImageView* view, const Size& size) { return waitUntil([&] { return view->image().size() == size; }); }
    static QByteArray png(const QColor& color, int side) { return Image::filled(color, Size(side, side)).pngData(); }
};

TEST_F(ImageCacheTest, PlaceholderUntilThePictureArrivesThenCached)
{
    const Image placeholder = Image::named("imageDownloadFail.png");
    auto* view = new ImageView(Rect(0, 0, 80, 80), root);
    view->setImageWithURL(QUrl("http://host/a.png"), placeholder);
    // Read before any waiting: the call itself has to put the placeholder in the view.
    EXPECT_EQ(view->image(), placeholder);
    EXPECT_TRUE(arrived(view, Size(8, 8)));

    ImageCache::shared().clearMemory(); // the disk copy still serves
    auto* again = new ImageView(Rect(0, 0, 80, 80), root);
    again->setImageWithURL(QUrl("http://host/a.png"), placeholder);
    EXPECT_TRUE(arrived(again, Size(8, 8)));
    // Still one: the second view was served by the disk copy, as memory had been cleared.
    EXPECT_EQ(fetches, 1);
    // Now in memory: a third view has it at once.
    auto* third = new ImageView(Rect(0, 0, 80, 80), root);
    third->setImageWithURL(QUrl("http://host/a.png"), placeholder);
    EXPECT_EQ(third->image().size(), Size(8, 8));
}

// A picture on this machine is read from its file, never fetched, copied or
// written over.
TEST_F(ImageCacheTest, AFileAddressIsReadFromItsFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("photo.png");
    const QByteArray bytes = png(Qt::blue, 30);
    {
        // The block closes the file, which writes out its bytes before the view reads them.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    auto* view = new ImageView(Rect(0, 0, 80, 80), root);
    view->setImageWithURL(QUrl::fromLocalFile(path), Image());
    EXPECT_TRUE(arrived(view, Size(30, 30)));
    // The stored picture differs from the one in the file, so writing it there would change the
    // bytes compared below.
    ImageCache::shared().store(QUrl::fromLocalFile(path), Image::filled(Qt::red, Size(2, 2)));
    drain();
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
    EXPECT_EQ(fetches, 0);
    // Neither the loading nor the store() above may leave a copy in the cache's own folder.
    EXPECT_EQ(ImageCache::shared().diskSize(), 0);

    // A file that is missing is an error, not a fetch.
    QString error;
    auto* missing = new ImageView(Rect(0, 0, 80, 80), root);
    missing->setImageWithURL(QUrl::fromLocalFile(dir.filePath("gone.png")), Image(),
                             [&](const Image&, const QString& e) { error = e; });
    ASSERT_TRUE(waitUntil([&] { return !error.isEmpty(); }));
    EXPECT_EQ(fetches, 0);
}

TEST_F(ImageCacheTest, BadReplyKeepsThePlaceholderAndReportsIt)
{
    const Image placeholder = Image::filled(Qt::gray, Size(4, 4));
    auto* view = new ImageView(Rect(0, 0, 80, 80), root);
    QString error;
    view->setImageWithURL(QUrl("http://host/bad.png"), placeholder, [&](const Image&, const QString& e) { error = e; });
    ASSERT_TRUE(waitUntil([&] { return !error.isEmpty(); }));
    EXPECT_EQ(view->image(), placeholder);
    EXPECT_EQ(error, "not a picture");
}

// A view that is given another image must ignore the download it asked for, though the download
// itself goes on and fills the cache.
TEST_F(ImageCacheTest, ALaterImageWinsOverADownloadUnderWay)
{
    auto* view = new ImageView(Rect(0, 0, 80, 80), root);
    view->setImageWithURL(QUrl("http://host/a.png"));
    const Image local = Image::filled(Qt::blue, Size(2, 2));
    view->setImage(local);
    ASSERT_TRUE(waitUntil([] { return ImageCache::shared().inMemory(QUrl("http://host/a.png")); }));
    // The picture can be in memory before its hand-over to the view has run, so what is queued is
    // let through before the view is read.
    drain();
    EXPECT_EQ(view->image(), local);
}

TEST_F(ImageCacheTest, PicturesAreDecodedOffTheUiThreadAndHandedOverOnIt)
{
    // Atomic because the decoder adds to them from other threads.
    std::atomic<int> decodedOnUiThread{0}, decodedElsewhere{0};
    ImageCache::shared().setDecoder([&](const QByteArray& data) {
        (platform::MainQueue::isMainThread() ? decodedOnUiThread : decodedElsewhere)++;
        return Image::fromData(data);
    });
    bool deliveredOnUiThread = false;
    auto* view = new ImageView(Rect(0, 0, 80, 80), root);
    view->setImageWithURL(QUrl("http://host/a.png"), {},
                          [&](const Image&, const QString&) { deliveredOnUiThread = platform::MainQueue::isMainThread(); });
    ASSERT_TRUE(arrived(view, Size(8, 8)));
    // Forces a second decoding. Served from memory, the next view would need none and the count
    // would stay at 1.
    ImageCache::shared().clearMemory();
    auto* fromDisk = new ImageView(Rect(0, 0, 80, 80), root);
    fromDisk->setImageWithURL(QUrl("http://host/a.png"));
    ASSERT_TRUE(arrived(fromDisk, Size(8, 8)));
    EXPECT_EQ(decodedOnUiThread, 0);
    EXPECT_EQ(decodedElsewhere, 2); // the download, then the disk copy
    EXPECT_TRUE(deliveredOnUiThread);
}

TEST_F(ImageCacheTest, MemoryIsBoundedByCostDroppingTheLeastRecentlyUsed)
{
    // 20 x 20 ARGB pictures cost 1,600 bytes each: room for two.
    ImageCache& cache = ImageCache::shared();
    // Two of the small pictures cost 3,200 and fit; a third would make 4,800, so one must go. The
    // huge one, 40 x 40, costs 6,400 by itself.
    cache.setMemoryLimit(3500);
    for (const char* name : {"a", "b", "c", "huge"})
        server.insert(QString("http://host/%1.png").arg(name), png(Qt::green, QString(name) == "huge" ? 40 : 20));
    // Waits for each picture before it returns, so the order of the calls is the order of use.
    auto load = [&](const char* name) {
        bool done = false;
        cache.load(QUrl(QString("http://host/%1.png").arg(name)), [&](const Image&, const QString&) { done = true; });
        EXPECT_TRUE(waitUntil([&] { return done; })) << name;
    };
    load("a");
    load("b");
    load("a"); // a is now the more recently used
    // At this point b is the one used longest ago, so c pushes it out. Dropping the oldest arrival
    // would have cost a instead.
    load("c");
    EXPECT_TRUE(cache.inMemory(QUrl("http://host/a.png")));
    EXPECT_FALSE(cache.inMemory(QUrl("http://host/b.png")));
    EXPECT_TRUE(cache.inMemory(QUrl("http://host/c.png")));
    EXPECT_LE(cache.memoryCost(), 3500);

    // Larger than the whole budget: delivered, kept on disk, not in memory.
    load("huge");
    EXPECT_FALSE(cache.inMemory(QUrl("http://host/huge.png")));
    EXPECT_EQ(cache.cached(QUrl("http://host/b.png")).size(), Size(20, 20)) << "the disk cache keeps what memory dropped";
    // One for each of the four names: the second a came from memory, and b was read back from
    // disk.
    EXPECT_EQ(fetches, 4);
}

// A photo drawn small costs the pixels it is drawn at: the reader scales it
// while it decodes, the memory cache counts those bytes, a picture that
// already fits is not enlarged, and a file written again is read again.
TEST_F(ImageCacheTest, APhotoFittedToItsViewCostsTheViewsPixels)
{
    QTemporaryDir dir;
    const QString large = dir.filePath("large.jpg");
    ASSERT_TRUE(testsupport::writeLargePhoto(large, QSize(6000, 4000)));
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    const QString small = write("small.png", png(Qt::blue, 30));
    ImageCache& cache = ImageCache::shared();
    const double dpr = qApp->devicePixelRatio();
    // `points` is the room given. A photo of 6000 x 4000 is 3:2, so a room of 120 x 120 shows it
    // at 120 x 80, while the 30 x 30 picture stays as it is.
    const struct {
        const char* name;
        QString path;
        Size points;
        Size shown; // in points; 0 x 0: no picture
    } cases[] = {
        {"large", large, Size(120, 80), Size(120, 80)},
        {"large in a square", large, Size(120, 120), Size(120, 80)},
        {"small", small, Size(120, 120), Size(30, 30)},
        {"no picture", write("notes.jpg", "\xff\xd8 not a picture"), Size(120, 120), Size(0, 0)},
        {"missing", dir.filePath("gone.jpg"), Size(120, 120), Size(0, 0)},
        {"no size", large, Size(0, 0), Size(0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 before = cache.memoryCost();
        const Image got = cache.fitted(c.path, c.points);
        EXPECT_EQ(got.size(), c.shown);
        // The limit is in device pixels: at a ratio of 2, 120 points allow 240. qCeil() leaves
        // room for a ratio that is not whole.
        EXPECT_LE(got.qimage().width(), qCeil(c.points.width() * dpr));
        EXPECT_LE(got.qimage().height(), qCeil(c.points.height() * dpr));
        // The first two cases both end at 120 x 80 and yet each adds its bytes, so the room asked
        // for is part of what an entry is known by. A null image adds 0.
        EXPECT_EQ(cache.memoryCost() - before, got.qimage().sizeInBytes()) << "counted by its bytes";
    }
    const Image bubble = cache.fitted(large, Size(120, 80));
    EXPECT_EQ(bubble.qimage().size(), QSize(qCeil(120 * dpr), qCeil(80 * dpr)));
    // The middle may be off by up to 23 levels of green, since JPEG and scaling shift colours a
    // little.
    EXPECT_LT(qAbs(bubble.qimage().pixelColor(bubble.qimage().rect().center()).green()
                   - testsupport::largePhotoMiddle().green()), 24) << "the photo itself";
    // QImages have the same key only when they refer to the same contents, so this rules out a
    // second decoding.
    EXPECT_EQ(cache.fitted(large, Size(120, 80)).qimage().cacheKey(), bubble.qimage().cacheKey()) << "from memory";

    write("small.png", png(Qt::red, 40)); // another size: known as another file
    EXPECT_EQ(cache.fitted(small, Size(120, 120)).size(), Size(40, 40)) << "the file as it is now";
}

} // namespace

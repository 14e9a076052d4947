/*
 * Checks the photo library, which presents a folder as albums and assets, and the loader that
 * makes square thumbnails from its files. Tests put small files into the library folder and read
 * them back by enumeration, by address or as thumbnails. Enumeration and cold thumbnails report
 * later on the main queue, so tests wait for the callback before they look at the results. The
 * thumbnail loader and its cache are shared by the whole program, which is why the fixture empties
 * them around each test.
 */
#include "platform/core/RunLoop.h"
#include "platform/media/ExifThumbnail.h"
#include "platform/media/PhotoLibrary.h"
#include "platform/media/ThumbnailLoader.h"
#include "platform/services/ServiceSettings.h"
#include "support/AppTest.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QThread>

using platform::ServiceSettings;
using namespace platform::media;

namespace {

//! Writes a picture of `size` into the library folder (`album` empty: the
//! top), dated `minutesAgo` before a fixed moment.
QString addPicture(const QString& album, const QString& name, QSize size, int minutesAgo, QColor color = Qt::red)
{
    QDir dir(PhotoLibrary::folder());
    if (!album.isEmpty()) {
        dir.mkpath(album);
        dir.cd(album);
    }
    const QString path = dir.filePath(name);
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    // Movies and notes get a few bytes of text only: the library sorts files by type, so the tests
    // need no real movie.
    if (path.endsWith(QLatin1String(".mov")) || path.endsWith(QLatin1String(".mp4"))) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("not really a movie");
    } else if (path.endsWith(QLatin1String(".txt"))) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("notes");
    } else {
        EXPECT_TRUE(image.save(path));
    }
    QFile f(path);
    f.open(QIODevice::ReadWrite);
    // Set last, because writing the file would change its time again. A fixed noon keeps the order
    // independent of the real clock: 30 minutes ago is 11:30, 10 minutes ago is 11:50.
    f.setFileTime(QDateTime(QDate(2026, 12, 1), QTime(12, 0)).addSecs(-60 * minutesAgo), QFileDevice::FileModificationTime);
    return path;
}

class PhotoLibraryTest : public testsupport::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        ThumbnailLoader::shared().clear();
    }
    void TearDown() override
    {
        // Decoding may still be running on a worker and post its result to the main queue. Waiting
        // first and draining second lets those results arrive before the cache is emptied and the
        // base fixture goes away.
        platform::DispatchQueue::global().waitIdle();
        drain();
        ThumbnailLoader::shared().clear();
        AppTest::TearDown();
    }

    // What one album reported, copied out during the callback so that tests can compare it after
    // the enumeration is over.
    struct Listed {
        QString name;
        unsigned type;
        int photos, videos, all;
        bool hasPoster;
    };
    //! Enumerates as the screens do and waits for the end report.
    std::vector<Listed> enumerate(LibraryError* failed = nullptr)
    {
        std::vector<Listed> out;
        bool ended = false;
        PhotoLibrary::enumerateGroups(
            AssetsGroup::All,
            [&](const AssetsGroup* g, bool&) {
                EXPECT_TRUE(platform::MainQueue::isMainThread());
                // A null group marks the end of the list. A refused library ends through the error
                // callback instead, so both set the flag.
                if (!g) {
                    ended = true;
                    return;
                }
                // The group handed in is const, and numberOfAssets counts under the filter set at
                // that moment, so the filters are changed on a copy.
                AssetsGroup group = *g;
                group.setAssetsFilter(AssetsFilter::AllPhotos);
                const int photos = group.numberOfAssets();
                group.setAssetsFilter(AssetsFilter::AllVideos);
                const int videos = group.numberOfAssets();
                group.setAssetsFilter(AssetsFilter::AllAssets);
                out.push_back({group.name(), unsigned(group.type()), photos, videos, group.numberOfAssets(),
                               !group.posterImage().isNull()});
            },
            [&](const LibraryError& e) {
                if (failed)
                    *failed = e;
                ended = true;
            });
        EXPECT_FALSE(ended) << "the albums are reported later, on the main queue";
        // The callbacks write to this function's locals by reference, so it must not return before
        // the end has been reported.
        EXPECT_TRUE(waitUntil([&] { return ended; }));
        return out;
    }
};

TEST_F(PhotoLibraryTest, FolderTopIsTheSavedAlbumAndSubFoldersAreAlbumsOldestFirst)
{
    // Ages and names disagree on purpose: by name the order would be a, b, clip, by age it is a
    // (30 minutes), clip (20), b (10). The last check can therefore only pass if the oldest comes
    // first.
    addPicture({}, "b.jpg", {40, 30}, 10);
    addPicture({}, "a.png", {40, 30}, 30);
    addPicture({}, "clip.mov", {}, 20);
    addPicture({}, "readme.txt", {}, 5);
    addPicture({}, ".hidden.jpg", {40, 30}, 5);
    addPicture("班级活动", "x.jpg", {20, 20}, 1);
    addPicture("Autumn", "y.jpg", {20, 20}, 1);
    QDir(PhotoLibrary::folder()).mkpath("Empty");

    const auto groups = enumerate();
    // Three sub-folders, the empty one included, and the top of the folder itself.
    ASSERT_EQ(groups.size(), 4u);
    // Albums in name order, then the saved-photos album (type 16).
    EXPECT_EQ(groups[0].name, "Autumn");
    EXPECT_EQ(groups[1].name, "Empty");
    EXPECT_EQ(groups[2].name, "班级活动");
    EXPECT_EQ(groups[3].name, "Camera Roll");
    EXPECT_EQ(groups[3].type, 16u);
    EXPECT_EQ(groups[0].type, unsigned(AssetsGroup::Album));
    // Photos and movies by file type; other files and hidden ones are left out.
    EXPECT_EQ(groups[3].photos, 2);
    EXPECT_EQ(groups[3].videos, 1);
    EXPECT_EQ(groups[3].all, 3);
    EXPECT_FALSE(groups[1].hasPoster);
    EXPECT_TRUE(groups[3].hasPoster);

    std::vector<AssetsGroup> read;
    // Unlike enumerateGroups, this fills the vector before it returns, so no waiting is needed.
    ASSERT_TRUE(PhotoLibrary::readGroups(AssetsGroup::SavedPhotos, &read));
    ASSERT_EQ(read.size(), 1u);
    QStringList order;
    for (const Asset& a : read[0].assets())
        order << a.filename() + "/" + a.type();
    EXPECT_EQ(order, QStringList({"a.png/ALAssetTypePhoto", "clip.mov/ALAssetTypeVideo", "b.jpg/ALAssetTypePhoto"}));
}

TEST_F(PhotoLibraryTest, SavedAlbumNameComesFromTheSetting)
{
    addPicture({}, "a.jpg", {10, 10}, 1);
    ServiceSettings::set(ServiceSettings::kMediaSavedPhotosAlbumName, QStringLiteral("相机胶卷"));
    const auto groups = enumerate();
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].name, QStringLiteral("相机胶卷"));
    EXPECT_EQ(groups[0].type, 16u);
}

TEST_F(PhotoLibraryTest, AuthorisationFromTheSetting)
{
    addPicture({}, "a.jpg", {10, 10}, 1);
    struct Case {
        const char* setting;
        AuthorizationStatus before;
        bool refused;
        int code;
        AuthorizationStatus after;
    };
    // Each row gives the status before and after one enumeration. Only notDetermined changes:
    // enumerating counts as asking, and the answer is yes. A setting that is not a known word is
    // treated as authorized.
    const Case cases[] = {
        {"authorized", AuthorizationStatus::Authorized, false, 0, AuthorizationStatus::Authorized},
        {"denied", AuthorizationStatus::Denied, true, -3311, AuthorizationStatus::Denied},
        {"restricted", AuthorizationStatus::Restricted, true, -3310, AuthorizationStatus::Restricted},
        {"notDetermined", AuthorizationStatus::NotDetermined, false, 0, AuthorizationStatus::Authorized},
        {"nonsense", AuthorizationStatus::Authorized, false, 0, AuthorizationStatus::Authorized},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        ServiceSettings::set(ServiceSettings::kMediaPhotoLibraryAuthorization, QString::fromLatin1(c.setting));
        EXPECT_EQ(PhotoLibrary::authorizationStatus(), c.before);
        // Written only when the enumeration fails, so code 0 and an empty description mean that it
        // was allowed.
        LibraryError error;
        const auto groups = enumerate(&error);
        EXPECT_EQ(groups.empty(), c.refused);
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.localizedDescription.isEmpty(), !c.refused);
        EXPECT_EQ(PhotoLibrary::authorizationStatus(), c.after);
    }
    // A refused library gives no item by address either.
    std::vector<AssetsGroup> groups;
    ServiceSettings::set(ServiceSettings::kMediaPhotoLibraryAuthorization, QStringLiteral("authorized"));
    ASSERT_TRUE(PhotoLibrary::readGroups(AssetsGroup::All, &groups));
    // Taken while access is allowed, so the null result below comes from the refusal and not from
    // a bad address.
    const QUrl url = groups[0].assets()[0].url();
    ServiceSettings::set(ServiceSettings::kMediaPhotoLibraryAuthorization, QStringLiteral("denied"));
    EXPECT_TRUE(PhotoLibrary::assetForURL(url).isNull());
}

TEST_F(PhotoLibraryTest, AssetAddressesResolveBackAndStayInsideTheLibrary)
{
    const QString path = addPicture("Trip", "p.jpg", {64, 48}, 1);
    std::vector<AssetsGroup> groups;
    ASSERT_TRUE(PhotoLibrary::readGroups(AssetsGroup::All, &groups));
    const Asset asset = groups[0].assets().at(0);
    EXPECT_EQ(asset.url().scheme(), "assets-library");
    EXPECT_TRUE(asset.url().toString().contains("ext=JPG"));
    EXPECT_EQ(asset.valueForProperty(Asset::kPropertyURLs).toMap().value("public.jpeg").toUrl(), asset.url());
    EXPECT_FALSE(asset.valueForProperty(Asset::kPropertyLocation).isValid());
    EXPECT_EQ(PhotoLibrary::assetForURL(asset.url()).filePath(), path);
    EXPECT_EQ(asset.dimensions(), QSize(64, 48));
    EXPECT_EQ(asset.fullResolutionImage().size(), QSize(64, 48));

    QUrl unknown = asset.url();
    // A well-formed address whose id belongs to no item; the file address after it names a real
    // picture but has the wrong scheme.
    unknown.setQuery("id=00000000-0000-0000-0000-000000000000&ext=JPG");
    EXPECT_TRUE(PhotoLibrary::assetForURL(unknown).isNull());
    EXPECT_TRUE(PhotoLibrary::assetForURL(QUrl::fromLocalFile(path)).isNull());
    // Files outside the folder are no items of the library.
    const QString outside = home() + "/Documents/x.jpg";
    QImage(4, 4, QImage::Format_RGB32).save(outside);
    EXPECT_TRUE(PhotoLibrary::assetForFile(outside).isNull());
    // As text this path starts with the library folder, so comparing prefixes without resolving
    // the ".." would let it in.
    EXPECT_TRUE(PhotoLibrary::assetForFile(PhotoLibrary::folder() + "/../Documents/x.jpg").isNull());
    EXPECT_FALSE(PhotoLibrary::assetForFile(path).isNull());
}

TEST_F(PhotoLibraryTest, ThumbnailsDecodeOffTheUiThreadAndComeBackCached)
{
    const QString wide = addPicture({}, "wide.jpg", {800, 400}, 2, Qt::blue);
    auto& loader = ThumbnailLoader::shared();
    QImage got;
    bool onMain = false;
    loader.load(wide, 100, [&](const QImage& image) {
        got = image;
        onMain = platform::MainQueue::isMainThread();
    });
    // The callback must not have run inside load, which would mean that the picture was decoded on
    // the calling thread.
    EXPECT_TRUE(got.isNull()) << "a cold thumbnail is not decoded on the UI thread";
    ASSERT_TRUE(waitUntil([&] { return !got.isNull(); }));
    EXPECT_TRUE(onMain);
    // The picture is 800 x 400, yet the thumbnail is a full square of the requested side. Colours
    // are compared with some room because JPEG is lossy.
    EXPECT_EQ(got.size(), QSize(100, 100));
    EXPECT_GT(QColor(got.pixel(50, 50)).blue(), 200);
    EXPECT_LT(QColor(got.pixel(50, 50)).red(), 50);

    // Warm: answered at once from the cache.
    QImage warm;
    // A cached thumbnail is delivered inside the call, so there is nothing left to cancel and the
    // returned id is 0.
    EXPECT_EQ(loader.load(wide, 100, [&](const QImage& image) { warm = image; }), 0u);
    EXPECT_EQ(warm.size(), QSize(100, 100));

    // A cancelled request is not called back; a corrupt file gives a null image.
    const QString bad = PhotoLibrary::folder() + "/broken.jpg";
    QFile f(bad);
    f.open(QIODevice::WriteOnly);
    f.write("\xFF\xD8\xFF garbage");
    f.close();
    bool cancelledCalled = false;
    // Cancelled in the same turn, before the main queue could deliver anything. The next request
    // for this file asks for side 80 instead of 100, so the two are separate requests.
    loader.cancel(loader.load(bad, 100, [&](const QImage&) { cancelledCalled = true; }));
    bool badDone = false;
    // Starts as a real image, so that finding it null later proves the callback passed a null one.
    QImage badImage(1, 1, QImage::Format_RGB32);
    loader.load(bad, 80, [&](const QImage& image) {
        badImage = image;
        badDone = true;
    });
    ASSERT_TRUE(waitUntil([&] { return badDone; }));
    // Gives a late callback of the cancelled request every chance to arrive before the check that
    // it did not.
    platform::DispatchQueue::global().waitIdle();
    drain();
    EXPECT_TRUE(badImage.isNull());
    EXPECT_FALSE(cancelledCalled);
    // Movies get the drawn poster.
    EXPECT_EQ(ThumbnailLoader::decode(addPicture({}, "m.mp4", {}, 1), 60).size(), QSize(60, 60));
}

TEST_F(PhotoLibraryTest, CacheKeepsTheRecentThumbnailsWithinItsCost)
{
    auto& loader = ThumbnailLoader::shared();
    // At 4 bytes a pixel this is 120000 bytes. Five thumbnails of 40000 bytes each go in, so the
    // two inserted first have to make way.
    loader.setMaximumCost(3 * 100 * 100 * 4); // three thumbnails of 100 x 100
    QStringList paths;
    for (int i = 0; i < 5; ++i)
        paths << addPicture({}, QStringLiteral("p%1.png").arg(i), {120, 120}, i);
    for (const QString& p : paths)
        loader.insert(p, 100, ThumbnailLoader::decode(p, 100));
    EXPECT_EQ(loader.count(), 3);
    EXPECT_TRUE(loader.cached(paths[0], 100).isNull());
    EXPECT_FALSE(loader.cached(paths[4], 100).isNull());
    // The loader outlives this test, so the small limit must not stay in force for the tests that
    // follow.
    loader.setMaximumCost(24 * 1024 * 1024);
}

TEST_F(PhotoLibraryTest, CameraJpegsGiveTheirEmbeddedThumbnail)
{
    // The photo is red; the thumbnail embedded in its EXIF block green with a
    // blue right half, so a thumbnail tells where it came from and how it was turned.
    auto photo = [](QSize size) {
        QImage image(size, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray jpeg;
        QBuffer b(&jpeg);
        b.open(QIODevice::WriteOnly);
        image.save(&b, "JPEG", 90);
        return jpeg;
    };
    auto thumb = [](QSize size) {
        QImage t(size, QImage::Format_RGB32);
        t.fill(Qt::green);
        // The painter is a temporary and finishes at the end of this statement, before the image
        // is returned.
        QPainter(&t).fillRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height(), Qt::blue);
        return t;
    };
    struct Case {
        const char* name;
        QByteArray bytes;
        QColor middle;  // colour at the thumbnail's middle row, left edge
    };
    QByteArray truncated = ExifThumbnail::embed(photo({640, 480}), thumb({160, 120}));
    truncated[37] = char(0x7F); // the offset of the thumbnail's IFD now points far past the block
    // Red means the embedded thumbnail was passed over and the photo itself decoded. That is
    // expected when the shapes differ (640 x 360 against 160 x 120), when 40 x 30 is too small for
    // the requested 100, and when the block is damaged or absent.
    const Case cases[] = {
        {"embedded", ExifThumbnail::embed(photo({640, 480}), thumb({160, 120})), Qt::green},
        // Orientation 3 (turned half round): the blue half comes to the left.
        {"turned", ExifThumbnail::embed(photo({640, 480}), thumb({160, 120}), 3), Qt::blue},
        {"letterboxed", ExifThumbnail::embed(photo({640, 360}), thumb({160, 120})), Qt::red},
        {"too small", ExifThumbnail::embed(photo({640, 480}), thumb({40, 30})), Qt::red},
        {"malformed", truncated, Qt::red},
        {"plain", photo({640, 480}), Qt::red},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = PhotoLibrary::folder() + QStringLiteral("/%1.jpg").arg(QLatin1String(c.name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.bytes);
        f.close();
        // Called directly, so neither the cache nor a worker thread plays a part in the result.
        const QImage t = ThumbnailLoader::decode(path, 100);
        ASSERT_EQ(t.size(), QSize(100, 100));
        // Two pixels from the left edge, well away from the border between the green and blue
        // halves.
        const QColor got(t.pixel(2, 50));
        // Telling the three colours apart needs little precision: a wrong source would be off by
        // about 255 in two channels, so 60 leaves ample room for JPEG loss.
        EXPECT_NEAR(got.red(), c.middle.red(), 60);
        EXPECT_NEAR(got.green(), c.middle.green(), 60);
        EXPECT_NEAR(got.blue(), c.middle.blue(), 60);
    }
}

} // namespace

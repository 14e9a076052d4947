/*
 * Drives the picker and cropper screens the way fingers would and checks what their delegates
 * receive. The fixture shows one presenting screen that acts as delegate for both; a test presents
 * a picker or cropper from it, taps, drags or pinches through TestDriver, then reads the lists and
 * counters the presenter filled. The presenter's callbacks also dismiss the screen that called
 * them, so a test settles before it checks that nothing is presented or presents the next one.
 * Library files, access settings and camera deliveries are put in place before the picker that
 * uses them is shown.
 */
#include "support/ScreenTest.h"
#include "support/SideDoor.h"

#include "platform/core/AppHome.h"
#include "platform/media/Camera.h"
#include "platform/media/PhotoLibrary.h"
#include "platform/media/ThumbnailLoader.h"
#include "platform/services/ServiceSettings.h"
#include "platform/ui/media/ImageCropperViewController.h"
#include "platform/ui/media/ImagePickerController.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/lists/TableView.h"

#include <QDir>
#include <QFile>
#include <QPainter>

using namespace ui;
using platform::ServiceSettings;
using platform::media::Camera;
using platform::media::PhotoLibrary;

namespace {

//! A picture whose four quarters have four colours, to tell which part a crop took.
QImage quarters(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    // Halves round down and the right and bottom quarters take the rest, so an odd size is still
    // fully painted: a width of 5 splits into 2 and 3.
    const int w = size.width() / 2, h = size.height() / 2;
    p.fillRect(0, 0, w, h, Qt::red);
    p.fillRect(w, 0, size.width() - w, h, Qt::green);
    p.fillRect(0, h, w, size.height() - h, Qt::blue);
    p.fillRect(w, h, size.width() - w, size.height() - h, Qt::yellow);
    return image;
}

// Writes one library item and returns its path. An empty album puts it straight into the library
// folder, otherwise into a subfolder of that name, created on demand. The name's ending decides
// between a few movie bytes and a real picture.
QString addFile(const QString& album, const QString& name, int minutesAgo, QSize size = {120, 90})
{
    QDir dir(PhotoLibrary::folder());
    dir.mkpath(album.isEmpty() ? QStringLiteral(".") : album);
    const QString path = dir.filePath((album.isEmpty() ? QString() : album + u'/') + name);
    if (name.endsWith(QLatin1String(".mov"))) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write("movie bytes");
    } else {
        QImage image = quarters(size);
        // A small corner patch gives each age its own hue, so thumbnails can be told apart: 30
        // minutes gives 1200 % 360 = 120. Ages nine minutes apart share a hue. The temporary
        // painter ends with this statement, before the image is saved.
        QPainter(&image).fillRect(0, 0, 12, 12, QColor::fromHsv((minutesAgo * 40) % 360, 200, 220));
        image.save(path);
    }
    QFile f(path);
    // The time is set on a fresh handle after the content is written, since a later write would
    // change it again. ReadWrite keeps the content, where WriteOnly alone would truncate it.
    f.open(QIODevice::ReadWrite);
    // Ages count back from a fixed moment, not from now, so the order of items is the same on
    // every run: 30 minutes ago is 07:30.
    f.setFileTime(QDateTime(QDate(2026, 11, 1), QTime(8, 0)).addSecs(-60 * minutesAgo), QFileDevice::FileModificationTime);
    return path;
}

//! The screen that presents a picker and keeps what it hears.
class Opener : public ViewController, public ImagePickerControllerDelegate, public ImageCropperDelegate {
public:
    // One entry per delivery, so the list's size also shows whether a picker reported twice or not
    // at all.
    QList<QVariantMap> picked;
    int cancels = 0;
    QList<Image> cropped;
    int cropCancels = 0;
    void viewDidLoad() override { view()->setBackgroundColor(Qt::white); }
    void imagePickerController(ImagePickerController& picker, const QVariantMap& info) override
    {
        picked << info;
        // Closing is the delegate's job here; the entry is stored first and stays readable after
        // the picker has gone.
        picker.dismissViewController(true);
    }
    void imagePickerControllerDidCancel(ImagePickerController& picker) override
    {
        ++cancels;
        picker.dismissViewController(true);
    }
    void imageCropper(ImageCropperViewController& cropper, const Image& edited) override
    {
        cropped << edited;
        cropper.dismissViewController(true);
    }
    void imageCropperDidCancel(ImageCropperViewController& cropper) override
    {
        ++cropCancels;
        cropper.dismissViewController(true);
    }
};

// Shows a fresh Opener for each test, so its lists and counters start empty, and presents pickers
// from it with the Opener as delegate.
class MediaScreensTest : public testsupport::ScreenTest {
protected:
    Opener* opener = nullptr;
    void SetUp() override
    {
        ScreenTest::SetUp();
        opener = new Opener;
        show(opener);
    }
    void TearDown() override
    {
        // Media work still under way is waited for before the base fixture takes the screen down.
        TestDriver::waitForMedia();
        ScreenTest::TearDown();
    }
    // Source, types and delegate are set before the picker is presented, and the call returns once
    // the presentation has settled. An empty type list leaves the picker's own default in place,
    // which the first test relies on. Library contents may still be loading, so callers that read
    // them also call waitForMedia.
    ImagePickerController* present(ImagePickerController::SourceType source, QStringList types = {})
    {
        auto* picker = new ImagePickerController;
        picker->setSourceType(source);
        if (!types.isEmpty())
            picker->setMediaTypes(types);
        picker->setDelegate(opener);
        opener->presentViewController(picker, true);
        TestDriver::settle();
        return picker;
    }
};

TEST_F(MediaScreensTest, LibraryPickerListsAlbumsAndPicksOneItemWithItsInfo)
{
    addFile({}, "a.jpg", 30);
    addFile({}, "clip.mov", 20);
    addFile("Trip", "t1.png", 50, {200, 100});
    // The path is kept to compare with the reference URL. At 40 minutes this picture is newer than
    // t1.png, and its size differs too, so a wrong pick shows up in both checks.
    const QString second = addFile("Trip", "t2.png", 40, {90, 160});

    auto* picker = present(ImagePickerController::SourceType::PhotoLibrary);
    TestDriver::waitForMedia();
    EXPECT_EQ(TestDriver::navigationTitle(picker), QStringLiteral("照片"));
    // Pictures only by default: the movie is not counted.
    auto* table = TestDriver::find<TableView>(picker->topViewController()->view());
    ASSERT_NE(table, nullptr);
    // Files lying directly in the library folder appear as Camera Roll, listed here after the
    // named album.
    EXPECT_EQ(TestDriver::rowTexts(table), QStringList({"Trip (2)", "Camera Roll (1)"}));
    EXPECT_FALSE(screenshotForReview(QStringLiteral("picker-albums")).isNull());

    // Items run from oldest to newest, so index 1 is t2.png.
    ASSERT_TRUE(TestDriver::pickFromLibrary(picker, "Trip", 1));
    ASSERT_EQ(opener->picked.size(), 1);
    const QVariantMap info = opener->picked[0];
    EXPECT_EQ(info.value(ImagePickerController::kMediaType).toString(), "public.image");
    EXPECT_EQ(ImagePickerController::originalImage(info).qimage().size(), QSize(90, 160));
    EXPECT_EQ(info.value(ImagePickerController::kReferenceURL).toUrl(), PhotoLibrary::assetForFile(second).url());
    // The delegate has already asked for the dismissal; its animation has to finish before the
    // picker counts as gone.
    TestDriver::settle();
    EXPECT_EQ(opener->presentedViewController(), nullptr);
}

TEST_F(MediaScreensTest, PickerGridShowsThumbnailsAndMoviesComeAsACopy)
{
    // Ages run from 60 down to 55 minutes, so the pictures stand in the order p0 to p5 and the
    // movie, one minute old, comes last at index 6.
    for (int i = 0; i < 6; ++i)
        addFile("班级活动", QStringLiteral("p%1.png").arg(i), 60 - i);
    const QString movie = addFile("班级活动", "clip.mov", 1);
    auto* picker = present(ImagePickerController::SourceType::PhotoLibrary,
                           {ImagePickerController::kMediaTypeImage, ImagePickerController::kMediaTypeMovie});
    TestDriver::waitForMedia();
    auto* table = TestDriver::find<TableView>(picker->topViewController()->view());
    ASSERT_NE(table, nullptr);
    // With both types asked for, the movie counts too: six pictures and one movie.
    EXPECT_EQ(TestDriver::rowTexts(table).value(0), QStringLiteral("班级活动 (7)"));
    ASSERT_TRUE(TestDriver::selectRow(table, 0));
    TestDriver::settle();
    TestDriver::waitForMedia();
    EXPECT_EQ(TestDriver::navigationTitle(picker), QStringLiteral("班级活动"));
    EXPECT_FALSE(screenshotForReview(QStringLiteral("picker-grid")).isNull());
    // Goes back from the grid to the album list, where the pick below starts by choosing the album
    // by name.
    picker->popViewController(false);
    TestDriver::settle();

    ASSERT_TRUE(TestDriver::pickFromLibrary(picker, "班级活动", 6));
    ASSERT_EQ(opener->picked.size(), 1);
    const QVariantMap info = opener->picked[0];
    EXPECT_EQ(info.value(ImagePickerController::kMediaType).toString(), "public.movie");
    const QString handed = info.value(ImagePickerController::kMediaURL).toUrl().toLocalFile();
    EXPECT_TRUE(handed.startsWith(platform::AppHome::tmp()));
    // The caller may remove what it was handed; the library keeps its movie.
    EXPECT_TRUE(QFile::remove(handed));
    EXPECT_TRUE(QFile::exists(movie));
}

TEST_F(MediaScreensTest, RefusedLibraryShowsTheLockTextAndCancelReachesTheDelegate)
{
    addFile({}, "a.jpg", 1);
    // Access is refused before the picker exists, so the picture added above must not lead to a
    // normal album list.
    ServiceSettings::set(ServiceSettings::kMediaPhotoLibraryAuthorization, QStringLiteral("denied"));
    auto* picker = present(ImagePickerController::SourceType::PhotoLibrary);
    TestDriver::waitForMedia();
    EXPECT_TRUE(TestDriver::showsText(QStringLiteral("此应用程序没有权限访问您的照片或视频。\n您可以在“设置”中的“隐私”里启用访问。")));
    EXPECT_FALSE(screenshotForReview(QStringLiteral("picker-denied")).isNull());
    ASSERT_TRUE(TestDriver::tapText(QStringLiteral("取消"), picker->view()));
    EXPECT_EQ(opener->cancels, 1);
    EXPECT_TRUE(opener->picked.isEmpty());
}

TEST_F(MediaScreensTest, CameraIsAbsentByDefaultAndDeliversWhatItIsGiven)
{
    // No delivery has been set yet, so the camera is neither available nor offers media types,
    // though a picker for it can still be presented and cancelled.
    EXPECT_FALSE(ImagePickerController::isSourceTypeAvailable(ImagePickerController::SourceType::Camera));
    EXPECT_TRUE(ImagePickerController::availableMediaTypesForSourceType(ImagePickerController::SourceType::Camera).isEmpty());
    auto* none = present(ImagePickerController::SourceType::Camera);
    EXPECT_TRUE(TestDriver::showsText(QStringLiteral("没有可用的相机")));
    {
        // The expected miss is confined to this block, which holds only the shutter attempt that
        // is meant to fail.
        TestDriver::ExpectMiss noShutter;
        EXPECT_FALSE(TestDriver::takePicture(none));
    }
    ASSERT_TRUE(TestDriver::tapText(QStringLiteral("取消"), none->view()));
    TestDriver::settle();
    EXPECT_EQ(opener->cancels, 1);

    // A front camera that delivers a given picture.
    const QString picture = platform::AppHome::documents() + "/selfie.png";
    quarters({300, 400}).save(picture);
    // A delivery makes just its own device available: front now, while rear stays absent until it
    // is given a file further down.
    Camera::setDelivery(Camera::Device::Front, picture);
    EXPECT_TRUE(ImagePickerController::isSourceTypeAvailable(ImagePickerController::SourceType::Camera));
    EXPECT_TRUE(ImagePickerController::isCameraDeviceAvailable(ImagePickerController::CameraDevice::Front));
    EXPECT_FALSE(ImagePickerController::isCameraDeviceAvailable(ImagePickerController::CameraDevice::Rear));
    auto* camera = present(ImagePickerController::SourceType::Camera);
    EXPECT_FALSE(screenshotForReview(QStringLiteral("camera")).isNull());
    ASSERT_TRUE(TestDriver::takePicture(camera));
    ASSERT_EQ(opener->picked.size(), 1);
    EXPECT_EQ(opener->picked[0].value(ImagePickerController::kMediaType).toString(), "public.image");
    EXPECT_EQ(ImagePickerController::originalImage(opener->picked[0]).qimage().size(), QSize(300, 400));
    // A camera asked for movies only cannot take a picture.
    TestDriver::settle();
    auto* movies = present(ImagePickerController::SourceType::Camera, {ImagePickerController::kMediaTypeMovie});
    ASSERT_TRUE(TestDriver::takePicture(movies)); // the shutter is tapped; the camera delivers no movie
    // The count is still the one from the selfie, so the front camera's picture was not passed off
    // as a movie.
    EXPECT_EQ(opener->picked.size(), 1);
    EXPECT_EQ(opener->presentedViewController(), movies) << "still open: nothing was taken";
    movies->cancel();
    TestDriver::settle();

    // A rear camera that records a movie: handed over as a copy.
    const QString clip = platform::AppHome::documents() + "/clip.mov";
    QFile f(clip);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("movie");
    // Closing flushes the bytes, so the camera finds a complete file to copy.
    f.close();
    Camera::setDelivery(Camera::Device::Rear, clip);
    auto* video = present(ImagePickerController::SourceType::Camera, {ImagePickerController::kMediaTypeMovie});
    ASSERT_TRUE(TestDriver::takePicture(video));
    // The selfie is entry 0, so the movie is entry 1.
    ASSERT_EQ(opener->picked.size(), 2);
    const QUrl url = opener->picked[1].value(ImagePickerController::kMediaURL).toUrl();
    EXPECT_EQ(opener->picked[1].value(ImagePickerController::kMediaType).toString(), "public.movie");
    EXPECT_NE(url.toLocalFile(), clip);
    EXPECT_TRUE(QFile::exists(url.toLocalFile()));
}

TEST_F(MediaScreensTest, APickerPicksOncePerShowingAndABadFileIsRefused)
{
    addFile({}, "a.jpg", 2);
    addFile("Elsewhere", "b.jpg", 1);
    auto* picker = present(ImagePickerController::SourceType::SavedPhotosAlbum);
    TestDriver::waitForMedia();
    TestDriver::settle();
    EXPECT_EQ(TestDriver::navigationTitle(picker), QStringLiteral("Camera Roll"))
        << "the saved-photos source opens on its album";
    const QString outside = platform::AppHome::documents() + "/outside.png";
    quarters({64, 64}).save(outside);
    // The desktop's file dialog is modal and drawn outside the phone screen:
    // the path it hands back goes in here.
    const auto fileDialog = "the desktop's modal file dialog, outside the phone screen, hands back this path";
    EXPECT_TRUE(testsupport::sideDoor(fileDialog, [&] { return picker->pickFile(outside); }));
    // There is no settle between the two calls, so the picker is still closing when the second
    // arrives; it returns false and the delegate hears nothing more.
    EXPECT_FALSE(testsupport::sideDoor(fileDialog, [&] { return picker->pickFile(outside); }))
        << "a second tap while the picker closes is dropped";
    EXPECT_EQ(opener->picked.size(), 1);
    // The picture lies outside the library folder, so there is no library asset to refer to.
    EXPECT_FALSE(opener->picked[0].contains(ImagePickerController::kReferenceURL));

    TestDriver::settle();
    auto* again = present(ImagePickerController::SourceType::PhotoLibrary);
    // The name ends like a picture but the content is plain text, so the refusal must come from
    // reading it. The user gets an alert and the delegate is not called.
    QFile bad(platform::AppHome::documents() + "/bad.png");
    bad.open(QIODevice::WriteOnly);
    bad.write("not a picture");
    bad.close();
    EXPECT_FALSE(testsupport::sideDoor(fileDialog, [&] { return again->pickFile(bad.fileName()); }));
    EXPECT_NE(TestDriver::currentAlert(), nullptr);
    EXPECT_EQ(opener->picked.size(), 1);
}

TEST_F(MediaScreensTest, ADelegateThatIsGoneIsNotCalledAndThePickerClosesItself)
{
    // Counts through a pointer to the test's own variable, so the number can still be read after
    // the listener is deleted.
    struct Listener : ImagePickerControllerDelegate {
        int* calls;
        explicit Listener(int* c) : calls(c) {}
        void imagePickerController(ImagePickerController&, const QVariantMap&) override { ++*calls; }
    };
    int calls = 0;
    auto* listener = new Listener(&calls);
    auto* picker = present(ImagePickerController::SourceType::PhotoLibrary);
    // Replaces the Opener that present() had set, so from here neither delegate can dismiss the
    // picker.
    picker->setDelegate(listener);
    delete listener;
    const QString file = platform::AppHome::documents() + "/p.png";
    quarters({32, 32}).save(file);
    EXPECT_TRUE(testsupport::sideDoor("the desktop's modal file dialog, outside the phone screen, hands back this path",
                                      [&] { return picker->pickFile(file); }));
    TestDriver::settle();
    EXPECT_EQ(calls, 0);
    // Nobody else asked for the dismissal, so the picker must have closed itself after accepting
    // the file.
    EXPECT_EQ(opener->presentedViewController(), nullptr);
}

class CropperTest : public MediaScreensTest {
protected:
    // The crop frame is a 320-point square starting 100 points down, and limit is the largest zoom
    // relative to the picture just covering that square. Expected numbers in the tests below
    // follow from these values.
    ImageCropperViewController* open(const QImage& image, double limit = 3)
    {
        auto* cropper = new ImageCropperViewController(Image(image), Rect(0, 100, 320, 320), limit);
        cropper->setDelegate(opener);
        opener->presentViewController(cropper, true);
        TestDriver::settle();
        return cropper;
    }
};

TEST_F(CropperTest, CropsWhatLiesUnderTheFrameWithinTheZoomLimits)
{
    auto* cropper = open(quarters({640, 960}));
    // Zoom 1: the picture just covers the square, centred.
    EXPECT_EQ(cropper->pictureFrame(), Rect(0, 100 - 80, 320, 480));
    // 640 pixels shown on 320 points make 2 pixels per point. The picture is 480 points high, so
    // 80 hang over above the square, which is 160 pixels cut from the top.
    EXPECT_EQ(cropper->cropRectInPixels(), QRect(0, 160, 640, 640));
    EXPECT_FALSE(screenshotForReview(QStringLiteral("cropper")).isNull());

    // Offsets and zooms beyond the limits are held back.
    TestDriver::drag(Point(100, 400), Point(150, 110));
    // The drag goes 290 up and 50 right. From the start at (0, 80) that would be (-50, 370), but x
    // cannot go below 0 nor y above 480 - 320 = 160, so the square stays covered.
    EXPECT_EQ(cropper->offset(), Point(0, 160));
    TestDriver::pinch(cropper->view(), 10);
    EXPECT_DOUBLE_EQ(cropper->zoomScale(), 3);
    // Pinches multiply the current zoom: 3 * 0.2 would be 0.6, which is held at 1.
    TestDriver::pinch(cropper->view(), 0.2);
    EXPECT_DOUBLE_EQ(cropper->zoomScale(), 1);

    // Zoom 2 at the top-left corner: the red quarter alone.
    ASSERT_TRUE(TestDriver::crop(cropper, 2, Point(0, 0)));
    ASSERT_EQ(opener->cropped.size(), 1);
    const QImage out = opener->cropped[0].qimage();
    // At zoom 2 one point shows one pixel, so the 320-point square yields 320 pixels a side. The
    // red quarter is 320 by 480, so both sampled corners lie inside it.
    EXPECT_EQ(out.size(), QSize(320, 320));
    EXPECT_EQ(QColor(out.pixel(5, 5)), QColor(Qt::red));
    EXPECT_EQ(QColor(out.pixel(314, 314)), QColor(Qt::red));
}

TEST_F(CropperTest, FingersMoveAndZoomThePicture)
{
    auto* cropper = open(quarters({800, 600}));
    // Landscape: zoom 1 covers the square by its height.
    EXPECT_EQ(cropper->pictureFrame().size(), Size(320 * 800.0 / 600, 320));
    const Point start = cropper->offset();
    TestDriver::drag(Point(200, 260), Point(150, 260));
    // Zoom 1 makes the picture about 426.7 points wide, so it starts at 53.3. Dragging 50 left
    // gives 103.3, just within the limit of 106.7, so nothing is held back.
    EXPECT_NEAR(cropper->offset().x(), start.x() + 50, 1.0);
    TestDriver::pinch(cropper->view(), 2.0);
    EXPECT_NEAR(cropper->zoomScale(), 2.0, 1e-6);
    // 2 * 4 would be 8, so the limit given to open() applies.
    TestDriver::pinch(cropper->view(), 4.0);
    EXPECT_NEAR(cropper->zoomScale(), 3.0, 1e-6) << "the limit scale ratio";
    EXPECT_TRUE(TestDriver::tapText(QStringLiteral("取消"), cropper->view()));
    EXPECT_EQ(opener->cropCancels, 1);
    EXPECT_TRUE(opener->cropped.isEmpty());
}

} // namespace

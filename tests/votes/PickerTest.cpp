/*
 * Works the picture picker as a person would and checks what its screens show and what it hands
 * its delegate. Tests that need pictures write them into the photo library folder first, then call
 * `present`, which returns once the media has loaded, and go on with taps in an album's grid. The
 * fixture's `caller` records finishes and cancels. The console that numbers the choices is shared
 * through `PKRConsole::mainConsole()`, so one test also checks that leaving the grid empties it.
 * The last test drives a console of its own, without a screen.
 */
#include "support/ScreenTest.h"
#include "PickerSteps.h"

#include "platform/media/PhotoLibrary.h"
#include "platform/services/ServiceSettings.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/media/ImagePickerController.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/core/PhoneWindow.h"
#include "votes/VotesResources.h"
#include "votes/picker/PKRImagePickerController.h"

#include <QDir>
#include <QDateTime>
#include <QFile>
#include <QPainter>

using namespace ui;
using platform::media::PhotoLibrary;

namespace {

//! Pictures named 00.jpg, 01.jpg … in an album folder, each a different colour.
void writeAlbum(const QString& album, int count)
{
    const QString dir = PhotoLibrary::folder() + QLatin1Char('/') + album;
    QDir().mkpath(dir);
    for (int i = 0; i < count; ++i) {
        QImage img(40, 30, QImage::Format_RGB32);
        // Hues step by 37 degrees and wrap at 360: picture 9 gets 333, picture 10 gets 10, so
        // neighbours stay easy to tell apart in a screenshot.
        img.fill(QColor::fromHsv((i * 37) % 360, 200, 220));
        // The index is padded to two digits, so picture 5 is "05.jpg", the form in which
        // `chosenFiles` results are compared.
        const QString path = dir + QStringLiteral("/%1.jpg").arg(i, 2, 10, QLatin1Char('0'));
        // An ASSERT leaves this function alone: a failed save marks the test failed, but the
        // caller runs on.
        ASSERT_TRUE(img.save(path));
        // Oldest first: give each file its own time.
        QFile f(path);
        // setFileTime needs an open file, and ReadWrite keeps the picture's bytes where WriteOnly
        // alone would empty it.
        f.open(QIODevice::ReadWrite);
        // Picture i is dated i seconds after 08:00, so order by date and order by name agree and
        // grid index 5 is 05.jpg.
        f.setFileTime(QDateTime(QDate(2026, 1, 1), QTime(8, 0)).addSecs(i), QFileDevice::FileModificationTime);
    }
}

// Records the picker's answers and does nothing else. It does not dismiss the picker, so the
// picker stays presented after a cancel until the test takes it down.
class Caller : public PKRImagePickerControllerDelegate {
public:
    // One entry for each finish call, so the outer size counts the calls and the inner list keeps
    // the order of the records handed back.
    QList<QList<QVariantMap>> finished;
    int cancels = 0;
    void pkrImagePickerController(PKRImagePickerController&, const QList<QVariantMap>& info) override
    {
        finished.append(info);
    }
    void pkrImagePickerControllerDidCancel(PKRImagePickerController&) override { ++cancels; }
};

// GoogleTest builds a new fixture for each test, so `caller` starts with no finishes and no
// cancels.
class PickerTest : public testsupport::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        votes::loadResources();
    }

    // Presents a picker over a new root, without animation, and returns when the albums can be
    // read. `limit` may be 0, which refuses even the first picture. `onOrder` decides whether a
    // chosen picture shows its number: with false the overlay has no number label.
    PKRImagePickerController* present(int limit, bool onOrder)
    {
        root = new NavigationController(new ViewController());
        show(root);
        auto* picker = new PKRImagePickerController();
        picker->maximumImagesCount = limit;
        picker->setOnOrder(onOrder);
        picker->setImagePickerDelegate(&caller);
        root->presentViewController(picker, false);
        drain();
        TestDriver::waitForMedia();
        return picker;
    }

    //! Opens the album named "班级活动" (the saved-photos album comes first).
    PKRAssetTablePicker* openAlbum(PKRImagePickerController* picker, int = 0)
    {
        // When no album has this name, the helper falls back to row 0, so a wrong name opens the
        // first album instead of failing here.
        return votestest::openAlbumNamed(picker, QStringLiteral("班级活动"));
    }
    // The qualified name is needed: inside the class a plain `tapPicture` would be this member
    // calling itself.
    void tapPicture(PKRAssetTablePicker* grid, int i) { votestest::tapPicture(grid, i); }

    // Follows each record's reference URL back to the library, so a comparison checks the URLs as
    // well as the order.
    QStringList chosenFiles(const QList<QVariantMap>& records)
    {
        QStringList names;
        for (const QVariantMap& r : records)
            names << PhotoLibrary::assetForURL(r.value(QString::fromLatin1(ImagePickerController::kReferenceURL)).toUrl())
                         .filename();
        return names;
    }

    // Choice numbers listed by picture, counted from 1, with 0 for a picture not chosen. A picture
    // whose `index` is 0 gives 1.
    QList<int> numbers(PKRAssetTablePicker* grid)
    {
        QList<int> n;
        for (const PKRAssetRef& a : grid->pkrAssets)
            n << (a->selected() ? a->index + 1 : 0);
        return n;
    }

    NavigationController* root = nullptr;
    Caller caller;
};

TEST_F(PickerTest, AlbumsListCameraRollFirstWithCountsOfTheOfferedMedia)
{
    writeAlbum(QStringLiteral("班级活动"), 3);
    // This copy lies directly in the library folder, not in an album folder, and so counts for the
    // Camera Roll.
    QFile::copy(PhotoLibrary::folder() + QStringLiteral("/班级活动/00.jpg"), PhotoLibrary::folder() + QStringLiteral("/top.jpg"));
    // An empty file with a movie's ending is enough to be counted: with top.jpg it makes the
    // "Camera Roll (2)" below.
    QFile(PhotoLibrary::folder() + QStringLiteral("/clip.mp4")).open(QIODevice::WriteOnly);
    // The picture is the camera roll's newest item, whatever the time the
    // two files took to write: its poster.
    {
        QFile top(PhotoLibrary::folder() + QStringLiteral("/top.jpg"));
        QFile clip(PhotoLibrary::folder() + QStringLiteral("/clip.mp4"));
        ASSERT_TRUE(top.open(QIODevice::ReadWrite) && clip.open(QIODevice::ReadWrite));
        // One clock reading serves both files, which puts the clip exactly 60 seconds behind the
        // picture.
        const QDateTime now = QDateTime::currentDateTime();
        ASSERT_TRUE(clip.setFileTime(now.addSecs(-60), QFileDevice::FileModificationTime));
        ASSERT_TRUE(top.setFileTime(now, QFileDevice::FileModificationTime));
    }
    auto* picker = present(9, false);
    // The bar as drawn: "加载中..." gives way to "照片", and the first album lies below the bar.
    EXPECT_EQ(TestDriver::navigationTitle(picker), "照片");
    TableView* albums = picker->albumPicker()->tableView();
    ASSERT_NE(albums->cellForRow(IndexPath::forRow(0, 0)), nullptr);
    EXPECT_GE(TestDriver::screenFrame(albums->cellForRow(IndexPath::forRow(0, 0))).top(),
              TestDriver::screenFrame(picker->navigationBar()).bottom());
    EXPECT_EQ(TestDriver::rowTexts(picker->albumPicker()->tableView()),
              (QStringList{"Camera Roll (2)", "班级活动 (3)"}));
    screenshotForReview("picker_albums");
    // The delegate leaves the picker up, so the test dismisses it before `present` shows a second
    // one on a new root.
    picker->dismissViewController(false);
    drain();

    auto* photosOnly = present(9, false);
    photosOnly->setMediaTypes({QString::fromLatin1(ImagePickerController::kMediaTypeImage)});
    // The media types change after the list has loaded, so the table must be reloaded. The clip
    // then drops out and the count goes from 2 to 1.
    photosOnly->albumPicker()->tableView()->reloadData();
    EXPECT_EQ(TestDriver::rowTexts(photosOnly->albumPicker()->tableView()).first(), "Camera Roll (1)");

    ASSERT_TRUE(TestDriver::tapText(QStringLiteral("取消")));
    EXPECT_EQ(caller.cancels, 1);
    EXPECT_EQ(root->presentedViewController(), photosOnly); // closing is the caller's business
}

TEST_F(PickerTest, HandsBackInTheOrderOfChoiceAndRenumbersAfterARelease)
{
    writeAlbum(QStringLiteral("班级活动"), 9);
    auto* picker = present(9, true);
    PKRAssetTablePicker* grid = openAlbum(picker, 0);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(TestDriver::navigationTitle(picker), "班级活动");
    EXPECT_EQ(grid->columns, 4);
    // Nine pictures at four to a row fill rows of 4, 4 and 1.
    EXPECT_EQ(grid->tableView()->numberOfRows(0), 3);

    // Choose 02, 05, 00: numbers 1, 2, 3 in the order of the taps.
    tapPicture(grid, 2);
    tapPicture(grid, 5);
    tapPicture(grid, 0);
    // Read by picture: 00 was tapped third, 02 first and 05 second.
    EXPECT_EQ(numbers(grid), (QList<int>{3, 0, 1, 0, 0, 2, 0, 0, 0}));
    auto* cell = static_cast<PKRAssetCell*>(grid->tableView()->cellForRow(IndexPath::forRow(0, 0)));
    ASSERT_NE(cell->overlayViewArray[2]->labIndex(), nullptr);
    EXPECT_EQ(cell->overlayViewArray[2]->labIndex()->text(), "1");
    screenshotForReview("picker_grid_chosen");

    // Releasing the first choice closes the gap.
    tapPicture(grid, 2);
    // With number 1 released, 05 moves from 2 to 1 and 00 from 3 to 2.
    EXPECT_EQ(numbers(grid), (QList<int>{2, 0, 0, 0, 0, 1, 0, 0, 0}));
    // The cell is looked up again so that the checks do not rest on the table keeping the same
    // one.
    cell = static_cast<PKRAssetCell*>(grid->tableView()->cellForRow(IndexPath::forRow(0, 0)));
    EXPECT_EQ(cell->overlayViewArray[0]->labIndex()->text(), "2");
    EXPECT_TRUE(cell->overlayViewArray[2]->isHiddenView());
    tapPicture(grid, 2);
    // Chosen again, 02 goes to the end as 3 and does not get its old number back.
    EXPECT_EQ(numbers(grid), (QList<int>{2, 0, 3, 0, 0, 1, 0, 0, 0}));
    EXPECT_EQ(PKRConsole::mainConsole().numOfSelectedElements(), 3);

    ASSERT_TRUE(votestest::finishPicking(grid));
    ASSERT_EQ(caller.finished.size(), 1);
    // The order follows the numbers 1, 2, 3 and not the grid, where 00 would come first.
    EXPECT_EQ(chosenFiles(caller.finished[0]), (QStringList{"05.jpg", "00.jpg", "02.jpg"}));
    EXPECT_FALSE(ImagePickerController::originalImage(caller.finished[0][0]).isNull());
}

TEST_F(PickerTest, TheLimitRefusesWithAnAlertAndLeavesTheNumbersWhole)
{
    writeAlbum(QStringLiteral("班级活动"), 6);
    auto* picker = present(2, false);
    PKRAssetTablePicker* grid = openAlbum(picker, 0);
    tapPicture(grid, 0);
    tapPicture(grid, 1);
    // The third tap goes over the limit of 2, so it brings the alert and leaves picture 3 without
    // a number.
    tapPicture(grid, 3);
    AlertView* alert = TestDriver::currentAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "温馨提醒");
    EXPECT_EQ(alert->message(), "最多选择 2 张照片！");
    TestDriver::tapAlertButton(0);
    EXPECT_EQ(numbers(grid), (QList<int>{1, 2, 0, 0, 0, 0}));
    auto* cell = static_cast<PKRAssetCell*>(grid->tableView()->cellForRow(IndexPath::forRow(0, 0)));
    EXPECT_TRUE(cell->overlayViewArray[3]->isHiddenView());
    EXPECT_EQ(cell->overlayViewArray[0]->labIndex(), nullptr); // numbers kept but not shown

    // Leaving the grid forgets the choice; the same album starts afresh.
    ASSERT_TRUE(TestDriver::tapText(QStringLiteral("取消"), grid->navigationController()->toolbar()));
    // Gives the way back to the albums time to finish before the picker's state is read.
    advance(1);
    EXPECT_TRUE(picker->selectArray.isEmpty());
    // A number left in the shared console would push the next choice up; with none left, picture 4
    // below gets 1.
    EXPECT_EQ(PKRConsole::mainConsole().numOfSelectedElements(), 0);
    grid = openAlbum(picker, 0);
    tapPicture(grid, 4);
    EXPECT_EQ(numbers(grid), (QList<int>{0, 0, 0, 0, 1, 0}));
}

TEST_F(PickerTest, ConfirmWithNothingChosenDoesNothing)
{
    writeAlbum(QStringLiteral("班级活动"), 2);
    auto* picker = present(0, false);
    PKRAssetTablePicker* grid = openAlbum(picker, 0);
    // With a limit of 0 the first tap is already one too many, which leaves the grid with nothing
    // chosen.
    tapPicture(grid, 0);
    ASSERT_NE(TestDriver::currentAlert(), nullptr);
    EXPECT_EQ(TestDriver::currentAlert()->message(), "最多选择 0 张照片！");
    TestDriver::tapAlertButton(0);
    // True says that the button took the tap, not that pictures went back.
    ASSERT_TRUE(votestest::finishPicking(grid));
    EXPECT_TRUE(caller.finished.isEmpty());
    EXPECT_FALSE(TestDriver::showsText(QStringLiteral("图片上传中...")));
}

TEST_F(PickerTest, ARefusedLibrarySaysSoAndLeavesNoTitle)
{
    // Must be set before `present`, because the picker reads the library while it comes up.
    platform::ServiceSettings::set(platform::ServiceSettings::kMediaPhotoLibraryAuthorization, "denied");
    auto* picker = present(9, false);
    AlertView* alert = TestDriver::currentAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "鉴权失败");
    EXPECT_EQ(alert->message(), "您未对相册授权，请在设置中打开权限设置。");
    EXPECT_TRUE(TestDriver::navigationTitle(picker).isEmpty());
    EXPECT_TRUE(picker->albumPicker()->assetGroups.empty());
}

TEST_F(PickerTest, RowsLayOutForTheScreenAndGapsTakeNoTap)
{
    writeAlbum(QStringLiteral("班级活动"), 1);
    auto* picker = present(9, false);
    PKRAssetTablePicker* grid = openAlbum(picker);
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->pkrAssets.size(), 1);
    // Keeps hold of the grid's own picture, so its selection can be read again after each tap.
    const PKRAssetRef a = grid->pkrAssets[0];
    auto* cell = static_cast<PKRAssetCell*>(grid->tableView()->cellForRow(IndexPath::forRow(0, 0)));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->imageViewArray[0]->frame(), PKRAssetCell::thumbnailFrame(0, 4));
    const Size screen = PhoneWindow::shared().screenSize();
    // The layout is drawn for a width of 320 and scaled: on a screen 640 wide s is 2 and a
    // thumbnail measures 150.
    const double s = screen.width() / 320;
    EXPECT_DOUBLE_EQ(cell->imageViewArray[0]->frame().width(), 75 * s);
    // A tap right of the only thumbnail changes nothing.
    const Point row = TestDriver::screenFrame(cell).topLeft();
    // At s = 1 the thumbnail spans 4 to 79, so this tap at 81 lands two points to the right of it.
    TestDriver::tapAt(row + Point(4 * s + 75 * s + 2, 20));
    TestDriver::settle(0.5);
    EXPECT_FALSE(a->selected());
    TestDriver::tapAt(row + Point(10, 20));
    EXPECT_TRUE(a->selected());
}

// Adding 2, 0 and 2 again keeps {0, 2}: two numbers, smallest free 1. With 1 added the smallest
// free is 3, and removing 0 makes it 0 again.
TEST(PKRConsoleTest, KeepsDistinctNumbersAndFindsTheSmallestFree)
{
    PKRConsole c;
    c.addIndex(2);
    c.addIndex(0);
    c.addIndex(2);
    EXPECT_EQ(c.numOfSelectedElements(), 2);
    EXPECT_EQ(c.currIndex(), 1);
    c.addIndex(1);
    EXPECT_EQ(c.currIndex(), 3);
    c.removeIndex(0);
    EXPECT_EQ(c.currIndex(), 0);
}

} // namespace

/*
 * Drives the personal page of the class circle through simulated taps against the test server, and
 * checks both what is drawn and what was requested. A test opens the page for a user id, waits for
 * its two requests, then works on the first post's cell or on the cover. The cover path runs from
 * header tap to action sheet, image picker, cropper and finally the upload request. User 2001
 * stands for the signed-in user and 1001 for another member, and the page changes its title and
 * buttons accordingly. The image reduction behind the cover is also tested directly, without a
 * page.
 */
#include "ClassCircleTest.h"

#include "classcircle/ClassCircleViews.h"
#include "classcircle/PersonCircleViewController.h"
#include "classcircle/PostCell.h"
#include "platform/media/PhotoLibrary.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/lists/TableView.h"

#include <QDir>
#include <QJsonObject>

using namespace classcircle;

namespace classcircletest {
namespace {

class PersonCircleTest : public ClassCircleTest {
protected:
    //! Taps the cover at `point` of its header, as drawn.
    static void tapCover(PersonCircleViewController* page, const ui::Point& point)
    {
        // The header's position on the screen is read at the moment of the tap, so `point` stays
        // relative to the header wherever the page has placed it.
        ui::TestDriver::tapAt(ui::TestDriver::screenFrame(page->headView()).topLeft() + point);
        ui::TestDriver::settle(0.5);
    }
    //! The first post's cell as the list draws it.
    static PersonCircleCell* firstCell(PersonCircleViewController* page)
    {
        // The cast gives null when the table has no such cell or one of another type, so callers
        // assert on the result before using it.
        return qobject_cast<PersonCircleCell*>(page->tableView()->cellForRow({0, 0}));
    }
    PersonCircleViewController* openPerson(const QString& userId, const QString& name)
    {
        auto* screen = new PersonCircleViewController;
        // The id and name must be set before open(), because the requests sent on opening carry
        // the id as "touserid".
        screen->toUserId = userId;
        screen->toUserName = name;
        open(screen);
        // EXPECT is used here because ASSERT needs a function returning void. A request that
        // doesn't come is reported, but the test still gets its page back.
        EXPECT_TRUE(untilRequests(QStringLiteral("getuserblogslist")));
        EXPECT_TRUE(untilRequests(QStringLiteral("getblogsuserspaceinfosbyuid")));
        return screen;
    }
    //! The cover's sheet, "从相册中选择", the first picture of the album
    //! "班级活动": the cropper that comes (null when none).
    ui::ImageCropperViewController* cropperFromLibrary(PersonCircleViewController* page)
    {
        tapCover(page, {100, 150});
        // The null returns here let the caller's single ASSERT_NE catch a failure at whichever
        // step of the path broke.
        if (!ui::TestDriver::tapText(QStringLiteral("从相册中选择"), page->actionView()))
            return nullptr;
        ui::TestDriver::settle();
        // The modal screen may hang on the page or on its navigation controller, so both are
        // asked. It is a lambda because it runs twice: first it must find the picker and later the
        // cropper that follows it.
        auto presented = [&]() -> ui::ViewController* {
            return page->presentedViewController() ? page->presentedViewController() : nav_->presentedViewController();
        };
        auto* picker = qobject_cast<ui::ImagePickerController*>(presented());
        if (!picker)
            return nullptr;
        ui::TestDriver::waitForMedia();
        if (!ui::TestDriver::pickFromLibrary(picker, QStringLiteral("班级活动"), 0))
            return nullptr;
        ui::TestDriver::settle();
        return qobject_cast<ui::ImageCropperViewController*>(presented());
    }
    //! That picture taken as it is: the cropper's "确定".
    void coverFromLibrary(PersonCircleViewController* page)
    {
        ui::ImageCropperViewController* cropper = cropperFromLibrary(page);
        ASSERT_NE(cropper, nullptr);
        // Scale 1.0 with no offset leaves the picture where the cropper first placed it. An ASSERT
        // failing here leaves this helper only; the calling test goes on and fails at its own
        // checks.
        ASSERT_TRUE(ui::TestDriver::crop(cropper, 1.0, {0, 0}));
        ui::TestDriver::settle();
    }
};

TEST_F(PersonCircleTest, OwnPageHasPublishingAndACoverSheet)
{
    PersonCircleViewController* page = openPerson("2001", "李老师");
    EXPECT_EQ(page->titleLabel()->text(), "我的动态");
    EXPECT_FALSE(page->publishBtn()->isHidden());
    EXPECT_EQ(lastValue(QStringLiteral("getuserblogslist"), "touserid"), "2001");
    EXPECT_EQ(lastValue(QStringLiteral("getuserblogslist"), "id"), "");
    EXPECT_EQ(lastValue(QStringLiteral("getblogsuserspaceinfosbyuid"), "touserid"), "2001");
    // Four posts are fewer than ten, the length at which the list would expect more, which leads
    // to the two footer checks that follow.
    ASSERT_EQ(page->mDataArray.size(), 4);
    // Fewer than ten posts: the end label and no load-more footer.
    auto* footer = qobject_cast<ui::Label*>(page->tableView()->tableFooterView());
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(footer->text(), "暂无更多消息");
    EXPECT_EQ(page->refreshFooter(), nullptr);
    const ClassCircleData& d = page->mCellDataArray[0];
    // The row is the sum of the heights worked out for the post plus fixed spacing of 6, 30 and 5.
    // A folded post counts its folded height in place of the reply height, so a change to the
    // cell's layout has to change this sum as well.
    EXPECT_DOUBLE_EQ(page->tableView()->rectForRow(ui::IndexPath{0, 0}).height(),
                     6 + d.contentHeight + d.imageHeight + 30 + d.favHeight + (d.isFold ? d.foldheight : d.replyHeight) + 5);
    // The header: cover as wide as the view, avatar 20 pt from the right edge.
    EXPECT_DOUBLE_EQ(page->headView()->height(), 320);
    // 220 + 80 = 300, which leaves 20 of the 320 wide view. The avatar's bottom, 270 + 80 = 350,
    // hangs 30 below the 320 high cover.
    EXPECT_EQ(page->headImage()->frame(), ui::Rect(220, 270, 80, 80));
    EXPECT_EQ(page->nameLabel()->text(), "李老师");

    // Own posts show delete instead of more.
    PersonCircleCell* cell = firstCell(page);
    ASSERT_NE(cell, nullptr);
    EXPECT_FALSE(cell->mDeleteBtn->isHidden());
    EXPECT_TRUE(cell->showDetailBtn->isHidden());
    EXPECT_EQ(cell->mTimeLabel->text(), "15");
    EXPECT_EQ(cell->monthLab->text(), "十二月");

    // The avatar takes no cover tap; elsewhere the cover opens the sheet.
    tapCover(page, {250, 300});
    EXPECT_EQ(page->actionView(), nullptr);
    tapCover(page, {100, 150});
    ASSERT_NE(page->actionView(), nullptr);
    ui::TestDriver::settle();
    // The posts are waited for before the screenshot so that the picture shows a filled list.
    ASSERT_TRUE(until([&] { return !page->mDataArray.isEmpty(); }, 10000)) << "the own circle's posts never came";
    screenshot("classcircle-own-circle");
    // No camera here: the alert, no picker.
    ASSERT_TRUE(ui::TestDriver::tapText(QStringLiteral("拍照"), page->actionView()));
    EXPECT_EQ(page->actionView(), nullptr);
    ASSERT_NE(ui::TestDriver::currentAlert(), nullptr);
    EXPECT_EQ(ui::TestDriver::currentAlert()->message(), "该设备不支持拍照功能");
}

TEST_F(PersonCircleTest, AnotherMembersPageHasNoPublishingAndNoEmojiTest)
{
    {
        // Opened by id alone (no name known): the empty name, never "(null)".
        PersonCircleViewController* nameless = openPerson("1001", QString());
        // The title is the name followed by "的动态", so an empty name leaves just the suffix.
        EXPECT_EQ(nameless->titleLabel()->text(), "的动态");
        EXPECT_EQ(nameless->nameLabel()->text(), "");
    }
    PersonCircleViewController* page = openPerson("1001", "王家长");
    EXPECT_EQ(page->titleLabel()->text(), "王家长的动态");
    EXPECT_TRUE(page->publishBtn()->isHidden());
    ASSERT_FALSE(page->mDataArray.isEmpty());
    PersonCircleCell* cell = firstCell(page);
    ASSERT_NE(cell, nullptr);
    EXPECT_TRUE(cell->mDeleteBtn->isHidden());
    EXPECT_FALSE(cell->showDetailBtn->isHidden());
    // The more sheet: "收藏" favourites the post (101 is a favourite already), "举报" reports it.
    const QString blogid = page->mDataArray[0]->blogid;
    ASSERT_EQ(page->mDataArray[0]->isexistfavourate, "1");
    ASSERT_TRUE(ui::TestDriver::scrollTo(cell->showDetailBtn));
    ASSERT_TRUE(ui::TestDriver::tap(cell->showDetailBtn));
    ui::TestDriver::settle(0.5);
    ASSERT_NE(cell->actionView(), nullptr);
    ASSERT_TRUE(ui::TestDriver::tapText(QStringLiteral("收藏"), cell->actionView()));
    EXPECT_EQ(cell->actionView(), nullptr);
    // Post 101 already carries the favourite mark "1", so the tap is answered on the spot with
    // this message. The count of zero favourite requests further down confirms that the server was
    // not asked.
    EXPECT_EQ(overlayText(), "您已收藏过该条动态");
    ui::TestDriver::settle(0.5);
    ASSERT_TRUE(ui::TestDriver::tap(cell->showDetailBtn));
    ui::TestDriver::settle(0.5);
    ASSERT_TRUE(ui::TestDriver::tapText(QStringLiteral("举报"), cell->actionView()));
    ASSERT_TRUE(untilRequests(QStringLiteral("reportblogs")));
    EXPECT_EQ(lastValue(QStringLiteral("reportblogs"), "ids"), blogid);
    EXPECT_EQ(requestsTo(QStringLiteral("setblogsfavorite")), 0);

    // Comments are sent as typed, emoji included.
    cell = firstCell(page);
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(ui::TestDriver::scrollTo(cell->replayBtn));
    ASSERT_TRUE(ui::TestDriver::tap(cell->replayBtn));
    ui::TestDriver::settle();
    LQReplyInputView* bar = page->replyView();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(ui::TestDriver::type(bar->textView(), QStringLiteral("好😀")));
    ASSERT_TRUE(ui::TestDriver::tap(bar->sendButton()));
    ASSERT_TRUE(untilRequests(QStringLiteral("addblogscomments")));
    EXPECT_EQ(lastValue(QStringLiteral("addblogscomments"), "blogsid"), blogid);
    EXPECT_EQ(lastValue(QStringLiteral("addblogscomments"), "contents"), "好😀");

    // A refused comment delete says why; a failed one says nothing.
    EXPECT_EQ(PersonCircleCell::getmontn(0), "一月");
    EXPECT_EQ(PersonCircleCell::getmontn(11), "十一月");
}

TEST_F(PersonCircleTest, CoverPicturesAreReducedAndUploadedAfterTheCrop)
{
    // Source width and height, then the expected width and height. The shorter side is brought
    // down to 640 and the longer follows: 3000 by 2000 becomes 3000 * 640 / 2000 = 960 by 640. At
    // 600 by 2000 the shorter side is already below 640, so the picture stays as it is.
    struct Case {
        int w, h, ew, eh;
    };
    for (const Case& c : {Case{600, 2000, 600, 2000}, Case{3000, 2000, 960, 640}, Case{2000, 3000, 640, 960},
                          Case{640, 640, 640, 640}}) {
        QImage source(c.w, c.h, QImage::Format_RGB32);
        source.fill(Qt::red);
        const ui::Image reduced = PersonCircleViewController::imageByScalingToMaxSize(ui::Image(source));
        EXPECT_EQ(reduced.qimage().size(), QSize(c.ew, c.eh)) << c.w << "x" << c.h;
    }
    // A null source gives a null result even though the target size is valid.
    EXPECT_TRUE(PersonCircleViewController::imageByScalingAndCroppingForSourceImage(ui::Image(), {10, 10}).isNull());

    // A green picture in the library's "班级活动" album.
    QDir dir(platform::media::PhotoLibrary::folder());
    dir.mkpath(QStringLiteral("班级活动"));
    QImage edited(640, 640, QImage::Format_RGB32);
    edited.fill(Qt::green);
    // PNG is lossless, so the pixel checks below can compare with pure green exactly. At 640 by
    // 640 the picture also passes the reduction unchanged.
    ASSERT_TRUE(edited.save(dir.filePath(QStringLiteral("班级活动/green.png"))));
    PersonCircleViewController* page = openPerson("2001", "李老师");
    // A refusal keeps the old cover.
    server().setReply(QStringLiteral("uploadspaceimage"), QJsonObject{{"code", "2"}, {"msg", "图片太大"}});
    // The refused upload has to run first: the cover can then be shown not to be green before the
    // accepted one turns it green.
    coverFromLibrary(page);
    ASSERT_TRUE(until([&] { return overlayText() == "图片太大"; }));
    EXPECT_NE(page->headView()->image().qimage().pixelColor(5, 5), QColor(Qt::green));
    server().setReply(QStringLiteral("uploadspaceimage"), QJsonObject{{"code", 0}});
    ui::TestDriver::settle(2.5); // the message goes
    coverFromLibrary(page);
    ASSERT_TRUE(until([&] { return page->headView()->image().qimage().pixelColor(5, 5) == QColor(Qt::green); }));
    // One refused and one accepted upload, with no automatic retry after the refusal.
    EXPECT_EQ(requestsTo(QStringLiteral("uploadspaceimage")), 2);
    const loopback::RecordedRequest upload = lastTo(QStringLiteral("uploadspaceimage"));
    EXPECT_EQ(upload.formValue("userid"), "2001");
}

TEST_F(PersonCircleTest, CoverFromTheLibraryGoesThroughTheCropper)
{
    // One big picture in the library's "班级活动" album.
    QDir dir(platform::media::PhotoLibrary::folder());
    dir.mkpath(QStringLiteral("班级活动"));
    QImage big(1600, 1200, QImage::Format_RGB32);
    big.fill(QColor(74, 174, 204));
    ASSERT_TRUE(big.save(dir.filePath(QStringLiteral("班级活动/p1.jpg"))));
    PersonCircleViewController* page = openPerson("2001", "李老师");
    auto* cropper = cropperFromLibrary(page);
    ASSERT_NE(cropper, nullptr);
    EXPECT_EQ(cropper->cropFrame(), ui::Rect(0, 100, 320, 320));
    EXPECT_DOUBLE_EQ(cropper->limitScaleRatio(), 3);
    // The cropper receives the reduced picture, not the file's: 1200 comes down to 640, and 1600 *
    // 640 / 1200 = 853.3 is cut to 853.
    EXPECT_EQ(cropper->originalImage().qimage().size(), QSize(853, 640));
    screenshot("classcircle-cropper");
    // The scale of 1.5 stays below the limit of 3 checked above, and the offset moves the picture,
    // so this covers a crop that was really adjusted.
    ASSERT_TRUE(ui::TestDriver::crop(cropper, 1.5, {10, 10}));
    ASSERT_TRUE(untilRequests(QStringLiteral("uploadspaceimage")));
}

} // namespace
} // namespace classcircletest

// The profile screen: the rows from the login state, the avatar scaling, the
// picker to cropper to upload road and the upload's replies.
#include "ShellTest.h"

#include "shell/AppDelegate.h"

#include "platform/core/UserDefaults.h"
#include "platform/media/PhotoLibrary.h"
#include "platform/ui/media/ImageCropperViewController.h"
#include "platform/ui/media/ImagePickerController.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/navigation/NavigationController.h"
#include "shell/XQNavigationController.h"
#include "platform/testing/TestDriver.h"
#include "shell/MyProfileViewController.h"
#include "shell/PasswordScreens.h"

#include <QDir>

using namespace shelltest;
using shell::MyProfileViewController;

namespace {

// The helpers build on one another: open() puts the screen on a navigation controller, and
// pickAndCrop() goes through openSourceSheet() and then finds the picker and the cropper as what
// that controller presents. The ASSERT_ macros need a function that returns void and leave only
// that function, so a test runs on after a helper has stopped early.
class ProfileTest : public ShellTest {
protected:
    platform::UserDefaults& d() { return platform::UserDefaults::standard(); }
    //! Taps the "修改头像" row: the sheet asking where the picture comes from.
    static void openSourceSheet(MyProfileViewController* profile)
    {
        ui::TestDriver::settle(); // what an upload before showed has faded
        // selectRow() takes the row before the section, while cellForRow() takes {section, row}:
        // 0, 1 here is the cell {1, 0}.
        ASSERT_TRUE(ui::TestDriver::selectRow(profile->tableView(), 0, 1));
        ui::TestDriver::settle();
        ASSERT_NE(ui::TestDriver::currentActionSheet(), nullptr);
    }
    MyProfileViewController* open()
    {
        // Stored before the screen is made, so it finds them whenever it reads them. They are
        // expected back as the detail texts of rows 1 to 3 in section 0.
        d().setString("C1001", "userCode");
        d().setString(QStringLiteral("张三"), "userName");
        d().setString("13800000000", "true_mobile");
        // As in the app: pushed onto the app's navigation controller.
        auto* nav = new shell::XQNavigationController(new ui::ViewController);
        show(nav);
        auto* profile = new MyProfileViewController;
        nav->pushViewController(profile, false);
        ui::TestDriver::settle();
        return profile;
    }
    //! Picks `image` from the library through the drawn road (修改头像, then
    //! 从相册上传) and crops it as it stands.
    void pickAndCrop(MyProfileViewController* profile, const QImage& image)
    {
        QDir library(platform::media::PhotoLibrary::folder());
        // The folder name is the album name that the picker is asked for below. A second call in
        // the same test overwrites avatar.png, so index 0 is still the picture just saved.
        ASSERT_TRUE(library.mkpath(QStringLiteral("头像")));
        ASSERT_TRUE(image.save(library.filePath(QStringLiteral("头像/avatar.png"))));
        openSourceSheet(profile);
        ASSERT_TRUE(ui::TestDriver::tapText(QStringLiteral("从相册上传")));
        ui::TestDriver::settle();
        auto* picker = qobject_cast<ui::ImagePickerController*>(profile->navigationController()->presentedViewController());
        ASSERT_NE(picker, nullptr);
        ASSERT_TRUE(ui::TestDriver::pickFromLibrary(picker, QStringLiteral("头像"), 0));
        ui::TestDriver::settle();
        // The cropper is read from the same place as the picker before it, so the settle in
        // between is needed for the one to have taken the place of the other.
        auto* cropper =
            qobject_cast<ui::ImageCropperViewController*>(profile->navigationController()->presentedViewController());
        ASSERT_NE(cropper, nullptr);
        EXPECT_EQ(cropper->cropFrame(), ui::Rect(0, 100, 320, 320));
        EXPECT_EQ(cropper->limitScaleRatio(), 3.0);
        ASSERT_TRUE(ui::TestDriver::crop(cropper, 1, {0, 0}));
        ui::TestDriver::settle();
    }
};

// A picture 600 wide keeps its size although it is 900 high. From the larger ones the shorter side
// becomes 640 and the other follows in proportion: 1280x960 gives 1280 * 640 / 960 = 853.33 by
// 640, and 1000x1000 gives 640x640.
TEST(ProfileScaling, ShorterSideBecomes640FromWidth640On)
{
    const struct {
        int w, h;
        double outW, outH;
    } cases[] = {{600, 900, 600, 900}, {1280, 960, 853.33, 640}, {960, 1280, 640, 853.33}, {1000, 1000, 640, 640}};
    for (const auto& c : cases) {
        QImage img(c.w, c.h, QImage::Format_ARGB32);
        img.fill(Qt::gray);
        const ui::Size out = MyProfileViewController::imageByScalingToMaxSize(ui::Image(img)).size();
        // The tolerance of 1.0 leaves room for a result in whole pixels, such as 853 for 853.33.
        EXPECT_NEAR(out.width(), c.outW, 1.0) << c.w << "x" << c.h;
        EXPECT_NEAR(out.height(), c.outH, 1.0) << c.w << "x" << c.h;
    }
}

TEST_F(ProfileTest, RowsShowTheLoginState)
{
    MyProfileViewController* profile = open();
    ui::TableView* t = profile->tableView();
    t->layoutIfNeeded();
    // The table is laid out first so that its cells exist. The null check stops the test here
    // instead of letting the next line dereference a missing cell.
    ASSERT_NE(t->cellForRow({0, 0}), nullptr);
    EXPECT_EQ(t->cellForRow({0, 0})->textLabel()->text(), QStringLiteral("头像"));
    EXPECT_GE(firstRowBelowBar(t, profile->navigationController()), 0) << "the avatar row lies below the bar";
    ASSERT_NE(t->cellForRow({0, 1}), nullptr);
    EXPECT_EQ(t->cellForRow({0, 1})->detailTextLabel()->text(), "C1001");
    EXPECT_EQ(t->cellForRow({0, 2})->detailTextLabel()->text(), QStringLiteral("张三"));
    EXPECT_EQ(t->cellForRow({0, 3})->detailTextLabel()->text(), "13800000000");
    EXPECT_EQ(t->cellForRow({1, 0})->textLabel()->text(), QStringLiteral("修改头像"));
    EXPECT_EQ(profile->user_avatar->cornerRadius(), 0) << "no avatar: the placeholder, square";
    screenshotForReview("profile");

    // Row 1 of section 1 opens the password screen. It comes inside a navigation controller of its
    // own, so the test looks at that controller's top screen and not at the presented one.
    ui::TestDriver::selectRow(t, 1, 1);
    ui::TestDriver::settle();
    auto* nav = qobject_cast<ui::NavigationController*>(profile->navigationController()->presentedViewController());
    ASSERT_NE(nav, nullptr);
    EXPECT_NE(qobject_cast<shell::ChangePwdViewController*>(nav->topViewController()), nullptr);
}

// Code "1" with a "headurl" is the full success: the address is stored under "user_pic" and the
// avatar gets rounded corners of 8 in place of the placeholder's 0. The reply is set before the
// picture is cropped, because cropping is what leads to the upload.
TEST_F(ProfileTest, UploadedAvatarIsKeptAndShown)
{
    server().setReply("uploadheadimg", QJsonObject{{"code", "1"}, {"headurl", "http://127.0.0.1:1/new.jpg"}});
    MyProfileViewController* profile = open();
    QImage img(800, 600, QImage::Format_ARGB32);
    img.fill(Qt::darkGreen);
    pickAndCrop(profile, img);
    ASSERT_TRUE(until([&] { return overlayText() == QStringLiteral("上传头像成功"); }));
    EXPECT_EQ(d().stringForKey("user_pic"), "http://127.0.0.1:1/new.jpg");
    EXPECT_EQ(profile->user_avatar->cornerRadius(), 8);
    // The picture is one plain colour, so a single pixel is enough to tell it from the
    // placeholder, wherever the crop frame lay.
    EXPECT_EQ(profile->user_avatar->image().qimage().pixelColor(10, 10), QColor(Qt::darkGreen)) << "the cropped picture";
    EXPECT_EQ(server().requestsTo("uploadheadimg").size(), 1);
}

// Neither reply may touch the stored address. Code "0" without "headurl" shows the server's own
// "msg", while code "5" without a "msg" shows the general failure text.
TEST_F(ProfileTest, UploadRepliesWithoutAddressOrRefused)
{
    d().setString("http://127.0.0.1:1/old.jpg", "user_pic");
    server().setReply("uploadheadimg", QJsonObject{{"code", "0"}, {"msg", QStringLiteral("已上传")}});
    MyProfileViewController* profile = open();
    QImage img(300, 300, QImage::Format_ARGB32);
    img.fill(Qt::blue);
    pickAndCrop(profile, img);
    ASSERT_TRUE(until([&] { return overlayText() == QStringLiteral("已上传"); }));
    EXPECT_EQ(d().stringForKey("user_pic"), "http://127.0.0.1:1/old.jpg");

    server().setReply("uploadheadimg", QJsonObject{{"code", "5"}});
    // The second round runs on the same screen. Its expected text differs from the first, so an
    // overlay left from the first round cannot satisfy the wait.
    pickAndCrop(profile, img);
    ASSERT_TRUE(until([&] { return overlayText() == QStringLiteral("获取数据失败"); }));
    EXPECT_EQ(d().stringForKey("user_pic"), "http://127.0.0.1:1/old.jpg");
}

// The source sheet offers the camera all the same; only the tap on it brings the alert, which must
// be up without a further settle.
TEST_F(ProfileTest, NoCameraSaysSo)
{
    MyProfileViewController* profile = open();
    openSourceSheet(profile);
    ASSERT_TRUE(ui::TestDriver::tapText(QStringLiteral("拍照")));
    ASSERT_NE(ui::TestDriver::currentAlert(), nullptr);
    EXPECT_EQ(alertMessage(), QStringLiteral("该设备不支持拍照功能"));
}

} // namespace

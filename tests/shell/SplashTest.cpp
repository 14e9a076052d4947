/*
 * Starts the app delegate against the loopback server and checks how the splash screen gets its
 * cover picture, stores a new one and gives way to the login page. Two things carry a cover from
 * one start to the next: the picture file at picturePath() and the "splashimg" default. A test
 * therefore prepares these and the "getcoverimg" reply before launch(), then reads them back once
 * the splash has gone. The last two tests cover the default cover, which is drawn when no picture
 * is stored, and its text cache.
 */
#include "ShellTest.h"

#include "platform/core/AppHome.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/core/LaunchText.h"
#include "platform/ui/core/PhoneWindow.h"
#include "shell/AppDelegate.h"
#include "shell/LoginPageViewController.h"
#include "shell/ShellConfig.h"
#include "shell/SplashViewController.h"
#include "support/SmallDisk.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>

#include <thread>

using namespace shelltest;
using shell::SplashViewController;

namespace {

// Plain green, so any pixel proves which picture was decoded, and it can't be taken for the red
// one that other tests store beforehand.
const char* kSvg =
    "<svg xmlns='http://www.w3.org/2000/svg' width='40' height='60'><rect width='40' height='60' fill='#00ff00'/></svg>";

class SplashTest : public ShellTest {
protected:
    QString s(const char* key) { return platform::UserDefaults::standard().stringForKey(QString::fromLatin1(key)); }
    // The code is a QJsonValue so that a test can send it as the text "0" or as the number 0. The
    // picture's fixture is set in any case, so a cover that is not stored was turned down because
    // of the reply.
    void serveCover(const QJsonValue& code, const QString& img)
    {
        server().setReply("getcoverimg", QJsonObject{{"code", code}, {"msg", ""}, {"coverimg", img}});
        server().setFixture("cover.svg", QJsonObject{{"loopback", QJsonObject{{"contentType", "image/svg+xml"},
                                                                                 {"rawBody", kSvg}}}});
    }
    QString coverUrl() const { return server().baseUrl().toString() + "cover.svg"; }
    // The login page at the root is the sign that the splash has ended. When it does not come,
    // until() gives false after its time limit and the caller's ASSERT ends the test.
    bool leftSplash() { return until([&] { return rootAs<shell::LoginPageViewController>() != nullptr; }); }
};

TEST_F(SplashTest, ShowsTheStoredPicture)
{
    QImage red(10, 10, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(SplashViewController::savePicturefromimage(red, SplashViewController::picturePath()));
    platform::UserDefaults::standard().setString("http://old/cover.png", "splashimg");
    launch();
    auto* splash = rootAs<SplashViewController>();
    ASSERT_TRUE(splash);
    // Read straight after launch() with no wait in between, so the picture has to come from the
    // stored file and not from a download.
    EXPECT_EQ(splash->image_flash()->image().qimage().pixelColor(5, 5), QColor(Qt::red));
}

TEST_F(SplashTest, NewPictureIsStoredForTheNextStart)
{
    serveCover("0", coverUrl());
    launch();
    auto* splash = rootAs<SplashViewController>();
    ASSERT_TRUE(splash);
    const QImage before = splash->image_flash()->image().qimage();
    ASSERT_TRUE(leftSplash());
    EXPECT_EQ(s("splashimg"), coverUrl());
    const QImage stored(SplashViewController::picturePath());
    ASSERT_FALSE(stored.isNull());
    // The middle of the 40 x 60 picture.
    EXPECT_EQ(stored.pixelColor(20, 30), QColor(0, 255, 0));
    EXPECT_EQ(server().requestsTo("getcoverimg").first().formValue("mobile"), QString(""));
    EXPECT_FALSE(server().requestsTo("getcoverimg").first().hasFormKey("token"));
}

TEST_F(SplashTest, NumericCodeZeroCounts)
{
    serveCover(0, coverUrl());
    launch();
    ASSERT_TRUE(leftSplash());
    EXPECT_EQ(s("splashimg"), coverUrl());
}

TEST_F(SplashTest, RepliesWithoutAPictureStoreNothing)
{
    // Each pair fails for one reason only: the first has a good code but an empty address, the
    // second has an address but the code "1".
    for (const auto& [code, img] : {std::pair<QJsonValue, QString>{"0", ""}, {"1", "http://127.0.0.1:1/x.png"}}) {
        app_.reset();
        serveCover(code, img);
        launch();
        ASSERT_TRUE(leftSplash());
        // isNull() is stricter than isEmpty(): a text that is empty but not null would fail here.
        EXPECT_TRUE(s("splashimg").isNull());
        EXPECT_FALSE(QFile::exists(SplashViewController::picturePath()));
    }
}

TEST_F(SplashTest, UndecodablePictureKeepsTheOldFile)
{
    QImage red(10, 10, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(SplashViewController::savePicturefromimage(red, SplashViewController::picturePath()));
    server().setReply("getcoverimg", QJsonObject{{"code", "0"}, {"coverimg", server().baseUrl().toString() + "bad.png"}});
    // The download itself succeeds and claims to be a PNG; only the decoding can fail, and that
    // must happen before the old file is touched.
    server().setFixture("bad.png", QJsonObject{{"loopback", QJsonObject{{"contentType", "image/png"}, {"rawBody", "not a picture"}}}});
    launch();
    ASSERT_TRUE(leftSplash());
    EXPECT_EQ(QImage(SplashViewController::picturePath()).pixelColor(5, 5), QColor(Qt::red));
}

TEST_F(SplashTest, ANewPictureThatFindsNoRoomKeepsTheOldOne)
{
    SCHOOLHOME_ON_SMALL_DISK();
    testsupport::SmallDisk disk(home());
    ASSERT_TRUE(disk.mounted()) << disk.error().toStdString();
    QImage red(200, 200, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(SplashViewController::savePicturefromimage(red, SplashViewController::picturePath()));
    const qint64 stored = QFileInfo(SplashViewController::picturePath()).size();
    // The order matters: the old picture is saved while there is still room, and the disk is
    // filled before launch(), so that only the new picture meets the full disk.
    ASSERT_TRUE(disk.fill());
    serveCover("0", coverUrl());
    launch();
    ASSERT_TRUE(leftSplash());
    // The unchanged size shows that the old file was not cut short, and the pixel below that it
    // still decodes.
    EXPECT_EQ(QFileInfo(SplashViewController::picturePath()).size(), stored);
    EXPECT_EQ(QImage(SplashViewController::picturePath()).pixelColor(5, 5), QColor(Qt::red));
}

TEST_F(SplashTest, StalledServerDoesNotHoldTheSplash)
{
    server().setFixture("getcoverimg", QJsonObject{{"loopback", QJsonObject{{"delayMs", 20000}, {"body", QJsonObject{{"code", "0"}}}}}});
    launch();
    // Waits in real time until the request has arrived, so that the virtual clock moves on while
    // the answer is still outstanding. The advance() below then ends the splash at once, long
    // before the 20000 ms delay is over.
    ASSERT_TRUE(until([&] { return requestsTo("getcoverimg") == 1; }));
    EXPECT_TRUE(rootAs<SplashViewController>());
    advance(shell::ShellConfig::kSplashTimeout);
    EXPECT_TRUE(rootAs<shell::LoginPageViewController>());
    // Exactly one: the timeout must not announce the change twice.
    EXPECT_EQ(postedNames().count("loginStateChange"), 1);
}

TEST_F(SplashTest, TheDefaultCoverIsDrawnAtTheFirstPaint)
{
    launch();
    auto* splash = rootAs<SplashViewController>();
    ASSERT_TRUE(splash);
    EXPECT_TRUE(splash->image_flash()->image().isNull());
    // The snapshot paints the window, and this first paint is what gives the view its image;
    // before it the image is null.
    ui::PhoneWindow::shared().snapshot();
    const QImage shown = splash->image_flash()->image().qimage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(shown.pixelColor(5, 5), QColor(226, 103, 8));
    // The title, white, in the upper three quarters.
    bool white = false;
    // Looks along a single row, the middle of the upper three quarters: in an image 568 high, 568
    // * 3 / 4 = 426 and half of that is row 213. One pure white pixel is enough.
    for (int x = 0; x < shown.width() && !white; ++x)
        white = shown.pixelColor(x, (shown.height() * 3 / 4) / 2) == QColor(Qt::white);
    EXPECT_TRUE(white);
}

// The next start paints the same cover from the launch text cache, without
// the fonts; a title the fonts draw otherwise by then is painted again.
TEST_F(SplashTest, TheNextStartPaintsTheCoverFromTheLaunchCache)
{
    launch(); // the first start draws its text (the status bar's too) with the fonts
    ui::PhoneWindow::shared().snapshot();
    // Joined at once, so the cover's text is finished before save() writes the cache.
    std::thread([] { SplashViewController::prepareDefaultCover(); }).join();
    ASSERT_TRUE(ui::LaunchText::save());
    QFile saved(ui::LaunchText::cachePath());
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // Kept in memory, since the SetUp() below moves to a new temporary home where the file does
    // not exist.
    const QByteArray cache = saved.readAll();
    saved.close();
    TearDown(); // the next start, in a home that holds the cache
    SetUp();
    platform::AppHome::ensureDir(platform::AppHome::caches());
    QFile next(ui::LaunchText::cachePath());
    ASSERT_TRUE(next.open(QIODevice::WriteOnly));
    next.write(cache);
    next.close();

    launch();
    auto* splash = rootAs<SplashViewController>();
    ASSERT_TRUE(splash);
    ui::PhoneWindow::shared().snapshot();
    const QImage fromCache = splash->image_flash()->image().qimage();
    EXPECT_EQ(ui::LaunchText::drawnCount(), 0);
    EXPECT_EQ(fromCache.pixelColor(5, 5), QColor(226, 103, 8));

    // Whatever this posts to the main queue has run after drain(), so a repaint that changed even
    // one pixel would show in the comparison.
    SplashViewController::prepareDefaultCover(); // the same with the fonts: nothing to mend
    drain();
    EXPECT_EQ(splash->image_flash()->image().qimage(), fromCache);
}

} // namespace

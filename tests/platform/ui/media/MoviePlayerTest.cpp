// The movie player screen on the real movie module (Qt Multimedia, headless):
// a short motion-JPEG clip written by the test, and a file that is no movie.
#include "support/ScreenTest.h"
#include "support/SideDoor.h"
#include "support/HomeFiles.h"

#include "platform/core/AppHome.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/media/MoviePlayerViewController.h"
#include "platform/testing/TestDriver.h"

#include <QFile>

#include <utility>

using namespace ui;

using testsupport::mjpegAvi;
using testsupport::writeHomeFile;

namespace {

bool multimediaMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6Multimedia");
}

class MoviePlayerTest : public testsupport::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        base = new ViewController();
        show(base);
    }
    MoviePlayerViewController* present(const QString& path)
    {
        auto* player = new MoviePlayerViewController(QUrl::fromLocalFile(path));
        player->setMovieSourceType(MoviePlayerViewController::MovieSourceType::File);
        player->prepareToPlay();
        base->presentViewController(player, true);
        TestDriver::settle();
        return player;
    }
    ViewController* base = nullptr;
};

TEST_F(MoviePlayerTest, AClipPlaysToItsEndAndTheScreenCloses)
{
    // Nothing of Qt Multimedia is mapped before the first movie of the program.
    static bool firstMovie = true;
    if (std::exchange(firstMovie, false)) {
        EXPECT_FALSE(multimediaMapped());
    }
    QString reason;
    if (!MoviePlayerViewController::canPlayMovies(&reason)) {
        GTEST_SKIP() << "no media backend here: " << reason.toStdString();
    }
    EXPECT_TRUE(multimediaMapped());

    const QString clip = writeHomeFile("clip.avi", mjpegAvi(64, 48, 6, 25)); // 0.24 s
    QPointer<MoviePlayerViewController> player = present(clip);
    ASSERT_EQ(base->presentedViewController(), player.data());
    EXPECT_TRUE(player->unavailableReason().isEmpty());
    EXPECT_TRUE(player->messageLabel()->isHidden());
    EXPECT_TRUE(TestDriver::isOnScreen(player->doneButton()));
    // The picture is of the clip at its end: playing runs in real time, the
    // screen's closing on the virtual clock. The end pauses the player as
    // the closing begins, so a clip seen playing and no longer counts too.
    bool played = false;
    ASSERT_TRUE(waitUntil([&] {
        played = played || (player && player->isPlaying());
        return !player || player->hasEnded() || (played && !player->isPlaying());
    }, 30000));
    ASSERT_TRUE(player);
    screenshotForReview("movie_player");
    // It plays on appearing, and its end closes the screen.
    ASSERT_TRUE(waitUntil([&] {
        TestDriver::settle();
        return !player || !base->presentedViewController();
    }, 15000));
    EXPECT_EQ(base->presentedViewController(), nullptr);
}

TEST_F(MoviePlayerTest, AFileThatIsNoMovieSaysSoAndOnlyCloses)
{
    if (!MoviePlayerViewController::canPlayMovies()) {
        GTEST_SKIP() << "no media backend here";
    }
    auto* player = present(writeHomeFile("junk.mp4", "not a movie at all"));
    ASSERT_TRUE(waitUntil([&] { return !player->unavailableReason().isEmpty(); }, 15000));
    TestDriver::settle();
    EXPECT_FALSE(player->messageLabel()->isHidden());
    EXPECT_EQ(player->messageLabel()->text(), "无法播放视频");
    EXPECT_TRUE(player->playButton()->isHidden());
    screenshotForReview("movie_player_unplayable");
    // Nothing to play: no crash, still shown.
    testsupport::sideDoor("the play button is hidden for a file that is no movie", [&] { player->play(); });
    EXPECT_EQ(base->presentedViewController(), player);
    ASSERT_TRUE(TestDriver::tap(player->doneButton()));
    TestDriver::settle();
    EXPECT_EQ(base->presentedViewController(), nullptr);
}

TEST_F(MoviePlayerTest, NoFileSaysSoWithoutLoadingAnything)
{
    auto* player = new MoviePlayerViewController(QUrl());
    base->presentViewController(player, false);
    TestDriver::settle();
    EXPECT_FALSE(player->unavailableReason().isEmpty());
    EXPECT_FALSE(player->messageLabel()->isHidden());
    EXPECT_EQ(MoviePlayerViewController::timeText(65'400, 3'601'000), "1:05 / 60:01");
}

} // namespace

// The movie player screen on the real movie module (Qt Multimedia, headless):
// a short motion-JPEG clip written by the test, and a file that is no movie.
#include "support/ScreenTest.h"
#include "support/HomeFiles.h"

#include "platform/core/AppHome.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/MoviePlayerViewController.h"
#include "platform/ui/TestDriver.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QtEndian>

#include <utility>

using namespace ui;

using testsupport::writeHomeFile;

namespace {

// Reads this process's own memory map, so it tells whether the library is loaded at this moment.
// The answer is false as well when the map cannot be opened.
bool multimediaMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6Multimedia");
}

//! A motion-JPEG AVI of `frames` frames, one colour each.
QByteArray mjpegAvi(int width, int height, int frames, int fps)
{
    // AVI stores its integers little-endian, so values are converted explicitly and do not depend
    // on the host's byte order.
    auto u32 = [](QByteArray& b, quint32 v) {
        char c[4];
        qToLittleEndian(v, c);
        b.append(c, 4);
    };
    auto u16 = [](QByteArray& b, quint16 v) {
        char c[2];
        qToLittleEndian(v, c);
        b.append(c, 2);
    };
    // Builds one RIFF chunk: four-byte id, 32-bit length, payload. The nested headers, the frames
    // and the outermost RIFF wrapper are all made with it.
    auto chunk = [&](const char* id, const QByteArray& data) {
        QByteArray c(id, 4);
        u32(c, quint32(data.size()));
        c += data;
        // Chunks start on even offsets, so odd data gets a zero byte that the length field leaves
        // out: 5 bytes of data are written with length 5 but take 6.
        if (data.size() % 2)
            c.append('\0');
        return c;
    };
    // The list type is part of the payload, so the length of a LIST counts those four bytes too.
    auto list = [&](const char* type, const QByteArray& data) { return chunk("LIST", QByteArray(type, 4) + data); };
    QByteArray avih;
    // The first value is microseconds per frame: 25 fps gives 40000. The order is fixed by the
    // format, 14 values making 56 bytes.
    for (quint32 v : {quint32(1000000 / fps), 0u, 0u, 0x10u /* has index */, quint32(frames), 0u, 1u, 0u,
                      quint32(width), quint32(height), 0u, 0u, 0u, 0u})
        u32(avih, v);
    QByteArray strh("vidsMJPG", 8);
    // Scale 1 with rate fps means fps frames per second, and the length that follows is counted in
    // frames.
    for (quint32 v : {0u, 0u /* priority, language */, 0u, 1u, quint32(fps), 0u, quint32(frames), 0u, 0xFFFFFFFFu, 0u})
        u32(strh, v);
    for (quint16 v : {quint16(0), quint16(0), quint16(width), quint16(height)})
        u16(strh, v);
    QByteArray strf;
    // The header states its own size: three 32-bit fields, two 16-bit ones, the codec tag and five
    // more 32-bit fields come to 40 bytes.
    u32(strf, 40);
    u32(strf, quint32(width));
    u32(strf, quint32(height));
    u16(strf, 1);
    u16(strf, 24);
    strf += QByteArray("MJPG", 4);
    for (quint32 v : {quint32(width * height * 3), 0u, 0u, 0u, 0u})
        u32(strf, v);
    QByteArray movi, index;
    for (int i = 0; i < frames; ++i) {
        QImage frame(width, height, QImage::Format_RGB32);
        // Hues step by 70 degrees, so six frames get 0, 70, 140, 210, 280 and 350, all different.
        frame.fill(QColor::fromHsv((i * 70) % 360, 200, 220));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        frame.save(&buffer, "JPEG", 80);
        index += QByteArray("00dc", 4);
        u32(index, 0x10); // key frame
        // Offsets count from the "movi" type tag, so the first frame is at 4. The entry must be
        // written before the frame is appended, while movi.size() is still where its chunk will
        // start.
        u32(index, quint32(4 + movi.size()));
        u32(index, quint32(jpeg.size()));
        movi += chunk("00dc", jpeg);
    }
    const QByteArray header =
        list("hdrl", chunk("avih", avih) + list("strl", chunk("strh", strh) + chunk("strf", strf)));
    return chunk("RIFF", QByteArray("AVI ", 4) + header + list("movi", movi) + chunk("idx1", index));
}

class MoviePlayerTest : public testsupport::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        base = new ViewController();
        show(base);
    }
    // Sets the source type and prepares the movie before presenting, then settles so that callers
    // find the screen in place. It needs the base screen that SetUp has shown.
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
    // A loaded library stays in the map, so this check holds only on the first run in a process,
    // and only ahead of canPlayMovies, after which the library is expected to be mapped.
    if (std::exchange(firstMovie, false)) {
        EXPECT_FALSE(multimediaMapped());
    }
    QString reason;
    if (!MoviePlayerViewController::canPlayMovies(&reason)) {
        GTEST_SKIP() << "no media backend here: " << reason.toStdString();
    }
    EXPECT_TRUE(multimediaMapped());

    const QString clip = writeHomeFile("clip.avi", mjpegAvi(64, 48, 6, 25)); // 0.24 s
    // The player may be deleted once its screen closes. QPointer then turns null, which the wait
    // below accepts as closed instead of touching a dead object.
    QPointer<MoviePlayerViewController> player = present(clip);
    ASSERT_EQ(base->presentedViewController(), player.data());
    EXPECT_TRUE(player->unavailableReason().isEmpty());
    EXPECT_TRUE(player->messageLabel()->isHidden());
    EXPECT_TRUE(TestDriver::isOnScreen(player->doneButton()));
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
    // The failure is reported some time after presenting, so the test waits for a reason to
    // appear, up to 15 seconds, before it looks at the labels.
    ASSERT_TRUE(waitUntil([&] { return !player->unavailableReason().isEmpty(); }, 15000));
    TestDriver::settle();
    EXPECT_FALSE(player->messageLabel()->isHidden());
    EXPECT_EQ(player->messageLabel()->text(), "无法播放视频");
    EXPECT_TRUE(player->playButton()->isHidden());
    player->play(); // nothing to play: no crash, still shown
    EXPECT_EQ(base->presentedViewController(), player);
    ASSERT_TRUE(TestDriver::tap(player->doneButton()));
    TestDriver::settle();
    EXPECT_EQ(base->presentedViewController(), nullptr);
}

TEST_F(MoviePlayerTest, NoFileSaysSoWithoutLoadingAnything)
{
    // An empty URL and no prepareToPlay: the reason must be there after settling alone, without
    // the long wait the junk file gets.
    auto* player = new MoviePlayerViewController(QUrl());
    base->presentViewController(player, false);
    TestDriver::settle();
    EXPECT_FALSE(player->unavailableReason().isEmpty());
    EXPECT_FALSE(player->messageLabel()->isHidden());
    // Times are in milliseconds, position first: 65400 is 65 seconds, 1:05. 3601000 is 3601
    // seconds and reads 60:01, since minutes run past 59 and do not turn into hours.
    EXPECT_EQ(MoviePlayerViewController::timeText(65'400, 3'601'000), "1:05 / 60:01");
}

} // namespace

// Launch text: pictures drawn with the fonts are kept in the app home and
// given back by the next process without drawing; a damaged cache is ignored,
// and a cached picture the fonts now draw otherwise is replaced and announced.
#include "platform/core/ResetRegistry.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/core/LaunchText.h"
#include "support/AppTest.h"

#include <QFile>
#include <QFileInfo>

using ui::LaunchText;
using ui::TextPicture;

namespace {

// The picture requests in drawn() and shown() share this text, one font and one colour, so the
// ratio is all that tells them apart.
const QString kText = QStringLiteral("家校通 10:45");

// Compares the metrics as well as the pixels, since a picture restored with the right image but a
// wrong origin or ascent would be placed wrongly.
bool same(const TextPicture& a, const TextPicture& b)
{
    return a.image == b.image && a.origin == b.origin && a.advance == b.advance && a.ascent == b.ascent &&
           a.descent == b.descent;
}

class LaunchTextTest : public testsupport::AppTest {
protected:
    static TextPicture drawn(double ratio = 1)
    {
        return LaunchText::draw(kText, ui::Font::boldSystemFont(30), Qt::white, ratio);
    }
    // Unlike drawn(), this goes through picture(), which may answer from the cache, so comparing
    // the two sets cached against fresh.
    static TextPicture shown(double ratio = 1)
    {
        return LaunchText::picture(kText, ui::Font::boldSystemFont(30), Qt::white, ratio);
    }
    //! What the next process starts with: nothing in memory, the files of the home.
    static void nextProcess() { platform::ResetRegistry::resetAll(); }
    // Gives an empty array when the file can't be opened, so tests that index into the bytes first
    // assert that save() succeeded.
    static QByteArray cacheFile()
    {
        QFile f(LaunchText::cachePath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static void writeCacheFile(const QByteArray& bytes)
    {
        // A failed ASSERT_TRUE leaves only this helper, not the test that called it.
        QFile f(LaunchText::cachePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
};

TEST_F(LaunchTextTest, TheNextProcessShowsTheSavedPicturesWithoutDrawing)
{
    const TextPicture one = drawn(1);
    const TextPicture two = drawn(2);
    ASSERT_FALSE(one.isNull());
    EXPECT_EQ(two.image.devicePixelRatio(), 2);
    ASSERT_TRUE(LaunchText::save());
    EXPECT_EQ(QFileInfo(LaunchText::cachePath()).permissions(),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);

    nextProcess();
    EXPECT_TRUE(same(shown(1), one));
    EXPECT_TRUE(same(shown(2), two));
    // The count starts again at zero after nextProcess(), so zero here means that both ratios came
    // from the file.
    EXPECT_EQ(LaunchText::drawnCount(), 0);
    // Text the cache does not hold is drawn.
    LaunchText::picture(QStringLiteral("其他"), ui::Font::systemFont(12), Qt::black, 1);
    EXPECT_EQ(LaunchText::drawnCount(), 1);
}

TEST_F(LaunchTextTest, ACachedPictureTheFontsDrawOtherwiseIsReplacedAndAnnounced)
{
    const TextPicture real = drawn();
    ASSERT_TRUE(LaunchText::save());
    QByteArray bytes = cacheFile();
    // Only pixel data changes, so the file still loads and hands out a wrong picture instead of
    // being rejected.
    bytes[bytes.size() - 1] = char(0xff); // the last pixel's alpha
    writeCacheFile(bytes);

    nextProcess();
    const int generation = LaunchText::generation();
    int announced = 0;
    platform::NotificationCenter::defaultCenter().addObserver(
        this, QString::fromLatin1(LaunchText::kChangedNotification), [&](const platform::Notification&) { ++announced; });
    // Must come before drawn(): the fresh drawing is what finds the difference and replaces the
    // cached picture.
    EXPECT_FALSE(same(shown(), real)); // the cache's, as it stands
    EXPECT_TRUE(same(drawn(), real));
    EXPECT_TRUE(same(shown(), real));
    EXPECT_EQ(LaunchText::generation(), generation + 1);
    // The announcement is counted only once the main queue has run.
    drain();
    EXPECT_EQ(announced, 1);
    // The observer captures a local by reference, so it has to go before the test returns.
    platform::NotificationCenter::defaultCenter().removeObserver(this);

    ASSERT_TRUE(LaunchText::save());
    nextProcess();
    EXPECT_TRUE(same(shown(), real));
    EXPECT_EQ(LaunchText::drawnCount(), 0);
}

TEST_F(LaunchTextTest, ADamagedCacheIsIgnored)
{
    const TextPicture real = drawn();
    ASSERT_TRUE(LaunchText::save());
    const QByteArray good = cacheFile();
    QByteArray otherVersion = good;
    // Adding one changes the byte whatever its value, while the length stays that of a good file.
    otherVersion[7] = char(otherVersion[7] + 1);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"truncated", good.left(good.size() / 2)},
        {"other version", otherVersion},
        {"garbage", QByteArray(good.size(), '\x7f')},
    };
    for (const auto& c : cases) {
        // Clears memory before each damaged file is written; otherwise the picture of the previous
        // case would be served and nothing drawn.
        nextProcess();
        writeCacheFile(c.bytes);
        EXPECT_TRUE(same(shown(), real)) << c.name;
        EXPECT_EQ(LaunchText::drawnCount(), 1) << c.name;
    }
}

} // namespace

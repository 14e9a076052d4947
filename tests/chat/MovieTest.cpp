#include "ChatServerTest.h"
#include "support/HomeFiles.h"

#include "platform/core/AppHome.h"
#include "platform/movie/MovieExport.h"
#include "platform/testing/TestDriver.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace chattest;
using platform::media::MovieExport;

using testsupport::writeHomeFile;

namespace {

// The head of an ISO media file: a "ftyp" box.
const QByteArray kMp4Head = QByteArray("\x00\x00\x00\x18" "ftypmp42\x00\x00\x00\x00" "mp42isom", 24);

class MovieTest : public ChatServerTest {};

TEST_F(MovieTest, ExportPassesMp4ThroughAndRefusesWhatItCannotRead)
{
    const QString m4v = writeHomeFile("clip.m4v", kMp4Head + QByteArray(100, 'x'));
    QString error;
    const QString out = MovieExport::exportToMp4Now(m4v, &error);
    EXPECT_EQ(out, MovieExport::targetPathFor(m4v));
    EXPECT_TRUE(QFile::exists(m4v)); // the source is never touched
    const QString mp4 = writeHomeFile("same.mp4", kMp4Head);
    EXPECT_EQ(MovieExport::exportToMp4Now(mp4, &error), mp4);
    const QString junk = writeHomeFile("junk.mov", "not a movie");
    EXPECT_TRUE(MovieExport::exportToMp4Now(junk, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(MovieExport::targetPathFor(junk)));
    EXPECT_TRUE(MovieExport::exportToMp4Now(QString(), &error).isEmpty());
}

TEST_F(MovieTest, APickedMovieIsSentOnlyWhenItsExportWorked)
{
    me();
    QString peerName;
    peer(&peerName);
    auto* chat = open(peerName);
    // The copies the camera's picker hands over, left in the app's tmp/.
    const auto handedOver = [] {
        return QDir(platform::AppHome::tmp()).entryList({QStringLiteral("capture-*")}, QDir::Files);
    };
    auto film = [&](const QString& path) {
        ASSERT_TRUE(filmMovie(chat, path));
        // The export runs on a worker; its answer comes through the main queue.
        platform::DispatchQueue::global().waitIdle();
        drain();
        chat->waitForRows();
    };
    film(writeHomeFile("broken.mov", "not a movie"));
    EXPECT_TRUE(rows(chat).isEmpty()); // nothing sent
    EXPECT_TRUE(ui::TestDriver::showsText(QStringLiteral("获取视频失败")));
    EXPECT_EQ(handedOver().size(), 1); // the pick is kept
    ui::TestDriver::settle(3.0);       // the hint fades before the next take

    film(writeHomeFile("clip.m4v", kMp4Head + QByteArray(2000, 'x')));
    ASSERT_TRUE(waitUntil([&] {
        chat->waitForRows();
        return !rows(chat).isEmpty();
    }));
    EXPECT_EQ(rows(chat).last(), QStringLiteral("#%1").arg(chat::kBodyVideo));
    EXPECT_EQ(handedOver().filter(QStringLiteral(".M4V")), QStringList()) << "removed after the export to MP4";
    ASSERT_TRUE(waitUntil([&] { return !peerEvents().received.empty(); }, 15000));
    EXPECT_EQ(peerEvents().received[0]->messageBodies[0].displayName, "video.mp4");
}

} // namespace

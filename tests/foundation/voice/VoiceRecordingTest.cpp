/*
 * Takes recordings through the device manager from start to the finished AMR file, including the
 * ways they can fail. A stop ends the recording, converts its WAV file to AMR and reports path and
 * whole seconds on the main thread. A stop before one second has passed reports its error at once,
 * while the recorder runs on for a further second; several tests act within that window. Nearly
 * every path ends with a look at the buffer folder and at the audio session, which must be idle
 * again.
 */
#include "VoiceFixture.h"
#include "VoiceTestFiles.h"
#include "support/SmallDisk.h"

#include "platform/audio/WavFile.h"
#include "platform/core/AppHome.h"

#include <QFile>
#include <QFileInfo>

using namespace voicetest;

namespace {

using VoiceRecording = VoiceTest;

TEST_F(VoiceRecording, RecordConvertAndPlayRoundTrip)
{
    // A home folder with Chinese characters in its path.
    platform::AppHome::setRoot(home() + QStringLiteral("/家长"));
    EXPECT_FALSE(start(QStringLiteral("176579123412345")));
    EXPECT_TRUE(manager().isRecording());
    EXPECT_EQ(session().category(), QStringLiteral("record"));
    EXPECT_TRUE(session().isActive());
    advance(2.9);
    const auto r = stop();
    EXPECT_EQ(r->calls, 1);
    EXPECT_FALSE(r->error);
    EXPECT_TRUE(r->onMainThread);
    EXPECT_EQ(r->path, TSRWDeviceManager::chatBufferFolder() + QStringLiteral("/176579123412345.amr"));
    // The length is cut to whole seconds, not rounded: 2.9 gives 2.
    EXPECT_EQ(r->seconds, 2);
    EXPECT_TRUE(r->path.contains(QStringLiteral("/家长/Library/appdata/chatbuffer/")));
    // Only the AMR file is left; 2.9 s are 145 frames of 32 bytes.
    EXPECT_EQ(bufferFiles(), QStringList{QStringLiteral("176579123412345.amr")});
    EXPECT_EQ(QFileInfo(r->path).size(), 6 + 145 * 32);
    expectIdleSession();

    const auto p = play(r->path);
    EXPECT_TRUE(manager().isPlaying());
    EXPECT_EQ(session().category(), QStringLiteral("playback"));
    EXPECT_TRUE(session().isActive());
    // The play has made a WAV file beside the AMR file.
    EXPECT_TRUE(bufferFiles().contains(QStringLiteral("176579123412345.wav")));
    // The sound lasts 145 * 0.02 = 2.9 s, so it is still running at 2.89 s and over at 2.91 s.
    advance(2.89);
    EXPECT_EQ(p->calls, 0);
    advance(0.02);
    EXPECT_EQ(p->calls, 1);
    EXPECT_FALSE(p->error);
    EXPECT_FALSE(manager().isPlaying());
    expectIdleSession();
}

TEST_F(VoiceRecording, LengthIsCheckedAgainstTheMinimum)
{
    struct Case {
        double seconds;
        int reported;
    };
    // One second is the shortest length accepted, with the limit itself included. 59.99 gives 59,
    // again by cutting.
    for (const Case c : {Case{1.0, 1}, Case{2.9, 2}, Case{59.99, 59}}) {
        const auto r = recordFor(QStringLiteral("len"), c.seconds);
        EXPECT_FALSE(r->error) << c.seconds;
        EXPECT_EQ(r->seconds, c.reported) << c.seconds;
    }
}

TEST_F(VoiceRecording, TooShortRecordingIsRefusedAtOnceAndDropped)
{
    EXPECT_FALSE(start(QStringLiteral("short")));
    // Just below the limit of one second.
    advance(0.99);
    const auto r = stop(false);
    ASSERT_EQ(r->calls, 1); // at once, not after the recorder stopped
    expectError(r->error, "error.recordTooShort", -100);
    EXPECT_TRUE(r->path.isNull());
    EXPECT_EQ(r->seconds, 0);
    // The short recording runs on for a second: a new start is refused.
    EXPECT_TRUE(manager().isRecording());
    expectError(start(QStringLiteral("next")), "error.recordStoping", -102);
    advance(1.0);
    ASSERT_TRUE(waitUntil([&] { return !manager().isRecording(); }));
    // Runs what is still queued, so that a second completion from the delayed stop would be
    // counted below.
    drain();
    EXPECT_EQ(r->calls, 1);
    EXPECT_TRUE(bufferFiles().isEmpty());
    expectIdleSession();
}

TEST_F(VoiceRecording, StartAndStopErrors)
{
    // A null name and an empty one are refused alike, before any recording begins.
    expectError(start(QString()), "error.notFound", -1);
    expectError(start(QStringLiteral("")), "error.notFound", -1);
    expectError(stop()->error, "error.recordNotBegin", -103);
    manager().asyncStopRecordingWithCompletion(nullptr); // nothing happens
    expectIdleSession();

    EXPECT_FALSE(start(QStringLiteral("first")));
    advance(0.5);
    // The refused start must not disturb the running recording: the stop below still delivers
    // first.amr, with 0.5 + 1.0 = 1.5 s reported as 1.
    expectError(start(QStringLiteral("second")), "error.recordStoping", -102);
    advance(1.0);
    const auto r = stop();
    EXPECT_FALSE(r->error);
    EXPECT_TRUE(r->path.endsWith(QStringLiteral("/first.amr")));
    EXPECT_EQ(r->seconds, 1);

    // Stopped again while a too-short stop waits: the second stop takes the
    // recording, the delayed one leaves it alone.
    EXPECT_FALSE(start(QStringLiteral("twice")));
    advance(0.5);
    expectError(stop(false)->error, "error.recordTooShort", -100);
    // The recording is now 1.1 s long and passes the minimum. The delayed stop would fall due at
    // 1.5 s, still ahead.
    advance(0.6);
    const auto second = stop();
    EXPECT_FALSE(second->error);
    EXPECT_EQ(second->seconds, 1);
    // Moves the clock to 2.1 s, past the delayed stop, which must neither remove the finished file
    // nor touch the session.
    advance(1);
    drain();
    EXPECT_TRUE(QFile::exists(second->path));
    expectIdleSession();
}

TEST_F(VoiceRecording, RecorderFailuresCompleteOnceWithAnError)
{
    // This failure is reported by the start itself.
    platform::audio::HeadlessAudio::setNextRecorderCreationFails(true);
    expectError(start(QStringLiteral("a")), "error.initRecorderFail", -1);
    expectIdleSession();

    // Here the start succeeds and the failure shows up at the stop; recordFor itself expects a
    // start without error.
    platform::audio::HeadlessAudio::setNextRecordingFails(true);
    const auto r = recordFor(QStringLiteral("b"), 2);
    drain();
    EXPECT_EQ(r->calls, 1);
    expectError(r->error, "error.initRecorderFail", -1);
    EXPECT_TRUE(r->path.isNull());
    EXPECT_TRUE(bufferFiles().isEmpty());
    expectIdleSession();
}

TEST_F(VoiceRecording, ARecordingTheDiskCannotHoldFailsAndLeavesTheOtherVoiceFiles)
{
    SCHOOLHOME_ON_SMALL_DISK();
    testsupport::SmallDisk disk(home());
    ASSERT_TRUE(disk.mounted()) << disk.error().toStdString();
    // Recorded while there is still room, to show afterwards that a failed recording leaves other
    // files alone.
    const auto kept = recordFor(QStringLiteral("kept"), 2);
    ASSERT_FALSE(kept->error);
    QFile keptFile(kept->path);
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
    const QByteArray voice = keptFile.readAll();
    keptFile.close();
    ASSERT_TRUE(disk.fill());

    const auto full = recordFor(QStringLiteral("full"), 3);
    drain();
    EXPECT_EQ(full->calls, 1);
    // Code -1 stands for a failure of the recording itself; a failed conversion has the same key
    // with -101.
    expectError(full->error, "error.initRecorderFail", -1);
    EXPECT_TRUE(full->path.isNull());
    EXPECT_EQ(bufferFiles(), QStringList{"kept.amr"}) << "no part of the failed recording is left";
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
    // Compares the content too, since a file of the right name could still have been cut or
    // overwritten.
    EXPECT_EQ(keptFile.readAll(), voice);
    keptFile.close();
    expectIdleSession();

    disk.release();
    // The failure must not stick: once there is room, the same manager records again.
    const auto again = recordFor(QStringLiteral("again"), 2);
    EXPECT_FALSE(again->error);
    EXPECT_TRUE(bufferFiles().contains(QStringLiteral("again.amr")));
}

TEST_F(VoiceRecording, FailedConversionReportsAnErrorAndKeepsTheWav)
{
    // A folder where the AMR file should go makes the conversion fail.
    QDir().mkpath(TSRWDeviceManager::chatBufferFolder() + QStringLiteral("/c.amr"));
    const auto r = recordFor(QStringLiteral("c"), 2);
    EXPECT_EQ(r->calls, 1);
    expectError(r->error, "error.initRecorderFail", -101);
    EXPECT_TRUE(r->path.isNull());
    // The WAV file is the only copy of the sound when no AMR file could be made. The folder c.amr
    // is not in this list, which holds files alone.
    EXPECT_TRUE(bufferFiles().contains(QStringLiteral("c.wav")));
    platform::audio::WavInfo info;
    ASSERT_EQ(platform::audio::readWavFile(TSRWDeviceManager::chatBufferFolder() + QStringLiteral("/c.wav"), &info),
              platform::audio::WavStatus::Ok);
    // 2 s * 8000 samples * 2 bytes = 32000, so the whole recording is in the kept file.
    EXPECT_EQ(info.dataSize, 32000u);
    expectIdleSession();
}

TEST_F(VoiceRecording, CancelDropsTheFileAndIdlesTheSession)
{
    EXPECT_FALSE(start(QStringLiteral("cancel")));
    advance(3);
    manager().cancelCurrentRecording();
    EXPECT_TRUE(bufferFiles().isEmpty());
    expectIdleSession();
    // After a cancel there is no recording left to stop, just as if none had been started.
    expectError(stop()->error, "error.recordNotBegin", -103);

    // A cancel in the second after a too-short stop: the next recording is
    // not stopped by the earlier one's delayed stop.
    EXPECT_FALSE(start(QStringLiteral("short")));
    advance(0.2);
    // Leaves a delayed stop pending, due one second from here.
    stop(false);
    manager().cancelCurrentRecording();
    EXPECT_FALSE(start(QStringLiteral("kept")));
    // Goes past the moment the earlier delayed stop was due, while the new recording is running.
    advance(1.5);
    drain();
    EXPECT_TRUE(manager().isRecording());
    const auto r = stop();
    EXPECT_FALSE(r->error);
    EXPECT_EQ(r->seconds, 1);
    // The list is exact: the cancelled recording has left neither a WAV nor an AMR file.
    EXPECT_EQ(bufferFiles(), QStringList{QStringLiteral("kept.amr")});
}

TEST_F(VoiceRecording, SessionStateIsKeptOnlyWhenActivationWorks)
{
    // Sets the starting point for the failures below: category playback, session active.
    EXPECT_FALSE(manager().setupAudioSessionCategory(TSAudioSessionModePlayback, true));
    EXPECT_EQ(manager().currentCategory(), QStringLiteral("playback"));
    EXPECT_TRUE(manager().currentActive());

    session().setActivationFailsForTesting(true);
    // Going from active to inactive needs the activation call, which now fails. The manager must
    // go on reporting the earlier state, both flag and category.
    expectError(manager().setupAudioSessionCategory(TSAudioSessionModeAmbient, false), "error.initPlayerFail", -1);
    EXPECT_TRUE(manager().currentActive());
    EXPECT_EQ(manager().currentCategory(), QStringLiteral("playback"));
    // No change of the active state: only the category is set, and it works.
    EXPECT_FALSE(manager().setupAudioSessionCategory(TSAudioSessionModeRecord, true));
    EXPECT_EQ(manager().currentCategory(), QStringLiteral("record"));

    session().setActivationFailsForTesting(false);
    EXPECT_FALSE(manager().setupAudioSessionCategory(TSAudioSessionModeAmbient, false));
    EXPECT_FALSE(manager().currentActive());
    EXPECT_FALSE(session().isActive());
    // Other apps' sound can resume only if they are told that this session has ended.
    EXPECT_TRUE(session().lastDeactivationNotifiedOthers());
    // Any other mode value is idle.
    EXPECT_FALSE(manager().setupAudioSessionCategory(static_cast<TSAudioSessionMode>(7), false));
    EXPECT_EQ(session().category(), QStringLiteral("ambient"));
}

} // namespace

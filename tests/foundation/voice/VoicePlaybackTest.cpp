/*
 * Plays voice files through the device manager and checks when the completion comes, with what
 * error, and what is left in the buffer folder. An AMR file is first converted to a WAV file
 * beside it, which later plays use again. The fixture makes each AMR file from a tone with the
 * manager's own conversion. Tests then advance the clock past the end of the sound, since a
 * completion that should have been dropped shows up only then.
 */
#include "VoiceFixture.h"
#include "VoiceTestFiles.h"

#include "foundation/voice/AmrFileCodec.h"

#include <QFile>
#include <QFileInfo>

using namespace voicetest;

namespace {

class VoicePlayback : public VoiceTest {
protected:
    //! A received voice file of `frames` frames (0.02 s each) in the buffer folder.
    QString voiceFile(const QString& name, int frames)
    {
        const QString folder = TSRWDeviceManager::chatBufferFolder();
        QDir().mkpath(folder);
        writeFile(folder + QStringLiteral("/src.wav"), wavFile(tone(frames * 160)));
        const QString amr = folder + QLatin1Char('/') + name + QStringLiteral(".amr");
        EXPECT_TRUE(manager().convertWAV(folder + QStringLiteral("/src.wav"), amr));
        // With the source gone, no WAV file lies beside the new AMR file, and the first play has
        // to convert.
        QFile::remove(folder + QStringLiteral("/src.wav"));
        return amr;
    }
    // Swaps the last three letters and keeps the dot: "v.amr" becomes "v.wav".
    QString wavOf(const QString& amr) { return amr.left(amr.size() - 3) + QStringLiteral("wav"); }
};

TEST_F(VoicePlayback, KeptWavIsReusedAndABrokenOneRebuilt)
{
    const QString amr = voiceFile(QStringLiteral("v"), 50);
    auto p = play(amr);
    // 50 frames of 0.02 s last exactly 1 s.
    advance(1.0);
    ASSERT_EQ(p->calls, 1);
    EXPECT_FALSE(p->error);
    const QByteArray made = readFile(wavOf(amr));
    EXPECT_EQ(made.size(), 48 + 16000);

    // Second play: no conversion runs, even with the AMR file gone.
    QFile::remove(amr);
    p = play(amr);
    advance(1.0);
    EXPECT_EQ(p->calls, 1);
    EXPECT_FALSE(p->error);

    // A kept WAV file without frames (an old failed conversion) is made again.
    const QString amr2 = voiceFile(QStringLiteral("w"), 10);
    // The first 48 bytes are a bare header, the same size the decoder writes for a stream without
    // frames.
    writeFile(wavOf(amr2), made.left(48));
    p = play(amr2);
    // Read before the clock moves: the conversion is finished when play returns. 10 frames * 320
    // bytes = 3200.
    EXPECT_EQ(readFile(wavOf(amr2)).size(), 48 + 3200);
    advance(0.2);
    EXPECT_EQ(p->calls, 1);
    EXPECT_FALSE(p->error);
}

TEST_F(VoicePlayback, UnplayableFilesFailWithTheConversionError)
{
    const QString folder = TSRWDeviceManager::chatBufferFolder();
    QDir().mkpath(folder);
    writeFile(folder + QStringLiteral("/empty.amr"), "#!AMR\n");
    writeFile(folder + QStringLiteral("/junk.amr"), "<html>not found</html>");
    // Three ways to have no sound: no file, a valid magic without frames, and content that is not
    // AMR.
    for (const QString& name : {QStringLiteral("missing.amr"), QStringLiteral("empty.amr"), QStringLiteral("junk.amr")}) {
        const auto p = play(folder + QLatin1Char('/') + name);
        // The completion comes within the call, with no advance of the clock.
        ASSERT_EQ(p->calls, 1) << name.toStdString();
        expectError(p->error, "error.initRecorderFail", -101);
        // No broken WAV file is left behind for the next play to reuse.
        EXPECT_FALSE(QFile::exists(wavOf(folder + QLatin1Char('/') + name))) << name.toStdString();
        expectIdleSession();
    }
    EXPECT_FALSE(manager().convertAMR(folder + QStringLiteral("/empty.amr"), folder + QStringLiteral("/e.wav")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/e.wav")));
}

TEST_F(VoicePlayback, NewPlayAndStopDropTheOldCompletion)
{
    const QString a = voiceFile(QStringLiteral("a"), 100);
    const QString b = voiceFile(QStringLiteral("b"), 50);
    const auto first = play(a);
    advance(0.5);
    const auto second = play(b);
    EXPECT_TRUE(manager().isPlaying());
    EXPECT_EQ(session().category(), QStringLiteral("playback"));
    // Long enough for both sounds: the first had 1.5 s left and the second lasts 1 s, so a
    // completion kept from the first would have fired by now.
    advance(3);
    EXPECT_EQ(first->calls, 0);
    EXPECT_EQ(second->calls, 1);

    const auto third = play(a);
    advance(0.5);
    manager().stopPlaying();
    EXPECT_FALSE(manager().isPlaying());
    expectIdleSession();
    advance(3);
    EXPECT_EQ(third->calls, 0);

    // Stopping without the session change leaves it as playback.
    const auto fourth = play(a);
    // Passing false ends the sound and drops its completion but leaves the session active, where
    // stopPlaying above also made it idle.
    manager().stopPlayingWithChangeCategory(false);
    EXPECT_TRUE(session().isActive());
    advance(3);
    EXPECT_EQ(fourth->calls, 0);
}

TEST_F(VoicePlayback, PlayerFailuresCompleteOnceWithAnError)
{
    using platform::audio::HeadlessPlayback;
    const QString amr = voiceFile(QStringLiteral("f"), 50);
    // Both outcomes strike after the player has been created. The second round plays the WAV file
    // kept from the first.
    for (HeadlessPlayback outcome : {HeadlessPlayback::Fails, HeadlessPlayback::DecodeError}) {
        platform::audio::HeadlessAudio::setNextPlayback(outcome);
        const auto p = play(amr);
        advance(3);
        EXPECT_EQ(p->calls, 1);
        expectError(p->error, "error.palyFail", -1);
        expectIdleSession();
    }
    // A kept "WAV" file the player cannot take.
    const QString bad = voiceFile(QStringLiteral("g"), 10);
    // The file has sound data, so it is not rebuilt like a bare header, but it claims 24 bits a
    // sample. The player cannot be created, and the error comes at once with a key of its own.
    writeFile(wavOf(bad), wavFile(tone(1600), 1, 24));
    const auto p = play(bad);
    EXPECT_EQ(p->calls, 1);
    expectError(p->error, "error.initPlayerFail", -1);
    expectIdleSession();
}

} // namespace

/*
 * Runs the recorder, player, session, system sounds and proximity sensor without sound hardware,
 * on the headless backend, with time moved on by advance() instead of waiting. The fixture picks
 * that backend and resets the shared state before a test body starts, because the session, sounds
 * and sensor are reached through statics that outlive a test. Its record() helper makes the WAV
 * files that the recorder and player tests then examine. Failures and playback outcomes are armed
 * on HeadlessAudio before the call that is to meet them. The last two tests switch the backend
 * itself and end by forcing Headless again.
 */
#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioPlayer.h"
#include "platform/audio/AudioRecorder.h"
#include "platform/audio/AudioResources.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/DeviceModule_p.h"
#include "platform/audio/HeadlessAudio.h"
#include "platform/audio/ProximitySensor.h"
#include "platform/audio/SystemSound.h"
#include "platform/audio/WavFile.h"
#include "platform/services/ServiceSettings.h"
#include "platform/core/RunLoop.h"
#include "support/AppTest.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <atomic>

using namespace platform::audio;

namespace {

class HeadlessAudioTest : public testsupport::AppTest {
protected:
    // The base set-up has to run first, since the folder for the test's files is placed under
    // home().
    void SetUp() override
    {
        AppTest::SetUp();
        setBackend(Backend::Headless);
        HeadlessAudio::resetForTesting();
        AudioSession::sharedInstance().resetForTesting();
        SystemSound::resetForTesting();
        ProximitySensor::resetForTesting();
        // The name is not ASCII, so the files opened below it also exercise path conversion to the
        // file system's encoding.
        dir = home() + QStringLiteral("/录音");
        QDir().mkpath(dir);
    }
    // The resets come before the base class tears down, in reverse of SetUp. By now the test body
    // has returned, and the completion callbacks it registered captured its locals by reference.
    void TearDown() override
    {
        SystemSound::resetForTesting();
        ProximitySensor::resetForTesting();
        AppTest::TearDown();
    }

    //! Records `seconds` of platform-clock time and waits for the end report.
    struct Recorded {
        bool reported = false;
        bool ok = false;
        // Starts as true so that a report which did not arrive cannot satisfy the caller's
        // EXPECT_FALSE.
        bool onMainThread = true;
    };
    // Records on the platform clock and blocks until the end report arrives from the other thread.
    // If no recorder can be created it returns the defaults, with reported and ok both false.
    Recorded record(const QString& path, double seconds)
    {
        auto recorder = AudioRecorder::create(path, RecorderSettings{});
        EXPECT_TRUE(recorder);
        // EXPECT_TRUE does not leave the function, and a gtest ASSERT cannot be used in one that
        // returns a value, so null needs its own way out.
        if (!recorder)
            return {};
        auto result = std::make_shared<Recorded>();
        // Atomic because the callback sets it off the main thread while this thread polls it.
        std::atomic<bool> done{false};
        recorder->setEvents({[&, result](bool ok) {
                                 result->ok = ok;
                                 result->onMainThread = platform::MainQueue::isMainThread();
                                 result->reported = true;
                                 // Stored last: once the waiting thread sees true, the three
                                 // fields written before it are visible too.
                                 done = true;
                             },
                             {}});
        recorder->record();
        // The clock has to move between record() and stop(), because the length of the recording
        // is the platform time that passes between them.
        advance(seconds);
        recorder->stop();
        EXPECT_TRUE(waitUntil([&] { return done.load(); }));
        return *result;
    }

    QString dir;
};

TEST_F(HeadlessAudioTest, RecorderWritesTheElapsedTimeAndReportsOffTheUiThread)
{
    const QString path = dir + QStringLiteral("/a.wav");
    const Recorded r = record(path, 2.5);
    EXPECT_TRUE(r.reported);
    EXPECT_TRUE(r.ok);
    EXPECT_FALSE(r.onMainThread);
    WavInfo info;
    ASSERT_EQ(readWavFile(path, &info), WavStatus::Ok);
    EXPECT_EQ(info.format, (WavFormat{1, 1, 8000, 16}));
    // 2.5 s at 8000 samples a second is 20000 samples, and at two bytes each the data chunk holds
    // 40000 bytes.
    EXPECT_EQ(info.dataSize, 2u * 20000);
}

TEST_F(HeadlessAudioTest, RecorderFailuresAreReported)
{
    // The file is there, with no samples, from creation on.
    auto recorder = AudioRecorder::create(dir + QStringLiteral("/b.wav"), RecorderSettings{});
    ASSERT_TRUE(recorder);
    WavInfo info;
    ASSERT_EQ(readWavFile(dir + QStringLiteral("/b.wav"), &info), WavStatus::Ok);
    EXPECT_EQ(info.dataSize, 0u);

    // The parent folder does not exist; create() must return null and not make the folder itself.
    EXPECT_FALSE(AudioRecorder::create(dir + QStringLiteral("/missing/x.wav"), RecorderSettings{}));
    RecorderSettings aac;
    aac.formatID = QStringLiteral("aac ");
    EXPECT_FALSE(AudioRecorder::create(dir + QStringLiteral("/c.wav"), aac));
    // The armed failure is used up by one creation: the first create() below returns null, and the
    // second, with the same path and settings, succeeds.
    HeadlessAudio::setNextRecorderCreationFails(true);
    EXPECT_FALSE(AudioRecorder::create(dir + QStringLiteral("/c.wav"), RecorderSettings{}));
    EXPECT_TRUE(AudioRecorder::create(dir + QStringLiteral("/c.wav"), RecorderSettings{}));

    // Unlike a failed creation, this failure shows up late: record() still gets a recorder, and
    // the error arrives as ok == false in the end report.
    HeadlessAudio::setNextRecordingFails(true);
    const Recorded r = record(dir + QStringLiteral("/d.wav"), 1);
    EXPECT_TRUE(r.reported);
    EXPECT_FALSE(r.ok);
}

TEST_F(HeadlessAudioTest, DeletedRecordingLeavesNoFile)
{
    const QString path = dir + QStringLiteral("/e.wav");
    auto recorder = AudioRecorder::create(path, RecorderSettings{});
    ASSERT_TRUE(recorder);
    bool reported = false;
    recorder->setEvents({[&](bool) { reported = true; }, {}});
    recorder->record();
    advance(3);
    recorder->deleteRecording();
    EXPECT_FALSE(QFile::exists(path));
    recorder->stop(); // too late: nothing is written or reported
    // Lets background work finish and then drains what it may have queued, so that a late write or
    // report would happen before the checks below.
    platform::DispatchQueue::global().waitIdle();
    drain();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(reported);

    // Deleted while the file is being finished: whichever comes first, no
    // file is left.
    for (int i = 0; i < 20; ++i) {
        auto again = AudioRecorder::create(path, RecorderSettings{});
        again->record();
        advance(1);
        // There is no wait between stop() and deleteRecording(), so the two compete; twenty rounds
        // give the scheduler a chance to produce both orders.
        again->stop();
        again->deleteRecording();
        // Without this wait a finishing step still in progress could create the file after the
        // check had passed.
        platform::DispatchQueue::global().waitIdle();
        ASSERT_FALSE(QFile::exists(path)) << i;
    }
}

TEST_F(HeadlessAudioTest, MeterFollowsTheRecording)
{
    auto recorder = AudioRecorder::create(dir + QStringLiteral("/m.wav"), RecorderSettings{});
    recorder->updateMeters();
    // Before recording starts the meter must read -160, not 0, which would be full scale on a
    // decibel meter.
    EXPECT_EQ(recorder->peakPowerForChannel(0), -160);
    recorder->record();
    HeadlessAudio::setRecordingPeakPower(-20);
    recorder->updateMeters();
    EXPECT_EQ(recorder->peakPowerForChannel(0), -20);
    advance(0.5);
    EXPECT_DOUBLE_EQ(recorder->currentTime(), 0.5);
}

// Plays one two-second file with three armed outcomes and checks the moment of the report to
// within 0.01 s. The decode error is expected halfway, at 1 s; the other two at the full 2 s.
TEST_F(HeadlessAudioTest, PlayerWaitsTheFileDurationAndReportsTheOutcome)
{
    const QString path = dir + QStringLiteral("/p.wav");
    record(path, 2);
    struct Case {
        HeadlessPlayback outcome;
        double endsAfter;
        const char* report;
    };
    for (const Case& c : {Case{HeadlessPlayback::Finishes, 2, "finished 1"}, Case{HeadlessPlayback::Fails, 2, "finished 0"},
                          Case{HeadlessPlayback::DecodeError, 1, "decode error"}}) {
        auto player = AudioPlayer::create(path);
        ASSERT_TRUE(player);
        EXPECT_DOUBLE_EQ(player->duration(), 2);
        QString report;
        // The bool is formatted as a number, so success gives "finished 1" and failure "finished
        // 0", as in the table.
        player->setEvents({[&](bool ok) { report = QStringLiteral("finished %1").arg(ok); },
                           [&](const QString&) { report = QStringLiteral("decode error"); }});
        // Has to be set before play(), since it applies to the next playback that starts.
        HeadlessAudio::setNextPlayback(c.outcome);
        player->play();
        EXPECT_TRUE(player->isPlaying());
        // For a two-second case this stops at 1.99 s, where no report may have come yet; the next
        // 0.01 s must bring it.
        advance(c.endsAfter - 0.01);
        EXPECT_TRUE(report.isEmpty());
        advance(0.01);
        EXPECT_EQ(report, QString::fromLatin1(c.report));
        EXPECT_FALSE(player->isPlaying());
    }
    // A stopped player reports nothing.
    auto player = AudioPlayer::create(path);
    bool reported = false;
    player->setEvents({[&](bool) { reported = true; }, {}});
    player->play();
    // The advance that follows goes to 3 s, past the 2 s end, so a completion still scheduled
    // would fire and be caught.
    player->stop();
    advance(3);
    EXPECT_FALSE(reported);
}

TEST_F(HeadlessAudioTest, PlayerRefusesWhatIsNoPcmWav)
{
    QString error;
    EXPECT_FALSE(AudioPlayer::create(dir + QStringLiteral("/none.wav"), &error));
    EXPECT_FALSE(error.isEmpty());
    QFile f(dir + QStringLiteral("/junk.wav"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!AMR\n not a wave file at all");
    // Closing flushes the buffered bytes, so create() is refused for the content and not for an
    // empty file.
    f.close();
    EXPECT_FALSE(AudioPlayer::create(f.fileName()));
}

TEST_F(HeadlessAudioTest, SessionKeepsItsStateAndCanBeMadeToFail)
{
    AudioSession& s = AudioSession::sharedInstance();
    EXPECT_EQ(s.category(), QStringLiteral("ambient"));
    // An unknown category is turned down with false; the valid one that follows is accepted.
    EXPECT_FALSE(s.setCategory(QStringLiteral("karaoke")));
    EXPECT_TRUE(s.setCategory(QStringLiteral("record")));
    EXPECT_TRUE(s.setActive(true));
    EXPECT_TRUE(s.isActive());
    s.setActivationFailsForTesting(true);
    QString error;
    // The forced failure covers deactivation as well: the call returns false with an error text,
    // and the session stays active.
    EXPECT_FALSE(s.setActive(false, true, &error));
    EXPECT_TRUE(s.isActive());
    EXPECT_FALSE(error.isEmpty());
    bool granted = false;
    s.requestRecordPermission([&](bool g) { granted = g; });
    // Checked with no wait, so the headless session must call back before
    // requestRecordPermission() returns.
    EXPECT_TRUE(granted);
    // A refused microphone is a setting.
    platform::ServiceSettings::set(platform::ServiceSettings::kMediaMicrophone, QStringLiteral("denied"));
    s.requestRecordPermission([&](bool g) { granted = g; });
    EXPECT_FALSE(granted);
    // Replaces the refusal with a null string, so that "denied" does not stay behind in the
    // setting.
    platform::ServiceSettings::set(platform::ServiceSettings::kMediaMicrophone, QString());
}

TEST_F(HeadlessAudioTest, SystemSoundCompletesAfterItsLengthAndVibrationIsLogged)
{
    const QString sound = pathForSound(QStringLiteral("Tessaro"), QStringLiteral("in"), QStringLiteral("wav"));
    ASSERT_FALSE(sound.isNull());
    EXPECT_TRUE(pathForSound(QStringLiteral("Tessaro"), QStringLiteral("in"), QStringLiteral("caf")).isNull());
    // A name that climbs out of the sound folder gives null, just like a missing file.
    EXPECT_TRUE(pathForSound(QStringLiteral("../Tessaro"), QStringLiteral("in"), QStringLiteral("wav")).isNull());

    const SystemSound::SoundID id = SystemSound::create(sound);
    ASSERT_NE(id, 0u);
    // An id of 0 means that no sound was created, which is why the valid id above is compared with
    // 0.
    EXPECT_EQ(SystemSound::create(dir + QStringLiteral("/none.wav")), 0u);
    int completions = 0;
    SystemSound::addCompletion(id, [&](SystemSound::SoundID played) {
        ++completions;
        // Disposes of the sound inside its own completion, so the playing code must cope with the
        // id vanishing during the call. The live count of 0 below depends on this.
        SystemSound::dispose(played);
    });
    SystemSound::play(id);
    // play() must return before the completion runs; the callback comes once the clock has moved.
    EXPECT_EQ(completions, 0);
    advance(0.3);
    EXPECT_EQ(completions, 1);
    EXPECT_EQ(SystemSound::liveSoundsForTesting(), 0);

    int vibrations = 0;
    SystemSound::addCompletion(SystemSound::kVibrate, [&](SystemSound::SoundID) { ++vibrations; });
    SystemSound::play(SystemSound::kVibrate);
    advance(1);
    EXPECT_EQ(vibrations, 1);
    EXPECT_TRUE(logged(QStringLiteral("vibrate")));
    // The log of played ids keeps the order of play and still holds id, although that sound has
    // been disposed of.
    EXPECT_EQ(SystemSound::playedForTesting(), (QList<SystemSound::SoundID>{id, SystemSound::kVibrate}));
}

TEST_F(HeadlessAudioTest, ProximitySensorIsAbsentUnlessATestGivesOne)
{
    const QString name = QString::fromLatin1(ProximitySensor::kStateDidChangeNotification);
    ProximitySensor::setMonitoringEnabled(true);
    // With no sensor the request to monitor has no effect, and reading the flag back is how a
    // caller finds that out.
    EXPECT_FALSE(ProximitySensor::isMonitoringEnabled());
    ProximitySensor::setStateForTesting(true);
    EXPECT_FALSE(postedNames().contains(name));

    // The order matters: the sensor must exist before monitoring can be enabled, and monitoring
    // must be on before a state change is posted.
    ProximitySensor::setAvailableForTesting(true);
    ProximitySensor::setMonitoringEnabled(true);
    ProximitySensor::setStateForTesting(true);
    EXPECT_TRUE(ProximitySensor::proximityState());
    EXPECT_EQ(postedNames().count(name), 1);
    ProximitySensor::setStateForTesting(true); // no change, no post
    EXPECT_EQ(postedNames().count(name), 1);
    ProximitySensor::setMonitoringEnabled(false);
    // The last state set was true, yet it reads false once monitoring is off, so a stale "near"
    // cannot linger.
    EXPECT_FALSE(ProximitySensor::proximityState());
}

TEST_F(HeadlessAudioTest, DeviceBackendWithoutDevicesFailsCleanly)
{
    // The device backend's module is built beside the tests and speaks the seam.
    QString loadError;
    device::Devices* devices = device::devices(&loadError);
    ASSERT_NE(devices, nullptr) << qPrintable(loadError);
    if (devices->hasDefaultInput() || devices->hasDefaultOutput())
        GTEST_SKIP() << "this machine has audio devices";
    const QString wav = dir + QStringLiteral("/d.wav");
    // Recorded while the headless backend is still in force, so the player gets a valid file and
    // its failure can be put down to the missing output.
    record(wav, 1);
    setBackend(Backend::Device);
    QString error;
    EXPECT_FALSE(AudioRecorder::create(dir + QStringLiteral("/r.wav"), RecorderSettings{}, &error));
    EXPECT_EQ(error, QStringLiteral("no audio input"));
    EXPECT_FALSE(AudioPlayer::create(wav, &error));
    EXPECT_EQ(error, QStringLiteral("no audio output"));
    setBackend(Backend::Headless);
}

// A backend set by hand is returned as it is, even Device on a machine without audio. Passing
// nullopt withdraws the choice, and the environment variable then decides.
TEST(AudioBackend, ForcedBackendWinsOverDetection)
{
    setBackend(Backend::Device);
    EXPECT_EQ(currentBackend(), Backend::Device);
    setBackend(Backend::Headless);
    EXPECT_EQ(currentBackend(), Backend::Headless);
    qputenv(kBackendEnvironmentVariable, "headless");
    setBackend(std::nullopt);
    EXPECT_EQ(currentBackend(), Backend::Headless);
    qunsetenv(kBackendEnvironmentVariable);
    // Forced again because the test left the choice open, and the variable that answered for it is
    // gone.
    setBackend(Backend::Headless);
}

} // namespace

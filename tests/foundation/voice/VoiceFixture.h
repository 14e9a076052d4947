/*
 * Gives the voice tests a common fixture on the headless audio backend and helpers that turn the
 * device manager's callbacks into plain results. The audio parts and the manager are shared
 * instances, so they are reset both before and after each test. Recording and playing follow the
 * test's clock: a test starts something, advances the time, then reads the result object. Results
 * of stop and play are shared pointers, because their completions may come after the helper has
 * returned.
 */
#pragma once

#include "foundation/voice/TSRWDeviceManager.h"
#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/HeadlessAudio.h"
#include "platform/audio/ProximitySensor.h"
#include "platform/audio/SystemSound.h"
#include "platform/core/RunLoop.h"
#include "support/AppTest.h"

#include <QDir>

#include <optional>

namespace voicetest {

//! A fresh device manager on the headless audio backend.
class VoiceTest : public testsupport::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        platform::audio::setBackend(platform::audio::Backend::Headless);
        resetAudio();
    }
    void TearDown() override
    {
        // The audio state is reset while the base fixture is still set up; SetUp goes the other
        // way round.
        resetAudio();
        AppTest::TearDown();
    }
    static void resetAudio()
    {
        platform::audio::HeadlessAudio::resetForTesting();
        platform::audio::AudioSession::sharedInstance().resetForTesting();
        platform::audio::SystemSound::resetForTesting();
        platform::audio::ProximitySensor::resetForTesting();
        // The manager comes last, so that it starts from audio parts that are already reset.
        TSRWDeviceManager::sharedInstance().resetForTesting();
    }

    TSRWDeviceManager& manager() { return TSRWDeviceManager::sharedInstance(); }
    platform::audio::AudioSession& session() { return platform::audio::AudioSession::sharedInstance(); }

    struct StopResult {
        int calls = 0;
        QString path;
        // -1 means that no completion has come; a refused short recording reports 0.
        int seconds = -1;
        TSOptionalError error;
        bool onMainThread = false;
    };

    //! Starts a recording; the error of the start, if any.
    TSOptionalError start(const QString& name)
    {
        TSOptionalError result;
        int calls = 0;
        manager().asyncStartRecordingWithFileName(name, [&](const TSOptionalError& e) {
            result = e;
            ++calls;
        });
        // The start must complete exactly once before the call returns. The callback refers to
        // locals of this function, so a later call would write to variables that are gone.
        EXPECT_EQ(calls, 1);
        return result;
    }

    //! Stops and waits for the completion (it may come at once).
    std::shared_ptr<StopResult> stop(bool wait = true)
    {
        auto r = std::make_shared<StopResult>();
        // The callback holds its own reference to the result. With wait false the test may go on,
        // or even drop the result, before a completion arrives.
        manager().asyncStopRecordingWithCompletion([r](const QString& path, int seconds, const TSOptionalError& e) {
            ++r->calls;
            r->path = path;
            r->seconds = seconds;
            r->error = e;
            r->onMainThread = platform::MainQueue::isMainThread();
        });
        if (wait) {
            EXPECT_TRUE(waitUntil([&] { return r->calls > 0; }));
        }
        return r;
    }

    //! Records `seconds` of platform-clock time into `name`.
    std::shared_ptr<StopResult> recordFor(const QString& name, double seconds)
    {
        EXPECT_FALSE(start(name));
        advance(seconds);
        return stop();
    }

    struct PlayResult {
        int calls = 0;
        TSOptionalError error;
    };
    // Does not wait: the caller advances the clock and watches calls, which would also show a
    // second completion.
    std::shared_ptr<PlayResult> play(const QString& amrPath)
    {
        auto r = std::make_shared<PlayResult>();
        manager().asyncPlayingWithPath(amrPath, [r](const TSOptionalError& e) {
            ++r->calls;
            r->error = e;
        });
        return r;
    }

    QStringList bufferFiles() const
    {
        // Files alone are listed, sorted by name, so that a test can compare the whole list; a
        // folder of the same name would not show up.
        return QDir(TSRWDeviceManager::chatBufferFolder()).entryList(QDir::Files, QDir::Name);
    }
    void expectIdleSession()
    {
        EXPECT_EQ(session().category(), QStringLiteral("ambient"));
        EXPECT_FALSE(session().isActive());
        EXPECT_FALSE(manager().isRecording());
    }
};

inline void expectError(const TSOptionalError& e, const char* key, int code)
{
    // Stops this helper before the empty optional is read. The calling test still goes on.
    ASSERT_TRUE(e.has_value()) << key;
    EXPECT_EQ(e->key, QString::fromLatin1(key));
    EXPECT_EQ(e->code, code);
    EXPECT_FALSE(e->text.isEmpty());
}

} // namespace voicetest

#include "platform/audio/SystemSound.h"

#include "platform/audio/AudioBackend.h"
#include "platform/audio/DeviceModule_p.h"
#include "platform/audio/WavFile.h"
#include "platform/core/Log.h"
#include "platform/core/ResetRegistry.h"
#include "platform/core/RunLoop.h"

#include <QFile>
#include <QTemporaryFile>
#include <QUrl>

#include <map>
#include <memory>

namespace platform::audio {
namespace {

struct Sound {
    QString path;
    double duration = 0;
    SystemSound::Completion completion;
    std::unique_ptr<device::Effect> effect;
};

struct Registry {
    std::map<SystemSound::SoundID, Sound> sounds;
    SystemSound::SoundID next = 1000;
    QList<SystemSound::SoundID> played;
    SystemSound::Completion vibrateCompletion;
};

Registry& registry()
{
    static Registry r;
    return r;
}

//! Duration of a WAV file given by path or resource; negative when unreadable.
double wavDuration(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray bytes = file.read(1 << 20);
    // The chunk walker reads standard C streams; resources are copied to memory first.
    std::FILE* f = fmemopen(const_cast<char*>(bytes.constData()), std::size_t(bytes.size()), "rb");
    if (!f)
        return -1;
    WavInfo info;
    const WavStatus status = readWavHeader(f, &info);
    std::fclose(f);
    if (status != WavStatus::Ok || !info.hasFormat || info.format.byteRate() == 0)
        return -1;
    return info.durationSeconds();
}

void finished(SystemSound::SoundID id)
{
    Registry& r = registry();
    if (id == SystemSound::kVibrate) {
        if (auto call = r.vibrateCompletion)
            call(id);
        return;
    }
    const auto it = r.sounds.find(id);
    if (it == r.sounds.end())
        return;
    if (auto call = it->second.completion)
        call(id); // may dispose the sound
}

} // namespace

SystemSound::SoundID SystemSound::create(const QString& path)
{
    const double duration = wavDuration(path);
    if (duration < 0)
        return 0;
    Registry& r = registry();
    const SoundID id = r.next++;
    Sound& sound = r.sounds[id];
    sound.path = path;
    sound.duration = duration;
    return id;
}

void SystemSound::addCompletion(SoundID id, Completion completion)
{
    Registry& r = registry();
    if (id == kVibrate) {
        r.vibrateCompletion = std::move(completion);
        return;
    }
    const auto it = r.sounds.find(id);
    if (it != r.sounds.end())
        it->second.completion = std::move(completion);
}

void SystemSound::removeCompletion(SoundID id)
{
    addCompletion(id, {});
}

void SystemSound::play(SoundID id)
{
    Registry& r = registry();
    if (id == kVibrate) {
        r.played << id;
        log(QStringLiteral("vibrate"));
        MainQueue::after(0.4, [] { finished(kVibrate); });
        return;
    }
    const auto it = r.sounds.find(id);
    if (it == r.sounds.end())
        return;
    r.played << id;
    Sound& sound = it->second;
    if (currentBackend() == Backend::Device) {
        if (!sound.effect) {
            if (device::Devices* devices = device::devices())
                sound.effect = devices->createEffect(sound.path.startsWith(QLatin1Char(':'))
                                                         ? QUrl(QStringLiteral("qrc") + sound.path)
                                                         : QUrl::fromLocalFile(sound.path));
        }
        if (sound.effect)
            sound.effect->play();
    }
    // The completion follows the sound's length on the platform clock on both
    // backends, so it is the same whether or not a speaker is there.
    MainQueue::after(sound.duration, [id] { finished(id); });
}

void SystemSound::dispose(SoundID id)
{
    Registry& r = registry();
    const auto it = r.sounds.find(id);
    if (it == r.sounds.end())
        return;
    // A sound may dispose itself from its own completion: the effect
    // finishes its call stack before it goes (the module defers it).
    r.sounds.erase(it);
}

QList<SystemSound::SoundID> SystemSound::playedForTesting()
{
    return registry().played;
}

int SystemSound::liveSoundsForTesting()
{
    return int(registry().sounds.size());
}

void SystemSound::resetForTesting()
{
    Registry& r = registry();
    r.sounds.clear();
    r.played.clear();
    r.vibrateCompletion = {};
}

} // namespace platform::audio

namespace {
// Tests put this single instance back to its start state between cases.
const platform::RegisteredReset resetRegistration(platform::ResetStage::Services, "system sound",
                                                  [] { platform::audio::SystemSound::resetForTesting(); });
} // namespace

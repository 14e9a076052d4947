#include "platform/audio/AudioBackend.h"

#include <QAudioDevice>
#include <QMediaDevices>
#include <QString>

#include <mutex>

namespace platform::audio {
namespace {

std::mutex& backendMutex()
{
    static std::mutex m;
    return m;
}

std::optional<Backend>& forced()
{
    static std::optional<Backend> b;
    return b;
}

std::optional<Backend>& detected()
{
    static std::optional<Backend> b;
    return b;
}

Backend detect()
{
    const QString env = qEnvironmentVariable(kBackendEnvironmentVariable).trimmed().toLower();
    if (env == QLatin1String("headless"))
        return Backend::Headless;
    if (env == QLatin1String("device"))
        return Backend::Device;
    const bool hasInput = !QMediaDevices::defaultAudioInput().isNull();
    const bool hasOutput = !QMediaDevices::defaultAudioOutput().isNull();
    return hasInput && hasOutput ? Backend::Device : Backend::Headless;
}

} // namespace

Backend currentBackend()
{
    std::lock_guard lock(backendMutex());
    if (forced())
        return *forced();
    if (!detected())
        detected() = detect();
    return *detected();
}

void setBackend(std::optional<Backend> backend)
{
    std::lock_guard lock(backendMutex());
    forced() = backend;
    if (!backend)
        detected().reset();
}

} // namespace platform::audio

#include "platform/audio/AudioBackend.h"

#include "platform/audio/DeviceModule_p.h"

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

// An environment value other than the two known words, or none, falls through to the device check.
Backend detect()
{
    const QString env = qEnvironmentVariable(kBackendEnvironmentVariable).trimmed().toLower();
    if (env == QLatin1String("headless"))
        return Backend::Headless;
    if (env == QLatin1String("device"))
        return Backend::Device;
    // Asking for the devices loads the device module: this happens on the
    // first recording, playback or sound, never at launch.
    device::Devices* devices = device::devices();
    const bool hasDevices = devices && devices->hasDefaultInput() && devices->hasDefaultOutput();
    return hasDevices ? Backend::Device : Backend::Headless;
}

} // namespace

Backend currentBackend()
{
    // Held across detect(), so concurrent first callers wait for one detection. The mutex is not
    // recursive: detect() must not call back into this function.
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
    // Dropping the remembered answer makes the next currentBackend() read the environment and the
    // devices again.
    if (!backend)
        detected().reset();
}

} // namespace platform::audio

#pragma once

#include <optional>

namespace platform::audio {

//! Which implementation stands in for the phone's audio hardware.
enum class Backend {
    //! No device: recording writes a generated signal for the elapsed
    //! (platform-clock) time, playing waits for the file's duration. Same
    //! events as the device backend.
    Headless,
    //! The machine's microphone and speaker through Qt Multimedia.
    Device,
};

//! The backend in use: the one set by setBackend(), else the environment
//! variable SCHOOLHOME_AUDIO_BACKEND ("headless" or "device"), else Device
//! when the machine has a default audio input and output, else Headless.
Backend currentBackend();
//! Forces a backend (tests, a command-line option); no value: choose again.
void setBackend(std::optional<Backend> backend);

constexpr const char* kBackendEnvironmentVariable = "SCHOOLHOME_AUDIO_BACKEND";

} // namespace platform::audio

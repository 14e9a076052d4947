#pragma once

// The seam between the device audio backend and Qt Multimedia. Qt Multimedia
// and what it pulls in (the sound server's client, codecs) live in the
// "audiodevice" module (platform/audiodevice), which the device backend loads
// the first time it needs a microphone, a speaker or a sound effect, so a
// launch never maps them. Only Qt core types cross this seam: the module
// links Qt Multimedia and nothing of ours.

#include "platform/audio/PcmConvert.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QtPlugin>

#include <functional>
#include <memory>

namespace platform::audio::device {

//! A PCM stream format; a sample rate of 0 is no format.
struct PcmFormat {
    int sampleRate = 0;
    int channels = 0;
    SampleType sampleType = SampleType::Int16;
    bool isValid() const { return sampleRate > 0 && channels > 0; }
};

//! The default microphone, delivering interleaved frames in format().
class Input {
public:
    virtual ~Input() = default;
    virtual PcmFormat format() const = 0;
    //! Starts delivering to the input's consumer (on the UI thread); false
    //! when the device refused.
    virtual bool start() = 0;
    virtual void stop() = 0;
};

//! How a play() of an output ended.
enum class OutputEnd {
    Finished,     //!< every byte was played
    Interrupted,  //!< stopped by the device before the end, no fault
    DeviceFailed, //!< the device could not be opened or failed (code given)
};

//! The default speaker, playing one block of frames in format().
class Output {
public:
    virtual ~Output() = default;
    virtual PcmFormat format() const = 0;
    //! Plays `frames` from their start; the output's end callback follows on
    //! the UI thread (never after stop() or the output's destruction). False
    //! when the device refused at once.
    virtual bool play(const QByteArray& frames) = 0;
    virtual void stop() = 0;
};

//! A short sound played by the system, fire and forget.
class Effect {
public:
    virtual ~Effect() = default;
    virtual void play() = 0;
};

using Consumer = std::function<void(const char* data, qint64 bytes)>;
using EndHandler = std::function<void(OutputEnd end, int code)>;

//! The machine's audio devices, one per process.
class Devices {
public:
    virtual ~Devices() = default;
    virtual bool hasDefaultInput() = 0;
    virtual bool hasDefaultOutput() = 0;
    //! The default microphone in `wanted` when it can, else in its preferred
    //! format; null and `error` ("no audio input", ...) when there is none.
    virtual std::unique_ptr<Input> openInput(const PcmFormat& wanted, Consumer consume, QString* error) = 0;
    //! The default speaker likewise ("no audio output", ...).
    virtual std::unique_ptr<Output> openOutput(const PcmFormat& wanted, EndHandler ended, QString* error) = 0;
    //! A sound from a local file or a "qrc:" resource.
    virtual std::unique_ptr<Effect> createEffect(const QUrl& source) = 0;
};

//! The loaded module's devices, null when the module cannot be loaded (the
//! reason is logged and, when asked, given in `error`).
Devices* devices(QString* error = nullptr);

} // namespace platform::audio::device

#define SCHOOLHOME_AUDIODEVICE_IID "schoolhome.platform.AudioDevices/1"
Q_DECLARE_INTERFACE(platform::audio::device::Devices, SCHOOLHOME_AUDIODEVICE_IID)

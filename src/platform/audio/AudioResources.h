#pragma once

#include <QString>

namespace platform::audio {

//! The path of a sound shipped in a resource bundle of the app ("Tessaro"
//! bundle, "in" of type "wav"): a ":/" resource path, or a null text when the
//! bundle or the sound is missing.
QString pathForSound(const QString& bundleName, const QString& soundName, const QString& type);

} // namespace platform::audio

#pragma once

#include <QString>

namespace voicefiles {

//! `path` with the extension of its file name replaced by `extension` (or
//! added when it has none).
QString replaceExtension(const QString& path, const QString& extension);
//! Whether the file is a readable WAV file holding at least one 20 ms frame.
bool wavHasFrames(const QString& path);

} // namespace voicefiles

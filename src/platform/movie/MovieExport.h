#pragma once

#include <QString>

#include <functional>

namespace platform::media {

//! Turns a movie file into an MPEG-4 file beside it (same name, extension
//! "mp4"), off the UI thread. An MP4 source passes through unchanged (copied
//! when the target is another path); other containers are remuxed by FFmpeg
//! (streams copied, so H.264/AAC sources need no re-encoding). The
//! completion runs on the UI thread with the output path, or a null path and
//! an error text. The source is never touched.
class MovieExport {
public:
    using Completion = std::function<void(const QString& mp4Path, const QString& error)>;
    static void exportToMp4(const QString& sourcePath, Completion completion);
    //! The same, synchronously (tests, benchmarks, the worker itself).
    static QString exportToMp4Now(const QString& sourcePath, QString* error);
    //! The MP4 target of a source: its path with the extension replaced.
    static QString targetPathFor(const QString& sourcePath);
    //! Whether the file is an ISO media file ("ftyp" box at its start).
    static bool isMp4File(const QString& path);
};

} // namespace platform::media

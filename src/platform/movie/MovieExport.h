#pragma once

#include <QImage>
#include <QSize>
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

    //! A movie's first picture (a thumbnail of it): scaled to fit `maxSide`
    //! (never enlarged), with the movie's own picture size and length.
    struct Poster {
        QImage picture;
        QSize movieSize;
        qint64 seconds = 0; //!< whole seconds, rounded
    };
    //! Decodes the first picture through FFmpeg, synchronously: run it off the
    //! UI thread. A null picture and the error when none can be had.
    static Poster posterNow(const QString& moviePath, int maxSide, QString* error);
};

} // namespace platform::media

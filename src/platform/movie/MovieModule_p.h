#pragma once

// The seam between the movie export and FFmpeg. FFmpeg's libraries (and the
// codec libraries they pull in, some ninety) live in the "movie" module
// (platform/moviemodule), loaded the first time a movie is exported, so a
// launch never maps them. Only Qt core types cross this seam.

#include <QByteArray>
#include <QObject>
#include <QSize>
#include <QString>
#include <QtPlugin>

namespace platform::media {

class MovieRemuxer {
public:
    virtual ~MovieRemuxer() = default;
    //! Copies the video and audio streams of `source` into an MP4 file at
    //! `target` (index first); a null text, or the error (the target is then
    //! removed). Safe to call from any thread, one call at a time per file.
    virtual QString remuxToMp4(const QString& source, const QString& target) = 0;

    //! The first picture of `source`'s video, scaled to fit `maxSide` on its
    //! longer side (never enlarged), as rows of 32-bit pixels 0xffRRGGBB
    //! (QImage::Format_RGB32, `size.width() * 4` bytes a row). Also the
    //! movie's picture size (its display aspect) and length in seconds (0 when
    //! unknown). A null text, or the error. Safe from any thread.
    struct Frame {
        QByteArray pixels;
        QSize size;
        QSize movieSize;
        double seconds = 0;
    };
    virtual QString firstFrame(const QString& source, int maxSide, Frame* frame) = 0;
};

} // namespace platform::media

#define SCHOOLHOME_MOVIE_IID "schoolhome.platform.MovieRemuxer/2"
Q_DECLARE_INTERFACE(platform::media::MovieRemuxer, SCHOOLHOME_MOVIE_IID)

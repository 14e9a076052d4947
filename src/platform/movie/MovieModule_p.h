#pragma once

// The seam between the movie export and FFmpeg. FFmpeg's libraries (and the
// codec libraries they pull in, some ninety) live in the "movie" module
// (platform/moviemodule), loaded the first time a movie is exported, so a
// launch never maps them. Only Qt core types cross this seam.

#include <QObject>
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
};

} // namespace platform::media

#define SCHOOLHOME_MOVIE_IID "schoolhome.platform.MovieRemuxer/1"
Q_DECLARE_INTERFACE(platform::media::MovieRemuxer, SCHOOLHOME_MOVIE_IID)

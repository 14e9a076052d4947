/*
 * Provides an MP4 for a movie file and reads a movie's first picture. exportToMp4() runs
 * exportToMp4Now() on a worker queue and posts its result to the main queue. MP4 sources are
 * returned or copied without loading anything; other sources, and posterNow(), go through the
 * "movie" module, where a non-empty text means failure. The class keeps no state between calls.
 */
#include "platform/movie/MovieExport.h"

#include "platform/core/Module.h"
#include "platform/core/RunLoop.h"
#include "platform/movie/MovieModule_p.h"

#include <QFile>
#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace platform::media {

QString MovieExport::targetPathFor(const QString& sourcePath)
{
    const QFileInfo info(sourcePath);
    // Only the last suffix is replaced: "trip.day1.mov" becomes "trip.day1.mp4".
    return info.dir().filePath(info.completeBaseName() + QStringLiteral(".mp4"));
}

bool MovieExport::isMp4File(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // An ISO media box starts with a four-byte length, so its type is in bytes 4 to 7. A file
    // shorter than 12 bytes does not count.
    const QByteArray head = f.read(12);
    return head.size() == 12 && head.mid(4, 4) == "ftyp";
}

QString MovieExport::exportToMp4Now(const QString& sourcePath, QString* error)
{
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return QString();
    };
    if (sourcePath.isEmpty() || !QFileInfo(sourcePath).isFile())
        return fail(QStringLiteral("no movie at %1").arg(sourcePath));
    const QString target = targetPathFor(sourcePath);
    if (isMp4File(sourcePath)) {
        if (QFileInfo(target) == QFileInfo(sourcePath))
            return target;
        // QFile::copy() does not overwrite, so an earlier export has to go first.
        QFile::remove(target);
        if (!QFile::copy(sourcePath, target))
            return fail(QStringLiteral("cannot copy to %1").arg(target));
        return target;
    }
    // Reached when a file has the .mp4 name but other contents; remuxing would write over the file
    // being read.
    if (QFileInfo(target) == QFileInfo(sourcePath))
        return fail(QStringLiteral("the source is named like its target"));
    QString loadError;
    auto* remuxer = loadModule<MovieRemuxer>(QStringLiteral("movie"), &loadError);
    if (!remuxer)
        return fail(loadError);
    const QString why = remuxer->remuxToMp4(sourcePath, target);
    if (!why.isEmpty())
        return fail(why);
    return target;
}

MovieExport::Poster MovieExport::posterNow(const QString& moviePath, int maxSide, QString* error)
{
    Poster poster;
    auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        return Poster();
    };
    if (moviePath.isEmpty() || !QFileInfo(moviePath).isFile())
        return fail(QStringLiteral("no movie at %1").arg(moviePath));
    QString loadError;
    auto* decoder = loadModule<MovieRemuxer>(QStringLiteral("movie"), &loadError);
    if (!decoder)
        return fail(loadError);
    MovieRemuxer::Frame frame;
    const QString why = decoder->firstFrame(moviePath, maxSide, &frame);
    if (!why.isEmpty())
        return fail(why);
    const int w = frame.size.width(), h = frame.size.height();
    // QImage reads the raw buffer without knowing its length, so the size must match exactly:
    // 640x360 needs 921600 bytes. Widening to qsizetype first keeps the product from overflowing
    // int.
    if (w <= 0 || h <= 0 || frame.pixels.size() != qsizetype(w) * h * 4)
        return fail(QStringLiteral("the decoder gave no whole picture"));
    // A copy: the pixels stay with the frame.
    poster.picture = QImage(reinterpret_cast<const uchar*>(frame.pixels.constData()), w, h, w * 4, QImage::Format_RGB32).copy();
    poster.movieSize = frame.movieSize.isValid() ? frame.movieSize : frame.size;
    // The bounds keep llround() in range and turn an unknown length into 0; 12.5 becomes 13.
    poster.seconds = frame.seconds > 0 && frame.seconds < 1e9 ? qint64(std::llround(frame.seconds)) : 0;
    return poster;
}

void MovieExport::exportToMp4(const QString& sourcePath, Completion completion)
{
    platform::DispatchQueue::global().async([sourcePath, completion = std::move(completion)] {
        QString error;
        const QString path = exportToMp4Now(sourcePath, &error);
        // Path and error are captured by value, as the worker's locals are gone when the main
        // queue runs this.
        platform::MainQueue::async([completion, path, error] {
            if (completion)
                completion(path, error);
        });
    });
}

} // namespace platform::media

/*
 * Makes still pictures from photo and movie files, and keeps the square ones in a memory cache.
 * load() answers from cache_, or adds a waiter under the file's key; the first waiter for a key
 * starts decode() on a worker, which posts finish() to the main queue to fill the cache and call
 * those waiting. The members have no lock, so load(), cancel(), finish() and the cache calls
 * belong on the main thread. The static decoders touch no members and can run elsewhere.
 */
#include "platform/media/ThumbnailLoader.h"

#include "platform/core/ResetRegistry.h"
#include "platform/core/RunLoop.h"
#include "platform/media/ExifThumbnail.h"
#include "platform/media/PhotoLibrary.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>

namespace platform::media {

namespace {
constexpr qint64 kDefaultCost = 24 * 1024 * 1024;
constexpr int kMaxPixels = 2048; // a thumbnail larger than this is asked by mistake

// Swaps the sides when the transformation has a quarter turn: 4000x3000 becomes 3000x4000. The bit
// is set for 270 degrees as well as 90. A second swap undoes the first, so this also converts
// upright sizes back to stored ones.
QSize storedToUpright(QSize size, QImageIOHandler::Transformations t)
{
    if (t & QImageIOHandler::TransformationRotate90)
        size.transpose();
    return size;
}
} // namespace

ThumbnailLoader& ThumbnailLoader::shared()
{
    static ThumbnailLoader loader;
    return loader;
}

ThumbnailLoader::ThumbnailLoader() { cache_.setMaxCost(kDefaultCost); }

QString ThumbnailLoader::keyFor(const QString& path, int pixels)
{
    // The file's details are looked up for every key, so a cache query also touches the file
    // system.
    const QFileInfo info(path);
    // A file replaced under the same name gets a new thumbnail.
    return QStringLiteral("%1|%2|%3|%4")
        .arg(info.absoluteFilePath())
        .arg(pixels)
        .arg(info.lastModified().toMSecsSinceEpoch())
        .arg(info.size());
}

QImage ThumbnailLoader::cached(const QString& path, int pixels) const
{
    if (const QImage* image = cache_.object(keyFor(path, pixels)))
        return *image;
    return QImage();
}

void ThumbnailLoader::insert(const QString& path, int pixels, const QImage& image)
{
    if (image.isNull())
        return;
    // The cache owns the new image and deletes it at once if it costs more than the whole limit. A
    // 256x256 picture at 4 bytes a pixel costs 262144, so 96 of them fill the default 24 MB.
    cache_.insert(keyFor(path, pixels), new QImage(image), qMax<qsizetype>(1, image.sizeInBytes()));
}

void ThumbnailLoader::clear()
{
    cache_.clear();
    // A decode already running still ends in finish(), which then caches its picture but finds
    // nobody to call.
    waiting_.clear();
}

void ThumbnailLoader::setMaximumCost(qint64 bytes) { cache_.setMaxCost(qMax<qint64>(1, bytes)); }

std::uint64_t ThumbnailLoader::load(const QString& path, int pixels, Completion completion)
{
    // Clamped before the key is built, so requests for 3000 and 2048 share one entry and one
    // decode.
    pixels = qBound(1, pixels, kMaxPixels);
    const QString key = keyFor(path, pixels);
    if (const QImage* image = cache_.object(key)) {
        if (completion)
            completion(*image);
        return 0;
    }
    // Counts from 1, because 0 means "answered at once" and cancel() ignores it.
    const std::uint64_t id = ++next_;
    auto& waiters = waiting_[key];
    // Must be read before the append below. Later requests for the same key only join the list and
    // share the running decode.
    const bool first = waiters.isEmpty();
    waiters.append({id, std::move(completion)});
    if (first)
        DispatchQueue::global().async([key, path, pixels] {
            QImage image = decode(path, pixels);
            // Back on the main queue before any member is touched; the worker itself uses only its
            // captured copies.
            MainQueue::async([key, image = std::move(image)] { shared().finish(key, image); });
        });
    return id;
}

void ThumbnailLoader::cancel(std::uint64_t request)
{
    if (!request)
        return;
    for (auto it = waiting_.begin(); it != waiting_.end(); ++it)
        for (int i = 0; i < it->size(); ++i)
            if (it->at(i).id == request) {
                // The key stays in waiting_, perhaps with an empty list, until finish() takes it
                // out.
                it->removeAt(i);
                return; // the decode still fills the cache for the next one who asks
            }
}

void ThumbnailLoader::finish(const QString& key, const QImage& image)
{
    // A failed decode is not cached, so the next load() tries the file again.
    if (!image.isNull())
        cache_.insert(key, new QImage(image), qMax<qsizetype>(1, image.sizeInBytes()));
    // Taken out of the hash before the calls, so a completion may itself call load() or cancel()
    // without disturbing this loop.
    const QList<Waiter> waiters = waiting_.take(key);
    for (const Waiter& w : waiters)
        if (w.completion)
            w.completion(image);
}

QImage ThumbnailLoader::decode(const QString& path, int pixels)
{
    pixels = qBound(1, pixels, kMaxPixels);
    if (PhotoLibrary::isMovieSuffix(QFileInfo(path).suffix().toLower()))
        return moviePoster(pixels);
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (reader.format() == "jpeg") {
        // A camera's JPEG carries a small picture of itself: far quicker than
        // decoding the photo, when it is large enough.
        const QImage embedded = ExifThumbnail::read(path, stored);
        // The embedded picture's shorter side must reach three quarters of the request, so it is
        // enlarged by a third at most. A 160x120 one serves up to 160 pixels (120 * 4 = 160 * 3):
        // it is scaled to 213x160 and cropped from x = 26.
        if (!embedded.isNull() && qMin(embedded.width(), embedded.height()) * 4 >= pixels * 3) {
            const QImage fill =
                embedded.scaled(pixels, pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            return fill.copy((fill.width() - pixels) / 2, (fill.height() - pixels) / 2, pixels, pixels)
                .convertToFormat(QImage::Format_ARGB32_Premultiplied);
        }
    }
    if (stored.isValid() && stored.width() > 0 && stored.height() > 0) {
        // Decode straight at the size that covers the square (JPEG scales while
        // it decodes), then take the middle.
        const QSize upright = storedToUpright(stored, reader.transformation());
        // The reader scales before it rotates, so the size is worked out upright and swapped back
        // for setScaledSize(). For 200 pixels, a stored 4000x3000 with a quarter turn is 3000x4000
        // upright, fills as 200x266 and is requested as 266x200.
        QSize fill = upright.scaled(pixels, pixels, Qt::KeepAspectRatioByExpanding);
        fill = fill.expandedTo(QSize(pixels, pixels));
        reader.setScaledSize(storedToUpright(fill, reader.transformation()));
    }
    QImage image = reader.read();
    if (image.isNull())
        return QImage();
    // Covers pictures whose size was unknown beforehand, and results that still do not cover the
    // square; without it the crop would reach outside the image.
    if (image.width() < pixels || image.height() < pixels || !stored.isValid())
        image = image.scaled(pixels, pixels, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QRect middle((image.width() - pixels) / 2, (image.height() - pixels) / 2, pixels, pixels);
    return image.copy(middle).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

QImage ThumbnailLoader::decodeFitted(const QString& path, const QSize& box)
{
    if (PhotoLibrary::isMovieSuffix(QFileInfo(path).suffix().toLower()))
        return moviePoster(box.isValid() ? qMin(box.width(), box.height()) : 640);
    QImageReader reader(path);
    return readFitted(reader, box);
}

QImage ThumbnailLoader::decodeFitted(const QByteArray& data, const QSize& box)
{
    QBuffer buffer;
    buffer.setData(data);
    if (data.isEmpty() || !buffer.open(QIODevice::ReadOnly))
        return QImage();
    // The buffer is local, which works because the picture is fully read before this returns.
    return decodeFitted(&buffer, box);
}

QImage ThumbnailLoader::decodeFitted(QIODevice* device, const QSize& box)
{
    QImageReader reader(device);
    return readFitted(reader, box);
}

QImage ThumbnailLoader::readFitted(QImageReader& reader, const QSize& box)
{
    reader.setAutoTransform(true);
    const QSize stored = reader.size();
    if (box.isValid() && stored.isValid()) {
        const QSize upright = storedToUpright(stored, reader.transformation());
        // Only shrinks: 1600x1200 in an 800x800 box is read at 800x600, while 300x200 keeps its
        // size. The 1x1 minimum keeps a very long, thin picture from rounding to a zero side.
        if (upright.width() > box.width() || upright.height() > box.height())
            reader.setScaledSize(storedToUpright(upright.scaled(box, Qt::KeepAspectRatio).expandedTo(QSize(1, 1)),
                                                 reader.transformation()));
    }
    return reader.read();
}

QImage ThumbnailLoader::moviePoster(int pixels)
{
    pixels = qBound(8, pixels, kMaxPixels);
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(38, 42, 48));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The drawing uses a 100-unit square; at 200 pixels s is 2, and each 14-unit strip is 28
    // pixels high.
    const double s = pixels / 100.0;
    // Film strip holes along the top and bottom.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(20, 22, 26));
    p.drawRect(QRectF(0, 0, pixels, 14 * s));
    p.drawRect(QRectF(0, 86 * s, pixels, 14 * s));
    p.setBrush(QColor(200, 200, 200));
    // Eight holes 12.5 units apart span the width; the last runs from 91.5 to 97.5.
    for (int i = 0; i < 8; ++i) {
        p.drawRoundedRect(QRectF((4 + i * 12.5) * s, 4 * s, 6 * s, 6 * s), 1 * s, 1 * s);
        p.drawRoundedRect(QRectF((4 + i * 12.5) * s, 90 * s, 6 * s, 6 * s), 1 * s, 1 * s);
    }
    // Play mark.
    p.setBrush(QColor(255, 255, 255, 230));
    p.drawEllipse(QPointF(50 * s, 50 * s), 20 * s, 20 * s);
    QPainterPath play;
    // The corners average to (50, 50), so the triangle's centre of mass sits on the circle's
    // centre.
    play.moveTo(44 * s, 39 * s);
    play.lineTo(62 * s, 50 * s);
    play.lineTo(44 * s, 61 * s);
    play.closeSubpath();
    p.setBrush(QColor(38, 42, 48));
    p.drawPath(play);
    return image;
}

} // namespace platform::media

namespace {
// Tests start each case with an empty cache.
const platform::RegisteredReset resetRegistration(platform::ResetStage::Services, "thumbnail cache", [] {
    platform::media::ThumbnailLoader::shared().clear();
    // Undoes a limit set by an earlier test; keep the figure equal to kDefaultCost.
    platform::media::ThumbnailLoader::shared().setMaximumCost(24 * 1024 * 1024);
});
} // namespace

#pragma once

#include <QCache>
#include <QHash>
#include <QImage>
#include <QString>

class QImageReader;
class QIODevice;

#include <cstdint>
#include <functional>

namespace platform::media {

//! Decodes photo-library thumbnails at reduced size and keeps the recent ones.
//!
//! load() decodes on a worker (the file read at the thumbnail's size, so a
//! large JPEG is scaled while it is decoded) and hands the picture over on the
//! main queue; the cache (by pixel cost, least recently used out first) lives
//! on the UI thread. decode() is the plain decoder, for any thread.
class ThumbnailLoader {
public:
    static ThumbnailLoader& shared();

    using Completion = std::function<void(const QImage& thumbnail)>;
    //! Calls `completion` on the UI thread with the square (aspect-fill)
    //! thumbnail of `pixels` x `pixels`; at once when it is cached. A file that
    //! cannot be read gives a null image. Returns an id for cancel() (0 when
    //! answered at once).
    std::uint64_t load(const QString& path, int pixels, Completion completion);
    //! Drops the callback of a request not yet answered (a reused cell).
    void cancel(std::uint64_t request);
    //! The thumbnail when it is in the cache, else a null image.
    QImage cached(const QString& path, int pixels) const;
    void insert(const QString& path, int pixels, const QImage& image);
    void clear();
    //! Most bytes of pixels kept (default 24 MB).
    void setMaximumCost(qint64 bytes);
    int count() const { return cache_.count(); }

    //! Reads `path` as a square thumbnail of `pixels` x `pixels` (aspect fill,
    //! upright); movies get the drawn movie poster. Thread-safe.
    static QImage decode(const QString& path, int pixels);
    //! Reads `path` fitted into `box` pixels (aspect kept, upright); an
    //! invalid box reads the whole picture. Thread-safe.
    static QImage decodeFitted(const QString& path, const QSize& box);
    //! The same for a picture's bytes (a download) or an open file, read as
    //! the decoder goes.
    static QImage decodeFitted(const QByteArray& data, const QSize& box);
    static QImage decodeFitted(QIODevice* device, const QSize& box);
    //! The poster shown for movies (a film frame with a play mark).
    static QImage moviePoster(int pixels);

private:
    ThumbnailLoader();
    static QString keyFor(const QString& path, int pixels);
    static QImage readFitted(QImageReader& reader, const QSize& box);
    void finish(const QString& key, const QImage& image);

    struct Waiter {
        std::uint64_t id;
        Completion completion;
    };
    QCache<QString, QImage> cache_;
    QHash<QString, QList<Waiter>> waiting_;
    std::uint64_t next_ = 0;
};

} // namespace platform::media

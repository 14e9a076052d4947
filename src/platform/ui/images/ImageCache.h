#pragma once

#include "platform/ui/images/Image.h"

#include <QCache>
#include <QThreadPool>
#include <QUrl>

#include <functional>

namespace platform::net {
class Manager;
}

namespace ui {

//! Downloads pictures by URL and keeps them in memory and under
//! Library/Caches/images of the app home. Reading the disk copy, decoding and
//! writing happen on worker threads; callbacks arrive on the UI thread (through
//! the main queue; tests wait for them with waitUntil). The memory cache holds
//! decoded pictures up to memoryLimit() bytes, dropping the least recently
//! used first: full decodes (load, cached, store) and the pictures fitted to
//! the size they are drawn at (fitted, load with a size) alike.
class ImageCache {
public:
    using Completion = std::function<void(const Image& image, const QString& error)>;
    static ImageCache& shared();

    //! Calls `completion` with the picture (from memory, disk or the network).
    //! Returns a request id; cancel() drops the callback.
    quint64 load(const QUrl& url, Completion completion);
    //! As load(), the picture decoded to fit `pixels` (aspect kept, upright,
    //! never enlarged; a JPEG scales while it decodes): a screen that shows a
    //! camera photo at most that large holds that many pixels, never the
    //! photo's. Kept in memory apart from the whole decode (a size that is not
    //! valid asks for that).
    quint64 load(const QUrl& url, const QSize& pixels, Completion completion);
    void cancel(quint64 request);
    //! The picture when it is in memory or on disk now, else a null image. A
    //! disk copy is decoded on the calling thread: screens use load().
    Image cached(const QUrl& url);
    //! The picture file at `path` decoded to the pixels `points` take on the
    //! screen (aspect kept, upright, never enlarged; the reader scales a JPEG
    //! while it decodes), so a 24-megapixel photo drawn in a bubble costs the
    //! bubble's pixels, not the photo's. Kept in memory while the file is
    //! unchanged (its size and time). Decodes on the calling thread (the UI
    //! thread: the memory cache lives there); a file that is no picture gives
    //! a null image.
    Image fitted(const QString& path, const Size& points);
    //! Keeps `image` for `url` (in memory now, on disk from a worker).
    void store(const QUrl& url, const Image& image);
    void clearMemory();
    //! Pictures asked for whose callbacks have not run yet (a screen shot
    //! waits for 0).
    int pendingLoads() const { return int(waiting_.size()); }
    //! Whether the decoded picture is in memory (does not count as a use).
    bool inMemory(const QUrl& url) const;
    //! Bytes of decoded pictures the memory cache may hold (default 48 MB);
    //! a picture larger than that is delivered but not kept in memory.
    qint64 memoryLimit() const { return memory_.maxCost(); }
    void setMemoryLimit(qint64 bytes);
    //! Bytes of decoded pictures in memory now.
    qint64 memoryCost() const { return memory_.totalCost(); }
    //! Removes the memory and disk caches.
    void clearDisk();
    //! Bytes the disk cache uses.
    qint64 diskSize() const;

    //! Replaces the network fetch (tests, the loopback demo): called with the URL,
    //! it hands the bytes (or an error) to `done`.
    using Fetcher = std::function<void(const QUrl&, std::function<void(const QByteArray&, const QString&)> done)>;
    void setFetcher(Fetcher fetcher);
    //! Turns downloaded or stored bytes into a picture; runs on a worker
    //! thread (default Image::fromData).
    using Decoder = std::function<Image(const QByteArray&)>;
    void setDecoder(Decoder decoder);
    //! Back to the start state: default fetcher and decoder, empty memory, no
    //! callbacks pending (work under way is waited for and dropped).
    void reset();
    //! Largest download accepted (default 20 MB).
    qint64 maximumBytes = 20 * 1024 * 1024;
    //! Network transfer time-out in seconds.
    double timeout = 30;

private:
    ImageCache();
    //! One decode asked for: a picture, whole or fitted to `pixels`.
    struct Wanted {
        QUrl url;
        QSize pixels;
        QString key() const;
    };
    QString pathFor(const QUrl& url) const;
    void keep(const QString& key, const Image& image);
    //! The bytes decoded as `wanted` asks (on a worker).
    static Image decode(const Decoder& decoder, const QByteArray& data, const QSize& pixels);
    //! Reads and decodes the disk copy on a worker; falls back to fetching.
    void readDiskCopy(const Wanted& wanted);
    void fetch(const Wanted& wanted);
    void finish(const Wanted& wanted, const QByteArray& data, const QString& error);
    //! Calls and forgets the waiters of `key`.
    void deliver(const QString& key, const Image& image, const QString& error);

    struct Waiter {
        quint64 id;
        Completion completion;
    };
    QCache<QString, Image> memory_;
    QHash<QString, QList<Waiter>> waiting_;
    quint64 next_ = 0;
    //! Bumped by reset(): hand-overs of an older generation are dropped.
    quint64 generation_ = 0;
    Fetcher fetcher_;
    Decoder decoder_;
    QThreadPool workers_;
    platform::net::Manager* network_ = nullptr;
};

} // namespace ui

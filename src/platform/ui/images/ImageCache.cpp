/*
 * Serves pictures from memory, then disk, then the network or a fetcher set by the caller. load()
 * joins or starts a job under a key made of URL and fitted size; readDiskCopy() tries the file and
 * falls back to fetch(), whose bytes finish() decodes and writes, and deliver() answers all who
 * wait on that key. Workers get copies of what they need and hand results back through the main
 * queue, leaving the shared maps to that thread. Jobs carry the generation they began in, so that
 * reset() can void their results.
 */
#include "platform/ui/images/ImageCache.h"

#include "platform/core/AppHome.h"
#include "platform/core/FileWrite.h"
#include "platform/core/ResetRegistry.h"
#include "platform/core/RunLoop.h"

#include "platform/core/Net.h"
#include "platform/media/ThumbnailLoader.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QGuiApplication>
#include <QtMath>

namespace ui {

ImageCache& ImageCache::shared()
{
    static ImageCache cache;
    return cache;
}

namespace {
constexpr qint64 kDefaultMemoryLimit = 48 * 1024 * 1024;

qint64 costOf(const Image& image)
{
    // Cost is the decoded size in bytes, not the file's: a 1000x1000 picture at 32 bits costs
    // 4,000,000, so the default limit holds twelve. The minimum of 1 makes each entry count.
    return qMax<qint64>(1, image.qimage().sizeInBytes());
}

void writeFile(const QString& path, const QByteArray& data)
{
    // The folder may not exist yet, or may have been removed by clearDisk().
    platform::AppHome::ensureDir(QFileInfo(path).absolutePath());
    platform::replaceFileContents(path, data);
}
} // namespace

ImageCache::ImageCache()
{
    memory_.setMaxCost(kDefaultMemoryLimit);
    // Decoding is CPU work; two workers keep a scrolling list fed without
    // taking every core.
    workers_.setMaxThreadCount(2);
}

QString ImageCache::pathFor(const QUrl& url) const
{
    // A picture on this machine is its own disk copy.
    if (url.isLocalFile())
        return url.toLocalFile();
    // The hash makes a file name of fixed length from a URL of any length and characters. The
    // fitted size is not part of it, so all sizes of a picture share one disk copy.
    const QByteArray key = QCryptographicHash::hash(url.toString(QUrl::FullyEncoded).toUtf8(), QCryptographicHash::Md5).toHex();
    return platform::AppHome::caches() + QStringLiteral("/images/") + QString::fromLatin1(key);
}

void ImageCache::keep(const QString& key, const Image& image)
{
    // QCache drops the least recently used pictures to stay within its cost,
    // and refuses (deletes) one that alone is over it.
    memory_.insert(key, new Image(image), costOf(image));
}

bool ImageCache::inMemory(const QUrl& url) const
{
    // Looks for the whole decode only; a picture held just in a fitted size does not count.
    return memory_.contains(url.toString(QUrl::FullyEncoded));
}

void ImageCache::setMemoryLimit(qint64 bytes)
{
    // Lowering the limit drops pictures at once. With 0 nothing is kept, as each costs at least 1.
    memory_.setMaxCost(qMax<qint64>(0, bytes));
}

Image ImageCache::cached(const QUrl& url)
{
    const QString key = url.toString(QUrl::FullyEncoded);
    if (const Image* hit = memory_.object(key))
        return *hit;
    QFile f(pathFor(url));
    // A disk copy over maximumBytes is treated as missing.
    if (f.exists() && f.size() <= maximumBytes && f.open(QIODevice::ReadOnly)) {
        Image img = decode(decoder_, f.readAll(), QSize());
        if (!img.isNull()) {
            keep(key, img);
            return img;
        }
    }
    return {};
}

Image ImageCache::fitted(const QString& path, const Size& points)
{
    const QFileInfo info(path);
    // Written as !(x > 0) so that a NaN size is refused as well.
    if (path.isEmpty() || !info.isFile() || !(points.width() > 0) || !(points.height() > 0))
        return {};
    // Pixels of the screen the picture is drawn on (bounded: a view's size
    // comes from a peer's numbers).
    const double dpr = qBound(1.0, qGuiApp ? qGuiApp->devicePixelRatio() : 1.0, 4.0);
    // Rounded up to whole pixels: 100.5 points at a ratio of 2 ask for 201.
    const QSize box(qBound(1, qCeil(points.width() * dpr), 4096), qBound(1, qCeil(points.height() * dpr), 4096));
    // The file's size and time in the key: a file written again is read again.
    const QString key = QStringLiteral("fitted:%1x%2:%3:%4:").arg(box.width()).arg(box.height())
                            .arg(info.size()).arg(info.lastModified().toMSecsSinceEpoch())
                      + QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded);
    if (const Image* hit = memory_.object(key))
        return *hit;
    const QImage decoded = platform::media::ThumbnailLoader::decodeFitted(path, box);
    if (decoded.isNull())
        return {};
    // A picture made smaller has the screen's pixels per point; one that
    // already fitted keeps its own size in points.
    const bool reduced = decoded.width() == box.width() || decoded.height() == box.height();
    const Image image(decoded, reduced ? dpr : 1.0);
    keep(key, image);
    return image;
}

void ImageCache::store(const QUrl& url, const Image& image)
{
    if (image.isNull())
        return;
    keep(url.toString(QUrl::FullyEncoded), image);
    if (url.isLocalFile())
        return; // never written over
    const QString path = pathFor(url);
    // The PNG encoding is done on the worker too; the path is worked out beforehand on the calling
    // thread.
    workers_.start([path, image] { writeFile(path, image.pngData()); });
}

void ImageCache::clearMemory() { memory_.clear(); }

void ImageCache::clearDisk()
{
    // Queued writes must end first, or they would put files back after the folder is removed. This
    // blocks the caller until the workers are idle.
    workers_.waitForDone();
    memory_.clear();
    QDir(platform::AppHome::caches() + QStringLiteral("/images")).removeRecursively();
}

qint64 ImageCache::diskSize() const
{
    qint64 total = 0;
    QDirIterator it(platform::AppHome::caches() + QStringLiteral("/images"), QDir::Files);
    while (it.hasNext()) {
        it.next();
        total += it.fileInfo().size();
    }
    return total;
}

void ImageCache::setFetcher(Fetcher fetcher) { fetcher_ = std::move(fetcher); }

void ImageCache::setDecoder(Decoder decoder) { decoder_ = std::move(decoder); }

void ImageCache::reset()
{
    workers_.waitForDone();
    // Results the finished workers have already queued carry the old number and are dropped when
    // they arrive. The waiters go without being called.
    ++generation_;
    waiting_.clear();
    memory_.clear();
    memory_.setMaxCost(kDefaultMemoryLimit);
    fetcher_ = {};
    decoder_ = {};
}

QString ImageCache::Wanted::key() const
{
    const QString whole = url.toString(QUrl::FullyEncoded);
    // A fitted key looks like "within:200x150:" followed by the URL. The whole picture uses the
    // bare URL, the same key as cached(), store() and inMemory().
    return pixels.isValid() ? QStringLiteral("within:%1x%2:").arg(pixels.width()).arg(pixels.height()) + whole : whole;
}

// Static, with the decoder passed in, so that a worker uses its own copy while setDecoder() or
// reset() changes the member.
Image ImageCache::decode(const Decoder& decoder, const QByteArray& data, const QSize& pixels)
{
    if (!decoder)
        return pixels.isValid() ? Image(platform::media::ThumbnailLoader::decodeFitted(data, pixels))
                                : Image::fromData(data);
    // A decoder of the caller's (tests) decodes whole; the fitting follows.
    const Image whole = decoder(data);
    const QImage& q = whole.qimage();
    // Scaled only when a side is too large: 400x300 within 200x200 becomes 200x150, while 100x80
    // is returned as it is.
    if (!pixels.isValid() || q.isNull() || (q.width() <= pixels.width() && q.height() <= pixels.height()))
        return whole;
    return Image(q.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

quint64 ImageCache::load(const QUrl& url, Completion completion) { return load(url, QSize(), std::move(completion)); }

quint64 ImageCache::load(const QUrl& url, const QSize& pixels, Completion completion)
{
    const quint64 id = ++next_;
    // A size from a screen's numbers; one no screen has asks for the whole picture.
    const Wanted wanted{url, pixels.isValid() && pixels.width() <= 16384 && pixels.height() <= 16384 ? pixels : QSize()};
    const QString key = wanted.key();
    if (const Image* hit = memory_.object(key)) {
        // Copied first, because the callback may change the cache and delete the entry `hit`
        // points to. On a hit the callback runs before load() returns, so the caller does not have
        // the id yet.
        const Image image = *hit;
        if (completion)
            completion(image, {});
        return id;
    }
    // Must be read before the next line, which creates the entry. Later requests for the same key
    // only join the list, and one job answers them all.
    const bool inFlight = waiting_.contains(key);
    waiting_[key].append({id, std::move(completion)});
    if (!inFlight)
        readDiskCopy(wanted);
    return id;
}

void ImageCache::readDiskCopy(const Wanted& wanted)
{
    // The members are copied here, on the calling thread, so the worker does not read them while
    // they change.
    const QString path = pathFor(wanted.url);
    const qint64 limit = maximumBytes;
    const Decoder decoder = decoder_;
    const quint64 generation = generation_;
    workers_.start([this, wanted, path, limit, decoder, generation] {
        Image img;
        QFile f(path);
        if (f.exists() && f.size() <= limit && f.open(QIODevice::ReadOnly)) {
            // A fitted decode reads the file as it goes: a camera photo's
            // bytes are never held whole (nor left in this worker's heap).
            if (wanted.pixels.isValid() && !decoder)
                img = Image(platform::media::ThumbnailLoader::decodeFitted(&f, wanted.pixels));
            else
                img = decode(decoder, f.readAll(), wanted.pixels);
        }
        platform::MainQueue::async([this, wanted, img, generation] {
            if (generation != generation_)
                return;
            // A file that is missing, too large or not decodable ends up here alike, and the
            // picture is fetched.
            if (img.isNull()) {
                fetch(wanted);
                return;
            }
            keep(wanted.key(), img);
            deliver(wanted.key(), img, {});
        });
    });
}

// The order of the cases matters: a fetcher is asked before the scheme is checked, so it may serve
// URLs that are neither http nor https.
void ImageCache::fetch(const Wanted& wanted)
{
    const quint64 generation = generation_;
    const QUrl& url = wanted.url;
    if (url.isLocalFile()) {
        // Its file could not be read as a picture: there is nothing to fetch.
        platform::MainQueue::async([this, wanted, generation] {
            if (generation == generation_)
                finish(wanted, {}, QStringLiteral("no picture in the file"));
        });
        return;
    }
    if (fetcher_) {
        fetcher_(url, [this, wanted, generation](const QByteArray& data, const QString& error) {
            // The fetcher may call back from any thread, or at once; the hop puts the generation
            // check and finish() on the main thread.
            platform::MainQueue::async([this, wanted, data, error, generation] {
                if (generation == generation_)
                    finish(wanted, data, error);
            });
        });
        return;
    }
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) {
        platform::MainQueue::async([this, wanted] { finish(wanted, {}, QStringLiteral("unsupported URL")); });
        return;
    }
    // Made by the first real download and kept for later ones, also across reset().
    if (!network_)
        network_ = new platform::net::Manager();
    platform::net::Request req(url);
    req.transferTimeoutMs = int(timeout * 1000);
    req.maxBodyBytes = maximumBytes;
    platform::net::Reply* reply = network_->get(req);
    QObject::connect(reply, &platform::net::Reply::finished, reply, [this, reply, wanted, generation] {
        // Deleted later because this runs inside the reply's own signal, and ahead of the
        // generation check so that replies from before a reset() are freed too.
        reply->deleteLater();
        if (generation != generation_)
            return;
        if (reply->error() != platform::net::Error::None)
            finish(wanted, {}, reply->errorString());
        else
            finish(wanted, reply->readAll(), {});
    });
}

void ImageCache::cancel(quint64 request)
{
    for (auto it = waiting_.begin(); it != waiting_.end(); ++it)
        for (Waiter& w : *it)
            if (w.id == request)
                w.completion = nullptr;
}

void ImageCache::finish(const Wanted& wanted, const QByteArray& data, const QString& error)
{
    if (!error.isEmpty()) {
        deliver(wanted.key(), {}, error);
        return;
    }
    // Also covers bytes from a fetcher, which the request's own body limit does not reach.
    if (data.size() > maximumBytes) {
        deliver(wanted.key(), {}, QStringLiteral("picture too large"));
        return;
    }
    const QString path = pathFor(wanted.url);
    const Decoder decoder = decoder_;
    const quint64 generation = generation_;
    workers_.start([this, wanted, data, path, decoder, generation] {
        const Image img = decode(decoder, data, wanted.pixels);
        // Written only once the bytes have proved to be a picture, so an error page is not kept on
        // disk. The bytes are saved as received, not as fitted, so another size can be decoded
        // from them later.
        if (!img.isNull() && !wanted.url.isLocalFile())
            writeFile(path, data);
        platform::MainQueue::async([this, wanted, img, generation] {
            if (generation != generation_)
                return;
            if (img.isNull()) {
                deliver(wanted.key(), {}, QStringLiteral("not a picture"));
                return;
            }
            keep(wanted.key(), img);
            deliver(wanted.key(), img, {});
        });
    });
}

void ImageCache::deliver(const QString& key, const Image& image, const QString& error)
{
    // The entry is taken out before the first callback, so a callback may call load() for the same
    // key and start afresh without changing the list being walked.
    const QList<Waiter> waiters = waiting_.take(key);
    for (const Waiter& w : waiters)
        if (w.completion)
            w.completion(image, error);
}

} // namespace ui

namespace {
// Tests put this single instance back to its start state between cases.
const platform::RegisteredReset resetRegistration(platform::ResetStage::Screens, "ImageCache",
                                                  [] { ui::ImageCache::shared().reset(); });
} // namespace

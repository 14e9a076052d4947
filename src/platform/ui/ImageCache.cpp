/*
 * Serves pictures by URL from memory, then from disk, then through a fetch. A miss queues the
 * callback under the URL's encoded string, and just the first request for a URL starts a transfer.
 * Each of the three ways to end one (replacement fetcher, unsupported scheme, network reply) leads
 * to finish(), which takes the queue, decodes and stores the bytes, and calls back.
 */
#include "platform/ui/ImageCache.h"

#include "platform/core/AppHome.h"
#include "platform/core/ResetRegistry.h"
#include "platform/core/RunLoop.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSaveFile>

namespace ui {

ImageCache& ImageCache::shared()
{
    static ImageCache cache;
    return cache;
}

ImageCache::ImageCache() = default;

QString ImageCache::pathFor(const QUrl& url) const
{
    // The hash gives a fixed 32-character name without the slashes and other characters of a URL
    // that a file name can't hold.
    const QByteArray key = QCryptographicHash::hash(url.toString(QUrl::FullyEncoded).toUtf8(), QCryptographicHash::Md5).toHex();
    return platform::AppHome::caches() + QStringLiteral("/images/") + QString::fromLatin1(key);
}

Image ImageCache::cached(const QUrl& url)
{
    const QString key = url.toString(QUrl::FullyEncoded);
    auto it = memory_.find(key);
    if (it != memory_.end())
        return *it;
    QFile f(pathFor(url));
    // A file over maximumBytes counts as a miss, and so does one that doesn't decode, so load()
    // then fetches the picture again.
    if (f.exists() && f.size() <= maximumBytes && f.open(QIODevice::ReadOnly)) {
        Image img = Image::fromData(f.readAll());
        if (!img.isNull()) {
            memory_.insert(key, img);
            return img;
        }
    }
    return {};
}

void ImageCache::store(const QUrl& url, const Image& image)
{
    // Null images stay out of memory_, because load() reads a null result as a miss.
    if (!image.isNull())
        storeData(url, image, image.pngData());
}

void ImageCache::storeData(const QUrl& url, const Image& image, const QByteArray& data)
{
    memory_.insert(url.toString(QUrl::FullyEncoded), image);
    const QString path = pathFor(url);
    platform::AppHome::ensureDir(QFileInfo(path).absolutePath());
    // QSaveFile writes to a temporary file and replaces the target in commit(), so an interrupted
    // write can't leave half a picture.
    QSaveFile f(path);
    if (f.open(QIODevice::WriteOnly)) {
        f.write(data);
        f.commit();
    }
}

void ImageCache::clearMemory() { memory_.clear(); }

void ImageCache::clearDisk()
{
    // Without this, cached() would go on serving pictures whose files are gone.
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

// On a hit the completion runs before this returns, so the caller doesn't have the id yet.
quint64 ImageCache::load(const QUrl& url, Completion completion)
{
    const quint64 id = ++next_;
    Image hit = cached(url);
    if (!hit.isNull()) {
        if (completion)
            completion(hit, {});
        return id;
    }
    const QString key = url.toString(QUrl::FullyEncoded);
    // Must be read before the next line, which creates the entry.
    const bool inFlight = waiting_.contains(key);
    waiting_[key].append({id, std::move(completion)});
    if (inFlight)
        return id;
    if (fetcher_) {
        fetcher_(url, [this, url](const QByteArray& data, const QString& error) {
            // Queued so that a fetcher answering at once doesn't run the callbacks inside load().
            platform::MainQueue::async([this, url, data, error] { finish(url, data, error); });
        });
        return id;
    }
    if (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) {
        platform::MainQueue::async([this, url] { finish(url, {}, QStringLiteral("unsupported URL")); });
        return id;
    }
    if (!network_)
        network_ = new QNetworkAccessManager();
    QNetworkRequest req(url);
    req.setTransferTimeout(int(timeout * 1000));
    req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = network_->get(req);
    const qint64 limit = maximumBytes;
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply, limit](qint64 received, qint64 total) {
        // The total is -1 while the size is unknown, so the received count is tested too; abort()
        // ends in the finished handler with an error.
        if (received > limit || total > limit)
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, url] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError)
            finish(url, {}, reply->errorString());
        else
            finish(url, reply->readAll(), {});
    });
    return id;
}

// The transfer goes on and its picture is still stored; just the callback is dropped.
void ImageCache::cancel(quint64 request)
{
    for (auto it = waiting_.begin(); it != waiting_.end(); ++it)
        for (Waiter& w : *it)
            if (w.id == request)
                w.completion = nullptr;
}

void ImageCache::finish(const QUrl& url, const QByteArray& data, const QString& error)
{
    // Taken out before any callback runs, so a callback that loads the same URL starts a new queue
    // instead of changing this one.
    const QList<Waiter> waiters = waiting_.take(url.toString(QUrl::FullyEncoded));
    Image img;
    QString err = error;
    if (err.isEmpty()) {
        if (data.size() > maximumBytes)
            err = QStringLiteral("picture too large");
        else {
            img = Image::fromData(data);
            if (img.isNull())
                err = QStringLiteral("not a picture");
            else
                storeData(url, img, data);
        }
    }
    for (const Waiter& w : waiters)
        if (w.completion)
            w.completion(img, err);
}

} // namespace ui

namespace {
// Tests put this single instance back to its start state between cases.
const platform::RegisteredReset resetRegistration(platform::ResetStage::Screens, "ImageCache",
                                                  [] { ui::ImageCache::shared().setFetcher({}); ui::ImageCache::shared().clearMemory(); });
} // namespace

#pragma once

#include "platform/ui/Image.h"

#include <QUrl>

#include <functional>

class QNetworkAccessManager;

namespace ui {

//! Downloads pictures by URL and keeps them in memory and under
//! Library/Caches/images of the app home. Callbacks arrive on the UI thread.
class ImageCache {
public:
    using Completion = std::function<void(const Image& image, const QString& error)>;
    static ImageCache& shared();

    //! Calls `completion` with the picture (from memory, disk or the network).
    //! Returns a request id; cancel() drops the callback.
    quint64 load(const QUrl& url, Completion completion);
    void cancel(quint64 request);
    //! The picture when it is in memory or on disk now, else a null image.
    Image cached(const QUrl& url);
    void store(const QUrl& url, const Image& image);
    void clearMemory();
    //! Removes the memory and disk caches.
    void clearDisk();
    //! Bytes the disk cache uses.
    qint64 diskSize() const;

    //! Replaces the network fetch (tests, the loopback demo): called with the URL,
    //! it hands the bytes (or an error) to `done`.
    using Fetcher = std::function<void(const QUrl&, std::function<void(const QByteArray&, const QString&)> done)>;
    void setFetcher(Fetcher fetcher);
    //! Largest download accepted (default 20 MB).
    qint64 maximumBytes = 20 * 1024 * 1024;
    //! Network transfer time-out in seconds.
    double timeout = 30;

private:
    ImageCache();
    QString pathFor(const QUrl& url) const;
    void finish(const QUrl& url, const QByteArray& data, const QString& error);
    void storeData(const QUrl& url, const Image& image, const QByteArray& data);

    struct Waiter {
        quint64 id;
        Completion completion;
    };
    QHash<QString, Image> memory_;
    QHash<QString, QList<Waiter>> waiting_;
    quint64 next_ = 0;
    Fetcher fetcher_;
    QNetworkAccessManager* network_ = nullptr;
};

} // namespace ui

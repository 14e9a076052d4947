#pragma once

#include "platform/ui/web/WebView.h"

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace platform::net {
class Manager;
}

namespace home {

//! Hexadecimal digests of texts (their UTF-8 bytes), lower case.
class Util {
public:
    static QString md5Hash(const QString& text);
    static QString sha1(const QString& text);
};

//! A stored copy of a resource: what the cache answers for a lookup.
struct CachedURLResponse {
    QUrl url;
    QString MIMEType;
    qint64 expectedContentLength = 0;
    QString textEncodingName;
    QByteArray data;
};

//! The offline copy of every page, picture, script and style sheet that the
//! web screens fetch with GET, under <diskPath>/URLCACHE/: a data file named by
//! the MD5 of the URL text and an info file (a property list with "time",
//! "MIMEType", "textEncodingName") named by the MD5 of the URL text followed by
//! "-otherInfo".
//!
//! A lookup answers the stored copy while the network cannot be reached. While
//! it can, the lookup answers nothing (the page loads from the network) and
//! fetches the URL in the background (once per URL and store at a time), so the
//! copy is made, or brought up to date, for the next time the phone is offline.
//! A URL is fetched at most once per store (a miss, or the refresh of a copy
//! of an earlier run); a failed fetch is tried again at the next lookup.
//! Only successful (2xx) responses of at most kMaximumCopyBytes (5 MiB) are
//! stored; a larger one is cut off as it arrives and stores nothing.
//!
//! The web view reaches the copies through the process-wide shared store
//! (setShared): while offline, a request that has a copy is redirected to the
//! app scheme "pagecache:" ("pagecaches:" for https), which serves the copy.
class WebPageStore {
public:
    WebPageStore(qint64 memoryCapacity, qint64 diskCapacity, const QString& diskPath, qint64 cacheTime);
    ~WebPageStore();
    WebPageStore(const WebPageStore&) = delete;
    WebPageStore& operator=(const WebPageStore&) = delete;

    //! The largest response the store keeps a copy of.
    static constexpr qint64 kMaximumCopyBytes = 5 * 1024 * 1024;

    //! What every web screen makes: 20 MiB, 200 MiB, tmp/WebView/, never expiring.
    static std::shared_ptr<WebPageStore> makeForWebScreen();

    //! Seconds after which a copy expires; 0 or less: never.
    qint64 cacheTime = 0;
    QString diskPath;
    qint64 memoryCapacity() const { return memoryCapacity_; }
    qint64 diskCapacity() const { return diskCapacity_; }

    //! Requests other than GET are not answered from the copies.
    std::optional<CachedURLResponse> cachedResponseForRequest(const ui::URLRequest& request);
    std::optional<CachedURLResponse> dataFromRequest(const ui::URLRequest& request);
    void removeCachedResponseForRequest(const ui::URLRequest& request);
    //! Deletes every stored copy (the folder).
    void removeAllCachedResponses();
    //! Low memory: lets go of what is held in memory; the stored copies stay.
    void purgeMemory();

    static QString cacheFolder() { return QStringLiteral("URLCACHE"); }
    void deleteCacheFolder();
    QString cacheFilePath(const QString& fileName);
    static QString cacheRequestFileName(const QString& url) { return Util::md5Hash(url); }
    static QString cacheRequestOtherInfoFileName(const QString& url)
    {
        return Util::md5Hash(url + QStringLiteral("-otherInfo"));
    }
    //! The stored copy of `url`, read from the files, whatever the network.
    std::optional<CachedURLResponse> storedCopy(const QString& url);

    //! URLs whose background fetch runs now.
    bool isInFlight(const QString& url) const;
    int inFlightCount() const;
    //! Called on the UI thread after a background fetch ended (stored or not).
    std::function<void(const QString& url, bool stored)> fetchEnded;

    // Process-wide -------------------------------------------------------------
    static void setShared(std::shared_ptr<WebPageStore> store);
    static std::shared_ptr<WebPageStore> shared();
    //! Registers the "pagecache"/"pagecaches" schemes and installs the request
    //! interceptor and scheme handlers; once, before the first page opens.
    static void installWebHooks();
    //! The http(s) URL a "pagecache:"/"pagecaches:" URL stands for; others unchanged.
    static QUrl originalURL(const QUrl& url);
    //! The URL the web view fetches a request for `url` from: its copy's
    //! "pagecache:" URL while offline with a copy, else empty.
    static QUrl offlineRedirect(const QUrl& url);

private:
    void startFetch(const ui::URLRequest& request, const QString& url, double started);
    void fetched(const QString& url, double started, int status, const QString& mime, const QString& encoding,
                 const QByteArray& data, bool error, const QString& errorText);

    qint64 memoryCapacity_;
    qint64 diskCapacity_;
    mutable QMutex mutex_;
    //! The in-flight set (the URLs whose fetch runs).
    QHash<QString, bool> responseDictionary_;
    //! URLs fetched into the store in its life (one fetch each).
    QSet<QString> refreshed_;
    platform::net::Manager* network_ = nullptr;
    bool folderReady_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

//! The URL with every query value replaced by "***" (for log lines: the
//! request token and the user id travel in queries).
QString redactedURL(const QUrl& url);

} // namespace home

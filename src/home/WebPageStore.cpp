/*
 * Keeps copies of web pages on disk and hands them to the web view when there is no network. A GET
 * lookup made online returns nothing and instead starts a background fetch, whose end writes a
 * data file and an info file; the same lookup made offline reads those files back. The web hooks
 * tie this to page loading: the interceptor triggers the lookups, and offline it redirects a
 * request to a private scheme whose handler restores the original URL and reads the stored copy.
 * The set of running fetches and the set of URLs already refreshed are shared between these paths
 * and are touched under one mutex.
 */
#include "home/WebPageStore.h"

#include "foundation/Common.h"
#include "platform/core/AppHome.h"
#include "platform/core/FileWrite.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "platform/core/Net.h"
#include <QUrlQuery>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace home {

// Digests --------------------------------------------------------------------------

QString Util::md5Hash(const QString& text)
{
    // The text is hashed as UTF-8 and returned as 32 lowercase hex digits; the SHA-1 variant below
    // gives 40.
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString Util::sha1(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex());
}

// Makes a URL fit for the log: parameter names stay and each value becomes three asterisks, so
// "?id=7&k=x" turns into "?id=***&k=***". A URL without a query comes back unchanged in its
// encoded form.
QString redactedURL(const QUrl& url)
{
    if (!url.hasQuery())
        return url.toString(QUrl::FullyEncoded);
    QUrlQuery query(url);
    QList<QPair<QString, QString>> items = query.queryItems(QUrl::FullyEncoded);
    for (auto& item : items)
        item.second = QStringLiteral("***");
    QUrlQuery masked;
    masked.setQueryItems(items);
    QUrl copy = url;
    copy.setQuery(masked);
    return copy.toString(QUrl::FullyEncoded);
}

namespace {

// The info file: a property list of text entries.
bool writeInfo(const QString& path, const QList<QPair<QString, QString>>& entries)
{
    // The document is built in memory first so that the file is replaced in one call. Each key
    // element is directly followed by its string element, the order readInfo needs to pair them.
    QByteArray xml;
    QXmlStreamWriter w(&xml);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeDTD(QStringLiteral("<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                              "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">"));
    w.writeStartElement(QStringLiteral("plist"));
    w.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    w.writeStartElement(QStringLiteral("dict"));
    for (const auto& [key, value] : entries) {
        w.writeTextElement(QStringLiteral("key"), key);
        w.writeTextElement(QStringLiteral("string"), value);
    }
    w.writeEndElement();
    w.writeEndElement();
    w.writeEndDocument();
    return platform::replaceFileContents(path, xml);
}

// A file that can't be opened or is larger than 64 KiB gives an empty map, so callers see absent
// values rather than an error. Malformed XML ends the loop, as atEnd() also turns true on a parse
// error.
QHash<QString, QString> readInfo(const QString& path)
{
    QHash<QString, QString> out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > 64 * 1024)
        return out;
    QXmlStreamReader r(&file);
    // The last key read names the string element that follows it; a string before any key is
    // skipped.
    QString key;
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (r.name() == QLatin1String("key"))
            key = r.readElementText();
        else if (r.name() == QLatin1String("string") && !key.isEmpty())
            out.insert(key, r.readElementText());
    }
    return out;
}

// Returned by reference so that setShared can assign through it; the static is created on first
// use.
std::shared_ptr<WebPageStore>& sharedSlot()
{
    static std::shared_ptr<WebPageStore> store;
    return store;
}

// Two private schemes are needed so that originalURL can tell whether the page was http
// (pagecache) or https (pagecaches).
const QString kCacheScheme = QStringLiteral("pagecache");
const QString kCacheSchemeTls = QStringLiteral("pagecaches");

bool isHttp(const QUrl& url)
{
    return url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
}

} // namespace

// The store ----------------------------------------------------------------------------

WebPageStore::WebPageStore(qint64 memoryCapacity, qint64 diskCapacity, const QString& path, qint64 expiry)
    : cacheTime(expiry)
    , diskPath(path.isNull() ? platform::AppHome::caches() : path)
    , memoryCapacity_(memoryCapacity)
    , diskCapacity_(diskCapacity)
{
}

// The flag is lowered before the network manager is deleted: queued UI-thread calls and reply
// handlers hold a weak pointer to it and return without touching the store once it is false or
// gone.
WebPageStore::~WebPageStore()
{
    *alive_ = false;
    delete network_;
}

// The capacities are 20 × 1024 × 1024 and ten times that. The expiry of 0 switches off the age
// check in dataFromRequest, so this store does not drop copies for being old.
std::shared_ptr<WebPageStore> WebPageStore::makeForWebScreen()
{
    return std::make_shared<WebPageStore>(20971520, 209715200, platform::AppHome::tmp() + QStringLiteral("/WebView/"), 0);
}

// Besides building the path, this creates the cache folder when needed, for lookups as well as
// writes. If creation fails, folderReady_ stays false, the next call tries again, and the caller
// meets the failure when it opens or writes the file.
QString WebPageStore::cacheFilePath(const QString& fileName)
{
    QString folder = diskPath;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    folder += cacheFolder();
    // Looked at once per store, and again before each write (the settings'
    // cache clearing may have deleted it meanwhile).
    if (!folderReady_) {
        const QFileInfo info(folder);
        if (!info.exists() || !info.isDir())
            QDir().mkpath(folder);
        folderReady_ = QFileInfo(folder).isDir();
    }
    return folder + QLatin1Char('/') + fileName;
}

// Clearing folderReady_ makes the next cacheFilePath call create the folder again. The refreshed
// set can stay as it is, because dataFromRequest consults it only for URLs whose data file still
// exists.
void WebPageStore::deleteCacheFolder()
{
    QString folder = diskPath;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    QDir(folder + cacheFolder()).removeRecursively();
    folderReady_ = false;
}

// A value comes back only when offline with a stored copy. Online the result is empty even if a
// copy exists, and the call matters for the fetch it may start.
std::optional<CachedURLResponse> WebPageStore::cachedResponseForRequest(const ui::URLRequest& request)
{
    if (request.httpMethod != QLatin1String("GET") || !isHttp(request.url))
        return std::nullopt; // the platform's own handling: nothing stored here
    return dataFromRequest(request);
}

// Reads the files without looking at the network state or the copy's age. Without an info file the
// copy is still returned, with an empty MIME type and encoding.
std::optional<CachedURLResponse> WebPageStore::storedCopy(const QString& url)
{
    const QString dataPath = cacheFilePath(cacheRequestFileName(url));
    QFile data(dataPath);
    if (!data.exists() || !data.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QHash<QString, QString> info = readInfo(cacheFilePath(cacheRequestOtherInfoFileName(url)));
    CachedURLResponse r;
    r.url = QUrl(url);
    r.MIMEType = info.value(QStringLiteral("MIMEType"));
    r.textEncodingName = info.value(QStringLiteral("textEncodingName"));
    r.data = data.readAll();
    r.expectedContentLength = r.data.size();
    return r;
}

std::optional<CachedURLResponse> WebPageStore::dataFromRequest(const ui::URLRequest& request)
{
    const QString url = request.absoluteString();
    const QString dataPath = cacheFilePath(cacheRequestFileName(url));
    const QString infoPath = cacheFilePath(cacheRequestOtherInfoFileName(url));
    // This moment serves the expiry test and is also passed to the fetch, which stores it as the
    // new copy's time.
    const double now = platform::Clock::timeIntervalSince1970();
    const bool online = Common::isHasNetWork() != 0;

    bool stored = QFile::exists(dataPath);
    if (stored && cacheTime > 0) {
        const QHash<QString, QString> info = readInfo(infoPath);
        // The stored time is cut to whole seconds: with 1000.7 stored and a cacheTime of 60, the
        // copy expires once now is past 1060. A missing time reads as 0, which makes the copy look
        // very old.
        const qint64 time = qint64(info.value(QStringLiteral("time")).toDouble());
        if (now > double(time + cacheTime)) {
            platform::log(QStringLiteral("cache expire ... ") + redactedURL(request.url));
            QFile::remove(dataPath);
            QFile::remove(infoPath);
            stored = false;
        }
    }
    // The expiry step has already run, so an expired copy is not served offline either; its files
    // are gone by now.
    if (stored && !online) {
        platform::log(QStringLiteral("data from cache ...") + redactedURL(request.url));
        return storedCopy(url);
    }
    if (!online)
        return std::nullopt;
    {
        // The checks and the insert share one locked section; otherwise two threads asking for the
        // same URL could both start a fetch.
        QMutexLocker lock(&mutex_);
        if (responseDictionary_.contains(url))
            return std::nullopt; // a fetch runs already
        if (stored && refreshed_.contains(url))
            return std::nullopt; // fetched or brought up to date once in this store's life
        responseDictionary_.insert(url, true);
        // An existing copy is marked before its refresh has succeeded, so a failed refresh is not
        // repeated until purgeMemory. A URL without a copy is not marked here, so after a failure
        // the next lookup tries again.
        if (stored)
            refreshed_.insert(url);
    }
    // Called after the lock is released, since the fetch ends in fetched, which takes the same
    // mutex.
    startFetch(request, url, now);
    return std::nullopt;
}

void WebPageStore::startFetch(const ui::URLRequest& request, const QString& url, double started)
{
    if (!platform::MainQueue::isMainThread()) {
        // The network access manager lives on the UI thread.
        std::weak_ptr<bool> alive = alive_;
        platform::MainQueue::async([this, alive, request, url, started] {
            if (!alive.expired() && *alive.lock())
                startFetch(request, url, started);
        });
        return;
    }
    if (!network_)
        network_ = new platform::net::Manager;
    platform::net::Request r(request.url);
    // Seconds become milliseconds with a floor of one second: 0.25 gives 1000 and 30 gives 30000.
    r.transferTimeoutMs = int(qMax(1.0, request.timeoutInterval) * 1000);
    for (const auto& [name, value] : request.headers)
        r.setRawHeader(name, value);
    // Held in memory until it is written: a reply beyond the cap ends as it comes.
    r.maxBodyBytes = kMaximumCopyBytes;
    platform::net::Reply* reply = network_->get(r);
    std::weak_ptr<bool> alive = alive_;
    QObject::connect(reply, &platform::net::Reply::finished, reply, [this, alive, reply, url, started] {
        // Scheduled before the alive check so that the reply is released even when the store no
        // longer exists.
        reply->deleteLater();
        if (alive.expired() || !*alive.lock())
            return;
        const int status = reply->statusCode();
        QString mime = reply->contentType();
        QString encoding;
        // Splits the content type into type and charset. For 'text/html; Charset="utf-8"; x=1' the
        // type is text/html and the encoding utf-8, with the quotes removed. Without a semicolon
        // the encoding stays empty.
        const int semi = mime.indexOf(QLatin1Char(';'));
        if (semi >= 0) {
            const QString params = mime.mid(semi + 1);
            mime = mime.left(semi).trimmed();
            const int cs = params.indexOf(QLatin1String("charset="), 0, Qt::CaseInsensitive);
            if (cs >= 0)
                encoding = params.mid(cs + 8).section(QLatin1Char(';'), 0, 0).trimmed().remove(QLatin1Char('"'));
        }
        const bool error = reply->error() != platform::net::Error::None;
        const QByteArray data = error ? QByteArray() : reply->readAll();
        // Checks the size of the body actually read; one of exactly kMaximumCopyBytes is still
        // kept.
        if (!error && data.size() > kMaximumCopyBytes) {
            fetched(url, started, status, mime, encoding, {}, true, QStringLiteral("larger than the store keeps"));
            return;
        }
        fetched(url, started, status, mime, encoding, data, error,
                reply->error() == platform::net::Error::TooLarge ? QStringLiteral("larger than the store keeps")
                                                                  : reply->errorString());
    });
}

// Ends a fetch: the URL leaves the in-flight set whatever the outcome, so later lookups aren't
// blocked. On failure the files are left alone and an older copy remains usable offline. If
// fetchEnded is set, it runs once on either path, outside the lock.
void WebPageStore::fetched(const QString& url, double started, int status, const QString& mime,
                           const QString& encoding, const QByteArray& data, bool error, const QString& errorText)
{
    // Only 200 to 299 counts; a 304 or a 404 leaves the stored copy as it was.
    const bool success = !error && status >= 200 && status < 300;
    {
        QMutexLocker lock(&mutex_);
        responseDictionary_.remove(url);
        if (success)
            refreshed_.insert(url); // the copy is fresh: the next lookups of this store fetch nothing
    }
    const QString shown = redactedURL(QUrl(url));
    if (!success) {
        if (error)
            platform::log(QStringLiteral("error : ") + errorText);
        platform::log(QStringLiteral("not cached: ") + shown);
        if (fetchEnded)
            fetchEnded(url, false);
        return;
    }
    platform::log(QStringLiteral("cache url --- %1 ").arg(shown));
    QList<QPair<QString, QString>> entries;
    // Age is counted from the start of the fetch, not from the end of the download.
    entries << qMakePair(QStringLiteral("time"), QString::asprintf("%f", started));
    if (!mime.isEmpty()) {
        entries << qMakePair(QStringLiteral("MIMEType"), mime);
        if (!encoding.isEmpty())
            entries << qMakePair(QStringLiteral("textEncodingName"), encoding);
    }
    // Info first, then the data: a lookup that finds the data finds its info.
    folderReady_ = false;
    writeInfo(cacheFilePath(cacheRequestOtherInfoFileName(url)), entries);
    // The outcome of this data write is what fetchEnded reports, as lookups decide by the data
    // file whether a copy exists.
    const bool stored = platform::replaceFileContents(cacheFilePath(cacheRequestFileName(url)), data);
    if (fetchEnded)
        fetchEnded(url, stored);
}

// The next online lookup finds no data file and fetches again, even if the URL is in the refreshed
// set. A fetch already running still writes its copy when it ends.
void WebPageStore::removeCachedResponseForRequest(const ui::URLRequest& request)
{
    const QString url = request.absoluteString();
    QFile::remove(cacheFilePath(cacheRequestFileName(url)));
    QFile::remove(cacheFilePath(cacheRequestOtherInfoFileName(url)));
}

void WebPageStore::removeAllCachedResponses() { deleteCacheFolder(); }

// Forgets which copies were refreshed, so the next online lookup of each fetches it again. Files
// on disk and the in-flight set are untouched.
void WebPageStore::purgeMemory()
{
    QMutexLocker lock(&mutex_);
    refreshed_.clear();
}

// Expects the request's absolute string, the key dataFromRequest inserts. A fetch still waiting
// for the UI thread counts as in flight too.
bool WebPageStore::isInFlight(const QString& url) const
{
    QMutexLocker lock(&mutex_);
    return responseDictionary_.contains(url);
}

int WebPageStore::inFlightCount() const
{
    QMutexLocker lock(&mutex_);
    return int(responseDictionary_.size());
}

// Process-wide ------------------------------------------------------------------------

void WebPageStore::setShared(std::shared_ptr<WebPageStore> store) { sharedSlot() = std::move(store); }

// Returns a shared pointer by value, so a caller keeps its store alive even if setShared replaces
// it meanwhile.
std::shared_ptr<WebPageStore> WebPageStore::shared() { return sharedSlot(); }

// The inverse of offlineRedirect; URLs with other schemes pass through unchanged. A pagecache URL
// with host "a.b.port-8080" becomes http with host "a.b" and port 8080.
QUrl WebPageStore::originalURL(const QUrl& url)
{
    if (url.scheme() != kCacheScheme && url.scheme() != kCacheSchemeTls)
        return url;
    QUrl out = url;
    out.setScheme(url.scheme() == kCacheScheme ? QStringLiteral("http") : QStringLiteral("https"));
    // The app scheme's URLs carry no port: it travels in the host (see offlineRedirect).
    const QString host = url.host();
    // The last marker is the one offlineRedirect appended, so an earlier ".port-" in the host
    // itself survives. If no number follows, the host is kept whole.
    const int at = host.lastIndexOf(QLatin1String(".port-"));
    if (at > 0) {
        bool ok = false;
        const int port = host.mid(at + 6).toInt(&ok);
        if (ok) {
            out.setHost(host.left(at));
            out.setPort(port);
        }
    }
    return out;
}

// An empty URL means no redirect: no shared store, not http or https, online, or no usable copy.
QUrl WebPageStore::offlineRedirect(const QUrl& url)
{
    const std::shared_ptr<WebPageStore> store = shared();
    if (!store || !isHttp(url) || Common::isHasNetWork() != 0)
        return {};
    // Going through the normal lookup applies the expiry rule before the redirect, which the
    // scheme handler itself does not check.
    if (!store->cachedResponseForRequest(ui::URLRequest(url)))
        return {};
    QUrl to = url;
    to.setScheme(url.scheme() == QLatin1String("http") ? kCacheScheme : kCacheSchemeTls);
    // port() is -1 when the URL names none, and then the host stays as it is. Port 8080 on "a.b"
    // gives the host "a.b.port-8080".
    if (url.port() > 0) {
        to.setPort(-1);
        to.setHost(url.host() + QStringLiteral(".port-") + QString::number(url.port()));
    }
    return to;
}

void WebPageStore::installWebHooks()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    ui::WebView::registerScheme(kCacheScheme, true);
    ui::WebView::registerScheme(kCacheSchemeTls, true);
    ui::WebView::setRequestInterceptor([](ui::WebInterceptedRequest& r) {
        if (r.httpMethod != QLatin1String("GET") || !isHttp(r.url))
            return;
        // Looked up for each request, so a store set or replaced after the hooks were installed
        // takes effect at once.
        const std::shared_ptr<WebPageStore> store = shared();
        if (!store)
            return;
        if (Common::isHasNetWork() != 0) {
            // Online: the page loads from the network; the store keeps its copy up to date.
            store->cachedResponseForRequest(ui::URLRequest(r.url));
            return;
        }
        const QUrl to = offlineRedirect(r.url);
        if (!to.isEmpty())
            r.redirectTo = to;
    });
    const auto serve = [](std::shared_ptr<ui::WebSchemeTask> task) {
        // The scheme and port must be restored first, because the file names are derived from the
        // original URL's text. That also lets one handler serve both schemes.
        const QUrl original = originalURL(task->request().url);
        const std::shared_ptr<WebPageStore> store = shared();
        const std::optional<CachedURLResponse> copy =
            store ? store->storedCopy(original.toString(QUrl::FullyEncoded)) : std::nullopt;
        if (!copy) {
            task->didFail(true);
            return;
        }
        // A copy without a stored type is served as HTML. The charset is added to text types only:
        // text/html with utf-8 gives "text/html; charset=utf-8", while image/png stays as it is.
        QByteArray mime = copy->MIMEType.isEmpty() ? QByteArrayLiteral("text/html") : copy->MIMEType.toLatin1();
        if (!copy->textEncodingName.isEmpty() && mime.startsWith("text/"))
            mime += "; charset=" + copy->textEncodingName.toLatin1();
        task->didReceive(mime, copy->data);
    };
    ui::WebView::setSchemeHandler(kCacheScheme, serve);
    ui::WebView::setSchemeHandler(kCacheSchemeTls, serve);
}

} // namespace home

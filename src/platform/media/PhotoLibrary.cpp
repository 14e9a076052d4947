/*
 * Presents a folder tree as a photo library: files at the top form the saved-photos album, and
 * each direct sub-folder forms another. The public calls take a snapshot of the settings with
 * config() and hand it to read(), which checks access, lists and sorts the files and prepares the
 * posters. Groups share one immutable item list, so copies are cheap and a filter only changes
 * what is seen through a copy. The asynchronous path reads on a worker queue and reports on the
 * main queue. Asset addresses derive from paths relative to the library folder, so they can be
 * recomputed at any time without a stored index.
 */
#include "platform/media/PhotoLibrary.h"

#include "platform/core/AppHome.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/media/ThumbnailLoader.h"
#include "platform/services/ServiceSettings.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QUrlQuery>

#include <algorithm>

namespace platform::media {

namespace {

// Matches the default size of Asset::thumbnail().
constexpr int kPosterPixels = 150;

struct TypeInfo {
    const char* suffix;
    const char* uti;
    bool movie;
};
// Suffixes must be lower case here, since typeFor() lowers its input before comparing. Spellings
// such as jpg and jpeg share a uniform type but keep separate asset URLs, because the URL carries
// the suffix itself.
constexpr TypeInfo kTypes[] = {
    {"jpg", "public.jpeg", false},        {"jpeg", "public.jpeg", false},
    {"png", "public.png", false},         {"gif", "com.compuserve.gif", false},
    {"bmp", "com.microsoft.bmp", false},  {"webp", "org.webmproject.webp", false},
    {"tif", "public.tiff", false},        {"tiff", "public.tiff", false},
    {"mov", "com.apple.quicktime-movie", true}, {"mp4", "public.mpeg-4", true},
    {"m4v", "com.apple.m4v-video", true}, {"3gp", "public.3gpp", true},
};

// Returns a pointer into the static table, or nullptr for an unknown or absent suffix; that
// nullptr is what keeps other files out of the albums.
const TypeInfo* typeFor(const QString& suffix)
{
    const QByteArray s = suffix.toLower().toLatin1();
    for (const TypeInfo& t : kTypes)
        if (s == t.suffix)
            return &t;
    return nullptr;
}

//! The root of the "notDetermined" question: asked once per app home and run.
QString& askedForHome()
{
    static QString home;
    return home;
}

// Formats the first 32 of the 40 SHA-1 hex digits as 8-4-4-4-12, in the shape of a UUID. The same
// relative path gives the same id on every run, while renaming or moving a file inside the library
// changes it.
QString idFor(const QString& relativePath)
{
    const QByteArray h = QCryptographicHash::hash(relativePath.toUtf8(), QCryptographicHash::Sha1).toHex().toUpper();
    return QStringLiteral("%1-%2-%3-%4-%5")
        .arg(QString::fromLatin1(h.mid(0, 8)), QString::fromLatin1(h.mid(8, 4)), QString::fromLatin1(h.mid(12, 4)),
             QString::fromLatin1(h.mid(16, 4)), QString::fromLatin1(h.mid(20, 12)));
}

QUrl assetUrl(const QString& relativePath, const QString& suffix)
{
    const QString ext = suffix.toUpper();
    QUrl url(QStringLiteral("assets-library://asset/asset.") + ext);
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("id"), idFor(relativePath));
    q.addQueryItem(QStringLiteral("ext"), ext);
    url.setQuery(q);
    return url;
}

// The "group:" prefix keeps the id of a folder apart from the id an asset with the same relative
// path would get.
QUrl groupUrl(const QString& relativePath)
{
    QUrl url(QStringLiteral("assets-library://group/"));
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("id"), idFor(QStringLiteral("group:") + relativePath));
    url.setQuery(q);
    return url;
}

bool matches(const Asset& a, AssetsFilter filter)
{
    switch (filter) {
    case AssetsFilter::AllPhotos:
        return !a.isVideo();
    case AssetsFilter::AllVideos:
        return a.isVideo();
    case AssetsFilter::AllAssets:
        break;
    }
    return true;
}

} // namespace

// Asset ----------------------------------------------------------------------

QVariant Asset::valueForProperty(const QString& name) const
{
    if (isNull())
        return {};
    if (name == QLatin1String(kPropertyType))
        return type();
    if (name == QLatin1String(kPropertyDate))
        return date_;
    if (name == QLatin1String(kPropertyAssetURL))
        return url_;
    if (name == QLatin1String(kPropertyURLs))
        return QVariantMap{{uti_, url_}};
    // A movie reports 0.0 because its length is not measured; a photo has no duration and gives an
    // invalid value.
    if (name == QLatin1String(kPropertyDuration))
        return isVideo_ ? QVariant(0.0) : QVariant();
    return {}; // location and anything unknown
}

QImage Asset::thumbnail(int pixels) const
{
    if (isNull())
        return {};
    // The cache is consulted and filled on the main thread only; other threads decode afresh each
    // time and leave it alone.
    if (MainQueue::isMainThread()) {
        // A null image counts as a miss, so a file that could not be decoded is tried again on the
        // next call.
        const QImage cached = ThumbnailLoader::shared().cached(path_, pixels);
        if (!cached.isNull())
            return cached;
        const QImage image = ThumbnailLoader::decode(path_, pixels);
        ThumbnailLoader::shared().insert(path_, pixels, image);
        return image;
    }
    return ThumbnailLoader::decode(path_, pixels);
}

// Asks the file system at the time of the call, since the path was recorded when the album was
// read and the file may have gone since.
bool Asset::hasDefaultRepresentation() const
{
    const QFileInfo f(path_);
    return !isNull() && f.isFile() && f.isReadable();
}

QImage Asset::fullResolutionImage() const
{
    return isNull() ? QImage() : ThumbnailLoader::decodeFitted(path_, QSize());
}

QImage Asset::fullScreenImage() const
{
    return isNull() ? QImage() : ThumbnailLoader::decodeFitted(path_, QSize(1136, 1136));
}

QSize Asset::dimensions() const
{
    if (isNull() || isVideo_)
        return {};
    QImageReader reader(path_);
    reader.setAutoTransform(true);
    // size() gives the stored size even with auto-transform on, so the rotation has to be applied
    // by hand below.
    QSize size = reader.size();
    // The Rotate90 bit is also part of the 270-degree and mirrored quarter-turn values, so this
    // one test covers every orientation that swaps the sides: 4032 x 3024 stored sideways is
    // reported as 3024 x 4032.
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    return size;
}

QString Asset::filename() const { return QFileInfo(path_).fileName(); }
qint64 Asset::fileSize() const { return QFileInfo(path_).size(); }

// AssetsGroup ----------------------------------------------------------------

QString AssetsGroup::name() const { return d_ ? d_->name : QString(); }
// A null group reports Album, so callers must use isNull() to tell it from a real album.
AssetsGroup::Type AssetsGroup::type() const { return d_ ? d_->type : Album; }
QUrl AssetsGroup::url() const { return d_ ? d_->url : QUrl(); }

QVariant AssetsGroup::valueForProperty(const QString& name) const
{
    if (!d_)
        return {};
    if (name == QLatin1String(kPropertyName))
        return d_->name;
    if (name == QLatin1String(kPropertyType))
        return uint(d_->type);
    if (name == QLatin1String(kPropertyURL))
        return d_->url;
    return {};
}

int AssetsGroup::numberOfAssets() const
{
    if (!d_)
        return 0;
    return int(std::count_if(d_->items.begin(), d_->items.end(), [this](const Asset& a) { return matches(a, filter_); }));
}

// Only picks among the images prepared by read(), so it is cheap on the UI thread. The photo
// poster is null when the group was read without posters.
QImage AssetsGroup::posterImage() const
{
    if (!d_)
        return {};
    switch (filter_) {
    case AssetsFilter::AllPhotos:
        return d_->posterPhotos;
    case AssetsFilter::AllVideos:
        return d_->posterVideos;
    case AssetsFilter::AllAssets:
        break;
    }
    return d_->posterAll;
}

// The index counts only the items that pass the filter: for photo, movie, photo under AllPhotos
// the block sees 0 and 1. It therefore agrees with numberOfAssets() and with positions in
// assets(). The stop flag is looked at after each call, so the item that sets it has already been
// delivered.
void AssetsGroup::enumerateAssets(const std::function<void(const Asset&, int, bool&)>& block) const
{
    if (!d_ || !block)
        return;
    int index = 0;
    bool stop = false;
    for (const Asset& a : d_->items) {
        if (!matches(a, filter_))
            continue;
        block(a, index++, stop);
        if (stop)
            return;
    }
}

std::vector<Asset> AssetsGroup::assets() const
{
    std::vector<Asset> out;
    enumerateAssets([&out](const Asset& a, int, bool&) { out.push_back(a); });
    return out;
}

// PhotoLibrary ---------------------------------------------------------------

bool PhotoLibrary::isPhotoSuffix(const QString& suffix)
{
    const TypeInfo* t = typeFor(suffix);
    return t && !t->movie;
}

bool PhotoLibrary::isMovieSuffix(const QString& suffix)
{
    const TypeInfo* t = typeFor(suffix);
    return t && t->movie;
}

// Gathers folder, album name and access state in one value, so that a read on another thread works
// from this snapshot instead of going back to the settings. A relative folder is resolved against
// the app home, an absolute one is only cleaned.
PhotoLibrary::Config PhotoLibrary::config()
{
    Config c;
    QString folder = ServiceSettings::value(QString::fromLatin1(ServiceSettings::kMediaLibraryFolder));
    if (folder.isEmpty())
        folder = QStringLiteral("PhotoLibrary");
    c.folder = QDir::isAbsolutePath(folder) ? QDir::cleanPath(folder) : AppHome::resolve(folder);
    c.savedName = ServiceSettings::value(QString::fromLatin1(ServiceSettings::kMediaSavedPhotosAlbumName));
    if (c.savedName.isEmpty())
        c.savedName = QStringLiteral("Camera Roll");
    c.status = authorizationStatus();
    return c;
}

AuthorizationStatus PhotoLibrary::authorizationStatus()
{
    const QString v =
        ServiceSettings::value(QString::fromLatin1(ServiceSettings::kMediaPhotoLibraryAuthorization)).trimmed().toLower();
    if (v == QLatin1String("denied"))
        return AuthorizationStatus::Denied;
    if (v == QLatin1String("restricted"))
        return AuthorizationStatus::Restricted;
    // The question counts as answered only for the app home it was asked in, so switching to
    // another home brings NotDetermined back.
    if (v == QLatin1String("notdetermined"))
        return askedForHome() == AppHome::root() ? AuthorizationStatus::Authorized : AuthorizationStatus::NotDetermined;
    return AuthorizationStatus::Authorized; // "authorized" and anything unknown
}

QString PhotoLibrary::folder()
{
    const QString f = config().folder;
    if (!QFileInfo::exists(f))
        QDir().mkpath(f);
    return f;
}

QString PhotoLibrary::savedPhotosAlbumName() { return config().savedName; }

LibraryError PhotoLibrary::deniedError()
{
    return {-3311, QStringLiteral("用户拒绝访问"), QStringLiteral("用户拒绝了此应用程序对照片的访问。")};
}

LibraryError PhotoLibrary::restrictedError()
{
    return {-3310, QStringLiteral("访问受限"), QStringLiteral("此设备不允许访问照片。")};
}

// Shared worker behind the public reads. `groups` must not be null, while `error` may be.
// NotDetermined is let through here, so recording the answer is left to the callers. On failure
// `groups` keeps its old content, because it is cleared only after the access and folder checks.
bool PhotoLibrary::read(const Config& config, unsigned types, std::vector<AssetsGroup>* groups, LibraryError* error,
                        bool posters)
{
    if (config.status == AuthorizationStatus::Denied || config.status == AuthorizationStatus::Restricted) {
        if (error)
            *error = config.status == AuthorizationStatus::Denied ? deniedError() : restrictedError();
        return false;
    }
    const QDir root(config.folder);
    if (!root.exists()) {
        if (!QDir().mkpath(config.folder)) {
            if (error)
                *error = {-1, QStringLiteral("无法读取相册"), config.folder};
            return false;
        }
    }
    // Builds one album from the files directly inside `dir`, without descending further. The data
    // is filled through a mutable pointer and becomes read-only once it is stored in the group.
    auto readAlbum = [&root, posters](const QDir& dir, const QString& name, AssetsGroup::Type type) {
        auto d = QSharedPointer<AssetsGroup::Data>::create();
        d->name = name;
        d->type = type;
        d->url = groupUrl(root.relativeFilePath(dir.absolutePath()));
        // Hidden files are left out because QDir::Hidden is not requested; sorting is skipped
        // since the items are ordered below by date.
        const QFileInfoList files = dir.entryInfoList(QDir::Files | QDir::Readable, QDir::NoSort);
        for (const QFileInfo& f : files) {
            const TypeInfo* t = typeFor(f.suffix());
            if (!t)
                continue;
            Asset a;
            a.path_ = f.absoluteFilePath();
            a.isVideo_ = t->movie;
            a.uti_ = QString::fromLatin1(t->uti);
            a.date_ = f.lastModified();
            a.url_ = assetUrl(root.relativeFilePath(a.path_), f.suffix());
            d->items.push_back(std::move(a));
        }
        // The path breaks ties between equal modification times, so files copied in the same
        // instant keep a stable order from one read to the next. The poster choice below relies on
        // the newest item being last.
        std::sort(d->items.begin(), d->items.end(), [](const Asset& x, const Asset& y) {
            if (x.date_ != y.date_)
                return x.date_ < y.date_;
            return x.path_ < y.path_;
        });
        // Posters: the newest item of each filter.
        for (auto it = d->items.rbegin(); posters && it != d->items.rend(); ++it)
            if (!it->isVideo_) {
                d->posterPhotos = ThumbnailLoader::decode(it->path_, kPosterPixels);
                break;
            }
        const bool anyVideo = std::any_of(d->items.begin(), d->items.end(), [](const Asset& a) { return a.isVideo_; });
        // The movie poster takes no path, so it is one common picture for all movies and costs no
        // file decoding, even when `posters` is false.
        if (anyVideo)
            d->posterVideos = ThumbnailLoader::moviePoster(kPosterPixels);
        // The last item is the newest overall and so also the newest of its own kind, which lets
        // its poster be reused without a second decode.
        if (!d->items.empty())
            d->posterAll = d->items.back().isVideo_ ? d->posterVideos : d->posterPhotos;
        AssetsGroup g;
        g.d_ = d;
        return g;
    };
    groups->clear();
    // `types` is a bit mask: 1 asks for the sub-folder albums, 16 for the saved photos, 17 or All
    // for both. The order of the two blocks fixes the order in which callers see the albums.
    if (types & AssetsGroup::Album) {
        QFileInfoList dirs = root.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable, QDir::NoSort);
        std::sort(dirs.begin(), dirs.end(),
                  [](const QFileInfo& a, const QFileInfo& b) { return a.fileName().localeAwareCompare(b.fileName()) < 0; });
        for (const QFileInfo& dir : dirs)
            groups->push_back(readAlbum(QDir(dir.absoluteFilePath()), dir.fileName(), AssetsGroup::Album));
    }
    if (types & AssetsGroup::SavedPhotos)
        groups->push_back(readAlbum(root, config.savedName, AssetsGroup::SavedPhotos));
    return true;
}

// Reads on the calling thread. With a null `groups` the result goes to a local list, so a caller
// can learn only whether the read succeeds.
bool PhotoLibrary::readGroups(unsigned types, std::vector<AssetsGroup>* groups, LibraryError* error)
{
    std::vector<AssetsGroup> local;
    const Config c = config();
    if (c.status == AuthorizationStatus::NotDetermined)
        askedForHome() = AppHome::root();
    return read(c, types, groups ? groups : &local, error);
}

// Settings and the access question are handled on the calling thread before the job is queued; the
// worker sees just the captured snapshot. Both blocks run on the main queue, after this method's
// work has been handed over.
void PhotoLibrary::enumerateGroups(unsigned types, GroupBlock block, FailureBlock failure)
{
    Config c = config();
    if (c.status == AuthorizationStatus::NotDetermined) {
        // The stand-in's answer to the first question is yes, for this run.
        askedForHome() = AppHome::root();
        c.status = AuthorizationStatus::Authorized;
    }
    DispatchQueue::global().async([c, types, block = std::move(block), failure = std::move(failure)] {
        // Held by a shared pointer so that passing the result to the main queue copies a pointer
        // rather than the list.
        auto groups = std::make_shared<std::vector<AssetsGroup>>();
        LibraryError error;
        const bool ok = read(c, types, groups.get(), &error);
        MainQueue::async([ok, groups, error, block, failure] {
            if (!ok) {
                log(QStringLiteral("photo library: %1 (%2)").arg(error.localizedDescription).arg(error.code));
                if (failure)
                    failure(error);
                return;
            }
            if (!block)
                return;
            bool stop = false;
            for (const AssetsGroup& g : *groups) {
                block(&g, stop);
                if (stop)
                    return;
            }
            // The null group tells the receiver that the list is complete, and it is sent even
            // when there are no albums. A block that sets `stop` gets no such end mark.
            block(nullptr, stop);
        });
    });
}

// Finds the asset by reading the whole library again and comparing URLs, so the cost grows with
// the number of files. Posters are turned off to avoid decoding pictures nobody will see. A file
// renamed since the URL was made has a different id and yields a null asset.
Asset PhotoLibrary::assetForURL(const QUrl& url)
{
    if (url.scheme() != QLatin1String("assets-library") || authorizationStatus() == AuthorizationStatus::Denied ||
        authorizationStatus() == AuthorizationStatus::Restricted)
        return {};
    std::vector<AssetsGroup> groups;
    if (!read(config(), AssetsGroup::All, &groups, nullptr, false))
        return {};
    for (const AssetsGroup& g : groups)
        for (const Asset& a : g.d_->items)
            if (a.url_ == url)
                return a;
    return {};
}

Asset PhotoLibrary::assetForFile(const QString& path)
{
    // The trailing slash keeps a sibling folder with a longer name out: without it, a file in
    // "PhotoLibrary2" would pass as being inside "PhotoLibrary".
    const QString root = QDir(config().folder).absolutePath() + u'/';
    const QFileInfo f(path);
    const QString abs = f.absoluteFilePath();
    const TypeInfo* t = typeFor(f.suffix());
    if (!t || !abs.startsWith(root) || !f.isFile())
        return {};
    Asset a;
    a.path_ = abs;
    a.isVideo_ = t->movie;
    a.uti_ = QString::fromLatin1(t->uti);
    a.date_ = f.lastModified();
    // Built from the same relative path and suffix as in read(), so the asset carries the same URL
    // as when it is found through its album.
    a.url_ = assetUrl(QDir(root).relativeFilePath(abs), f.suffix());
    return a;
}

} // namespace platform::media

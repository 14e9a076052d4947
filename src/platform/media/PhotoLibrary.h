#pragma once

#include <QDateTime>
#include <QImage>
#include <QSharedPointer>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <vector>

namespace platform::media {

//! Whether the app may read the photo library, as the phone answers it.
enum class AuthorizationStatus { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

//! Which items of an album are offered.
enum class AssetsFilter { AllAssets, AllPhotos, AllVideos };

//! One picture or movie of the photo library: a file of the library folder.
//! A value; copies are cheap and may cross threads.
class Asset {
public:
    //! The phone's asset type values (what ALAssetPropertyType reads).
    static constexpr const char* kTypePhoto = "ALAssetTypePhoto";
    static constexpr const char* kTypeVideo = "ALAssetTypeVideo";
    // Property names of valueForProperty().
    static constexpr const char* kPropertyType = "ALAssetPropertyType";
    static constexpr const char* kPropertyLocation = "ALAssetPropertyLocation";
    static constexpr const char* kPropertyDate = "ALAssetPropertyDate";
    static constexpr const char* kPropertyURLs = "ALAssetPropertyURLs";
    static constexpr const char* kPropertyAssetURL = "ALAssetPropertyAssetURL";
    static constexpr const char* kPropertyDuration = "ALAssetPropertyDuration";

    Asset() = default;
    bool isNull() const { return path_.isEmpty(); }

    //! kTypePhoto or kTypeVideo.
    QString type() const { return isVideo_ ? QString::fromLatin1(kTypeVideo) : QString::fromLatin1(kTypePhoto); }
    bool isVideo() const { return isVideo_; }
    //! When the item was taken (the file's modification time).
    QDateTime date() const { return date_; }
    //! The item's address in the library: "assets-library://asset/asset.JPG?id=…&ext=JPG".
    QUrl url() const { return url_; }
    //! The file behind the item.
    QString filePath() const { return path_; }
    //! The uniform type of the file ("public.jpeg", "public.png", "com.apple.quicktime-movie", …).
    QString uniformType() const { return uti_; }
    //! The phone's properties: type, date, URLs (uniform type -> URL), asset
    //! URL, duration (0 for photos; movies are not measured here) and
    //! location (never known here: an invalid value).
    QVariant valueForProperty(const QString& name) const;

    //! A square thumbnail (aspect fill) of `pixels` x `pixels`, from the
    //! thumbnail cache or decoded now on the calling thread. Prefer
    //! ThumbnailLoader::load on the UI thread.
    QImage thumbnail(int pixels = 150) const;
    //! Whether the item can still be read (its file was not removed since the album was read).
    bool hasDefaultRepresentation() const;
    //! The whole picture, upright (a movie gives its poster).
    QImage fullResolutionImage() const;
    //! The picture fitted into the phone screen's pixels (at most 1136 x 1136).
    QImage fullScreenImage() const;
    //! Pixel size of the picture (read from the file's header), or invalid.
    QSize dimensions() const;
    QString filename() const;
    qint64 fileSize() const;

    bool operator==(const Asset& other) const { return path_ == other.path_; }

private:
    friend class AssetsGroup;
    friend class PhotoLibrary;
    QString path_;
    QUrl url_;
    QString uti_;
    QDateTime date_;
    bool isVideo_ = false;
};

//! One album of the photo library. A value holding the album's item list as it
//! was read; setAssetsFilter() narrows what numberOfAssets(), posterImage()
//! and enumerateAssets() see.
class AssetsGroup {
public:
    //! The phone's group types (the saved-photos album is 16).
    enum Type : unsigned { Album = 1u << 0, SavedPhotos = 1u << 4, All = 0xFFFFFFFFu };
    static constexpr const char* kPropertyName = "ALAssetsGroupPropertyName";
    static constexpr const char* kPropertyType = "ALAssetsGroupPropertyType";
    static constexpr const char* kPropertyURL = "ALAssetsGroupPropertyURL";

    AssetsGroup() = default;
    bool isNull() const { return !d_; }
    QString name() const;
    Type type() const;
    QUrl url() const;
    //! name / type / URL by the phone's property names.
    QVariant valueForProperty(const QString& name) const;

    void setAssetsFilter(AssetsFilter filter) { filter_ = filter; }
    AssetsFilter assetsFilter() const { return filter_; }
    //! Items under the filter.
    int numberOfAssets() const;
    //! The newest item's thumbnail under the filter (decoded when the album
    //! was read, off the UI thread); a null image for an empty album.
    QImage posterImage() const;
    //! The items under the filter, oldest first; `block` may set `stop`.
    void enumerateAssets(const std::function<void(const Asset& asset, int index, bool& stop)>& block) const;
    std::vector<Asset> assets() const;

private:
    friend class PhotoLibrary;
    struct Data {
        QString name;
        Type type = Album;
        QUrl url;
        std::vector<Asset> items; // oldest first
        QImage posterAll, posterPhotos, posterVideos;
    };
    QSharedPointer<const Data> d_;
    AssetsFilter filter_ = AssetsFilter::AllAssets;
};

//! An error of the photo library, with the phone's two texts.
struct LibraryError {
    int code = 0; //!< -3311 access denied by the user, -3310 restricted, -1 folder unreadable
    QString localizedDescription;
    QString localizedRecoverySuggestion;
};

//! The phone's photo library, standing in as a folder of the app home (the
//! media.libraryFolder setting, "PhotoLibrary" by default): the pictures and
//! movies at its top make the saved-photos album (named by the
//! media.savedPhotosAlbumName setting, "Camera Roll" by default), each
//! sub-folder one album. Photos and movies are told apart by file type;
//! every album lists its items oldest first (modification time, then name).
//! Hidden files and files of other types are left out.
//!
//! Reading the library needs the authorisation (media.photoLibraryAuthorization:
//! "authorized" by default, "denied" or "restricted" refuse; "notDetermined"
//! is asked once and granted for the run).
//!
//! All calls on the UI thread; the folder is read and the posters decoded on a
//! worker, and the results come back on the main queue.
class PhotoLibrary {
public:
    static AuthorizationStatus authorizationStatus();
    //! The library folder (created when missing).
    static QString folder();
    static QString savedPhotosAlbumName();

    using GroupBlock = std::function<void(const AssetsGroup* group, bool& stop)>;
    using FailureBlock = std::function<void(const LibraryError& error)>;
    //! Reports the albums of the given types on the main queue: the sub-folder
    //! albums in name order, then the saved-photos album, then a null group
    //! that ends the enumeration. Refused or unreadable: `failure` alone.
    static void enumerateGroups(unsigned types, GroupBlock block, FailureBlock failure);
    //! The same, read on the calling thread and reported at once (workers,
    //! tools); still checks the authorisation. Returns false on failure.
    static bool readGroups(unsigned types, std::vector<AssetsGroup>* groups, LibraryError* error = nullptr);
    //! The item with that address (asset URL), or a null asset.
    static Asset assetForURL(const QUrl& url);
    //! The item for a file inside the library folder, or a null asset.
    static Asset assetForFile(const QString& path);

    //! File types the library takes, by lower-case suffix.
    static bool isPhotoSuffix(const QString& suffix);
    static bool isMovieSuffix(const QString& suffix);

    //! Error texts shown by the screens.
    static LibraryError deniedError();
    static LibraryError restrictedError();

private:
    struct Config {
        QString folder;
        QString savedName;
        AuthorizationStatus status = AuthorizationStatus::Authorized;
    };
    static Config config();
    static bool read(const Config& config, unsigned types, std::vector<AssetsGroup>* groups, LibraryError* error,
                     bool posters = true);
};

} // namespace platform::media

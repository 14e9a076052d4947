#pragma once

#include <QString>
#include <QStringList>

namespace platform {

//! The hosted services' configuration: app keys, app ids, access ids and keys.
//!
//! No key lives in the code. A value is, in this order: set by set() (tests),
//! the environment variable SCHOOLHOME_SERVICE_<KEY> (the key upper-cased, "."
//! as "_": "push.accessKey" -> SCHOOLHOME_SERVICE_PUSH_ACCESSKEY), the app
//! home's Library/Preferences/services.json (a JSON object of texts), or the
//! shipped defaults. A key nobody knows reads as a null text.
class ServiceSettings {
public:
    static QString value(const QString& key);
    //! Overrides one value while the app home stays the same; a null text
    //! drops the override.
    static void set(const QString& key, const QString& value);
    //! Forgets the overrides and re-reads the files (the app home changed).
    static void reset();
    //! The keys of the shipped defaults.
    static QStringList knownKeys();
    static QString environmentName(const QString& key);

    // The keys the app reads.
    static constexpr const char* kShareAppKey = "share.appKey";
    static constexpr const char* kWeChatAppId = "share.wechat.appId";
    static constexpr const char* kWeChatAppSecret = "share.wechat.appSecret";
    static constexpr const char* kQQAppId = "share.qq.appId";
    static constexpr const char* kQQAppKey = "share.qq.appKey";
    static constexpr const char* kPushAccessId = "push.accessId";
    static constexpr const char* kPushAccessKey = "push.accessKey";
    static constexpr const char* kImAppKey = "im.appKey";
    static constexpr const char* kImApnsCertName = "im.apnsCertName";
    static constexpr const char* kAnalyticsAppKey = "analytics.appKey";
    //! Bundle identifiers, joined by ",", under which usage analytics starts.
    static constexpr const char* kAnalyticsBundleIdentifiers = "analytics.bundleIdentifiers";

    // The phone's media stand-ins (photo library, camera, microphone).
    //! The photo library's folder: relative to the app home, or absolute.
    static constexpr const char* kMediaLibraryFolder = "media.libraryFolder";
    //! Name of the album made of the pictures at the library folder's top.
    static constexpr const char* kMediaSavedPhotosAlbumName = "media.savedPhotosAlbumName";
    //! "authorized", "denied", "restricted" or "notDetermined".
    static constexpr const char* kMediaPhotoLibraryAuthorization = "media.photoLibraryAuthorization";
    //! The picture or movie the rear / front camera delivers (empty: no such camera).
    static constexpr const char* kMediaCamera = "media.camera";
    static constexpr const char* kMediaFrontCamera = "media.frontCamera";
    //! "granted" or "denied": the answer to the record-permission request.
    static constexpr const char* kMediaMicrophone = "media.microphone";
};

} // namespace platform

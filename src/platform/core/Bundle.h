#pragma once

#include <QSize>
#include <QString>

namespace platform {

//! The app bundle's information.
class Bundle {
public:
    //! "CFBundleShortVersionString", "CFBundleVersion", "CFBundleIdentifier",
    //! "CFBundleExecutable", "CFBundleName"; a null text for other keys.
    static QString infoValue(const QString& key);
    static QString shortVersion() { return infoValue(QStringLiteral("CFBundleShortVersionString")); }
    static QString bundleVersion() { return infoValue(QStringLiteral("CFBundleVersion")); }
    static QString identifier() { return infoValue(QStringLiteral("CFBundleIdentifier")); }
    static QString executableName() { return infoValue(QStringLiteral("CFBundleExecutable")); }
    //! Overrides one value (tests, or a build that ships under another identifier).
    static void setInfoValue(const QString& key, const QString& value);
};

//! The device the app runs on.
class Device {
public:
    //! General model name, as the phone reports it ("iPhone").
    static QString model();
    //! The hardware machine identifier ("iPhone7,2" on a phone; here the CPU architecture).
    static QString machine();
    //! The operating system the app reports to the server (User-Agent, log-on
    //! record, crash record): a phone's, since the server knows phones only.
    //! Settings: SCHOOLHOME_SYSTEM_NAME (default "iOS") and
    //! SCHOOLHOME_SYSTEM_VERSION (default "8.1"), or the setters below.
    static QString systemName();
    static QString systemVersion();
    //! Overrides the reported name or version; a null text goes back to the setting.
    static void setSystemName(const QString& name);
    static void setSystemVersion(const QString& version);
    static constexpr const char* kDefaultSystemName = "iOS";
    static constexpr const char* kDefaultSystemVersion = "8.1";
    //! The preferred languages, most preferred first ("zh-Hans", "en"). The C
    //! and POSIX locales name no language: they read as the app's own, "zh-Hans".
    static QStringList preferredLanguages();
    //! The same of the given system languages (most preferred first).
    static QStringList preferredLanguages(const QStringList& systemLanguages);
    //! Screen size in points and the points-to-pixels scale.
    static QSize screenSize();
    static double screenScale();
    static void setScreenSize(const QSize& size);
    static void setScreenScale(double scale);
    //! A random id made once per install and kept in the app home.
    static QString identifierForVendor();
};

} // namespace platform

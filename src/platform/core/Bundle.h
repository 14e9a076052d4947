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
    static QString systemName();
    static QString systemVersion();
    //! The preferred languages, most preferred first ("zh-Hans", "en").
    static QStringList preferredLanguages();
    //! Screen size in points and the points-to-pixels scale.
    static QSize screenSize();
    static double screenScale();
    static void setScreenSize(const QSize& size);
    static void setScreenScale(double scale);
    //! A random id made once per install and kept in the app home.
    static QString identifierForVendor();
};

} // namespace platform

#pragma once

#include <QString>
#include <QStringList>

namespace platform {

//! The app's home folder, the phone's sandbox: Documents/, Library/,
//! Library/Caches/ and tmp/, all created owner-only (0700).
//!
//! The root is, in this order: set by setRoot() (the --home option), the
//! SCHOOLHOME_HOME environment variable, or <XDG data home>/schoolhome.
class AppHome {
public:
    static QString root();
    //! Points the app at another home (creating its folders). Everything that
    //! keeps files there (user defaults, credentials) follows.
    static void setRoot(const QString& path);
    //! Reads "--home <path>" / "--home=<path>" from the arguments, then the
    //! environment, and sets the root accordingly.
    static void configure(const QStringList& arguments);

    static QString documents();
    static QString library();
    static QString caches();
    static QString tmp();
    //! A path under the root ("Library/appdata/chatbuffer", "tmp/WebView"...).
    static QString resolve(const QString& relative);
    //! Creates `path` (and its parents below the root) with mode 0700; the
    //! folders between the root and `path` that exist already get 0700 too.
    static bool ensureDir(const QString& path);
    //! Makes `path` an owner-only file (0600): creates it empty when missing,
    //! else fixes its mode.
    static bool protectFile(const QString& path);
    //! The same for an SQLite file, and its -wal, -shm and -journal files when
    //! they exist (SQLite gives them the mode of the main file).
    static void protectSqliteFile(const QString& path);
    //! Makes every file and folder this process creates from now on the
    //! owner's alone (a umask of 077), whatever the umask it was started
    //! with: also those that libraries make (SQLite's -wal and -shm, the web
    //! engine's caches). The program's entry calls it first.
    static void restrictNewFiles();

    static constexpr const char* kEnvironmentVariable = "SCHOOLHOME_HOME";
};

} // namespace platform

#pragma once

#include <QString>
#include <QVariantMap>

#include <functional>

namespace platform {

//! What ended the process: an uncaught exception's reason and name, or a
//! fatal signal (reason "signal 11", name "SIGSEGV").
struct CrashRecord {
    QString reason;
    QString name;
};

//! Records a crash in the user defaults for the next run.
//!
//! install() sets a terminate handler (uncaught C++ exceptions) and handlers
//! for the fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT). An
//! exception is recorded at once through the handler given to install(). A
//! signal handler may do almost nothing safely, so it only writes the signal
//! number to Library/Caches/pending-crash; the next install() folds that into
//! a record through the handler and removes the file. Install it first thing
//! at launch, before the login state is touched, so that the folded record
//! carries the user id of the run that crashed.
class CrashRecorder {
public:
    using Handler = std::function<void(const CrashRecord&)>;

    //! Installs the handlers; the default handler is writeCrashRecord.
    static void install(Handler handler = {});
    //! Restores the handlers that were in place before install() (tests).
    static void uninstall();
    static bool isInstalled();

    //! The device data of a crash record: "appVersion", "deviceManufacturer",
    //! "deviceModel", "phoneType" ("1"), "systemName" ("2"), "systemVersion".
    static QVariantMap deviceData();
    //! The full "CRASHDIC" dictionary: "crashInfo" ("CrashReason:%@\nCrashName:%@"),
    //! the device data and "userId" (the stored `userid`, also when empty; "0" without one).
    static QVariantMap crashDictionary(const CrashRecord& record);
    //! Stores crashDictionary() under "CRASHDIC" and "NO" under "ISPOSTED",
    //! synchronising the store after each.
    static void writeCrashRecord(const CrashRecord& record);

    static QString pendingSignalPath();
    //! Folds a signal recorded by an earlier run into a record (install() does this).
    static bool foldPendingSignal(const Handler& handler);
};

} // namespace platform

/*
 * Catches the end of the process in two ways and turns each into a CrashRecord for a handler. An
 * uncaught exception is described and handed over while the process is still alive. A fatal signal
 * only leaves its number in a small file, which the next install() reads, deletes and reports. The
 * handler, the earlier system handlers and the installed flag share one static state, while the
 * signal path uses a plain global buffer.
 */
#include "platform/services/crash/CrashRecorder.h"

#include "platform/core/AppHome.h"
#include "platform/core/Bundle.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/ResetRegistry.h"
#include "platform/core/UserDefaults.h"

#include <QFile>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <exception>
#include <fcntl.h>
#include <typeinfo>
#include <unistd.h>

namespace platform {
namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);

struct InstalledState {
    bool installed = false;
    CrashRecorder::Handler handler;
    std::terminate_handler previousTerminate = nullptr;
    // Same order as kSignals: entry i belongs to kSignals[i], both when saving and when restoring.
    struct sigaction previous[kSignalCount];
};

InstalledState& installed()
{
    static InstalledState s;
    return s;
}

// Filled at install time so the signal handler needs no allocation.
char g_pendingPath[4096];

const char* signalName(int sig)
{
    switch (sig) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGFPE: return "SIGFPE";
    case SIGILL: return "SIGILL";
    case SIGABRT: return "SIGABRT";
    default: return "SIGNAL";
    }
}

void restoreDefaultSignals()
{
    for (int sig : kSignals)
        ::signal(sig, SIG_DFL);
}

// Async-signal-safe: open/write/close, a fixed buffer, then the default action.
extern "C" void onFatalSignal(int sig)
{
    // Comes first so that a second fault in here ends the process instead of entering the handler
    // again. It also lets the raise() at the end take the default action, so the process still
    // ends by the original signal.
    restoreDefaultSignals();
    if (g_pendingPath[0]) {
        const int fd = ::open(g_pendingPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (fd >= 0) {
            char buf[16];
            int n = 0;
            int v = sig;
            char digits[8];
            int d = 0;
            // Digits come out lowest first and are then copied backwards: 10 fills digits with
            // '0', '1' and buf with "10" and a newline. Eight digits and the newline fit well
            // within the 16 bytes.
            do {
                digits[d++] = char('0' + v % 10);
                v /= 10;
            } while (v > 0 && d < 8);
            while (d > 0)
                buf[n++] = digits[--d];
            buf[n++] = '\n';
            ssize_t ignored = ::write(fd, buf, size_t(n));
            (void)ignored;
            ::close(fd);
        }
    }
    ::raise(sig);
}

QString demangle(const char* mangled)
{
    int status = 0;
    char* name = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    // Falls back to the mangled name when demangling fails. The text is copied before the buffer,
    // which the ABI allocates with malloc, is freed.
    QString out = QString::fromUtf8(status == 0 && name ? name : mangled);
    std::free(name);
    return out;
}

void onTerminate()
{
    CrashRecord record;
    record.name = QStringLiteral("std::terminate");
    record.reason = QStringLiteral("terminate called without an active exception");
    // With no active exception, as when a joinable std::thread is destroyed, the two texts set
    // above stand.
    if (std::exception_ptr current = std::current_exception()) {
        if (const std::type_info* type = abi::__cxa_current_exception_type())
            record.name = demangle(type->name());
        // Rethrowing is the way to reach what() from an exception_ptr. Types not derived from
        // std::exception keep their type name but get a general reason.
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            record.reason = QString::fromUtf8(e.what());
        } catch (...) {
            record.reason = QStringLiteral("uncaught exception");
        }
    }
    // The abort below must not be recorded a second time as a signal.
    restoreDefaultSignals();
    const CrashRecorder::Handler handler = installed().handler;
    if (handler)
        handler(record);
    else
        CrashRecorder::writeCrashRecord(record);
    std::abort();
}

} // namespace

QString CrashRecorder::pendingSignalPath()
{
    return AppHome::caches() + QStringLiteral("/pending-crash");
}

void CrashRecorder::install(Handler handler)
{
    InstalledState& s = installed();
    s.handler = handler ? std::move(handler) : Handler(&CrashRecorder::writeCrashRecord);
    // Runs before the new signal handlers are set, so what the earlier run left is reported before
    // this run can overwrite the file.
    foldPendingSignal(s.handler);

    const QByteArray path = QFile::encodeName(pendingSignalPath());
    // Strictly smaller leaves room for the terminating zero, so at most 4095 bytes fit. A longer
    // path empties the buffer, and signals are then not recorded.
    if (size_t(path.size()) < sizeof(g_pendingPath)) {
        std::memcpy(g_pendingPath, path.constData(), size_t(path.size()));
        g_pendingPath[path.size()] = '\0';
    } else {
        g_pendingPath[0] = '\0';
    }
    // A repeated call updates the handler and the path only. Registering again would save our own
    // handlers as the previous ones, and uninstall() could no longer bring back the originals.
    if (s.installed)
        return;
    s.previousTerminate = std::set_terminate(&onTerminate);
    for (int i = 0; i < kSignalCount; ++i) {
        struct sigaction action;
        std::memset(&action, 0, sizeof(action));
        action.sa_handler = &onFatalSignal;
        sigemptyset(&action.sa_mask);
        // The system resets the action to the default as the handler is entered.
        action.sa_flags = SA_RESETHAND;
        sigaction(kSignals[i], &action, &s.previous[i]);
    }
    s.installed = true;
}

void CrashRecorder::uninstall()
{
    InstalledState& s = installed();
    if (!s.installed)
        return;
    std::set_terminate(s.previousTerminate);
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kSignals[i], &s.previous[i], nullptr);
    s.installed = false;
    s.handler = {};
    // An empty path tells onFatalSignal to write nothing.
    g_pendingPath[0] = '\0';
}

bool CrashRecorder::isInstalled()
{
    return installed().installed;
}

bool CrashRecorder::foldPendingSignal(const Handler& handler)
{
    QFile f(pendingSignalPath());
    if (!f.exists())
        return false;
    QByteArray text;
    if (f.open(QIODevice::ReadOnly))
        text = f.read(16).trimmed();
    f.close();
    // Removed before the handler runs, so a handler that itself crashes does not meet the same
    // file at every launch.
    QFile::remove(pendingSignalPath());
    bool ok = false;
    const int sig = text.toInt(&ok);
    CrashRecord record;
    // An empty or unreadable file gives "fatal signal" and "SIGNAL". A number outside the known
    // five, say 99, gives "signal 99" with the name "SIGNAL".
    record.reason = ok ? QStringLiteral("signal %1").arg(sig) : QStringLiteral("fatal signal");
    record.name = QString::fromLatin1(ok ? signalName(sig) : "SIGNAL");
    if (handler)
        handler(record);
    return true;
}

QVariantMap CrashRecorder::deviceData()
{
    const QString host = QSysInfo::machineHostName();
    return QVariantMap{
        {QStringLiteral("appVersion"), Bundle::bundleVersion()},
        {QStringLiteral("deviceManufacturer"), Device::model()},
        {QStringLiteral("deviceModel"), host.isEmpty() ? Device::model() : host},
        {QStringLiteral("phoneType"), QStringLiteral("1")},
        {QStringLiteral("systemName"), QStringLiteral("2")},
        {QStringLiteral("systemVersion"), Device::systemVersion()},
    };
}

QVariantMap CrashRecorder::crashDictionary(const CrashRecord& record)
{
    QVariantMap dic = deviceData();
    // For a segmentation fault this reads "CrashReason:signal 11", a newline, then
    // "CrashName:SIGSEGV".
    dic.insert(QStringLiteral("crashInfo"),
               stringWithFormat(QStringLiteral("CrashReason:%@\nCrashName:%@"), {record.reason, record.name}));
    UserDefaults& defaults = UserDefaults::standard();
    const QString userId = defaults.contains(QStringLiteral("userid")) ? defaults.stringForKey(QStringLiteral("userid"))
                                                                       : QString();
    // Tests for null, not for empty, so a stored empty id stays empty and only a missing one
    // becomes "0".
    dic.insert(QStringLiteral("userId"), userId.isNull() ? QStringLiteral("0") : userId);
    return dic;
}

void CrashRecorder::writeCrashRecord(const CrashRecord& record)
{
    UserDefaults& defaults = UserDefaults::standard();
    defaults.setObject(crashDictionary(record), QStringLiteral("CRASHDIC"));
    // The dictionary is synchronised before the flag changes. If the process ends in between, the
    // new record stands with whatever flag was there before.
    defaults.synchronize();
    defaults.setString(QStringLiteral("NO"), QStringLiteral("ISPOSTED"));
    defaults.synchronize();
}

} // namespace platform

namespace {
// Tests put this single instance back to its start state between cases.
const platform::RegisteredReset resetRegistration(platform::ResetStage::Services, "CrashRecorder",
                                                  [] { platform::CrashRecorder::uninstall(); });
} // namespace

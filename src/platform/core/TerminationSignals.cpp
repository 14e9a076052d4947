/*
 * Turns the first SIGINT or SIGTERM into a quit of the Qt event loop. The handler sends the
 * signal's number through a socket pair; a notifier in the event loop reads it, logs it and calls
 * quit(). One atomic flag serves both signals, so after either has come the next one takes its
 * default action.
 */
#include "platform/core/TerminationSignals.h"

#include "platform/core/Log.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <csignal>

#include <sys/socket.h>
#include <unistd.h>

namespace platform {
namespace {

// The handler may only do async-signal-safe work: it writes the signal's
// number into a socket that the main thread watches.
int g_pipe[2] = {-1, -1};
std::atomic<bool> g_requested{false};

extern "C" void onTerminationSignal(int sig)
{
    if (g_requested.exchange(true)) {
        std::signal(sig, SIG_DFL);
        // The signal is blocked while its handler runs, so the raised one takes effect when the
        // handler returns.
        std::raise(sig);
        return;
    }
    // write() may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const char byte = char(sig);
    [[maybe_unused]] const auto written = ::write(g_pipe[0], &byte, 1);
    errno = saved;
}

} // namespace

void quitOnTerminationSignals()
{
    if (g_pipe[0] != -1 || !QCoreApplication::instance())
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0) {
        log(QStringLiteral("cannot watch termination signals: socketpair failed"));
        return;
    }
    auto* notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier] {
        char byte = 0;
        if (::read(g_pipe[1], &byte, 1) != 1)
            return;
        notifier->setEnabled(false);
        log(QStringLiteral("signal %1: quitting").arg(int(byte)));
        QCoreApplication::quit();
    });
    // The handlers go in last, so none can run before the socket pair exists.
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

} // namespace platform

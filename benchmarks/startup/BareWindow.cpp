// A bare Qt Widgets program: one 320 x 568 window, shown at once. With
// SCHOOLHOME_FIRST_FRAME_MARK set it prints "first frame" to stderr once the
// window has painted, with the CPU time used so far, exactly as the app does.
// It quits on SIGTERM as the app does (closing its display connection): a
// program killed outright leaves the X server a dead client to clean up while
// the next program of the benchmark connects, which slows that one.
#include <QApplication>
#include <QElapsedTimer>
#include <QPainter>
#include <QSocketNotifier>
#include <QWidget>

#include <cstdio>
#include <ctime>

#include <csignal>

#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

int g_quit[2] = {-1, -1};

void onTerm(int)
{
    const char byte = 1;
    [[maybe_unused]] const auto written = ::write(g_quit[0], &byte, 1);
}

//! With SCHOOLHOME_STARTUP_TRACE set, prints "startup <step> <ns>" as the app does.
void traceStep(const char* step)
{
    if (!qEnvironmentVariableIsSet("SCHOOLHOME_STARTUP_TRACE"))
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(stderr, "startup %s %lld\n", step, static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
}

class Window : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::white);
        if (done_)
            return;
        done_ = true;
        traceStep("first-paint");
        QMetaObject::invokeMethod(this, [] {
            rusage use{};
            getrusage(RUSAGE_SELF, &use);
            const long long cpu = (use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1000LL +
                                  (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1000;
            std::fprintf(stderr, "first frame cpu %lld\n", cpu);
            std::fflush(stderr);
        }, Qt::QueuedConnection);
    }

private:
    bool done_ = false;
};

} // namespace

int main(int argc, char** argv)
{
    traceStep("main");
    QApplication app(argc, argv);
    traceStep("application");
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_quit) == 0) {
        auto* notifier = new QSocketNotifier(g_quit[1], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
        struct sigaction action = {};
        action.sa_handler = onTerm;
        sigemptyset(&action.sa_mask);
        ::sigaction(SIGTERM, &action, nullptr);
    }
    Window window;
    window.resize(320, 568);
    window.show();
    traceStep("shown");
    return app.exec();
}

// The app's entry: sets up the platform stand-ins, opens the phone window and
// launches the application delegate.
#include "FeatureScreens.h"
#include "platform/core/AppHome.h"
#include "platform/core/Bundle.h"
#include "platform/core/FreeMemory.h"
#include "platform/core/LaunchHold.h"
#include "platform/core/RunLoop.h"
#include "platform/core/TerminationSignals.h"
#include "platform/core/UserDefaults.h"
#include "platform/services/im/ImClient.h"
#include "platform/services/objectstore/ObjectStore.h"
#include "platform/services/push/RemoteNotifications.h"
#include "platform/ui/core/FirstPaint.h"
#include "platform/ui/images/FontFiles.h"
#include "platform/ui/core/LaunchText.h"
#include "platform/ui/core/PhoneWindow.h"
#include "serverclient/http/ServerConfig.h"
#include "models/store/SDBManager.h"
#include "shell/AppDelegate.h"
#include "shell/SplashViewController.h"
#include "shell/ShellScreens.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFontDatabase>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QScopeGuard>

#include <fontconfig/fontconfig.h>

#include <cstdio>
#include <functional>
#include <utility>
#include <ctime>
#include <thread>

#include <sys/resource.h>

namespace {

//! Seconds after the main tabs first paint: the screen a parent without a
//! class is shown over them (a second later) has drawn by then.
constexpr double kFontPagesReleaseDelay = 3.0;

//! The font files' pages, let go after every repaint of the window from the
//! main tabs' first paint until kFontPagesReleaseDelay later. Each glyph that
//! a paint looks up in a font file maps the pages around it (the kernel's
//! fault-around, whatever the advice), and the Chinese faces have a glyph's
//! outline far from the next: the few hundred glyphs of the tabs, their
//! first replies and the screen a parent without a class gets over them
//! leave some 18 MB of font pages mapped, which Qt's glyph cache no longer
//! needs once the paint is done. Then the pages go once more and the watch
//! ends.
class LaunchFontPages : public QObject {
public:
    explicit LaunchFontPages(QWidget* window) : QObject(window), window_(window) {}

    //! From the main tabs' first paint on (once a run).
    void start()
    {
        if (std::exchange(started_, true))
            return;
        release();
        window_->installEventFilter(this);
        QPointer<LaunchFontPages> self(this);
        platform::MainQueue::after(kFontPagesReleaseDelay, [self] {
            if (!self)
                return;
            self->window_->removeEventFilter(self);
            ui::releaseFontFilePages();
        });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The window's repaint is done when the loop turns again.
        if (event->type() == QEvent::UpdateRequest && !std::exchange(pending_, true)) {
            QPointer<LaunchFontPages> self(this);
            platform::MainQueue::async([self] {
                if (self)
                    self->release();
            });
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void release()
    {
        pending_ = false;
        ui::releaseFontFilePages();
    }
    QWidget* window_;
    bool started_ = false;
    bool pending_ = false;
};

//! With SCHOOLHOME_STARTUP_TRACE set, prints "startup <step> <ns>" to stderr
//! (CLOCK_MONOTONIC), for the start-up benchmark's list of steps.
void traceStep(const char* step)
{
    static const bool on = qEnvironmentVariableIsSet("SCHOOLHOME_STARTUP_TRACE");
    if (!on)
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(stderr, "startup %s %lld\n", step, static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
}

//! "--screen WxH" / "--screen=WxH": the phone's screen in points (320x568 by
//! default; 320x480 and 375x667 are the other phones the screens know).
QSize screenOption(const QStringList& args)
{
    QString value;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--screen") && i + 1 < args.size())
            value = args[i + 1];
        else if (args[i].startsWith(QLatin1String("--screen=")))
            value = args[i].mid(9);
    }
    if (value.isEmpty())
        return QSize(320, 568);
    const QRegularExpression form(QStringLiteral("^(\\d{3,4})[xX](\\d{3,4})$"));
    const auto m = form.match(value);
    const QSize size = m.hasMatch() ? QSize(m.captured(1).toInt(), m.captured(2).toInt()) : QSize();
    const QList<QSize> known{{320, 568}, {320, 480}, {375, 667}};
    if (!known.contains(size)) {
        std::fprintf(stderr, "unknown --screen %s; use 320x568, 320x480 or 375x667\n", qPrintable(value));
        return QSize(320, 568);
    }
    return size;
}

//! "--open <name>" / "--open=<name>": a screen from the shell's registry,
//! pushed over the main tabs once they appear ("--open list" prints the names).
QString openOption(const QStringList& args)
{
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--open") && i + 1 < args.size())
            return args[i + 1];
        if (args[i].startsWith(QLatin1String("--open=")))
            return args[i].mid(7);
    }
    return QString();
}

//! With SCHOOLHOME_FIRST_FRAME_MARK set, prints "first frame <ms> cpu <ms>" to stderr
//! once the phone window has painted for the first time (the start-up
//! benchmark and the exit test wait for it).
class FirstFrameMark : public QObject {
public:
    explicit FirstFrameMark(QObject* parent) : QObject(parent) { clock_.start(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !done_) {
            done_ = true;
            traceStep("first-paint");
            QMetaObject::invokeMethod(this, [this] {
                traceStep("first-frame");
                rusage use{};
                getrusage(RUSAGE_SELF, &use); // every thread's
                const long long cpu = (use.ru_utime.tv_sec + use.ru_stime.tv_sec) * 1000LL +
                                      (use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1000;
                std::fprintf(stderr, "first frame %lld cpu %lld\n", static_cast<long long>(clock_.elapsed()), cpu);
                std::fflush(stderr);
            }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QElapsedTimer clock_;
    bool done_ = false;
};

//! The fonts, made ready on a thread of their own: setting up fontconfig
//! (its configuration files and the caches of the font folders) and reading
//! Qt's font list is the longest single piece of a launch. Then `work` runs
//! (drawing the text of the first frame with the fonts, for the launch text
//! cache). The font database is thread-safe: a first use on the UI thread
//! waits for what is under way.
class FontSetUp {
public:
    ~FontSetUp() { finish(); }

    void start(std::function<void()> work)
    {
        if (thread_.joinable())
            return;
        thread_ = std::jthread([work = std::move(work)] {
            FcInit();
            traceStep("fontconfig-ready");
            QFontDatabase::families();
            traceStep("font-list-ready");
            work();
            traceStep("font-work-done");
        });
    }

    //! Waits for the thread (before the application object goes).
    void finish()
    {
        if (thread_.joinable())
            thread_.join();
    }

private:
    std::jthread thread_;
};

//! With no session bus to reach, the first question of the accessibility
//! bridge on a real display (the first view's label, or the window's show)
//! makes libdbus autolaunch a bus: it forks the whole process, and where
//! dbus-launch exists it leaves a dbus-launch and a dbus-daemon running after
//! the app quits (a secret service would not answer on such a bus anyway).
//! The address "disabled:" fails the connection at once and starts nothing;
//! a bus that can be reached is left alone. It is set once the
//! application object stands: while that is made, an address (even this one)
//! has the input method's plugin open a connection to it, which costs the
//! launch about a third of its time on a bare X server, and without one the
//! plugin does without the bus at once.
void skipHopelessBusAutolaunch()
{
    if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"))
        return;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus")))
        return;
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
}

} // namespace

int main(int argc, char** argv)
{
    traceStep("main");
    platform::keepLargeBlocksMapped();

    // Everything the app makes in its home, and beside it, is the user's alone.
    platform::AppHome::restrictNewFiles();
    QElapsedTimer sinceMain;
    sinceMain.start();
    FontSetUp fonts;
    // No Qt::AA_ShareOpenGLContexts here: the web view sets GL up before its
    // engine loads, on the first page, so the launch does without it.
    QApplication app(argc, argv);
    skipHopelessBusAutolaunch();
    const auto finishFonts = qScopeGuard([&fonts] { fonts.finish(); });
    traceStep("application");
    platform::quitOnTerminationSignals();
    platform::AppHome::configure(app.arguments());
    platform::Device::setScreenSize(screenOption(app.arguments()));
    // The text of the first frame (the status bar, the splash screen's
    // default cover) comes from the launch text cache when an earlier launch
    // left it there; the font thread draws it with the fonts, mends what
    // differs and keeps it for the next launch. With the cache there, the
    // font set-up waits for the first frame: running beside the launch, it
    // slows the UI thread more than the first frame needs of it.
    const double ratio = app.primaryScreen() ? app.primaryScreen()->devicePixelRatio() : 1.0;
    const auto startFonts = [&fonts, ratio] {
        fonts.start([ratio] {
            shell::SplashViewController::prepareDefaultCover();
            ui::StatusBar::prepareContent(ratio);
            ui::LaunchText::save();
        });
    };
    // What the first frame does not need waits for it (platform::LaunchHold).
    platform::LaunchHold::hold();
    if (QFileInfo::exists(ui::LaunchText::cachePath()))
        platform::LaunchHold::whenReleased(startFonts);
    else
        startFonts();

    // "--server <url>" or SCHOOLHOME_SERVER: the platform server to talk to.
    serverclient::ServerConfig::configure(app.arguments());

    app::registerFeatureScreens();
    const QString open = openOption(app.arguments());
    if (open == QLatin1String("list")) {
        for (const QString& name : shell::ShellScreens::shared().screenNames())
            std::printf("%s\n", qPrintable(name));
        return 0;
    }
    if (!open.isEmpty() && !shell::ShellScreens::shared().hasScreen(open)) {
        std::fprintf(stderr, "unknown --open %s; \"--open list\" prints the screen names\n", qPrintable(open));
        return 2;
    }
    shell::ShellScreens::shared().launchScreen = open;
    traceStep("screens-registered");

    ui::PhoneWindow& phone = ui::PhoneWindow::shared();
    ui::afterFirstFrame(&phone, [] { platform::LaunchHold::release(); });
    // A window that is not painted (started minimised, say) holds nothing for long.
    platform::MainQueue::after(1.0, [] { platform::LaunchHold::release(); });
    shell::AppDelegate delegate;
    if (qEnvironmentVariableIsSet("SCHOOLHOME_STARTUP_TRACE"))
        delegate.onLaunchStep = [](const QString& name) { traceStep(qPrintable(name)); };
    delegate.didFinishLaunchingWithOptions({});
    traceStep("launched");
    const bool marks = qEnvironmentVariableIsSet("SCHOOLHOME_FIRST_FRAME_MARK");
    if (marks)
        phone.installEventFilter(new FirstFrameMark(&phone));
    auto* fontPages = new LaunchFontPages(&phone);
    delegate.onMainTabs = [&sinceMain, marks, fontPages](ui::View* tabs) {
        ui::afterFirstFrame(tabs, [&sinceMain, marks, fontPages] {
            // "main tabs <ms>" once the main tabs have painted (the benchmark
            // reads the resident memory there).
            if (marks) {
                std::fprintf(stderr, "main tabs %lld\n", static_cast<long long>(sinceMain.elapsed()));
                std::fflush(stderr);
            }
            fontPages->start();
        });
    };
    phone.show();
    traceStep("shown");

    // The desktop's focus stands for the phone's foreground (the delegate
    // hears it, then the application notifications go out).
    ui::Application::setDelegate(&delegate);

    // A person delivers a push by dropping a JSON file into Library/push/inbox/
    // (watched from the first frame on; a file already there is read then).
    platform::LaunchHold::whenReleased([] { platform::push::RemoteNotifications::shared().watchInbox(); });
    const int status = app.exec();

    // Quitting (the window closed, SIGINT or SIGTERM): the will-terminate
    // events ran on aboutToQuit; then pending user defaults reach the disk
    // and the stores close while Qt's SQL drivers are still there.
    platform::push::RemoteNotifications::shared().stopWatchingInbox();
    platform::UserDefaults::standard().writeThrough();
    platform::ObjectStore::cleanUp();
    SDBManager::closeDefault();
    // The chat client's message store too: left to the exit handlers it would
    // close after Qt's SQL drivers have gone.
    platform::im::Client::resetShared();
    return status;
}

// Resident memory of a phone screen with tabs: without a web view, with a web
// view made but no page opened (the engine must not load), and with a page open.
// Each case runs in a child process; the figures are printed as ratios to the first.
#include "platform/core/RunLoop.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/navigation/TabBarController.h"
#include "platform/ui/web/WebView.h"
#include "platform/ui/core/Window.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

namespace {

// Returns the resident memory of this process in MB, or 0 if the file can't be opened or has no
// VmRSS line. That line gives a figure in kB after a six-character label, so "VmRSS:  204800 kB"
// is cut to "204800" and becomes 200.0.
double rssMb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // Files under /proc report size 0, so the text is read in one go rather than looped over until
    // atEnd().
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// Keeps the event loop and the main queue turning for up to ms milliseconds. It ends early once
// done returns true; with no done it runs the full time.
void spin(int ms, const std::function<bool()>& done = {})
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms && !(done && done())) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        platform::MainQueue::drain();
        QThread::usleep(500);
    }
}

int runCase(const QString& mode)
{
    auto* tabs = new ui::TabBarController;
    QList<ui::ViewController*> screens;
    for (const char* title : {"首页", "通知", "微门户", "设置"}) {
        auto* vc = new ui::ViewController;
        vc->setTitle(QString::fromUtf8(title));
        new ui::Label(QString::fromUtf8(title), ui::Rect(20, 100, 200, 30), vc->view());
        screens << vc;
    }
    tabs->setViewControllers(screens);
    auto* window = new ui::Window();
    window->makeKeyAndVisible();
    window->setRootViewController(tabs);
    ui::PhoneWindow::shared().show();
    ui::WebView* web = nullptr;
    if (mode != QLatin1String("plain")) {
        ui::View* portal = screens[2]->view();
        web = new ui::WebView(portal->bounds(), portal);
        // Runs in both web view cases, before any page is requested, so "made" also measures a
        // script call on a view with no page.
        web->evaluateJavaScript(QStringLiteral("document.title"));
    }
    bool finished = false;
    QTemporaryDir dir;
    if (mode == QLatin1String("opened")) {
        QFile page(dir.filePath(QStringLiteral("p.html")));
        page.open(QIODevice::WriteOnly);
        page.write("<html><head><title>portal</title></head><body><h1>微门户</h1></body></html>");
        // Closing writes out the buffered text before the view reads the file.
        page.close();
        web->didFinishLoad = [&] { finished = true; };
        web->loadRequest(ui::URLRequest(QUrl::fromLocalFile(page.fileName())));
        // Waits at most 30 s for the load; the measurement follows either way.
        spin(30000, [&] { return finished; });
    }
    spin(1500);
    std::printf("%.1f\n", rssMb());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Qt needs this attribute set before the application object is constructed.
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 2 && args[1] == QLatin1String("--case"))
        return runCase(args[2]);
    const QStringList modes{QStringLiteral("plain"), QStringLiteral("made"), QStringLiteral("opened")};
    const char* names[] = {"tabs, no web view", "tabs + web view, no page", "tabs + web view, page open"};
    double base = 0;
    for (int i = 0; i < modes.size(); ++i) {
        QProcess child;
        child.start(app.applicationFilePath(), {QStringLiteral("--case"), modes[i]});
        child.waitForFinished(60000);
        // Only the last output line counts, so anything printed earlier by the child is ignored.
        // Empty output reads as 0.
        const double mb = child.readAllStandardOutput().trimmed().split('\n').last().toDouble();
        if (i == 0)
            base = mb;
        std::printf("%-28s %7.1f MB  ratio %.2f\n", names[i], mb, base > 0 ? mb / base : 0);
    }
    return 0;
}

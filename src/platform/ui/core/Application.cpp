/*
 * Keeps the app-wide state in function-local statics: the icon badge, the handler for opening
 * addresses, and the life-cycle with its delegate. Qt's application signals, connected by
 * setDelegate(), lead to applicationStateChanged() and tell(), which pass each event first to the
 * delegate and then to the notification centre. Badge changes go through showBadge() to the status
 * bar and the window title.
 */
#include "platform/ui/core/Application.h"

#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/core/PhoneWindow.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QPointer>

namespace ui {

namespace {
int& badge()
{
    static int value = 0;
    return value;
}
Application::OpenHandler& handler()
{
    static Application::OpenHandler h;
    return h;
}
struct Lifecycle {
    ApplicationDelegate* delegate = nullptr;
    bool active = true;
    bool connected = false;
};
Lifecycle& lifecycle()
{
    static Lifecycle l;
    return l;
}
void tell(void (ApplicationDelegate::*event)(), const char* name)
{
    if (ApplicationDelegate* d = lifecycle().delegate)
        (d->*event)();
    platform::NotificationCenter::defaultCenter().postNotificationName(QString::fromLatin1(name));
}
void showBadge()
{
    // Without a phone window the number is just stored. With one, a badge of 3 adds "(3)" to the
    // title and 0 shows the bare name.
    if (!PhoneWindow::exists())
        return;
    PhoneWindow& phone = PhoneWindow::shared();
    if (StatusBar* bar = phone.statusBar())
        bar->update();
    const QString base = QStringLiteral("SchoolHome");
    phone.setWindowTitle(badge() > 0 ? QStringLiteral("%1 (%2)").arg(base).arg(badge()) : base);
}
} // namespace

int Application::applicationIconBadgeNumber() { return badge(); }

void Application::setApplicationIconBadgeNumber(int number)
{
    badge() = number < 0 ? 0 : number;
    showBadge();
}

bool Application::openURL(const QUrl& url)
{
    // A handler that is set takes over every address, web links included, and its answer is
    // returned as it is.
    if (handler())
        return handler()(url);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return QDesktopServices::openUrl(url);
    // Just the scheme is logged, not the rest of the address.
    platform::log(QStringLiteral("open %1: no handler on this device").arg(url.scheme()));
    return false;
}

void Application::setOpenURLHandler(OpenHandler h) { handler() = std::move(h); }

void Application::setDelegate(ApplicationDelegate* delegate)
{
    Lifecycle& l = lifecycle();
    l.delegate = delegate;
    // The signals are connected once; later calls merely swap the delegate. Without a qApp,
    // connected stays false, so a later call can still connect.
    if (l.connected || !qApp)
        return;
    l.connected = true;
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, qApp,
                     [](Qt::ApplicationState state) { applicationStateChanged(state == Qt::ApplicationActive); });
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp,
                     [] { tell(&ApplicationDelegate::applicationWillTerminate, "applicationWillTerminate"); });
}

bool Application::isActive() { return lifecycle().active; }

void Application::applicationStateChanged(bool active)
{
    Lifecycle& l = lifecycle();
    // Every Qt state other than active arrives here as false, so going from inactive to hidden
    // tells nothing a second time.
    if (active == l.active)
        return;
    // Stored before anyone is told, so isActive() already gives the new state inside the
    // callbacks.
    l.active = active;
    if (active) {
        tell(&ApplicationDelegate::applicationWillEnterForeground, "applicationWillEnterForeground");
        tell(&ApplicationDelegate::applicationDidBecomeActive, "applicationDidBecomeActive");
    } else {
        tell(&ApplicationDelegate::applicationWillResignActive, "applicationWillResignActive");
        tell(&ApplicationDelegate::applicationDidEnterBackground, "applicationDidEnterBackground");
    }
}

void Application::reset()
{
    // connected is left as it is, because the connections to qApp remain; clearing it would make
    // the next setDelegate() connect again and tell each event twice.
    lifecycle().delegate = nullptr;
    lifecycle().active = true;
    badge() = 0;
    handler() = {};
    showBadge();
}

} // namespace ui

/*
 * Keeps the icon badge number and the handler for opening addresses in function-local statics,
 * which badge() and handler() return by reference. Badge changes and reset() store the new value
 * first and then call showBadge(), which reads it back for the window title. A handler, once set,
 * decides alone what openURL() returns.
 */
#include "platform/ui/Application.h"

#include "platform/core/Log.h"
#include "platform/ui/PhoneWindow.h"

#include <QDesktopServices>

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
void showBadge()
{
    // Without a phone window the number is just stored.
    if (!PhoneWindow::exists())
        return;
    PhoneWindow& phone = PhoneWindow::shared();
    if (StatusBar* bar = phone.statusBar())
        bar->update();
    const QString base = QStringLiteral("SchoolHome");
    // A badge of 3 adds " (3)" to the title; 0 leaves the bare name.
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
    if (handler())
        return handler()(url);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return QDesktopServices::openUrl(url);
    // Logs the scheme alone, so the number or address behind it stays out of the log.
    platform::log(QStringLiteral("open %1: no handler on this device").arg(url.scheme()));
    return false;
}

void Application::setOpenURLHandler(OpenHandler h) { handler() = std::move(h); }

void Application::reset()
{
    badge() = 0;
    handler() = {};
    showBadge();
}

} // namespace ui

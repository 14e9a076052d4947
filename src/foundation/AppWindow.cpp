/*
 * Finds the window to draw in, trying the stored one, then a key window of normal level, then the
 * first normal one of the phone windows, and lays views on top of it.
 */
#include "foundation/AppWindow.h"

#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/core/Window.h"

#include <QPointer>

namespace {
// A QPointer turns null when the window is destroyed, so window() then falls back to its search.
QPointer<ui::Window>& stored()
{
    static QPointer<ui::Window> window;
    return window;
}
} // namespace

void AppWindow::setWindow(ui::Window* window) { stored() = window; }

ui::Window* AppWindow::window()
{
    if (stored())
        return stored();
    if (ui::Window* key = ui::Window::keyWindow(); key && key->windowLevel() == ui::Window::LevelNormal)
        return key;
    if (ui::PhoneWindow::exists())
        for (ui::Window* w : ui::PhoneWindow::shared().windows())
            if (w->windowLevel() == ui::Window::LevelNormal)
                return w;
    return nullptr;
}

bool AppWindow::addOnTop(ui::View* view)
{
    ui::Window* w = window();
    if (!w || !view)
        return false;
    w->addSubview(view);
    w->bringSubviewToFront(view);
    view->show();
    return true;
}

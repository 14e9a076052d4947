/*
 * Keeps one static list of the windows made key, newest last, and finds the key window by walking
 * it backwards to the first one still alive and shown. A window joins the shared PhoneWindow when
 * built and leaves both when destroyed. Hiding one through setVisible() also takes it off the
 * list, so showing it again does not make it key.
 */
#include "platform/ui/core/Window.h"

#include "platform/ui/core/PhoneWindow.h"

namespace ui {

namespace {
//! Windows made key, the key one last.
QList<QPointer<Window>>& keyStack()
{
    static QList<QPointer<Window>> stack;
    return stack;
}

void dropFromKeyStack(Window* w)
{
    // Removing first keeps a window listed once; destroyed ones have become null in their
    // QPointers.
    keyStack().removeAll(w);
    keyStack().removeAll(nullptr);
}
} // namespace

Window::Window(double level) : View(Rect(), nullptr), level_(level)
{
    PhoneWindow& phone = PhoneWindow::shared();
    setHidden(true);
    phone.addWindow(this);
    setFrame(phone.screenBounds());
}

Window::~Window()
{
    dropFromKeyStack(this);
    if (PhoneWindow::exists())
        PhoneWindow::shared().removeWindow(this);
}

void Window::setWindowLevel(double level)
{
    level_ = level;
    if (PhoneWindow::exists())
        PhoneWindow::shared().restack();
}

void Window::makeKeyAndVisible()
{
    setHidden(false);
    makeKeyWindow();
}

void Window::makeKeyWindow()
{
    dropFromKeyStack(this);
    keyStack() << this;
}

bool Window::isKeyWindow() const { return keyWindow() == this; }

Window* Window::keyWindow()
{
    for (int i = keyStack().size() - 1; i >= 0; --i)
        if (keyStack()[i] && !keyStack()[i]->isHiddenView())
            return keyStack()[i];
    return nullptr;
}

void Window::setVisible(bool visible)
{
    View::setVisible(visible);
    if (!visible)
        dropFromKeyStack(this);
}

} // namespace ui

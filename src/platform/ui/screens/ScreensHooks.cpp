#include "platform/ui/core/CoreHooks_p.h"
#include "platform/ui/core/Window.h"
#include "platform/ui/screens/Transitions_p.h"
#include "platform/ui/screens/ViewController.h"

namespace ui {

//! What the screens lend the core: a view's layout pass tells the screen whose
//! view it is before and after, and the phone window puts the touch hold of
//! transitions first in line.
struct ScreenLayoutHooks {
    static void willLayout(QObject* controller)
    {
        if (auto* screen = qobject_cast<ViewController*>(controller)) {
            if (coreHooks().adjustScrollInsetsForBars)
                coreHooks().adjustScrollInsetsForBars(screen);
            screen->viewWillLayoutSubviews();
        }
    }

    static void didLayout(QObject* controller)
    {
        if (auto* screen = qobject_cast<ViewController*>(controller))
            screen->viewDidLayoutSubviews();
    }
};

namespace {
// Lent to the core as the program loads.
[[maybe_unused]] const bool kLent = (coreHooks().screenWillLayout = &ScreenLayoutHooks::willLayout,
                                     coreHooks().screenDidLayout = &ScreenLayoutHooks::didLayout,
                                     coreHooks().phoneWindowMade = &TransitionHold::install, true);
} // namespace

// A window's root screen is a screen's business: the window only holds it.
ViewController* Window::rootViewController() const { return root_.data(); }

void Window::setRootViewController(ViewController* controller)
{
    if (root_ == controller)
        return;
    QPointer<ViewController> old = root_;
    root_ = controller;
    if (old) {
        old->beginAppearanceTransition(false, false);
        if (old->isViewLoaded())
            old->view()->removeFromSuperview();
        old->endAppearanceTransition();
    }
    if (controller) {
        if (!controller->parent())
            controller->setParent(this);
        View* v = controller->view();
        v->setFrame(bounds());
        v->setAutoresizesWidth(true);
        v->setAutoresizesHeight(true);
        controller->beginAppearanceTransition(true, false);
        addSubview(v);
        controller->endAppearanceTransition();
    }
    if (old && old->parent() == this)
        old->deleteLater();
}

} // namespace ui

// Named by the kit's link options, so that this file is always linked and its
// hooks set (a program that makes no screen still holds touches back).
extern "C" void schoolhome_ui_screens() {}

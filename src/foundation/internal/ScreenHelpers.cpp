/*
 * Gives screens a shared way to close their modal presentation and to build text buttons for the
 * navigation bar.
 */
#include "foundation/internal/ScreenHelpers.h"

#include "platform/ui/core/Font.h"
#include "platform/ui/screens/ViewController.h"

namespace foundation {

void dismissPresentation(ui::ViewController* controller)
{
    if (!controller)
        return;
    ui::ViewController* presented = controller;
    // The walk goes on to the top, so the outermost presented ancestor wins; if none is presented,
    // the controller itself is asked to dismiss.
    for (ui::ViewController* p = controller; p; p = p->parentViewController())
        if (p->presentingViewController())
            presented = p;
    presented->dismissViewController(true);
}

ui::Button* textBarButton(const QString& title, const ui::Rect& frame, std::function<void()> action)
{
    auto* button = new ui::Button(frame);
    button->setTitle(title, ui::StateNormal);
    button->setTitleColor(ui::Colors::tint(), ui::StateNormal);
    // An empty action is not attached, since calling an empty std::function throws.
    if (action)
        button->addAction(ui::ControlEvent::TouchUpInside, std::move(action));
    return button;
}

} // namespace foundation

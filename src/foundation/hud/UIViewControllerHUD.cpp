/*
 * Puts spinners, text hints and icon messages over a screen's view or a window. A spinner is
 * remembered in a dynamic property of its controller, which is how hideHud finds it again without
 * the class holding any state. Hints go through showTimedText on the application window and are
 * not remembered, while icon messages fall back to a window when no view is given.
 */
#include "foundation/hud/UIViewControllerHUD.h"

#include "foundation/AppWindow.h"
#include "foundation/internal/FoundationImages.h"
#include "platform/core/Bundle.h"
#include "platform/ui/controls/ImageView.h"
#include "foundation/hud/TimedText.h"
#include "platform/ui/overlays/ProgressOverlay.h"
#include "platform/ui/screens/ViewController.h"
#include "platform/ui/core/Window.h"

namespace {

const char* const kHudProperty = "schoolhome.HUD";

// Picks the first that exists: the given view, the key window, the application window. The result
// can still be null, so callers check it.
ui::View* orKeyWindow(ui::View* view)
{
    if (view)
        return view;
    if (ui::Window* key = ui::Window::keyWindow())
        return key;
    return AppWindow::window();
}

} // namespace

ui::ProgressOverlay* UIViewControllerHUD::showHudInView(ui::ViewController* controller, ui::View* view,
                                                       const QString& hint)
{
    if (!view)
        return nullptr;
    auto* overlay = new ui::ProgressOverlay(view);
    overlay->setLabelText(hint);
    view->addSubview(overlay);
    overlay->show(true);
    // A second call replaces the remembered overlay without hiding the first one. hideHud then
    // reaches only the newer, and the first can be hidden only through the pointer returned here.
    setHUD(controller, overlay);
    return overlay;
}

void UIViewControllerHUD::hideHud(ui::ViewController* controller)
{
    if (ui::ProgressOverlay* overlay = HUD(controller))
        overlay->hide(true);
}

void UIViewControllerHUD::showHint(ui::ViewController* controller, const QString& hint)
{
    ui::View* window = AppWindow::window();
    if (!window)
        return;
    foundation::TimedTextStyle style;
    style.margin = 10;
    // A screen exactly 568 points high gets the larger offset of 200; every other height gets 150.
    style.yOffset = platform::Device::screenSize().height() == 568 ? 200 : 150;
    foundation::showTimedText(window, hint, 2.0, style);
}

void UIViewControllerHUD::showHint(ui::ViewController* controller, const QString& hint, double yOffset)
{
    showHint(controller, hint);
    if (ui::View* window = AppWindow::window())
        if (auto* overlay = ui::ProgressOverlay::overlayFor(window))
            overlay->setYOffset(overlay->yOffset() + yOffset);
}

ui::ProgressOverlay* UIViewControllerHUD::HUD(const ui::ViewController* controller)
{
    if (!controller)
        return nullptr;
    // A property that was never set yields a null QObject pointer, and the cast passes null on, so
    // a screen without a spinner gives null.
    return qobject_cast<ui::ProgressOverlay*>(controller->property(kHudProperty).value<QObject*>());
}

void UIViewControllerHUD::setHUD(ui::ViewController* controller, ui::ProgressOverlay* overlay)
{
    if (controller)
        controller->setProperty(kHudProperty, QVariant::fromValue<QObject*>(overlay));
}

void ProgressOverlayAdd::show(const QString& text, const QString& icon, ui::View* view)
{
    ui::View* host = orKeyWindow(view);
    if (!host)
        return;
    auto* overlay = ui::ProgressOverlay::showAddedTo(host, true);
    overlay->setLabelText(text);
    overlay->setCustomView(new ui::ImageView(foundation::imageNamed(icon)));
    overlay->setMode(ui::ProgressOverlayMode::CustomView);
    overlay->removeFromSuperViewOnHide = true;
    overlay->hide(true, 0.7);
}

ui::ProgressOverlay* ProgressOverlayAdd::showMessag(const QString& text, ui::View* view)
{
    ui::View* host = orKeyWindow(view);
    if (!host)
        return nullptr;
    auto* overlay = ui::ProgressOverlay::showAddedTo(host, true);
    overlay->setLabelText(text);
    // The caller only has to hide the returned overlay; it then leaves its host by itself.
    overlay->removeFromSuperViewOnHide = true;
    overlay->setDimBackground(true);
    return overlay;
}

/*
 * Shows the loading spinner and passing messages through a single overlay that one shared object
 * tracks. Both kinds of show go through makeOverlay, which takes away the old overlay and returns
 * a new one that is not in the window yet; the caller adds it to the window before showing it.
 * Window and overlay are held in QPointers, so each reads as null once its object is deleted.
 */
#include "foundation/hud/LoadingClass.h"

#include "foundation/AppWindow.h"
#include "foundation/hud/TimedText.h"
#include "platform/ui/overlays/ProgressOverlay.h"
#include "platform/ui/core/Window.h"

#include <mutex>

LoadingClass& LoadingClass::shared()
{
    static std::mutex lock;
    static LoadingClass* instance = nullptr;
    // The lock covers creation and the window check only; calls on the returned object run outside
    // it.
    std::lock_guard<std::mutex> guard(lock);
    if (!instance)
        instance = new LoadingClass();
    // The window is taken once; should it be gone (tests make new ones), take the current one.
    if (!instance->window_)
        instance->window_ = AppWindow::window();
    return *instance;
}

LoadingClass::LoadingClass() : window_(AppWindow::window()) {}

void LoadingClass::hideLoading()
{
    if (!HUD_)
        return;
    // HUD_ is cleared first, so HUD() is already null while the overlay is hidden and deleted.
    ui::ProgressOverlay* overlay = HUD_;
    HUD_ = nullptr;
    // Asked to hide, then taken off at once: it goes without a visible fade.
    overlay->hide(true);
    if (overlay)
        overlay->removeFromSuperviewAndDelete();
}

ui::ProgressOverlay* LoadingClass::makeOverlay()
{
    hideLoading();
    if (!window_)
        window_ = AppWindow::window();
    // Without a window nothing new appears, yet the previous overlay is already gone by now.
    if (!window_)
        return nullptr;
    auto* overlay = new ui::ProgressOverlay(window_);
    overlay->removeFromSuperViewOnHide = true;
    HUD_ = overlay;
    return overlay;
}

void LoadingClass::showLoading(const QString& text)
{
    ui::ProgressOverlay* overlay = makeOverlay();
    if (!overlay)
        return;
    overlay->setLabelText(text);
    overlay->setDimBackground(true);
    window_->addSubview(overlay);
    overlay->show(true);
}

void LoadingClass::showMessage(const QString& text, bool inMainLabel, double seconds)
{
    ui::ProgressOverlay* overlay = makeOverlay();
    if (!overlay)
        return;
    window_->addSubview(overlay);
    foundation::TimedTextStyle style;
    style.inDetailsLabel = !inMainLabel;
    foundation::showTimedText(overlay, text, seconds, style);
}

void LoadingClass::showContent(const QString& text) { showMessage(text, false, 2.0); }

void LoadingClass::showContent(const QString& text, double timeout) { showMessage(text, true, timeout); }

void LoadingClass::showContent(const QString& text, const ui::ViewController* controller,
                               const ui::ViewController* topController)
{
    // Only the pointers are compared, so two nulls count as the same screen.
    if (controller == topController)
        showContent(text);
}

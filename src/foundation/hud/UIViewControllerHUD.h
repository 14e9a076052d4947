#pragma once

#include <QString>

namespace ui {
class ProgressOverlay;
class View;
class ViewController;
}

//! The progress overlay and short hints of every screen: a spinner over one
//! view, kept with the screen until hideHud, and text hints on the
//! application window that leave after 2 s.
class UIViewControllerHUD {
public:
    //! Returns the overlay it showed (also kept as the screen's), for a caller
    //! with several requests in flight to hide each one's own.
    static ui::ProgressOverlay* showHudInView(ui::ViewController* controller, ui::View* view, const QString& hint);
    //! Hides the kept overlay (animated); it stays in its view, invisible.
    static void hideHud(ui::ViewController* controller);
    static void showHint(ui::ViewController* controller, const QString& hint);
    static void showHint(ui::ViewController* controller, const QString& hint, double yOffset);
    static ui::ProgressOverlay* HUD(const ui::ViewController* controller);
    static void setHUD(ui::ViewController* controller, ui::ProgressOverlay* overlay);
};

//! Class operations of the overlay for icon messages.
class ProgressOverlayAdd {
public:
    //! A null view means the key window. Gone after 0.7 s.
    static void show(const QString& text, const QString& icon, ui::View* view);
    static void showError(const QString& text, ui::View* view) { show(text, QStringLiteral("error.png"), view); }
    static void showSuccess(const QString& text, ui::View* view) { show(text, QStringLiteral("success.png"), view); }
    //! A dimmed overlay with the text, left for the caller to hide.
    static ui::ProgressOverlay* showMessag(const QString& text, ui::View* view);
};

#pragma once

#include "platform/ui/overlays/ProgressOverlay.h"
#include "platform/ui/core/Window.h"

#include <QPointer>
#include <QString>

namespace ui {
class ProgressOverlay;
class View;
class Window;
class ViewController;
}

//! The one app-wide loading and message overlay on the application window.
//! Always in one of three states: nothing shown; loading (dimmed spinner that
//! blocks the screen until hideLoading); message (text that lets touches
//! through and leaves by itself). Every show replaces what was there.
class LoadingClass {
public:
    //! The one instance; takes the application window on first use.
    static LoadingClass& shared();

    void showLoading(const QString& text);
    void hideLoading();
    //! Text in the details label (wraps), gone after 2 s.
    void showContent(const QString& text);
    //! Text in the main label (one line), gone after `timeout` seconds.
    void showContent(const QString& text, double timeout);
    //! showContent(text) when the two screens are the same object, nothing otherwise.
    void showContent(const QString& text, const ui::ViewController* controller, const ui::ViewController* topController);

    //! The overlay shown now or last (null after hideLoading, or once it is gone).
    ui::ProgressOverlay* HUD() const { return HUD_; }
    ui::Window* window() const { return window_; }

    LoadingClass(const LoadingClass&) = delete;
    LoadingClass& operator=(const LoadingClass&) = delete;

private:
    LoadingClass();
    ui::ProgressOverlay* makeOverlay();
    void showMessage(const QString& text, bool inMainLabel, double seconds);

    QPointer<ui::Window> window_;
    QPointer<ui::ProgressOverlay> HUD_;
};

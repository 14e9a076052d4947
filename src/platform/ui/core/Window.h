#pragma once

#include "platform/ui/core/View.h"

namespace ui {

class ViewController;

//! A window of the phone: a full-screen layer of the phone window (PhoneWindow),
//! stacked by its level. The app's window has the normal level; the alert
//! backdrop lives at the status-bar level, above the status bar and keyboard.
//! A new window registers with PhoneWindow::shared() and starts hidden.
class Window : public View {
    Q_OBJECT
public:
    static constexpr double LevelNormal = 0;
    static constexpr double LevelStatusBar = 1000;
    static constexpr double LevelAlert = 2000;

    explicit Window(double level = LevelNormal);
    ~Window() override;

    double windowLevel() const { return level_; }
    void setWindowLevel(double level);

    //! Shows the window and makes it the key window.
    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const;
    //! The key window, or null. When the key window hides or goes, the one that
    //! was key before it (and is still shown) becomes key again.
    static Window* keyWindow();
    void setVisible(bool visible) override;

    //! The root screen (set and read with the screens, `screens/ScreensHooks.cpp`).
    ViewController* rootViewController() const;
    //! Replaces the root screen: its view fills the window; the old root's view leaves.
    void setRootViewController(ViewController* controller);

private:
    double level_;
    QPointer<ViewController> root_;
};

} // namespace ui

#pragma once

namespace ui {
class View;
class Window;
}

//! The application's one window, as the app shell made it at start-up. The
//! shell hands it over with setWindow() right after making it; until then the
//! key window (or the lowest phone window) stands in.
class AppWindow {
public:
    static void setWindow(ui::Window* window);
    static ui::Window* window();
    //! Lays `view` over everything the window shows (sheets, small editors)
    //! and shows it; false, with the view left alone, when there is no window.
    static bool addOnTop(ui::View* view);
};

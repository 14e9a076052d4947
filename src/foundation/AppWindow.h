#pragma once

namespace ui {
class Window;
}

//! The application's one window, as the app shell made it at start-up. The
//! shell hands it over with setWindow() right after making it; until then the
//! key window (or the lowest phone window) stands in.
class AppWindow {
public:
    static void setWindow(ui::Window* window);
    static ui::Window* window();
};

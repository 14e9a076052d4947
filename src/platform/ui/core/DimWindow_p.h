#pragma once

#include "platform/ui/core/Window.h"

#include <QMouseEvent>

#include <functional>

namespace ui::detail {

//! The dimmed window that alerts, action sheets and popovers stand on; a tap
//! on the dimmed area itself (not on a panel) runs `onBackgroundTap`.
class DimWindow : public Window {
public:
    DimWindow() : Window(Window::LevelAlert) { setBackgroundColor(QColor(0, 0, 0, 102)); }
    std::function<void()> onBackgroundTap;
    void mousePressEvent(QMouseEvent* e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (childAt(e->position().toPoint()) == nullptr && onBackgroundTap) {
            auto tap = onBackgroundTap;
            tap();
        }
    }
};

} // namespace ui::detail

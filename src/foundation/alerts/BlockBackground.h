#pragma once

#include "platform/ui/images/Image.h"
#include "platform/ui/core/Window.h"

#include <QPointer>

namespace ui {
class GestureRecognizer;
}

//! The backdrop of the system's own alerts and action sheets: one window at
//! the status-bar level that dims the screen and holds a stack of panels, of
//! which only the topmost takes touches. A tap on it only hides the keyboard.
class BlockBackground : public ui::Window {
    Q_OBJECT
public:
    static BlockBackground& sharedInstance();

    //! Puts a panel on top of the stack; brings the backdrop up when it was hidden.
    void addToMainWindow(ui::View* view);
    //! Takes a panel off (the caller frees it); hides the backdrop when none is left.
    void removeView(ui::View* view);
    //! Fades the backdrop out when the panel that is leaving is the last one.
    void reduceAlphaIfEmpty();
    void handleSingleTap(ui::GestureRecognizer& recognizer);

    bool vignetteBackground = false;
    ui::Image backgroundImage;
    ui::Window* previousKeyWindow() const { return previousKeyWindow_; }

protected:
    void paintContent(QPainter& painter) override;

private:
    BlockBackground();
    QPointer<ui::Window> previousKeyWindow_;
};

#pragma once

#include "platform/ui/core/View.h"

#include <QImage>

#include <cstdint>

namespace ui {

class Window;

enum class StatusBarStyle { Default, LightContent };

//! The phone's status bar: a 20-point strip with the time and the battery,
//! drawn over the top of the screen.
class StatusBar : public View {
    Q_OBJECT
public:
    StatusBar(const Rect& frame, QWidget* parent);
    ~StatusBar() override;
    StatusBarStyle style() const { return style_; }
    void setStyle(StatusBarStyle style);
    //! Draws the bar's text pictures (both styles, every digit) with the fonts
    //! at `devicePixelRatio` on the calling thread (any thread), replacing
    //! those a launch took from the launch text cache (ui::LaunchText).
    static void prepareContent(double devicePixelRatio);
    //! A reader hears the bar as its clock ("09:41").
    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
    QString accessibleText() const override;

protected:
    void paintContent(QPainter& painter) override;

private:
    //! Asks for a repaint when the minute the bar shows has passed.
    void scheduleNextMinute();

    StatusBarStyle style_ = StatusBarStyle::Default;
    QImage content_; // the last content drawn, copied while nothing in it changes
    QString contentKey_;
    std::uint64_t minuteTick_ = 0; // the pending repaint at the next minute; 0 while none
};

//! The one top-level window of the program: a phone screen of W x H points
//! (1 point = 1 device-independent pixel). It stacks the phone's windows by
//! level, the keyboard, the status bar and the top-level layers.
class PhoneWindow : public QWidget {
    Q_OBJECT
public:
    //! The phone window, made on first use with platform::Device::screenSize().
    static PhoneWindow& shared();
    //! Whether it has been made.
    static bool exists();
    //! Destroys the phone window and every window on it (tests; the next shared() makes a new one).
    static void destroyShared();

    Size screenSize() const;
    Rect screenBounds() const { return Rect(QPointF(0, 0), screenSize()); }
    static constexpr double kStatusBarHeight = 20;

    StatusBar* statusBar() const { return statusBar_; }
    void setStatusBarHidden(bool hidden);
    void setStatusBarStyle(StatusBarStyle style);

    //! The phone's windows, lowest level first.
    QList<Window*> windows() const;
    //! The view of the keyboard, sliding up from the bottom (managed by Keyboard).
    View* keyboardHost() const { return keyboardHost_; }

    //! Renders what the screen shows now.
    QImage snapshot();
    bool renderToPng(const QString& path);

    //! A person pressing a key: Esc goes to the topmost alert (its cancel button).
    using EscapeHandler = std::function<bool()>;
    //! Handlers are asked newest first; one that returns true consumes the key.
    void pushEscapeHandler(QObject* owner, EscapeHandler handler);
    //! Esc, or the window closing: asks the handlers newest first; true when one took it.
    bool pressEscape();

signals:
    //! The window closes, after Esc went to the topmost alert: the rest go.
    void closing();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    friend class Window;
    PhoneWindow();
    void addWindow(Window* window);
    void removeWindow(Window* window);
    void restack();

    QList<QPointer<Window>> windows_;
    StatusBar* statusBar_ = nullptr;
    View* keyboardHost_ = nullptr;
    struct Escape {
        QPointer<QObject> owner;
        EscapeHandler handler;
    };
    QList<Escape> escapes_;
};

} // namespace ui

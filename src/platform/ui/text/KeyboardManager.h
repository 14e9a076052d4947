#pragma once

#include "platform/ui/core/Geometry.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QWheelEvent;

namespace ui {

class ResponderView;
class ScrollView;
class View;

//! Keeps the first responder above the simulated keyboard, one rule for every
//! screen in place of offsets set by hand. When the keyboard comes up (or the
//! focus moves to another field while it is up) and the field would lie under
//! it: the nearest scroll view around the field scrolls it up (its bottom
//! inset grows by the keyboard's height so it can), and what is still hidden
//! lifts the field's screen (the view that fills its window) by that much, at
//! most until the field's top meets the status bar. When the keyboard goes,
//! scroll view and screen move back. Fields in alert windows are left to the
//! alert. Off until setEnabled(true) (the app switches it on at start-up).
//! A bar the screen draws across its own top in place of the navigation bar
//! stays where it is too, the lifted screen sliding under it.
//! The field is measured once its editing has begun, where the moves then
//! started end: a view that follows the keyboard itself is not lifted again.
//! While the keyboard is up the wheel scrolls the screen (so what lies under
//! the keyboard can be reached), and a tap outside any field where the
//! screen has no control (no button, field, row or tap of its own) puts the
//! keyboard away.
class KeyboardManager {
public:
    static KeyboardManager& shared();

    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);
    //! Room kept between the field's bottom and the keyboard's top, in points.
    double keyboardDistanceFromTextField = 10;

    //! The screen view it lifted (null when none is lifted) and by how much.
    View* liftedView() const;
    double lift() const { return lift_; }

    //! Back to the start state (off, nothing lifted); for tests.
    static void reset();

    KeyboardManager(const KeyboardManager&) = delete;
    KeyboardManager& operator=(const KeyboardManager&) = delete;

private:
    class Touches;
    KeyboardManager();
    ~KeyboardManager();
    bool scrollLifted(QWheelEvent* wheel);
    std::unique_ptr<Touches> touches_;
    double keyboardTop_ = 0;
    void keyboardWillShow(const Rect& keyboard, double duration);
    void keyboardWillHide(double duration);
    void restore(double duration);
    bool enabled_ = false;
    bool observing_ = false;
    ScrollView* scrolledView() const;
    // Held as widgets and cast on use: a field that goes with its screen tells
    // of the keyboard leaving while the screen is half destroyed (its own
    // destructor has run, the widget's deletes the children); the cast then
    // finds no view, where a pointer to the view would reach a dead object.
    QPointer<QWidget> lifted_;
    double originalY_ = 0;
    //! The bar the lifted screen draws across its top, kept in place.
    QPointer<QWidget> ownBar_;
    double ownBarY_ = 0;
    View* ownBar() const;
    //! The lifted screen `lift` points up, its own bar where it stood.
    void place(double lift);
    double lift_ = 0;
    //! Counts keyboard appearances: a measurement left for later is dropped
    //! once the keyboard hid or came again.
    quint64 shows_ = 0;
    QPointer<QWidget> scrolled_;
    EdgeInsets originalInset_;
    Point originalOffset_;
};

} // namespace ui

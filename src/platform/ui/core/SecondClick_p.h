#pragma once

class QKeyEvent;
class QMouseEvent;

namespace ui {

//! A second click never lands on what the first one brought up. A press that
//! comes within the window system's double-click interval after a click
//! whose release changed what lies under the pointer (a screen pushed,
//! popped, presented or dismissed, an alert, sheet, menu or panel shown or
//! removed) is held back whole: its press, the double-click event the window
//! system sends after it, its moves and its release. A double click on
//! something that stays where it was (a key of the drawn keyboard, a picture
//! zoomed by a double tap) still reaches it, unless the first click's action
//! set work going on it (`platform::ActionHold`): the second click of a
//! double click then belongs to the first, even when the work is done and
//! its hold has run out by the app's clock (a busy app takes the second
//! click late).
//!
//! What lies under the pointer is the view a press there would hit (Qt's
//! hit test at the click's point) and what it shows (its accessible text, a
//! control's selected state), with the phone's windows shown and, once an
//! action ran (a control's, a row's, a tap recognizer's), what they show
//! (every view shown, its text, a control's selected state: a tap on an
//! option's text that ticks its box, a back item that moves a list back a
//! step, changed it; the text typed in fields is not counted, nor anything
//! when the point is on the drawn keyboard; a press that only stopped a
//! moving list ran no action), taken as the
//! first click's press comes in (before it is handled: a field that begins
//! editing as it is pressed has moved its screen for the keyboard by the
//! release) and again as the next press does: another view, the same one
//! gone, one retitled ("编辑" become "完成"), or a window come or gone (a
//! popover beside the button that opened it) is a change. Times are the
//! events' own stamps (the person's timing, not how long the app took to
//! answer); an event without one reads the clock.
//! Besides what is seen at the point, the kit tells it of every change of
//! the scene that a look at one point can miss (`sceneChanged()`): a screen
//! coming or going by any road (pushed, popped, presented, dismissed, with
//! or without animation, a tab switched), a window of the phone shown or
//! hidden (an alert, a sheet, a panel, a menu, a popover), the field that
//! edits changed (the return key's "下一项"). A scene changed since the
//! first click's press holds the second press back too: a back item that
//! pops to a screen with its own back item at the same place is another
//! control, though it looks the same.
//! The same holds for Return and Esc (the back key) on the computer's
//! keyboard: one that comes within the interval after the same key changed
//! the scene is dropped.
//! The touch hold of `Transitions_p.h` asks it, as the phone window takes
//! each mouse and key event.
class SecondClickHold {
public:
    //! Whether the touch `press` begins is held back; a press let through
    //! may begin a click.
    static bool holdsPress(const QMouseEvent& press);
    //! The release of a touch let through: a click when it ends where it began.
    static void released(const QMouseEvent& release);
    //! What lies on the phone screen changed (see above).
    static void sceneChanged();
    //! Whether a key press to a view of the phone is dropped (only a second
    //! Return or Esc is; asked once for each press, where it first arrives).
    static bool holdsKey(const QKeyEvent& press);
    //! Forgets the last click (kit reset).
    static void reset();
};

} // namespace ui

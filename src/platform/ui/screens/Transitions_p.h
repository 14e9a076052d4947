#pragma once

namespace ui {

//! Touches are held back while a screen is pushed, popped, presented or
//! dismissed, as on the phone: a touch that begins while a transition runs
//! is swallowed whole (its press, moves and release), so a second quick
//! click never lands on the screen that is leaving or on the one below it.
//! A transition that never reports its end stops holding touches once its
//! time (plus a margin) has passed. The same hold keeps back a quick second
//! click after a click that changed the screen (`SecondClick_p.h`).
class TransitionHold {
public:
    //! Puts the hold before the other filters (the phone window calls it, and
    //! every begin() again).
    static void install();
    //! A transition of `seconds` begins; every begin() is matched by one end().
    static void begin(double seconds);
    static void end();
    //! Whether a transition runs now (touches that begin now are held back).
    static bool isRunning();
    //! Forgets every running transition (kit reset).
    static void reset();
};

} // namespace ui

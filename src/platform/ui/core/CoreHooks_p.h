#pragma once

class QObject;

namespace ui {

class ViewController;

//! What kit folders above the core lend it. The core never links against
//! them: each folder's own file sets its hook as the program loads, and a
//! hook no folder set is skipped.
struct CoreHooks {
    //! Run as each view is made (the accessibility bus's factory, once).
    void (*viewMade)() = nullptr;
    //! Run as the phone window is made (the screens' touch hold goes first in line).
    void (*phoneWindowMade)() = nullptr;
    //! Run before and after a view lays out, with the object whose view it is
    //! (the screens tell its screen, `viewWillLayoutSubviews`...).
    void (*screenWillLayout)(QObject* controller) = nullptr;
    void (*screenDidLayout)(QObject* controller) = nullptr;
    //! Run (by the screens) before a screen lays out: a scroll view under a translucent
    //! navigation bar gets the part the bar covers as extra top inset.
    void (*adjustScrollInsetsForBars)(ViewController* screen) = nullptr;
};

CoreHooks& coreHooks();

} // namespace ui

#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace ui {

//! What the app hears of its life-cycle. Each call is followed by the
//! notification of the same name on the default centre ("applicationDidBecomeActive",
//! "applicationWillResignActive", "applicationDidEnterBackground",
//! "applicationWillEnterForeground", "applicationWillTerminate"), as the phone
//! posts its own after telling the delegate.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual void applicationWillResignActive() {}
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}
    virtual void applicationDidBecomeActive() {}
    virtual void applicationWillTerminate() {}
};

//! The app as the phone sees it: the number on its icon and the opening of
//! addresses (links, "tel:" numbers) by the system.
class Application {
public:
    //! The icon badge; 0 shows none. The phone frame draws it in the status bar.
    static int applicationIconBadgeNumber();
    static void setApplicationIconBadgeNumber(int number);

    //! Hands an address to the system: the handler when one is set (tests,
    //! the shell), otherwise the desktop's opener for http(s) links; "tel:"
    //! addresses have no dialler here and are only logged.
    using OpenHandler = std::function<bool(const QUrl& url)>;
    static bool openURL(const QUrl& url);
    static void setOpenURLHandler(OpenHandler handler);

    //! The desktop's focus stands for the phone's foreground: the app starts
    //! active; losing the focus (another window, minimised, hidden) resigns
    //! and enters the background, getting it back (activated, restored)
    //! enters the foreground and becomes active; quitting terminates. Events
    //! reach `delegate` (may be null: notifications only) from now on.
    static void setDelegate(ApplicationDelegate* delegate);
    static bool isActive();
    //! Tells a change of the desktop's application state as the phone would
    //! (what the Qt signal drives; the same state twice tells nothing).
    static void applicationStateChanged(bool active);

    //! Back to the start state (no badge, no handler, active, no delegate).
    static void reset();
};

} // namespace ui

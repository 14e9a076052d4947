#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace ui {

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

    //! Back to the start state (no badge, no handler).
    static void reset();
};

} // namespace ui

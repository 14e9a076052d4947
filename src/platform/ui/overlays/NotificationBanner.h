#pragma once

#include "platform/ui/images/Image.h"

#include <QString>

#include <functional>

namespace ui {

class View;

//! The in-app notification banner: slides down over the status bar with an
//! image, a title and a detail text, stays `seconds`, then slides away. Banners
//! shown while one is up wait in order. A tap runs `onTap` and dismisses it.
class NotificationBanner {
public:
    struct Content {
        QString title;
        QString detail;
        Image image;
        double seconds = 3;
        std::function<void()> onTap;
    };
    static void show(const Content& content);
    static void show(const QString& title, const QString& detail, const Image& image, double seconds,
                     std::function<void()> onTap = {});
    //! The banner on screen now (null when none).
    static View* current();
    static QString currentTitle();
    static QString currentDetail();
    static int queuedCount();
    //! Taps the banner on screen.
    static bool tapCurrent();
    static void dismissCurrent();
    //! Drops the banner on screen and every waiting one (tests).
    static void reset();
    static constexpr double kHeight = 64;
    static constexpr double kSlideDuration = 0.3;
};

} // namespace ui

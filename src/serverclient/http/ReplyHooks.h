#pragma once

#include <functional>

namespace serverclient {

//! The loading overlay as the reply rules see it: "S1"/"S2" replies hide it.
//! The app shell installs the overlay's hide call at start.
class ReplyHooks {
public:
    static void hideLoading();
    //! Replaces the hide call; returns the previous one.
    static std::function<void()> setHideLoading(std::function<void()> hide);
};

} // namespace serverclient

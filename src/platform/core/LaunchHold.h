#pragma once

#include <functional>

namespace platform {

//! Work a launch holds back until its first frame is on the screen: the
//! app's entry holds it before the launch and releases it after the first
//! paint, so what the first frame does not need (starting requests, say)
//! does not delay it. Nothing holds it unless the entry does: then work runs
//! at once. Main thread only.
class LaunchHold {
public:
    static void hold();
    //! Runs the held work, in the order it was held.
    static void release();
    static bool isHeld();
    //! Runs `work` now, or at the release while the launch holds it.
    static void whenReleased(std::function<void()> work);
};

} // namespace platform

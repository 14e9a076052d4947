#include "platform/core/LaunchHold.h"

#include "platform/core/ResetRegistry.h"

#include <vector>

namespace platform {
namespace {

struct State {
    bool held = false;
    std::vector<std::function<void()>> work;
};

State& state()
{
    static State s;
    return s;
}

const RegisteredReset resetRegistration(ResetStage::Core, "LaunchHold", [] { state() = State{}; });

} // namespace

void LaunchHold::hold() { state().held = true; }

void LaunchHold::release()
{
    State& s = state();
    s.held = false;
    // Work held while this runs (none is, the hold being over) would run at once.
    const auto work = std::move(s.work);
    s.work.clear();
    for (const auto& w : work)
        w();
}

bool LaunchHold::isHeld() { return state().held; }

void LaunchHold::whenReleased(std::function<void()> work)
{
    if (!work)
        return;
    if (state().held)
        state().work.push_back(std::move(work));
    else
        work();
}

} // namespace platform

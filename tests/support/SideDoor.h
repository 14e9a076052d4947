#pragma once

#include <utility>

namespace testsupport {

//! The one way a test reaches past the person's road: calls a screen handler,
//! a delegate method or a text model directly, for a state no person can
//! reach with taps, keys, the wheel or a swipe. `why` says which state and
//! why no person can bring it about; scripts/test's check fails on such a
//! call made anywhere else in a test.
//!
//!     sideDoor("the server's reply to a logged-out session cannot be sent "
//!              "from the screen", [&] { page->logout(); });
template <class Call>
decltype(auto) sideDoor(const char* why, Call&& call)
{
    static_cast<void>(why);
    return std::forward<Call>(call)();
}

} // namespace testsupport

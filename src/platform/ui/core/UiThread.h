#pragma once

#include <functional>

namespace ui {

//! The one-UI-thread rule: views and screens are made and changed on the UI
//! thread only (work done elsewhere comes back through
//! platform::MainQueue::async). Builds other than Release check it at the
//! entry points of View and ViewController; Release builds compile the check
//! out.
class UiThread {
public:
    //! Whether the calling thread is the UI thread.
    static bool isCurrent();
    //! What happens on a call from another thread; the default ends the
    //! program with the name of the call. Tests install their own to record
    //! it (the call is then dropped). Returns the previous handler.
    using ViolationHandler = std::function<void(const char* where)>;
    static ViolationHandler setViolationHandler(ViolationHandler handler);
    //! Reports a call from another thread; false then.
    static bool check(const char* where);
};

} // namespace ui

#ifdef SCHOOLHOME_UI_THREAD_CHECKS
//! At the top of a kit entry point: reports and leaves when called off the UI thread.
#define UI_THREAD_ENTRY(where)                                                                                         \
    do {                                                                                                               \
        if (!::ui::UiThread::check(where))                                                                            \
            return;                                                                                                    \
    } while (false)
//! The same for entry points that return a value: `fallback` off the UI thread.
#define UI_THREAD_ENTRY_OR(where, fallback)                                                                            \
    do {                                                                                                               \
        if (!::ui::UiThread::check(where))                                                                            \
            return fallback;                                                                                           \
    } while (false)
//! Reports a call off the UI thread and goes on (constructors).
#define UI_THREAD_CHECK(where) ((void)::ui::UiThread::check(where))
#else
#define UI_THREAD_CHECK(where) ((void)0)
#define UI_THREAD_ENTRY(where) ((void)0)
#define UI_THREAD_ENTRY_OR(where, fallback) ((void)0)
#endif

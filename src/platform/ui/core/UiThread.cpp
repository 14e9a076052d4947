/*
 * Tests whether the caller is on the main queue's thread and passes a violation to one
 * process-wide handler, which a mutex guards.
 */
#include "platform/ui/core/UiThread.h"

#include "platform/core/RunLoop.h"

#include <QtGlobal>

#include <mutex>

namespace ui {

namespace {
std::mutex& handlerLock()
{
    static std::mutex m;
    return m;
}
UiThread::ViolationHandler& handlerRef()
{
    static UiThread::ViolationHandler h;
    return h;
}
} // namespace

bool UiThread::isCurrent()
{
    return platform::MainQueue::isMainThread();
}

UiThread::ViolationHandler UiThread::setViolationHandler(ViolationHandler handler)
{
    std::lock_guard guard(handlerLock());
    ViolationHandler previous = std::move(handlerRef());
    handlerRef() = std::move(handler);
    return previous;
}

bool UiThread::check(const char* where)
{
    if (isCurrent())
        return true;
    // Copied under the lock but called after it is released, so a handler may itself call
    // setViolationHandler without deadlocking.
    ViolationHandler handler;
    {
        std::lock_guard guard(handlerLock());
        handler = handlerRef();
    }
    if (handler)
        handler(where);
    else
        qFatal("%s called off the UI thread (hand the work to platform::MainQueue::async)", where);
    // Reached only with a handler set, since qFatal ends the program.
    return false;
}

} // namespace ui

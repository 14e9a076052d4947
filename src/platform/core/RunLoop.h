#pragma once

#include <QDateTime>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace platform {

using Task = std::function<void()>;

//! The one clock of every timer and delayed task. In real mode it follows the
//! system clock; in virtual mode (tests) time stands still until advance().
class Clock {
public:
    //! Monotonic time in milliseconds since the clock started.
    static qint64 nowMs();
    //! Wall-clock time (the phone's "now"); in virtual mode a settable base plus
    //! the virtual time that has passed.
    static QDateTime currentDateTime();
    //! The same instant as milliseconds since 1970, without the local time
    //! zone: for time stamps (a local date and time reads the zone's file).
    static qint64 currentMsSinceEpoch();
    //! Seconds since 1970 as a double (the phone's time interval since 1970).
    static double timeIntervalSince1970();

    static bool isVirtual();
    //! Switches to virtual time, starting at wall time `start` (default: now).
    static void useVirtualTime(const QDateTime& start = {});
    static void useRealTime();
    static void setCurrentDateTime(const QDateTime& now);
    //! Moves virtual time on by `seconds`, firing every due timer and delayed
    //! task in due order (each sees the clock at its own due time), and the
    //! main-queue tasks those post along the way.
    static void advance(double seconds);
};

//! Work for the UI thread. Safe to call from any thread.
class MainQueue {
public:
    //! Runs `task` on the UI thread at the next turn of the event loop.
    static void async(Task task);
    //! Runs `task` on the UI thread `seconds` from now (platform clock).
    //! Returns an id for cancel().
    static std::uint64_t after(double seconds, Task task);
    static void cancel(std::uint64_t id);
    //! Runs every main-queue task posted so far, and those they post, on the
    //! calling (UI) thread. Delayed tasks not yet due stay queued.
    static void drain();
    //! Number of delayed tasks not yet run.
    static int pendingDelayed();
    static bool isMainThread();
};

//! A repeating or one-shot timer on the UI thread, driven by the platform clock.
class Timer {
public:
    static std::shared_ptr<Timer> scheduled(double intervalSeconds, bool repeats, std::function<void(Timer&)> fire);
    ~Timer();
    void invalidate();
    bool isValid() const { return valid_; }
    double interval() const { return interval_; }

private:
    Timer() = default;
    void arm();
    double interval_ = 0;
    bool repeats_ = false;
    bool valid_ = true;
    std::uint64_t pending_ = 0;
    std::function<void(Timer&)> fire_;
    std::weak_ptr<Timer> self_;
};

//! A dispatch queue: serial ones run tasks one at a time on a worker thread of
//! their own, the global one on a thread pool.
class DispatchQueue {
public:
    static std::shared_ptr<DispatchQueue> serial(const QString& label);
    static DispatchQueue& global();

    virtual ~DispatchQueue() = default;
    virtual void async(Task task) = 0;
    //! Runs `task` on the queue and waits for it (never call from the queue itself).
    virtual void sync(Task task) = 0;
    //! Waits until every task queued so far has run.
    virtual void waitIdle() = 0;
    virtual QString label() const = 0;
};

} // namespace platform

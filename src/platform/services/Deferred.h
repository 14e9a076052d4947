#pragma once

#include "platform/core/RunLoop.h"

#include <memory>

namespace platform::services {

//! Runs a service's answers later on the UI thread, after the service's
//! latency on the platform clock, and drops those still pending when the
//! service object goes away.
class Deferred {
public:
    explicit Deferred(double latencySeconds = 0.2) : latency_(latencySeconds) {}

    void setLatency(double seconds) { latency_ = seconds < 0 ? 0 : seconds; }
    double latency() const { return latency_; }

    void later(Task task) const { after(latency_, std::move(task)); }
    //! At the next turn of the event loop (no latency).
    void soon(Task task) const
    {
        std::weak_ptr<int> alive = alive_;
        MainQueue::async([alive, task = std::move(task)] {
            if (alive.lock())
                task();
        });
    }
    void after(double seconds, Task task) const
    {
        std::weak_ptr<int> alive = alive_;
        MainQueue::after(seconds, [alive, task = std::move(task)] {
            if (alive.lock())
                task();
        });
    }

private:
    double latency_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace platform::services

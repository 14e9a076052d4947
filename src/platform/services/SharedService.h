#pragma once

#include "platform/core/AppHome.h"

#include <memory>

namespace platform::services {

//! The one instance of a hosted-service client. Unless one was installed on
//! purpose, the local stand-in is made on first use and made anew when the
//! app home changes (its state lives in the home).
template <typename Service>
class SharedService {
public:
    template <typename Local>
    Service& get()
    {
        if (!service_ || (!installed_ && home_ != AppHome::root())) {
            service_.reset();
            service_ = std::make_unique<Local>();
            installed_ = false;
            home_ = AppHome::root();
        }
        return *service_;
    }
    void install(std::unique_ptr<Service> service)
    {
        service_ = std::move(service);
        installed_ = service_ != nullptr;
    }
    void reset()
    {
        service_.reset();
        installed_ = false;
    }

private:
    std::unique_ptr<Service> service_;
    bool installed_ = false;
    QString home_;
};

} // namespace platform::services

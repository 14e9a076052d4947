#pragma once

#include <QString>

namespace platform::media {

//! The phone's cameras, standing in as settings: each camera delivers one
//! given picture or movie file (media.camera for the rear one,
//! media.frontCamera for the front one; a path relative to the app home or
//! absolute). An empty setting means the device has no such camera, which is
//! the default, so screens show their "no camera" alert.
class Camera {
public:
    enum class Device { Rear, Front };

    static bool isAvailable(Device device);
    //! Either camera.
    static bool isAnyAvailable() { return isAvailable(Device::Rear) || isAvailable(Device::Front); }
    //! The file `device` delivers (absolute), or an empty text without that camera.
    static QString deliveryFor(Device device);
    //! Test and demo hook: makes `device` deliver `path` (empty: no camera).
    static void setDelivery(Device device, const QString& path);
    //! Whether the delivered file is a movie (by its type).
    static bool deliversMovie(Device device);
};

} // namespace platform::media

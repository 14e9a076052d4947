#pragma once

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace platform::media {

struct Coordinate {
    double latitude = 0;
    double longitude = 0;
    bool operator==(const Coordinate&) const = default;
};

//! Where the phone is: a fixed (simulated) position delivered on the main
//! queue shortly after a start, or a failure. Settings: the position comes
//! from `setSimulatedPosition`, else the default (a school in the city).
class LocationSource {
public:
    using Update = std::function<void(const Coordinate& position)>;
    using Failure = std::function<void(const QString& error)>;
    static LocationSource& shared();

    //! Starts locating: one update (or the failure) on the main queue after
    //! `delay` seconds of the platform clock; further positions set while
    //! running are delivered as updates too.
    void start(Update update, Failure failure);
    void stop();
    bool isRunning() const { return running_; }

    void setSimulatedPosition(const Coordinate& position);
    //! Makes every start fail (no permission, no signal), or not.
    void setFailing(bool failing) { failing_ = failing; }
    double delay = 0.5;
    static Coordinate defaultPosition() { return {31.2304, 121.4737}; }
    void reset();

private:
    Update update_;
    Failure failure_;
    bool running_ = false;
    bool failing_ = false;
    Coordinate position_ = defaultPosition();
    std::uint64_t pending_ = 0;
};

//! Address of a position from a small table of places: the nearest one
//! within 2 km, else none.
class ReverseGeocoder {
public:
    struct Place {
        QString name;
        Coordinate coordinate;
    };
    using Completion = std::function<void(const QList<Place>& placemarks, const QString& error)>;
    //! Answers on the main queue.
    static void reverseGeocodeLocation(const Coordinate& position, Completion completion);
    static std::optional<Place> nearest(const Coordinate& position);
    static const QList<Place>& places();
};

} // namespace platform::media

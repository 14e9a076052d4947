/*
 * Delivers a fixed position as if the phone had located itself, and finds the nearest entry of a
 * small place table. A start arms one delayed callback on the main queue, which reports either the
 * failure or position_; positions set later are pushed while the source runs. pending_ holds the
 * id of the armed callback and is 0 once it has run or been cancelled. Geocoding keeps no state
 * beyond its constant table.
 */
#include "platform/media/Location.h"

#include "platform/core/ResetRegistry.h"
#include "platform/core/RunLoop.h"

#include <cmath>

namespace platform::media {

namespace {

const platform::RegisteredReset resetRegistration(platform::ResetStage::Services, "LocationSource",
                                                  [] { LocationSource::shared().reset(); });

// Haversine great-circle distance on a sphere; one degree of latitude comes to about 111.2 km.
double distanceKm(const Coordinate& a, const Coordinate& b)
{
    constexpr double kEarth = 6371.0, kRad = M_PI / 180;
    const double dlat = (b.latitude - a.latitude) * kRad, dlon = (b.longitude - a.longitude) * kRad;
    const double h = std::sin(dlat / 2) * std::sin(dlat / 2)
                     + std::cos(a.latitude * kRad) * std::cos(b.latitude * kRad) * std::sin(dlon / 2) * std::sin(dlon / 2);
    // Rounding can lift the root just above 1, where asin would return NaN.
    return 2 * kEarth * std::asin(std::min(1.0, std::sqrt(h)));
}

} // namespace

LocationSource& LocationSource::shared()
{
    static LocationSource s;
    return s;
}

void LocationSource::reset()
{
    stop();
    failing_ = false;
    position_ = defaultPosition();
    delay = 0.5;
}

void LocationSource::start(Update update, Failure failure)
{
    // Cancels a callback still pending from an earlier start, which would otherwise fire early
    // with the new functions.
    stop();
    update_ = std::move(update);
    failure_ = std::move(failure);
    running_ = true;
    pending_ = MainQueue::after(delay, [this] {
        pending_ = 0;
        if (!running_)
            return;
        if (failing_) {
            if (failure_)
                failure_(QStringLiteral("the position is not available"));
        } else if (update_) {
            update_(position_);
        }
    });
}

void LocationSource::stop()
{
    running_ = false;
    if (pending_)
        MainQueue::cancel(pending_);
    pending_ = 0;
    update_ = nullptr;
    failure_ = nullptr;
}

void LocationSource::setSimulatedPosition(const Coordinate& position)
{
    position_ = position;
    // While the first callback is pending nothing is queued here, because that callback reads the
    // new position_ itself.
    if (running_ && !failing_ && update_ && !pending_) {
        Update u = update_;
        MainQueue::async([u, position] { u(position); });
    }
}

const QList<ReverseGeocoder::Place>& ReverseGeocoder::places()
{
    static const QList<Place> table = {
        {QStringLiteral("人民广场"), {31.2304, 121.4737}},
        {QStringLiteral("第一实验小学"), {31.2350, 121.4800}},
        {QStringLiteral("市教育局"), {31.2250, 121.4650}},
        {QStringLiteral("城东中学"), {31.2400, 121.5000}},
        {QStringLiteral("图书馆"), {31.2200, 121.4500}},
    };
    return table;
}

std::optional<ReverseGeocoder::Place> ReverseGeocoder::nearest(const Coordinate& position)
{
    std::optional<Place> best;
    // The limit doubles as the starting best, so a place at exactly 2 km still counts; on equal
    // distances the later entry wins.
    double bestKm = 2.0;
    for (const Place& p : places()) {
        const double d = distanceKm(position, p.coordinate);
        if (d <= bestKm) {
            bestKm = d;
            best = p;
        }
    }
    return best;
}

void ReverseGeocoder::reverseGeocodeLocation(const Coordinate& position, Completion completion)
{
    const auto found = nearest(position);
    MainQueue::async([completion, found] {
        if (!completion)
            return;
        if (found)
            completion({*found}, QString());
        else
            completion({}, QStringLiteral("no place is known there"));
    });
}

} // namespace platform::media

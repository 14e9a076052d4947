#pragma once

#include "platform/ui/core/View.h"

#include <optional>

namespace ui {

//! A drawn map without tiles: a street grid around a region's centre, the
//! user's own position as a blue dot and at most one pin. A region's span is
//! widened to the view's aspect, as a map does.
class StaticMapView : public View {
    Q_OBJECT
public:
    struct Region {
        double latitude = 0, longitude = 0;
        double latitudeDelta = 0.01, longitudeDelta = 0.01;
    };
    using View::View;
    void setRegion(const Region& region, bool animated = false);
    Region region() const { return region_; }
    //! The region as shown: the span widened to the view's aspect.
    Region regionThatFits(const Region& region) const;
    void setPin(double latitude, double longitude);
    void removePin();
    bool hasPin() const { return pin_.has_value(); }
    std::pair<double, double> pin() const { return pin_.value_or(std::pair<double, double>{0, 0}); }
    void setUserLocation(std::optional<std::pair<double, double>> position);
    bool showsUserLocation = true;
    //! Where a coordinate lies in the view.
    Point pointForCoordinate(double latitude, double longitude) const;

protected:
    void paintContent(QPainter& painter) override;

private:
    Region region_;
    std::optional<std::pair<double, double>> pin_;
    std::optional<std::pair<double, double>> user_;
};

} // namespace ui

/*
 * Paints a street grid, the user's position and one pin with QPainter, without loading map images.
 * The setters only store state and ask for a repaint. Painting and coordinate lookup both pass the
 * stored region through regionThatFits(), so grid, marks and the points given to callers agree on
 * one widened span. The stored region stays as it was set, and the fit is worked out afresh from
 * the current size each time.
 */
#include "platform/ui/media/StaticMapView.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <functional>

namespace ui {

StaticMapView::Region StaticMapView::regionThatFits(const Region& r) const
{
    Region out = r;
    // A view without a size has no aspect, so the span comes back unchanged. Otherwise one span
    // grows and the other stays: in a 300 by 150 view at latitude 60, spans of 0.01 by 0.01
    // degrees are 0.005 wide on the ground, and the longitude span becomes 0.01 * 2 / 0.5 = 0.04.
    if (width() <= 0 || height() <= 0)
        return out;
    const double aspect = width() / height();
    const double lonPerLat = std::cos(r.latitude * M_PI / 180);
    // Longitude degrees shrink with the latitude's cosine on the ground.
    const double groundLon = r.longitudeDelta * lonPerLat;
    if (groundLon / r.latitudeDelta < aspect)
        out.longitudeDelta = r.latitudeDelta * aspect / std::max(lonPerLat, 1e-6);
    else
        out.latitudeDelta = groundLon / aspect;
    return out;
}

void StaticMapView::setRegion(const Region& region, bool)
{
    region_ = region;
    update();
}

void StaticMapView::setPin(double latitude, double longitude)
{
    pin_ = std::pair{latitude, longitude};
    update();
}

void StaticMapView::removePin()
{
    pin_.reset();
    update();
}

void StaticMapView::setUserLocation(std::optional<std::pair<double, double>> position)
{
    user_ = position;
    update();
}

Point StaticMapView::pointForCoordinate(double latitude, double longitude) const
{
    const Region r = regionThatFits(region_);
    // Both axes start at the region's north-west corner, so y grows as the latitude falls. A
    // coordinate outside the region gives a point outside the view; nothing is clamped here.
    const double x = (longitude - (r.longitude - r.longitudeDelta / 2)) / r.longitudeDelta * width();
    const double y = ((r.latitude + r.latitudeDelta / 2) - latitude) / r.latitudeDelta * height();
    return Point(x, y);
}

void StaticMapView::paintContent(QPainter& p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(236, 232, 222));
    // Streets every 0.002 degrees, main roads every 0.01.
    const Region r = regionThatFits(region_);
    const bool drawable = std::isfinite(r.latitude) && std::isfinite(r.longitude) && std::isfinite(r.latitudeDelta)
                          && std::isfinite(r.longitudeDelta) && r.latitudeDelta > 0 && r.longitudeDelta > 0;
    // Lines are counted, not stepped to: a step lost in a huge coordinate's
    // precision, or a span of the whole globe, still ends. Grids finer than a
    // few points apart are left out (they would only paint the view over).
    const int maxLines = int(std::max(width(), height()) / 3) + 2;
    auto lines = [&](double centre, double span, double step, const std::function<void(double)>& draw) {
        // The range reaches a full span to either side of the centre, twice what is shown, so
        // lines just past the edges are included. The negated test below also turns away a count
        // that is NaN.
        const double first = std::floor((centre - span) / step);
        const double count = std::floor((centre + span) / step) - first + 1;
        if (!(count >= 1 && count <= maxLines))
            return;
        for (int i = 0; i < int(count); ++i)
            draw((first + i) * step);
    };
    auto street = [&](double step, double w, const QColor& c) {
        if (!drawable)
            return;
        p.setPen(QPen(c, w));
        lines(r.latitude, r.latitudeDelta, step, [&](double lat) {
            const double y = pointForCoordinate(lat, r.longitude).y();
            p.drawLine(QPointF(0, y), QPointF(width(), y));
        });
        lines(r.longitude, r.longitudeDelta, step, [&](double lon) {
            const double x = pointForCoordinate(r.latitude, lon).x();
            p.drawLine(QPointF(x, 0), QPointF(x, height()));
        });
    };
    street(0.002, 4, Qt::white);
    street(0.01, 9, QColor(250, 214, 120));
    // Marks far off the view are not drawn (nor handed to the rasterizer).
    auto onView = [&](const Point& pt) {
        return std::isfinite(pt.x()) && std::isfinite(pt.y()) && std::abs(pt.x()) < 1e5 && std::abs(pt.y()) < 1e5;
    };
    if (showsUserLocation && user_ && onView(pointForCoordinate(user_->first, user_->second))) {
        const Point u = pointForCoordinate(user_->first, user_->second);
        p.setPen(QPen(Qt::white, 3));
        p.setBrush(QColor(30, 130, 240));
        p.drawEllipse(u, 8, 8);
    }
    // The tip of the drop is the pin's coordinate and its body rises 38 points above it. Painted
    // after the blue dot, the pin covers the dot where they meet.
    if (pin_ && onView(pointForCoordinate(pin_->first, pin_->second))) {
        const Point pt = pointForCoordinate(pin_->first, pin_->second);
        QPainterPath path;
        path.moveTo(pt);
        path.cubicTo(pt + QPointF(-14, -20), pt + QPointF(-10, -38), pt + QPointF(0, -38));
        path.cubicTo(pt + QPointF(10, -38), pt + QPointF(14, -20), pt);
        p.setPen(QPen(QColor(150, 20, 20), 1));
        p.setBrush(QColor(220, 50, 47));
        p.drawPath(path);
        p.setBrush(Qt::white);
        p.drawEllipse(pt + QPointF(0, -27), 4, 4);
    }
}

} // namespace ui

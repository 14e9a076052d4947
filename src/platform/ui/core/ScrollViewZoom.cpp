// Zooming of ScrollView: the delegate's zoom view is scaled by its frame (its
// painting follows the frame, as image views do), the content size follows the
// zoom view, and the content point under the fingers stays under them.
#include "platform/core/RunLoop.h"
#include "platform/ui/core/PinchPanGesture.h"
#include "platform/ui/core/ScrollView.h"

#include <cmath>

namespace ui {

namespace {
constexpr double kZoomAnimation = 0.3; // seconds of an animated zoom or a zoom bounce
}

View* ScrollView::zoomView()
{
    // The delegate is asked anew each time and the answer is not kept, so it may name another
    // view, or none, from one call to the next.
    ScrollViewDelegate* d = delegate();
    return d ? d->viewForZooming(*this) : nullptr;
}

void ScrollView::setMinimumZoomScale(double scale)
{
    // The floor keeps both limits above zero, since pinched() divides by them.
    minZoom_ = qMax(1e-3, scale);
    ensurePinch();
}

void ScrollView::setMaximumZoomScale(double scale)
{
    maxZoom_ = qMax(1e-3, scale);
    ensurePinch();
}

void ScrollView::ensurePinch()
{
    // Equal limits, as at the start (1 and 1), mean no zooming and no recognizer. Once made it
    // stays, even if the limits become equal again.
    if (pinch_ || minZoom_ == maxZoom_)
        return;
    QPointer<ScrollView> self(this);
    auto* pinch = new PinchGestureRecognizer([self](GestureRecognizer& r) {
        if (self)
            self->pinched(static_cast<PinchGestureRecognizer&>(r));
    });
    addGestureRecognizer(pinch);
    pinch_ = pinch;
}

void ScrollView::applyZoom(double scale, const Point& anchor)
{
    View* v = zoomView();
    if (!v || scale <= 0)
        return;
    const double old = zoomScale_ > 0 ? zoomScale_ : 1;
    // The unscaled size is worked out from the present frame, not stored, so a frame changed at
    // the current scale is carried into the next zoom.
    const Size base(v->width() / old, v->height() / old);
    // Example: at offset 100 with the anchor at 50, going from scale 1 to 2 puts the content point
    // 150 at 300; the offset becomes 250 and the point is still at 50.
    const Point contentAnchor = (contentOffset() + anchor) * (scale / old);
    zoomScale_ = scale;
    v->setFrame(Rect(v->x() / old * scale, v->y() / old * scale, base.width() * scale, base.height() * scale));
    // Must come before the clamping below, which takes its limits from the content size.
    setContentSize(Size(v->x() + v->width(), v->y() + v->height()));
    Point offset = contentAnchor - anchor;
    if (!zoomBouncing_ && !zooming_)
        offset = clamp(offset);
    else // while the fingers are on, the content may stand past its edges
        offset = clamp(offset) + (offset - clamp(offset)) / 2;
    setContentOffset(offset);
    if (ScrollViewDelegate* d = delegate())
        d->scrollViewDidZoom(*this);
}

void ScrollView::setZoomScale(double scale, bool animated)
{
    // The inner qMax keeps the bounds in order when the maximum is set below the minimum; the
    // minimum then wins.
    scale = qBound(minZoom_, scale, qMax(minZoom_, maxZoom_));
    const Point middle(width() / 2, height() / 2);
    // A zoom animation or bounce still under way would go on overwriting the scale set here, so it
    // is stopped first.
    if (zoomTimer_) {
        zoomTimer_->invalidate();
        zoomTimer_.reset();
        zoomBouncing_ = false;
    }
    if (!zoomView()) {
        zoomScale_ = scale;
        return;
    }
    if (!animated || !View::areAnimationsEnabled()) {
        if (scale != zoomScale_)
            applyZoom(scale, middle);
        return;
    }
    animateZoom(scale, middle, true);
}

void ScrollView::zoomToRect(const Rect& rect, bool animated)
{
    if (rect.width() <= 0 || rect.height() <= 0 || width() <= 0 || height() <= 0)
        return;
    // The smaller ratio lets the whole rect fit: 100 by 100 in a view of 300 by 200 gives 3 and 2,
    // so 2 is taken, within the limits.
    const double scale = qBound(minZoom_, qMin(width() / rect.width(), height() / rect.height()), maxZoom_);
    setZoomScale(scale, animated);
    setContentOffset(clamp(Point(rect.center().x() * scale - width() / 2, rect.center().y() * scale - height() / 2)),
                     false);
}

void ScrollView::animateZoom(double to, const Point& anchor, bool endsZooming)
{
    const double from = zoomScale_;
    const qint64 start = platform::Clock::nowMs();
    zoomBouncing_ = true;
    QPointer<ScrollView> self(this);
    zoomTimer_ = platform::Timer::scheduled(1.0 / 60.0, true, [self, from, to, anchor, start, endsZooming](platform::Timer& t) {
        if (!self) {
            t.invalidate();
            return;
        }
        const double p = qMin(1.0, (platform::Clock::nowMs() - start) / (kZoomAnimation * 1000));
        const double e = 1 - (1 - p) * (1 - p);
        // Cleared before the last applyZoom(), which then clamps the offset fully; the steps
        // before it may stand half past an edge.
        if (p >= 1)
            self->zoomBouncing_ = false;
        self->applyZoom(from + (to - from) * e, anchor);
        if (p < 1)
            return;
        t.invalidate();
        // Dropped before the delegate is told, so an animated zoom started from that call keeps
        // its own timer.
        self->zoomTimer_.reset();
        if (endsZooming)
            if (ScrollViewDelegate* d = self->delegate())
                d->scrollViewDidEndZooming(*self, self->zoomView(), self->zoomScale_);
    });
}

void ScrollView::pinched(PinchGestureRecognizer& pinch)
{
    View* v = zoomView();
    const Point anchor = pinch.locationInView(this);
    switch (pinch.state()) {
    case GestureState::Began: {
        if (!v)
            return;
        if (zoomTimer_) {
            zoomTimer_->invalidate();
            zoomTimer_.reset();
            zoomBouncing_ = false;
        }
        zooming_ = true;
        // The pinch's scale is a factor on the zoom at its start: beginning at 1.5, a pinch scale
        // of 2 asks for 3.
        zoomAtPinch_ = zoomScale_;
        if (ScrollViewDelegate* d = delegate())
            d->scrollViewWillBeginZooming(*this, v);
        [[fallthrough]];
    }
    case GestureState::Changed: {
        if (!v || !zooming_)
            return;
        // With bouncing, the part beyond a limit is reduced by a square root: with a maximum of 2,
        // a wanted 8 shows as 2 * sqrt(4) = 4; with a minimum of 1, a wanted 0.25 shows as 0.5.
        double s = zoomAtPinch_ * pinch.scale();
        if (!bouncesZoom)
            s = qBound(minZoom_, s, maxZoom_);
        else if (s > maxZoom_) // past the limits the zoom resists
            s = maxZoom_ * std::pow(s / maxZoom_, 0.5);
        else if (s < minZoom_)
            s = minZoom_ * std::pow(s / minZoom_, 0.5);
        applyZoom(s, anchor);
        return;
    }
    case GestureState::Ended:
    case GestureState::Cancelled: {
        if (!zooming_)
            return;
        // Cleared before any further applyZoom(), which would otherwise leave the offset partly
        // past the edge.
        zooming_ = false;
        const double rest = qBound(minZoom_, zoomScale_, maxZoom_);
        if (v && rest != zoomScale_) {
            // Let go beyond a limit, the zoom glides back to it, and the animation reports the end
            // of zooming when it arrives; hence the return before the delegate call below.
            animateZoom(rest, anchor, true);
            return;
        }
        if (v)
            applyZoom(zoomScale_, anchor); // settles an offset that stood past an edge
        if (ScrollViewDelegate* d = delegate())
            d->scrollViewDidEndZooming(*this, v, zoomScale_);
        return;
    }
    default:
        return;
    }
}

} // namespace ui

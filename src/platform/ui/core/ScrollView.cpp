/*
 * Shows a window onto a larger content view and moves that view as the offset changes. Drags,
 * wheel turns and calls from code all end in `offset_`, which applyOffset() turns into the content
 * view's frame; notify() then tells the observers and after them the delegate. A drag runs through
 * beginDrag(), dragTo() and endDrag(), which may hand over to decelerateTo(). Animated offsets and
 * decelerations share the one timer `glide_`, and `decelerating_` tells which of the two it is.
 * Progress is read from the platform clock, not counted in ticks, so a late tick catches up.
 */
#include "platform/ui/core/ScrollView.h"

#include "platform/core/RunLoop.h"
#include "platform/ui/core/Touches_p.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace ui {

namespace {
constexpr double kDragStart = 10;       // points a tap may move
constexpr double kDecelerationTime = 0.4; // seconds of the glide after a flick
constexpr double kBounceTime = 0.3;
constexpr double kWheelRest = 0.15; // seconds without a wheel turn before the pages settle
} // namespace

ScrollView::ScrollView(QWidget* parent) : ScrollView(Rect(), parent) {}

ScrollView::ScrollView(const Rect& frame, QWidget* parent) : View(frame, parent) { init(); }

ScrollView::~ScrollView() = default;

void ScrollView::init()
{
    content_ = new View(Rect(0, 0, width(), height()), this);
    TouchRouter::install(); // drags that start on a cell or button inside
    setClipsToBounds(true);
}

void ScrollView::addSubview(QWidget* view)
{
    // Until init() has made the content view, and for that view itself, the child is added
    // directly; other views go inside it and so move with the offset.
    if (!content_ || view == content_) {
        View::addSubview(view);
        return;
    }
    content_->addSubview(view);
}

void ScrollView::setContentSize(const Size& size)
{
    contentSize_ = size;
    applyOffset();
}

Point ScrollView::minimumOffset() const { return Point(-inset_.left, -inset_.top); }

Point ScrollView::maximumOffset() const
{
    // The lower limit keeps the maximum from falling below the minimum, which the qBound in
    // clamp() needs. Content 200 wide in a view 320 wide without insets gives -120, raised to 0,
    // so it rests at 0.
    const double mx = qMax(-inset_.left, contentSize_.width() + inset_.right - width());
    const double my = qMax(-inset_.top, contentSize_.height() + inset_.bottom - height());
    return Point(mx, my);
}

Point ScrollView::clamp(const Point& p) const
{
    const Point lo = minimumOffset(), hi = maximumOffset();
    return Point(qBound(lo.x(), p.x(), hi.x()), qBound(lo.y(), p.y(), hi.y()));
}

bool ScrollView::canScrollVertically() const
{
    // Insets count as length to scroll: content 90 high with insets of 10 and 10 scrolls in a view
    // 100 high, since 110 > 100.
    return scrollEnabled_ && (contentSize_.height() + inset_.top + inset_.bottom > height() || alwaysBounceVertical);
}

bool ScrollView::canScrollHorizontally() const
{
    return scrollEnabled_ && (contentSize_.width() + inset_.left + inset_.right > width() || alwaysBounceHorizontal);
}

// The offset is taken as given, without clamping, so callers that must stay within the edges clamp
// first, as scrollRectToVisible() does.
void ScrollView::setContentOffset(const Point& offset, bool animated)
{
    if (!animated || !View::areAnimationsEnabled()) {
        // An offset set at once ends a glide toward an earlier one.
        if (glide_ && !decelerating_) {
            glide_->invalidate();
            glide_.reset();
        }
        // An unchanged offset tells nobody, so an observer that sets the same offset again does
        // not start a loop.
        if (offset == offset_)
            return;
        offset_ = offset;
        applyOffset();
        notify("didScroll");
        return;
    }
    // Glide on the platform clock, in place of any glide under way (also of
    // the deceleration a drag's end is about to start: an observer of that
    // end, a refresh header, moves the offset on purpose).
    if (glide_)
        glide_->invalidate();
    // endDrag() reads this flag again after telling its observers; finding it cleared, it starts
    // no deceleration over this glide.
    decelerating_ = false;
    const Point from = offset_;
    glideTarget_ = offset;
    const qint64 start = platform::Clock::nowMs();
    // The timer may outlive the view, so the callback holds a guarded pointer and stops the timer
    // once the view is gone.
    QPointer<ScrollView> self(this);
    glide_ = platform::Timer::scheduled(1.0 / 60.0, true, [self, from, offset, start](platform::Timer& t) {
        if (!self) {
            t.invalidate();
            return;
        }
        const double p = qMin(1.0, (platform::Clock::nowMs() - start) / (kBounceTime * 1000));
        // Eases out, fast at first and slow at the end: halfway through the time (p = 0.5) e is
        // 0.75, so a move from 0 to 100 already stands at 75.
        const double e = 1 - (1 - p) * (1 - p);
        self->offset_ = from + (offset - from) * e;
        self->applyOffset();
        self->notify("didScroll");
        if (p >= 1) {
            t.invalidate();
            self->notify("didEndScrollingAnimation");
        }
    });
}

Point ScrollView::destinationContentOffset() const
{
    // A deceleration does not count here: while one runs, the answer is the present offset and not
    // its target.
    if (glide_ && glide_->isValid() && !decelerating_)
        return glideTarget_;
    return offset_;
}

void ScrollView::setContentInset(const EdgeInsets& inset)
{
    inset_ = inset;
    applyOffset();
}

void ScrollView::scrollRectToVisible(const Rect& rect, bool animated)
{
    // The top and left tests come last and win when `rect` is larger than the view. With a view
    // 100 high at offset 0 and a rect from 50 to 250, the bottom asks for 150, then the top brings
    // it back to 50.
    Point o = offset_;
    if (rect.bottom() > o.y() + height())
        o.setY(rect.bottom() - height());
    if (rect.top() < o.y())
        o.setY(rect.top());
    if (rect.right() > o.x() + width())
        o.setX(rect.right() - width());
    if (rect.left() < o.x())
        o.setX(rect.left());
    setContentOffset(clamp(o), animated);
}

void ScrollView::applyOffset()
{
    if (!content_)
        return;
    // The content view is kept at least as large as the scroll view, even when the content size is
    // smaller or still zero.
    const double w = qMax(contentSize_.width(), width());
    const double h = qMax(contentSize_.height(), height());
    content_->setFrame(Rect(-offset_.x(), -offset_.y(), w, h));
    // This hook also runs when a size or inset changes while the offset stays. Observers are not
    // told here; callers that move the offset call notify() themselves.
    didScroll();
    update();
}

void ScrollView::addScrollObserver(QObject* owner, Observer observer)
{
    observers_.push_back({owner, std::move(observer)});
}

void ScrollView::notify(const char* event)
{
    const std::string e(event);
    QPointer<ScrollView> self(this);
    // Works on a copy because an observer may add another one during the call, which could move
    // the vector's storage. One added this way hears the next event first.
    const auto obs = observers_;
    for (const Obs& o : obs)
        if (o.owner && o.fn) {
            o.fn(*this, event);
            // An observer may have deleted this view, after which no member may be touched, the
            // delegate included.
            if (!self)
                return;
        }
    if (!delegate_)
        return;
    if (e == "didScroll")
        delegate_->scrollViewDidScroll(*this);
    else if (e == "willBeginDragging")
        delegate_->scrollViewWillBeginDragging(*this);
    else if (e == "didEndDragging")
        delegate_->scrollViewDidEndDragging(*this, decelerating_);
    else if (e == "willBeginDecelerating")
        delegate_->scrollViewWillBeginDecelerating(*this);
    else if (e == "didEndDecelerating")
        delegate_->scrollViewDidEndDecelerating(*this);
    else if (e == "didEndScrollingAnimation")
        delegate_->scrollViewDidEndScrollingAnimation(*this);
}

void ScrollView::beginDrag(const Point& at)
{
    tracking_ = true;
    dragging_ = true;
    decelerating_ = false;
    dragStart_ = lastDrag_ = at;
    lastDragMs_ = platform::Clock::nowMs();
    // dragTo() measures the whole drag from this offset and `dragStart_` instead of adding up
    // small moves, so a pull past the edge and back returns to the same place.
    offsetAtDragStart_ = offset_;
    velocity_ = Point();
    notify("willBeginDragging");
}

void ScrollView::dragTo(const Point& at)
{
    if (!dragging_)
        return;
    Point d = at - dragStart_;
    if (!canScrollHorizontally())
        d.setX(0);
    if (!canScrollVertically())
        d.setY(0);
    Point o = offsetAtDragStart_ - d;
    // Pulling 40 points past a top edge at 0 gives o = -40 and c = 0; with bouncing the offset
    // becomes -20, without it 0.
    const Point c = clamp(o);
    if (!bounces_)
        o = c;
    else // rubber band: half the pull beyond the edge
        o = c + (o - c) / 2;
    const qint64 now = platform::Clock::nowMs();
    // Two moves within the same millisecond keep the earlier velocity, as there is no time to
    // divide by. The sign is the offset's, not the finger's: 10 points upward in 20 ms gives +500
    // points per second.
    if (now > lastDragMs_)
        velocity_ = (lastDrag_ - at) * (1000.0 / double(now - lastDragMs_));
    lastDrag_ = at;
    lastDragMs_ = now;
    if (o != offset_) {
        offset_ = o;
        applyOffset();
        notify("didScroll");
    }
}

void ScrollView::endDrag(const Point& velocity)
{
    if (!dragging_)
        return;
    tracking_ = false;
    // Half the glide time fits the easing curve, which starts at twice its average speed, so the
    // glide sets off as fast as the finger left: 1000 points per second carries 200 points in 0.4
    // s.
    Point target = offset_ + velocity * (kDecelerationTime / 2);
    if (paging_ && width() > 0 && height() > 0) {
        const double pw = width(), ph = height();
        // Counted from where the drag began, so one drag turns at most one page per axis. With
        // pages 320 wide, a drag from offset 320 (page 1) that moved 110 passes a third (106.7)
        // and goes to page 2, at 640.
        const Point page(qRound(offsetAtDragStart_.x() / pw), qRound(offsetAtDragStart_.y() / ph));
        Point next = page;
        const Point moved = offset_ - offsetAtDragStart_;
        if (moved.x() > pw / 3 || velocity.x() > 300)
            next.rx() += 1;
        else if (moved.x() < -pw / 3 || velocity.x() < -300)
            next.rx() -= 1;
        if (moved.y() > ph / 3 || velocity.y() > 300)
            next.ry() += 1;
        else if (moved.y() < -ph / 3 || velocity.y() < -300)
            next.ry() -= 1;
        target = Point(next.x() * pw, next.y() * ph);
    }
    // Clamping also brings back a rubber band: let go at -20 without speed, the target becomes 0,
    // differs from the offset and starts a glide.
    target = clamp(target);
    // Both flags are settled before the notification, because the delegate is passed
    // `decelerating_` as its willDecelerate.
    decelerating_ = target != offset_;
    dragging_ = false;
    notify("didEndDragging");
    if (!decelerating_) // none needed, or an observer set an animated offset
        return;
    decelerateTo(target);
}

void ScrollView::decelerateTo(const Point& target)
{
    if (glide_)
        glide_->invalidate();
    decelerating_ = true;
    notify("willBeginDecelerating");
    // Read after the notification, so an offset changed by a listener is where the glide starts.
    const Point from = offset_;
    const qint64 start = platform::Clock::nowMs();
    QPointer<ScrollView> self(this);
    glide_ = platform::Timer::scheduled(1.0 / 60.0, true, [self, from, target, start](platform::Timer& t) {
        // A new drag ends the glide without "didEndDecelerating"; beginDrag() has already cleared
        // the flag.
        if (!self || self->dragging_) {
            t.invalidate();
            return;
        }
        const double p = qMin(1.0, (platform::Clock::nowMs() - start) / (kDecelerationTime * 1000));
        const double e = 1 - (1 - p) * (1 - p);
        // The target may have moved (an inset changed while gliding).
        const Point goal = self->clamp(target);
        self->offset_ = from + (goal - from) * e;
        self->applyOffset();
        self->notify("didScroll");
        if (p >= 1) {
            t.invalidate();
            self->decelerating_ = false;
            self->notify("didEndDecelerating");
        }
    });
}

void ScrollView::drag(const Point& delta, const Point& velocity)
{
    const Point start = bounds().center();
    beginDrag(start);
    const int steps = 6;
    for (int i = 1; i <= steps; ++i) {
        // Moves the platform clock by 16 ms a step, 96 ms in all, so that dragTo() sees time pass.
        // The glide at the end uses the `velocity` passed in, not the one measured.
        platform::Clock::advance(0.016);
        dragTo(start + delta * (double(i) / steps));
    }
    endDrag(velocity);
}

void ScrollView::settle(bool) {}

void ScrollView::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    applyOffset();
}

void ScrollView::wheelEvent(QWheelEvent* event)
{
    if (!scrollEnabled_) {
        event->ignore();
        return;
    }
    // Pixel deltas are used as they are; without them the angle is halved, so a usual notch of 120
    // moves 60 points.
    const QPointF d = event->pixelDelta().isNull() ? QPointF(event->angleDelta()) / 2 : QPointF(event->pixelDelta());
    Point o = offset_;
    if (canScrollVertically())
        o.ry() -= d.y();
    if (canScrollHorizontally())
        o.rx() -= d.x();
    // The wheel has no rubber band, so it stops at the edge. The comparison below adds 1 to both
    // sides because qFuzzyCompare is relative and does not work against 0, a common offset.
    o = clamp(o);
    // A list that cannot move that way (a strip that fits, a list at its
    // end) lets the wheel go on to the views around it.
    if (qFuzzyCompare(o.x() + 1, offset_.x() + 1) && qFuzzyCompare(o.y() + 1, offset_.y() + 1)) {
        event->ignore();
        return;
    }
    if (paging_ && glide_ && decelerating_) { // the wheel turns again while the pages settle
        glide_->invalidate();
        decelerating_ = false;
    }
    setContentOffset(o);
    event->accept();
    if (paging_)
        settleWheelOnPage();
}

void ScrollView::settleWheelOnPage()
{
    // Once the wheel has rested a moment the pages glide to the nearest one,
    // as a released finger's swipe does.
    if (wheelRest_)
        wheelRest_->invalidate();
    QPointer<ScrollView> self(this);
    // A further wheel turn replaces this one-shot timer, so it fires after the last one. With
    // pages 320 wide, a rest at 500 rounds 1.56 to page 2 and glides to 640.
    wheelRest_ = platform::Timer::scheduled(kWheelRest, false, [self](platform::Timer&) {
        if (!self || self->dragging_ || self->width() <= 0 || self->height() <= 0)
            return;
        const double pw = self->width(), ph = self->height();
        const Point o = self->offset_;
        const Point target = self->clamp(Point(qRound(o.x() / pw) * pw, qRound(o.y() / ph) * ph));
        if (target != o)
            self->decelerateTo(target);
        else
            self->notify("didEndDecelerating");
    });
}

void ScrollView::mousePressEvent(QMouseEvent* event)
{
    if (!scrollEnabled_) {
        View::mousePressEvent(event);
        return;
    }
    event->accept();
    beginDrag(event->position());
}

void ScrollView::mouseMoveEvent(QMouseEvent* event)
{
    if (dragging_)
        dragTo(event->position());
}

void ScrollView::mouseReleaseEvent(QMouseEvent* event)
{
    if (dragging_) {
        // The distance is the sum of both axes: 6 across and 5 down make 11 and count as a drag. A
        // shorter move is a tap and goes on to View once the drag has ended.
        const bool moved = (event->position() - dragStart_).manhattanLength() > kDragStart;
        endDrag(velocity_);
        if (!moved)
            View::mouseReleaseEvent(event);
    }
}

void ScrollView::paintEvent(QPaintEvent* event) { View::paintEvent(event); }

} // namespace ui

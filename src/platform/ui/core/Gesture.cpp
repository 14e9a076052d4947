/*
 * Recognizes taps and long presses from points in the view's coordinates and runs their handlers.
 * A tap decides as the finger lifts, a long press when its timer runs out; both then ask
 * mayBegin(), which consults the delegate and the gestures already running. fire() records the
 * state, tells TouchRouter, runs the handler under ActionHold and goes back to Possible once the
 * gesture is over. activate() goes to fire() without asking mayBegin(). A handler may delete the
 * view and this recognizer, hence the QPointer checks after calls to it.
 */
#include "platform/ui/core/Gesture.h"

#include "platform/core/ActionHold.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/core/Control.h"
#include "platform/ui/core/PinchPanGesture.h"
#include "platform/ui/core/Responder.h"
#include "platform/ui/core/Touches_p.h"
#include "platform/ui/core/View.h"

#include <QLineF>

namespace ui {

namespace {
constexpr double kTapSlop = 10; // points a finger may move and still tap
constexpr qint64 kDoubleTapMs = 350;
} // namespace

GestureRecognizer::GestureRecognizer(Handler handler) : handler_(std::move(handler)) {}
GestureRecognizer::~GestureRecognizer()
{
    // The view's list holds plain pointers to its recognizers, so this one must leave it before it
    // is gone.
    if (view_)
        view_->recognizers_.removeAll(this);
}

Point GestureRecognizer::locationInView(const View* view) const
{
    if (!view_ || !view || view == view_)
        return location_;
    return view_->convertPoint(location_, view);
}

void GestureRecognizer::touchBegan(const Point& p)
{
    // Clears a Failed state left by an earlier touch, so this one can be recognized.
    resetState();
    start_ = location_ = p;
    tracking_ = true;
}
void GestureRecognizer::touchMoved(const Point& p) { location_ = p; }
void GestureRecognizer::touchEnded(const Point& p)
{
    location_ = p;
    tracking_ = false;
}
void GestureRecognizer::touchCancelled() { tracking_ = false; }

void GestureRecognizer::activate()
{
    if (view_)
        location_ = view_->bounds().center();
    fire(GestureState::Ended);
}

void GestureRecognizer::setDelegate(GestureRecognizerDelegate* delegate) { delegate_ = delegate; }

GestureRecognizerDelegate* GestureRecognizer::delegate() const { return delegate_; }

bool GestureRecognizer::recognizesSimultaneouslyWith(GestureRecognizer& other)
{
    GestureRecognizerDelegate* mine = delegate_;
    GestureRecognizerDelegate* theirs = other.delegate_;
    // Each delegate is asked with its own recognizer first, and one yes from either side is
    // enough.
    return (mine && mine->gestureRecognizerShouldRecognizeSimultaneously(*this, other)) ||
           (theirs && theirs->gestureRecognizerShouldRecognizeSimultaneously(other, *this));
}

bool GestureRecognizer::mayBegin()
{
    if (GestureRecognizerDelegate* d = delegate_; d && !d->gestureRecognizerShouldBegin(*this)) {
        markFailed();
        return false;
    }
    auto running = TwoFingerTouch::running();
    // One-finger and two-finger gestures are checked as one list; a single running gesture that
    // does not allow this one makes it fail.
    for (GestureRecognizer* r : TouchRouter::running())
        running.push_back(r);
    for (GestureRecognizer* other : running) {
        if (other != this && !recognizesSimultaneouslyWith(*other)) {
            markFailed();
            return false;
        }
    }
    return true;
}

void GestureRecognizer::markFailed() { state_ = GestureState::Failed; }

void GestureRecognizer::resetState() { state_ = GestureState::Possible; }

void GestureRecognizer::fire(GestureState state)
{
    // Worked out before state_ is overwritten: a tap's Ended arrives from Possible and counts as
    // recognition, while a long press's Ended follows Began or Changed and does not.
    const bool recognizes =
        state == GestureState::Began || (state == GestureState::Ended && state_ == GestureState::Possible);
    state_ = state;
    QPointer<GestureRecognizer> self(this);
    if (recognizes) {
        // Before the handler: the others of the touch fail and the views let it go.
        TouchRouter::recognized(*this);
        if (!self)
            return;
    }
    if (enabled_ && handler_) {
        auto handler = handler_; // the handler may delete this recognizer's view
        const auto run = [&] { handler(*this); };
        // A tap or a long press on a view whose last action's work still runs
        // does nothing: a refused press fails, so the rest of it sends nothing.
        // A pan or a pinch only follows the fingers and is never refused.
        if (recognizes && (state == GestureState::Ended || actsAsItBegins())) {
            if (!platform::ActionHold::tap(view(), run))
                state_ = GestureState::Failed;
        } else {
            const platform::ActionHold::Acting acting(view());
            run();
        }
        if (!self)
            return;
    }
    // This tests the argument, not state_: a refused tap goes back to Possible, but a refused long
    // press, fired with Began, stays Failed for its caller to see.
    if (state == GestureState::Ended || state == GestureState::Cancelled || state == GestureState::Failed)
        state_ = GestureState::Possible;
}

ControlsKeepTouches& ControlsKeepTouches::shared()
{
    static ControlsKeepTouches delegate;
    return delegate;
}

bool ControlsKeepTouches::gestureRecognizerShouldReceiveTouch(GestureRecognizer& recognizer, View* touched)
{
    // The walk stops before the recognizer's own view, so a recognizer attached to a control still
    // gets touches there.
    for (QWidget* w = touched; w && w != recognizer.view(); w = w->parentWidget())
        if (qobject_cast<Control*>(w) || qobject_cast<ResponderView*>(w)) // controls, fields and text views
            return false;
    return true;
}

void TapGestureRecognizer::touchBegan(const Point& p) { GestureRecognizer::touchBegan(p); }

void TapGestureRecognizer::touchMoved(const Point& p)
{
    GestureRecognizer::touchMoved(p);
    // The distance is measured from where the finger landed, and sliding back does not bring the
    // tap back.
    if (QLineF(start_, p).length() > kTapSlop)
        tracking_ = false;
}

void TapGestureRecognizer::touchEnded(const Point& p)
{
    const bool wasTracking = tracking_;
    GestureRecognizer::touchEnded(p);
    if (!wasTracking || !isEnabled())
        return;
    const qint64 now = platform::Clock::nowMs();
    // For a double tap, lifts at 0 and 300 ms fire; with lifts at 0 and 400 ms the second counts
    // as a new first tap.
    if (count_ > 0 && now - lastTapMs_ > kDoubleTapMs)
        count_ = 0;
    ++count_;
    lastTapMs_ = now;
    if (count_ >= taps_) {
        // Reset before fire(), whose handler may delete this object, and also when mayBegin()
        // refuses, so the next tap starts from one.
        count_ = 0;
        if (mayBegin())
            fire(GestureState::Ended);
    }
}

void TapGestureRecognizer::activate()
{
    count_ = 0;
    GestureRecognizer::activate();
}

LongPressGestureRecognizer::~LongPressGestureRecognizer() { stopTimer(); }

void LongPressGestureRecognizer::stopTimer()
{
    if (timer_)
        timer_->invalidate();
    timer_.reset();
}

void LongPressGestureRecognizer::touchBegan(const Point& p)
{
    GestureRecognizer::touchBegan(p);
    began_ = false;
    stopTimer();
    QPointer<LongPressGestureRecognizer> self(this);
    timer_ = platform::Timer::scheduled(minimum_, false, [self](platform::Timer&) {
        if (!self || !self->tracking_)
            return;
        if (!self->mayBegin()) {
            self->tracking_ = false;
            return;
        }
        self->fire(GestureState::Began);
        // The state is read back because ActionHold may have refused the press; began_ then stays
        // false, and later moves and the release send nothing.
        if (self)
            self->began_ = self->state() == GestureState::Began;
    });
}

void LongPressGestureRecognizer::touchMoved(const Point& p)
{
    GestureRecognizer::touchMoved(p);
    // Once the press has begun, the slop no longer applies and each move is reported as Changed.
    if (began_)
        fire(GestureState::Changed);
    else if (QLineF(start_, p).length() > kTapSlop) {
        tracking_ = false;
        stopTimer();
    }
}

void LongPressGestureRecognizer::touchEnded(const Point& p)
{
    GestureRecognizer::touchEnded(p);
    stopTimer();
    if (began_) {
        // Cleared before fire(), since the handler may delete this recognizer.
        began_ = false;
        fire(GestureState::Ended);
    }
}

void LongPressGestureRecognizer::touchCancelled()
{
    GestureRecognizer::touchCancelled();
    stopTimer();
    if (began_) {
        began_ = false;
        fire(GestureState::Cancelled);
    }
}

void LongPressGestureRecognizer::activate()
{
    if (view())
        location_ = view()->bounds().center();
    QPointer<LongPressGestureRecognizer> self(this);
    // Plays a whole press, Began then Ended, without the timer. If Began was refused, the state is
    // reset here, as no finger will lift to finish the gesture.
    fire(GestureState::Began);
    if (self && state() == GestureState::Began)
        fire(GestureState::Ended);
    else if (self)
        resetState();
}

} // namespace ui

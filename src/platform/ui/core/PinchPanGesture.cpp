/*
 * Turns two-finger touches, real or made from desktop input, into pinch and pan gestures. One
 * shared Router holds the gesture in progress: begin() collects the interested recognizers from
 * the target view up through its parents, move() feeds them the new centre and spread, and end()
 * or cancel() lets them go. An application-wide event filter drives these same calls from
 * Ctrl+wheel and Alt+drag. Each recognizer waits until its own threshold is passed and mayBegin()
 * agrees, then fires Began, Changed and finally Ended or Cancelled. Pans also take single-finger
 * touches, which reach them without the Router.
 */
#include "platform/ui/core/PinchPanGesture.h"

#include "platform/core/RunLoop.h"
#include "platform/ui/core/View.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QWheelEvent>

#include <cmath>

namespace ui {

namespace {
constexpr double kPanStart = 10;      // points the touches move before a pan begins
constexpr double kPinchStart = 0.05;  // spread change before a pinch begins
constexpr double kWheelStep = 1.1;    // scale per wheel notch
constexpr double kWheelQuiet = 0.35;  // seconds without a notch that end a wheel pinch

//! Where the view's origin stands in phone-window coordinates.
Point windowOrigin(const View* view) { return view ? view->convertPoint(Point(0, 0), nullptr) : Point(); }

struct Router {
    struct Entry {
        // Weak, so a recognizer deleted in mid-gesture reads as null and is skipped.
        QPointer<GestureRecognizer> recognizer;
    };
    QPointer<View> target;
    std::vector<Entry> entries;
    Point start;  // the fingers' centre when they went down (window coordinates)
    Point center; // now
    double spread = 100;
    bool active = false;
    // Desktop input.
    bool byMouse = false;
    bool byWheel = false;
    QPointF mouseStart;
    // Id of the pending call that ends a wheel pinch; 0 while none waits.
    std::uint64_t wheelEnd = 0;
};

Router& router()
{
    static Router r;
    return r;
}

//! Feeds every recognizer of the gesture (copies: a handler may end it).
template <typename F>
void each(F&& f)
{
    const auto entries = router().entries;
    for (const auto& e : entries)
        if (e.recognizer && e.recognizer->view())
            f(*e.recognizer);
}

Point localTo(const GestureRecognizer& r, const Point& window) { return window - windowOrigin(r.view()); }

// Finds the nearest View at or above the widget. The application filter also sees events for
// objects that are not widgets; their cast gives null, the loop does not run, and the event passes
// through untouched.
View* viewAt(QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (auto* v = qobject_cast<View*>(w))
            return v;
    return nullptr;
}

//! Ctrl+wheel pinches and Alt+drag pans with two fingers.
class DesktopTwoFingers : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        Router& r = router();
        switch (event->type()) {
        case QEvent::Wheel: {
            auto* we = static_cast<QWheelEvent*>(event);
            if (!(we->modifiers() & Qt::ControlModifier))
                return false;
            View* v = viewAt(qobject_cast<QWidget*>(watched));
            if (!v)
                return false;
            // A notch during an Alt+drag also comes in here: begin() ends the drag before the
            // pinch starts.
            if (!r.active || !r.byWheel) {
                const QPointF local = v->mapFromGlobal(we->globalPosition());
                TwoFingerTouch::begin(v, local, 100);
                // Set after begin(), which replaces the whole Router and would wipe the flag.
                r.byWheel = true;
            }
            const double notches = we->angleDelta().y() / 120.0;
            // The centre stays put, so pans do not start, and the spread grows by a factor per
            // notch: from 100, one notch up gives 110 and a second 121, while one notch down gives
            // about 90.9. A single notch is thus already past the pinch threshold.
            TwoFingerTouch::move(Point(0, 0), r.spread * std::pow(kWheelStep, notches));
            if (r.wheelEnd)
                platform::MainQueue::cancel(r.wheelEnd);
            // A wheel has no release event, so a pause stands for lifting the fingers. Every notch
            // replaces the pending end with a new one.
            r.wheelEnd = platform::MainQueue::after(kWheelQuiet, [] {
                router().wheelEnd = 0;
                if (router().byWheel)
                    TwoFingerTouch::end();
            });
            // Left unaccepted, the notch could be passed on to the parent widget, where this
            // filter would count it again.
            we->accept();
            return true;
        }
        case QEvent::KeyRelease:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Control && r.active && r.byWheel)
                TwoFingerTouch::end();
            return false;
        case QEvent::MouseButtonPress: {
            auto* me = static_cast<QMouseEvent*>(event);
            if (!(me->modifiers() & Qt::AltModifier) || me->button() != Qt::LeftButton)
                return false;
            View* v = viewAt(qobject_cast<QWidget*>(watched));
            if (!v)
                return false;
            TwoFingerTouch::begin(v, v->mapFromGlobal(me->globalPosition()), 100);
            r.byMouse = true;
            r.mouseStart = me->globalPosition();
            return true;
        }
        case QEvent::MouseMove:
            if (r.active && r.byMouse) {
                // Measured from the press, not from the previous mouse move, as
                // TwoFingerTouch::move() expects. The spread is passed back unchanged, so the
                // pinch scale stays at 1 and only pans react.
                const QPointF d = static_cast<QMouseEvent*>(event)->globalPosition() - r.mouseStart;
                TwoFingerTouch::move(Point(d.x(), d.y()), r.spread);
                return true;
            }
            return false;
        case QEvent::MouseButtonRelease:
            if (r.active && r.byMouse) {
                TwoFingerTouch::end();
                return true;
            }
            return false;
        default:
            return false;
        }
    }
};

} // namespace

// TwoFingerTouch ---------------------------------------------------------------

void TwoFingerTouch::installDesktopInput()
{
    // The static runs the install on the first call only, however many recognizers are made. The
    // QApplication must exist by then, because the install is not tried again.
    static DesktopTwoFingers* filter = [] {
        auto* f = new DesktopTwoFingers;
        if (qApp)
            qApp->installEventFilter(f);
        return f;
    }();
    Q_UNUSED(filter);
}

void TwoFingerTouch::begin(View* target, const Point& center, double spread)
{
    if (router().active)
        end();
    Router& r = router();
    // Touches land on the deepest view that takes them.
    while (target && !target->isUserInteractionEnabled())
        target = target->superview();
    if (!target)
        return;
    r = Router();
    r.target = target;
    r.active = true;
    r.start = r.center = center + windowOrigin(target);
    r.spread = qMax(1.0, spread);
    // The list is complete before any recognizer is called, and it runs from the innermost view
    // outwards, so a child's recognizers hear each step before those of its parents.
    for (QWidget* w = target; w; w = w->parentWidget())
        if (auto* v = qobject_cast<View*>(w))
            for (GestureRecognizer* g : v->gestureRecognizers())
                if (g->isEnabled() && g->wantsTwoFingers())
                    r.entries.push_back({g});
    each([&](GestureRecognizer& g) { g.twoFingersBegan(localTo(g, r.center), r.spread); });
}

// The translation is the total since the fingers went down. With a start at (100, 200), moves of
// (0, 10) and then (0, 25) put the centre at (100, 225), not (100, 235). The spread is kept at 1
// or more, so the pinch scale stays above zero.
void TwoFingerTouch::move(const Point& translation, double spread)
{
    Router& r = router();
    if (!r.active)
        return;
    r.center = r.start + translation;
    r.spread = qMax(1.0, spread);
    each([&](GestureRecognizer& g) { g.twoFingersMoved(localTo(g, r.center), r.spread); });
}

namespace {
void lift(bool cancelled)
{
    Router& r = router();
    if (!r.active)
        return;
    // Cleared before the recognizers are told, so a handler that calls end() or cancel() from its
    // last event returns at once. The entries stay until all have been told.
    r.active = false;
    each([cancelled](GestureRecognizer& g) {
        if (cancelled)
            g.twoFingersCancelled();
        else
            g.twoFingersEnded();
    });
    r.entries.clear();
    r.byMouse = r.byWheel = false;
}
} // namespace

void TwoFingerTouch::end() { lift(false); }

void TwoFingerTouch::cancel() { lift(true); }

bool TwoFingerTouch::isActive() { return router().active; }

// Lifting the fingers does not clear the centre, so the last position stays readable until the
// next begin(). A null view gives window coordinates.
Point TwoFingerTouch::center(const View* view) { return router().center - windowOrigin(view); }

std::vector<GestureRecognizer*> TwoFingerTouch::running()
{
    std::vector<GestureRecognizer*> out;
    for (const auto& e : router().entries)
        if (e.recognizer &&
            (e.recognizer->state() == GestureState::Began || e.recognizer->state() == GestureState::Changed))
            out.push_back(e.recognizer);
    return out;
}

// PinchGestureRecognizer ---------------------------------------------------------

PinchGestureRecognizer::PinchGestureRecognizer(Handler handler) : GestureRecognizer(std::move(handler))
{
    TwoFingerTouch::installDesktopInput();
}

// Moves the reference rather than the raw scale. At a raw scale of 1.5, setScale(1) makes the
// reference 1.5, and a later raw 1.8 then reads as 1.2. A scale of zero or less leaves the
// reference alone and lasts only until the next step computes the scale again.
void PinchGestureRecognizer::setScale(double scale)
{
    // Later steps continue from `scale` (handlers often reset it to 1 and zoom by steps).
    if (scale > 0)
        ref_ = rawScale_ / scale;
    scale_ = scale;
}

void PinchGestureRecognizer::twoFingersBegan(const Point& center, double spread)
{
    resetState();
    touches_ = 2;
    location_ = start_ = center;
    spread0_ = qMax(1.0, spread);
    rawScale_ = scale_ = ref_ = 1;
    velocity_ = 0;
    lastMs_ = platform::Clock::nowMs();
    began_ = false;
}

void PinchGestureRecognizer::twoFingersMoved(const Point& center, double spread)
{
    location_ = center;
    // Taken from scale_, so after a handler's setScale() the velocity is measured from the value
    // it set and does not jump.
    const double previous = scale_;
    rawScale_ = spread / spread0_;
    if (!began_) {
        // From a spread of 100, 104 is still too little and 106 begins the pinch. The scale then
        // starts at 1.06, as the threshold is not taken off.
        if (state() == GestureState::Failed || std::abs(rawScale_ - 1) < kPinchStart)
            return;
        if (!mayBegin())
            return;
        began_ = true;
        scale_ = rawScale_ / ref_;
        lastMs_ = platform::Clock::nowMs();
        fire(GestureState::Began);
        return;
    }
    scale_ = rawScale_ / ref_;
    const qint64 now = platform::Clock::nowMs();
    // Two steps within one millisecond keep the earlier velocity instead of dividing by zero.
    // Going from 1.06 to 1.16 in 20 ms gives 5 per second.
    if (now > lastMs_)
        velocity_ = (scale_ - previous) * 1000.0 / double(now - lastMs_);
    lastMs_ = now;
    fire(GestureState::Changed);
}

void PinchGestureRecognizer::twoFingersEnded()
{
    touches_ = 0;
    if (began_) {
        began_ = false;
        fire(GestureState::Ended);
    } else if (state() != GestureState::Failed) {
        // Fingers that lift before the pinch began mark it failed, and no Ended is fired.
        markFailed();
    }
}

void PinchGestureRecognizer::twoFingersCancelled()
{
    touches_ = 0;
    if (began_) {
        began_ = false;
        fire(GestureState::Cancelled);
    } else {
        markFailed();
    }
}

// PanGestureRecognizer -------------------------------------------------------------

PanGestureRecognizer::PanGestureRecognizer(Handler handler) : GestureRecognizer(std::move(handler))
{
    TwoFingerTouch::installDesktopInput();
}

Point PanGestureRecognizer::translationInView(const View*) const
{
    // Views carry no scale here: a translation reads the same in every view.
    return translation_;
}

void PanGestureRecognizer::setTranslation(const Point& translation, const View*) { translation_ = translation; }

Point PanGestureRecognizer::velocityInView(const View*) const { return velocity_; }

void PanGestureRecognizer::start(const Point& local, int touches)
{
    resetState();
    touches_ = touches;
    location_ = start_ = local;
    // Kept in window coordinates: the touch-down point until the pan begins, afterwards the point
    // of the last step.
    origin_ = local + windowOrigin(view());
    translation_ = velocity_ = Point();
    lastMs_ = platform::Clock::nowMs();
    began_ = false;
}

void PanGestureRecognizer::move(const Point& local)
{
    location_ = local;
    // A handler often moves the view along with the finger, which leaves the local point nearly
    // still. If finger and view both go 20 points right, local does not change, yet the window
    // point gives the true step of 20.
    const Point window = local + windowOrigin(view());
    const Point step = window - origin_;
    if (!began_) {
        if (state() == GestureState::Failed || QLineF(QPointF(), step).length() < kPanStart)
            return;
        // A refusal only returns and leaves origin_ at the touch-down point, so a later move asks
        // again with the full distance, unless the state has become Failed.
        if (!mayBegin())
            return;
        began_ = true;
        // The distance covered before the start counts: a pan that begins 12 points out reports 12
        // at once.
        translation_ = step;
        origin_ = window;
        lastMs_ = platform::Clock::nowMs();
        fire(GestureState::Began);
        return;
    }
    // Adding steps lets a value from setTranslation() carry on: after a reset to zero, a step of 5
    // reads as 5.
    translation_ += step;
    origin_ = window;
    const qint64 now = platform::Clock::nowMs();
    // A step of 8 points in 16 ms gives 500 points per second.
    if (now > lastMs_)
        velocity_ = step * (1000.0 / double(now - lastMs_));
    lastMs_ = now;
    fire(GestureState::Changed);
}

void PanGestureRecognizer::finish(bool cancelled)
{
    touches_ = 0;
    if (began_) {
        began_ = false;
        fire(cancelled ? GestureState::Cancelled : GestureState::Ended);
    } else if (state() != GestureState::Failed) {
        markFailed();
    }
}

void PanGestureRecognizer::touchBegan(const Point& p)
{
    GestureRecognizer::touchBegan(p);
    if (minimumNumberOfTouches <= 1)
        start(p, 1);
}

void PanGestureRecognizer::touchMoved(const Point& p)
{
    GestureRecognizer::touchMoved(p);
    // The touch count keeps single-finger moves out of a pan that start() set up for two.
    if (minimumNumberOfTouches <= 1 && touches_ == 1)
        move(p);
}

void PanGestureRecognizer::touchEnded(const Point& p)
{
    GestureRecognizer::touchEnded(p);
    if (touches_ == 1) {
        // The lift point goes through move() first so that Ended reports the whole distance. If
        // only this last step passes the threshold, Began and Ended follow each other directly.
        move(p);
        finish(false);
    }
}

void PanGestureRecognizer::touchCancelled()
{
    GestureRecognizer::touchCancelled();
    if (touches_ == 1)
        finish(true);
}

void PanGestureRecognizer::activate()
{
    // A pan has no one-step form; accessibility leaves it alone.
}

// The spread is dropped: a two-finger pan follows just the centre and shares start(), move() and
// finish() with the single-finger one.
void PanGestureRecognizer::twoFingersBegan(const Point& center, double) { start(center, 2); }
void PanGestureRecognizer::twoFingersMoved(const Point& center, double) { move(center); }
void PanGestureRecognizer::twoFingersEnded() { finish(false); }
void PanGestureRecognizer::twoFingersCancelled() { finish(true); }

} // namespace ui

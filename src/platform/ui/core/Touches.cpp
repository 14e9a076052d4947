#include "platform/ui/core/Touches_p.h"

#include "platform/ui/core/Control.h"
#include "platform/ui/core/Gesture.h"
#include "platform/ui/core/ScrollView.h"
#include "platform/ui/core/Window.h"

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>

namespace ui {

namespace {
constexpr double kDragStart = 10; // points before a scroll view takes a drag over
const QPointF kFarAway(-1e5, -1e5);

//! The nearest scrolling scroll view around `w` that may take its drags over.
ScrollView* scrollAround(QWidget* w)
{
    if (!w)
        return nullptr;
    for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (auto* s = qobject_cast<ScrollView*>(p); s && s->isScrollEnabled())
            return s;
    return nullptr;
}

bool isRunning(const GestureRecognizer* r)
{
    return r && (r->state() == GestureState::Began || r->state() == GestureState::Changed);
}
} // namespace

//! What the drag takeover reads of a scroll view (a friend of ScrollView).
class ScrollTouchFilter {
public:
    static bool canScroll(const ScrollView& s, bool vertically)
    {
        return vertically ? s.canScrollVertically() : s.canScrollHorizontally();
    }
    static Point velocity(const ScrollView& s) { return s.velocity_; }
};

void giveOwnTap(View* input)
{
    auto* own = new TapGestureRecognizer(GestureRecognizer::Handler());
    own->setCancelsTouchesInView(false);
    input->addGestureRecognizer(own);
}

TouchRouter& TouchRouter::shared()
{
    static TouchRouter* router = [] {
        auto* r = new TouchRouter;
        qApp->installEventFilter(r);
        return r;
    }();
    return *router;
}

void TouchRouter::install() { shared(); }

void TouchRouter::reset()
{
    TouchRouter& t = shared();
    if (t.active_)
        t.cancelAll();
}

std::vector<GestureRecognizer*> TouchRouter::running()
{
    std::vector<GestureRecognizer*> out;
    const TouchRouter& t = shared();
    if (!t.active_)
        return out;
    for (const Entry& e : t.entries_)
        if (!e.failed && isRunning(e.recognizer))
            out.push_back(e.recognizer);
    return out;
}

void TouchRouter::recognized(GestureRecognizer& recognizer)
{
    TouchRouter& t = shared();
    if (!t.active_)
        return;
    const auto it = std::find_if(t.entries_.begin(), t.entries_.end(),
                                 [&](const Entry& e) { return e.recognizer == &recognizer && !e.failed; });
    if (it == t.entries_.end())
        return; // not a recognizer of this touch (accessibility, the test driver's press)
    QPointer<GestureRecognizer> self(&recognizer);
    t.failOthers(&recognizer);
    if (self && recognizer.cancelsTouchesInView())
        t.cancelViewsTouch();
}

bool TouchRouter::isPropagated(QWidget* w, int type, const QPointF& global) const
{
    return lastReceiver_ && lastType_ == type && lastGlobal_ == global && w != lastReceiver_ &&
           w->isAncestorOf(lastReceiver_);
}

bool TouchRouter::eventFilter(QObject* watched, QEvent* event)
{
    const auto type = event->type();
    // The second press of a double click comes as a double-click event (Qt
    // hands the widgets no press for it): it begins a touch as a press does.
    const bool press = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick;
    if (!press && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
        return false;
    auto* w = qobject_cast<QWidget*>(watched);
    if (!w || cancelling_)
        return false;
    auto* me = static_cast<QMouseEvent*>(event);
    if (me->modifiers() & Qt::AltModifier)
        return false; // Alt+drag is two fingers (TwoFingerTouch)
    if (type != QEvent::MouseMove && me->button() != Qt::LeftButton)
        return false;
    const QPointF global = me->globalPosition();
    const bool copy = active_ && isPropagated(w, type, global);
    lastReceiver_ = w;
    lastType_ = type;
    lastGlobal_ = global;

    if (press) {
        if (copy) {
            // The views below let the press go: it ends at the one that takes it.
            taker_ = w;
            scroll_ = scrollAround(w);
            return false;
        }
        if (active_)
            cancelAll(); // the last touch never ended (its release went elsewhere)
        begin(w, global);
        return false;
    }
    if (!active_ || copy)
        return false;
    if (type == QEvent::MouseMove) {
        moved(global);
        if (cancelled_ || scrollTakesOver(global)) {
            me->accept();
            return true;
        }
        return false;
    }
    const bool captured = captured_;
    if (captured && scroll_ && !cancelled_)
        scroll_->endDrag(ScrollTouchFilter::velocity(*scroll_));
    ended(global); // a tap recognizing here cancels the views' touch
    const bool swallow = cancelled_ || captured;
    if (swallow)
        me->accept();
    return swallow;
}

namespace {
//! As on the phone, a control keeps a single tap from the tap recognizers of
//! the views around it: its own action runs, theirs does not. Recognizers on
//! the control itself, long presses and multi-taps still hear the touch.
bool controlKeepsTap(const GestureRecognizer& r, View* touched)
{
    const auto* tap = qobject_cast<const TapGestureRecognizer*>(&r);
    if (!tap || tap->numberOfTapsRequired() > 1)
        return false;
    for (QWidget* w = touched; w && w != r.view(); w = w->parentWidget())
        if (qobject_cast<Control*>(w))
            return true;
    return false;
}
} // namespace

void TouchRouter::begin(QWidget* hit, const QPointF& global)
{
    active_ = true;
    cancelled_ = captured_ = false;
    hit_ = taker_ = hit;
    scroll_ = scrollAround(hit);
    start_ = global;
    entries_.clear();
    // The hit view's recognizers, then its superviews' up to the window.
    View* touched = nullptr;
    for (QWidget* p = hit; p; p = p->parentWidget()) {
        if (auto* v = qobject_cast<View*>(p)) {
            if (!touched)
                touched = v;
            for (GestureRecognizer* r : v->gestureRecognizers()) {
                if (!r->isEnabled() || !r->takesOneFinger())
                    continue;
                if (GestureRecognizerDelegate* d = r->delegate(); d && !d->gestureRecognizerShouldReceiveTouch(*r, touched))
                    continue;
                if (controlKeepsTap(*r, touched))
                    continue;
                entries_.push_back({r});
            }
            if (qobject_cast<Window*>(v))
                break;
        }
        if (p->isWindow())
            break;
    }
    const auto entries = entries_; // a recognizer may end the touch
    for (const Entry& e : entries)
        if (e.recognizer && e.recognizer->view() && active_)
            e.recognizer->touchBegan(e.recognizer->view()->mapFromGlobal(global));
}

void TouchRouter::moved(const QPointF& global)
{
    for (size_t i = 0; i < entries_.size() && active_; ++i) {
        QPointer<GestureRecognizer> r = entries_[i].recognizer;
        if (entries_[i].failed || !r || !r->view())
            continue;
        if (!r->isEnabled()) { // switched off during the touch: it is cancelled
            entries_[i].failed = true;
            r->touchCancelled();
            continue;
        }
        r->touchMoved(r->view()->mapFromGlobal(global));
    }
}

void TouchRouter::ended(const QPointF& global)
{
    for (size_t i = 0; i < entries_.size() && active_; ++i) {
        QPointer<GestureRecognizer> r = entries_[i].recognizer;
        if (entries_[i].failed || !r || !r->view())
            continue;
        if (!r->isEnabled()) {
            entries_[i].failed = true;
            r->touchCancelled();
            continue;
        }
        r->touchEnded(r->view()->mapFromGlobal(global));
    }
    active_ = false;
    entries_.clear();
    scroll_ = nullptr;
    captured_ = false;
}

void TouchRouter::cancelAll()
{
    const auto entries = entries_;
    active_ = false;
    entries_.clear();
    scroll_ = nullptr;
    captured_ = cancelled_ = false;
    for (const Entry& e : entries)
        if (!e.failed && e.recognizer)
            e.recognizer->touchCancelled();
}

void TouchRouter::failOthers(GestureRecognizer* winner)
{
    for (size_t i = 0; i < entries_.size(); ++i) {
        QPointer<GestureRecognizer> r = entries_[i].recognizer;
        if (entries_[i].failed || !r || r == winner)
            continue;
        if (winner ? winner->recognizesSimultaneouslyWith(*r) : isRunning(r))
            continue;
        entries_[i].failed = true;
        r->touchCancelled();
    }
}

void TouchRouter::cancelViewsTouch()
{
    if (cancelled_)
        return;
    cancelled_ = true;
    if (captured_) {
        if (scroll_)
            scroll_->endDrag();
        return;
    }
    // A scroll view that took the press itself stops where it is.
    if (auto* s = qobject_cast<ScrollView*>(taker_ ? taker_.data() : hit_.data()); s && s->isDragging())
        s->endDrag();
    letViewsGo();
}

void TouchRouter::letViewsGo()
{
    QWidget* target = taker_ ? taker_.data() : hit_.data();
    if (!target)
        return;
    // Only the view that took the press tracks it: a control ends without its
    // action, anything else (cells, fields) hears a release far outside.
    cancelling_ = true;
    if (auto* control = qobject_cast<Control*>(target); control && control->isTracking()) {
        control->cancelTracking();
    } else {
        QMouseEvent cancel(QEvent::MouseButtonRelease, kFarAway, kFarAway, Qt::LeftButton, Qt::NoButton,
                           Qt::NoModifier);
        QCoreApplication::sendEvent(target, &cancel);
    }
    cancelling_ = false;
}

bool TouchRouter::scrollTakesOver(const QPointF& global)
{
    if (!captured_) {
        // The nearest scroll view that moves the way the finger went takes the
        // drag: a scroll view pressed itself drags on its own where it can, a
        // page that cannot move sideways leaves a sideways drag to its pager.
        const QPointF d = global - start_;
        const auto moves = [&](ScrollView* s) {
            return s->isScrollEnabled() && ((qAbs(d.y()) > kDragStart && ScrollTouchFilter::canScroll(*s, true))
                                            || (qAbs(d.x()) > kDragStart && ScrollTouchFilter::canScroll(*s, false)));
        };
        QWidget* target = taker_ ? taker_.data() : hit_.data();
        if (auto* own = qobject_cast<ScrollView*>(target); own && moves(own))
            return false;
        ScrollView* taking = nullptr;
        for (ScrollView* s = scrollAround(target); s && !taking; s = scrollAround(s))
            if (moves(s))
                taking = s;
        if (!taking)
            return false;
        scroll_ = taking;
        // The scroll view's drag wins over the recognizers that have not begun,
        // and the view under the finger lets its touch go.
        captured_ = true;
        failOthers(nullptr);
        QPointer<ScrollView> scroll = scroll_;
        letViewsGo();
        scroll_ = scroll;
        if (!scroll_)
            return true;
        scroll_->beginDrag(scroll_->mapFromGlobal(start_));
    }
    scroll_->dragTo(scroll_->mapFromGlobal(global));
    return true;
}

} // namespace ui

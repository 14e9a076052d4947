/*
 * Keeps a view's model state (frame, alpha, look, hidden flag) apart from what its Qt widget
 * currently shows. Setters store the new value at once, then either hand the change to the
 * animator while it is recording or apply it to the widget. A size change moves the subviews by
 * their resizing masks and queues a layout. The shared queue is drained by one pass on the main
 * queue, superviews first, or earlier by layoutIfNeeded() or a resize event. Touch, tree and
 * accessibility methods rest on Qt's parent-child links, which also carry ownership.
 */
#include "platform/ui/core/View.h"

#include "platform/ui/core/Animator_p.h"
#include "platform/ui/core/CoreHooks_p.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/core/Gesture.h"
#include "platform/ui/core/Touches_p.h"
#include "platform/ui/core/Responder_p.h"
#include "platform/ui/core/UiThread.h"

#include "platform/core/RunLoop.h"

#include <QChildEvent>
#include <QGraphicsOpacityEffect>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <vector>

namespace ui {

namespace {
// The views that asked for a layout since the last pass.
struct LayoutQueue {
    // Entries go null when their view is deleted, so a dying view need not leave the queue. An
    // entry may also be stale or doubled; needsLayout_ decides whether it still counts.
    QList<QPointer<View>> views;
    // True from posting a pass until that pass starts, so a burst of requests posts one pass only.
    bool scheduled = false;
};
LayoutQueue& layoutQueue()
{
    static LayoutQueue q;
    return q;
}

// Counts the widget itself: a top-level widget has depth 1, its child 2, and null gives 0.
int depthOf(const QWidget* w)
{
    int depth = 0;
    for (; w; w = w->parentWidget())
        ++depth;
    return depth;
}

// The new lengths of the three parts of one axis (margin, size, margin) when
// the superview's length changes by `delta`.
void resizeAxis(double& lead, double& size, double& trail, bool flexLead, bool flexSize, bool flexTrail,
                double delta)
{
    // With no flexible part the lengths stay as they are, and the early return also keeps the
    // division by `count` below from dividing by zero.
    const int count = int(flexLead) + int(flexSize) + int(flexTrail);
    if (count == 0 || delta == 0)
        return;
    // Negative lengths weigh 0. For lengths 20, 60, 20 with flexible size and trail and a delta of
    // 40, the total is 80: size gains 40 * 60 / 80 = 30, trail gains 10, and the result is 20, 90,
    // 30.
    const double total = (flexLead ? qMax(0.0, lead) : 0) + (flexSize ? qMax(0.0, size) : 0) +
                         (flexTrail ? qMax(0.0, trail) : 0);
    auto share = [&](double part) { return total > 0 ? delta * qMax(0.0, part) / total : delta / count; };
    const double dLead = flexLead ? share(lead) : 0;
    const double dSize = flexSize ? share(size) : 0;
    const double dTrail = flexTrail ? share(trail) : 0;
    lead += dLead;
    size += dSize;
    trail += dTrail;
}
//! The clip region of a rounded rectangle. Avatars and tiles come in a few
//! sizes, so each region is made once: building one from the path's polygon
//! costs more than the rest of a small view's set-up.
QRegion roundedMask(const QSize& size, double radius)
{
    // Shared by all views and keyed by size and radius, so equal tiles reuse one region.
    static QHash<quint64, QRegion> made;
    // Width takes the top 16 bits, height the next 16, and the radius in 64ths of a point the low
    // 32: radius 20 is stored as 1280. Radii that round to the same 64th share a region.
    const quint64 key = (quint64(quint16(size.width())) << 48) | (quint64(quint16(size.height())) << 32)
                        | quint32(qRound(radius * 64));
    if (auto it = made.constFind(key); it != made.constEnd())
        return *it;
    // Keeps the cache bounded when sizes keep changing, as in an animated resize: at 256 entries
    // it starts over instead of tracking which ones are old.
    if (made.size() >= 256)
        made.clear();
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
    return *made.insert(key, QRegion(path.toFillPolygon().toPolygon()));
}

} // namespace

// Unpacks the option word: 0x20002 has bit 2 set, so user interaction is allowed, and 0x20002 >>
// 16 is 2, which gives EaseOut. Masking the curve with 3 keeps the cast within the four
// enumerators.
AnimationOptions AnimationOptions::fromRaw(unsigned bits)
{
    AnimationOptions o;
    o.allowUserInteraction = bits & 2u;
    o.beginFromCurrentState = bits & 4u;
    o.curve = static_cast<AnimationCurve>((bits >> 16) & 0x3u);
    return o;
}

CoreHooks& coreHooks()
{
    // Made on the first call, so it can be used whatever the order in which other static objects
    // are set up. The hooks are tested before each call, since they may be unset.
    static CoreHooks hooks;
    return hooks;
}

View::View(QWidget* parent) : View(Rect(), parent) {}

View::View(const Rect& frame, QWidget* parent) : QWidget(parent)
{
    UI_THREAD_CHECK("View::View");
    if (coreHooks().viewMade)
        coreHooks().viewMade();
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // A new view is laid out when it first shows (or its size changes).
    appliedSize_ = frame.size();
    // appliedSize_ already holds this size, so applyFrame() sees no size change and only sets the
    // geometry, without queuing a layout.
    applyFrame(frame);
    frame_ = frame;
    // Qt does not show a child that is added to a parent already on screen, so the view shows
    // itself. Without a parent it stays hidden, as it would otherwise open as a window of its own.
    if (parent)
        QWidget::setVisible(true);
}

View::~View()
{
    // Done first, while this object is still a complete View for the animator to work on.
    Animator::shared().finishAll(this);
    // The recognizers die with the QWidget children, after this list.
    for (GestureRecognizer* r : std::as_const(recognizers_))
        r->view_ = nullptr;
    recognizers_.clear();
}

// frame_ takes the final value even when the change is animated, so readers and later layouts see
// the target and not a position in between.
void View::setFrame(const Rect& frame)
{
    UI_THREAD_ENTRY("View::setFrame");
    const Rect old = frame_;
    frame_ = frame;
    if (Animator::shared().isRecording()) {
        // Only the start and end are recorded; the widget's geometry is left for the animator to
        // move.
        Animator::shared().record(this, Animator::Property::Frame, old, frame, 0, 0);
        return;
    }
    // A frame animation still running would otherwise overwrite the frame applied here.
    Animator::shared().cancel(this, Animator::Property::Frame);
    applyFrame(frame);
}

// Brings the widget to a frame, be it the final one or a step of an animation. It compares with
// the size last applied, not with frame_, which setFrame() has already changed by now.
void View::applyFrame(const Rect& f)
{
    const Size oldSize = appliedSize_;
    appliedSize_ = f.size();
    if (oldSize != appliedSize_) {
        // Subviews follow at once (their frames are the model); the layout of
        // this view comes in the next pass, or right now from resizeEvent when
        // the view is on screen.
        if (autoresizesSubviews_)
            for (View* child : subviews())
                child->parentResized(oldSize, appliedSize_);
        setNeedsLayout();
    }
    // The widget sits on whole pixels while frame_ keeps its fractions, so rounding errors do not
    // build up over repeated changes. Negative lengths become 0.
    setGeometry(QRect(qRound(f.x()), qRound(f.y()), qMax(0, qRound(f.width())), qMax(0, qRound(f.height()))));
}

void View::setCenter(const Point& c)
{
    setFrame(Rect(c.x() - frame_.width() / 2, c.y() - frame_.height() / 2, frame_.width(), frame_.height()));
}

Rect View::convertRect(const Rect& rect, const QWidget* other) const
{
    return Rect(convertPoint(rect.topLeft(), other), rect.size());
}

// Finds both views' origins in their windows and shifts the point by the difference. With this
// view at (30, 40) and the other at (10, 10), the point (5, 5) becomes (25, 35). The offset comes
// from the widgets' whole-pixel positions, not from frame_, so during an animation it follows what
// is on screen.
Point View::convertPoint(const Point& point, const QWidget* other) const
{
    const QWidget* target = other ? other : window();
    const QPoint p = mapTo(window(), QPoint(0, 0));
    const QPoint q = target->mapTo(target->window(), QPoint(0, 0));
    return point + QPointF(p - q);
}

// The default is the current size, which makes sizeToFit() change nothing until a subclass
// overrides this.
Size View::sizeThatFits(const Size&) const { return frame_.size(); }

void View::sizeToFit() { setSize(sizeThatFits(frame_.size())); }

void View::setNeedsLayout()
{
    UI_THREAD_ENTRY("View::setNeedsLayout");
    LayoutQueue& q = layoutQueue();
    // The flag keeps a waiting view from being queued again. A view laid out early leaves its
    // entry behind and may then be queued twice; the first layout clears the flag and the second
    // entry is skipped.
    if (!needsLayout_) {
        needsLayout_ = true;
        q.views.append(this);
    }
    if (!q.scheduled) {
        q.scheduled = true;
        platform::MainQueue::async([] { runLayoutPass(); });
    }
    update();
}

void View::runLayoutPass()
{
    LayoutQueue& q = layoutQueue();
    // Reset and emptied before any layout runs: a request made inside layoutSubviews() then goes
    // into a fresh queue and posts a new pass, and does not alter the list being walked.
    q.scheduled = false;
    QList<QPointer<View>> views;
    views.swap(q.views);
    layOutSuperviewsFirst(views, nullptr);
}

void View::layoutIfNeeded()
{
    UI_THREAD_ENTRY("View::layoutIfNeeded");
    // This view goes first because its layout may resize subviews, which queues them; the call
    // below then finds them and lays them out as well.
    if (needsLayout_)
        performLayout();
    layOutSuperviewsFirst(layoutQueue().views, this);
}

void View::layOutSuperviewsFirst(const QList<QPointer<View>>& views, const View* within)
{
    // A copy of the entries that count, taken before any layout runs, since layouts can append to
    // the very queue passed in. Views queued meanwhile wait for the next pass.
    std::vector<std::pair<int, QPointer<View>>> order;
    order.reserve(views.size());
    for (const QPointer<View>& v : views)
        if (v && v->needsLayout_ && (!within || v->isDescendantOf(within)))
            order.emplace_back(depthOf(v), v);
    // Superviews go first so that a subview is laid out once, at the size its superview has just
    // given it. The stable sort keeps the order of requests among views of equal depth.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // A superview's layout may have deleted or already laid out a later one.
    for (const auto& [depth, view] : order)
        if (view && view->needsLayout_)
            view->performLayout();
}

void View::performLayout()
{
    // Cleared before the layout, so that a request made during it counts as a new one.
    needsLayout_ = false;
    // A guarded local copy: if the layout deletes the screen it turns null and the did-layout hook
    // is skipped.
    const QPointer<QObject> screen = controller_;
    if (screen && coreHooks().screenWillLayout)
        coreHooks().screenWillLayout(screen);
    layoutSubviews();
    if (screen && coreHooks().screenDidLayout)
        coreHooks().screenDidLayout(screen);
}

void View::resizeEvent(QResizeEvent* event)
{
    // A mask is cut for one size, so a clipped, rounded view without an opacity effect gets a new
    // one here.
    if (opacity_ == nullptr && clips_ && cornerRadius_ > 0)
        setClipsToBounds(true);
    // Laying out now, not in the next pass, has the subviews in place before the view is painted
    // at its new size. It also clears needsLayout_, so a pass already posted skips this view.
    performLayout();
}

// Splits each axis into margin, size and margin as they were in the old superview, then lets the
// flexible parts absorb the change. With only FlexibleWidth, a view at x 10 and 80 wide in a
// superview growing from 100 to 150 becomes 130 wide and keeps both margins of 10.
void View::parentResized(const Size& oldSize, const Size& newSize)
{
    if (!autoresizing_)
        return;
    Rect f = frame_;
    // A superview that had no length yet on an axis gives no margins to keep.
    if (oldSize.width() > 0) {
        double left = f.x(), width = f.width(), right = oldSize.width() - f.x() - f.width();
        resizeAxis(left, width, right, autoresizing_.testFlag(Autoresizing::FlexibleLeftMargin),
                   autoresizing_.testFlag(Autoresizing::FlexibleWidth),
                   autoresizing_.testFlag(Autoresizing::FlexibleRightMargin), newSize.width() - oldSize.width());
        f = Rect(left, f.y(), qMax(0.0, width), f.height());
    }
    if (oldSize.height() > 0) {
        double top = f.y(), height = f.height(), bottom = oldSize.height() - f.y() - f.height();
        resizeAxis(top, height, bottom, autoresizing_.testFlag(Autoresizing::FlexibleTopMargin),
                   autoresizing_.testFlag(Autoresizing::FlexibleHeight),
                   autoresizing_.testFlag(Autoresizing::FlexibleBottomMargin), newSize.height() - oldSize.height());
        f = Rect(f.x(), top, f.width(), qMax(0.0, height));
    }
    // setFrame() carries the change on to this view's own subviews; an unchanged frame stops it
    // here.
    if (f != frame_)
        setFrame(f);
}

void View::setBackgroundColor(const QColor& color)
{
    UI_THREAD_ENTRY("View::setBackgroundColor");
    background_ = color;
    update();
}

void View::setAlpha(double alpha)
{
    UI_THREAD_ENTRY("View::setAlpha");
    // Clamped before it is stored or recorded, so alpha() and the animator deal with values from 0
    // to 1 only.
    alpha = qBound(0.0, alpha, 1.0);
    const double old = alpha_;
    alpha_ = alpha;
    if (Animator::shared().isRecording()) {
        Animator::shared().record(this, Animator::Property::Alpha, {}, {}, old, alpha);
        return;
    }
    Animator::shared().cancel(this, Animator::Property::Alpha);
    applyAlpha(alpha);
}

// Uses an opacity effect only while the view is translucent, because Qt draws a widget with an
// effect through an offscreen buffer. From 0.999 up the effect is dropped and the view paints
// directly.
void View::applyAlpha(double alpha)
{
    if (alpha >= 0.999) {
        if (opacity_) {
            setGraphicsEffect(nullptr); // deletes the effect
            // The view does not own the effect beyond this point; keeping the pointer would leave
            // it dangling for the next call.
            opacity_ = nullptr;
        }
    } else {
        if (!opacity_) {
            opacity_ = new QGraphicsOpacityEffect(this);
            setGraphicsEffect(opacity_);
        }
        opacity_->setOpacity(alpha);
    }
    // An invisible view takes no touches, as on the phone.
    setAttribute(Qt::WA_TransparentForMouseEvents, !interaction_ || alpha < 0.01);
}

void View::setCornerRadius(double radius)
{
    UI_THREAD_ENTRY("View::setCornerRadius");
    cornerRadius_ = radius;
    // Cuts the mask again for the new radius; a radius of 0 removes it.
    if (clips_)
        setClipsToBounds(true);
    update();
}

void View::setBorder(double width, const QColor& color)
{
    UI_THREAD_ENTRY("View::setBorder");
    borderWidth_ = width;
    borderColor_ = color;
    update();
}

void View::setClipsToBounds(bool clips)
{
    UI_THREAD_ENTRY("View::setClipsToBounds");
    clips_ = clips;
    // Qt already clips children to the widget's rectangle, so a mask is needed for rounded corners
    // only. It also keeps mouse events away from the cut-off corners.
    if (clips && cornerRadius_ > 0 && width() > 0 && height() > 0) {
        setMask(roundedMask(size(), cornerRadius_));
    } else {
        clearMask();
    }
    update();
}

void View::setContentMode(ContentMode mode)
{
    contentMode_ = mode;
    update();
}

// Looks up the tree for the nearest view with a tint of its own. An invalid colour means none is
// set, so setting one makes a view inherit again. The search ends with the default colour at the
// first parent that is not a View.
QColor View::tintColor() const
{
    if (tint_.isValid())
        return tint_;
    if (View* s = superview())
        return s->tintColor();
    return Colors::tint();
}

void View::setTintColor(const QColor& color)
{
    UI_THREAD_ENTRY("View::setTintColor");
    tint_ = color;
    update();
}

void View::addSubview(QWidget* view)
{
    UI_THREAD_ENTRY("View::addSubview");
    if (!view)
        return;
    // Adding a view already here only brings it to the front, without the hiding and showing that
    // a change of parent entails.
    if (view->parentWidget() == this) {
        view->raise();
        return;
    }
    auto* v = qobject_cast<View*>(view);
    // Read before the move, because setParent() hides the widget. For a View its own flag counts:
    // one outside any superview is hidden to Qt but may not be hidden by choice.
    const bool hidden = v ? v->hiddenFlag_ : view->isHidden();
    if (v)
        v->reparenting_ = true;
    view->setParent(this);
    view->raise();
    view->setVisible(!hidden);
    if (v)
        v->reparenting_ = false;
}

void View::setVisible(bool visible)
{
    UI_THREAD_ENTRY("View::setVisible");
    // Visibility changes caused by a move between parents are not the caller's wish, so they leave
    // hiddenFlag_ alone.
    if (!reparenting_)
        hiddenFlag_ = !visible;
    QWidget::setVisible(visible);
}

void View::insertSubviewAt(QWidget* view, int index)
{
    UI_THREAD_ENTRY("View::insertSubviewAt");
    addSubview(view);
    const QList<View*> kids = subviews();
    // The added view is now last in `kids`, so the index counts its siblings: V put at 1 among A,
    // B, C gives A, V, B, C. A negative index, or one past the siblings, leaves it on top.
    if (index >= 0 && index < kids.size() - 1)
        view->stackUnder(kids.at(index));
}

void View::insertSubviewBelow(QWidget* view, QWidget* sibling)
{
    UI_THREAD_ENTRY("View::insertSubviewBelow");
    addSubview(view);
    if (sibling && sibling->parentWidget() == this)
        view->stackUnder(sibling);
}

void View::insertSubviewAbove(QWidget* view, QWidget* sibling)
{
    UI_THREAD_ENTRY("View::insertSubviewAbove");
    addSubview(view);
    if (sibling && sibling->parentWidget() == this) {
        // Qt can only stack one widget under another, so this takes two steps: A, S, B, V becomes
        // A, V, S, B, and then A, S, V, B.
        view->stackUnder(sibling);
        sibling->stackUnder(view);
    }
}

void View::bringSubviewToFront(QWidget* view)
{
    UI_THREAD_ENTRY("View::bringSubviewToFront");
    if (view && view->parentWidget() == this)
        view->raise();
}

void View::sendSubviewToBack(QWidget* view)
{
    UI_THREAD_ENTRY("View::sendSubviewToBack");
    if (view && view->parentWidget() == this)
        view->lower();
}

void View::removeFromSuperview()
{
    UI_THREAD_ENTRY("View::removeFromSuperview");
    if (!parentWidget())
        return;
    // A view leaving its window takes the keyboard with it, whatever its field says.
    resignResponderWithin(this, true);
    // setParent(nullptr) turns the view into a top-level widget, which must stay hidden or it
    // would show as a window. The guard and the direct QWidget call keep hiddenFlag_ as it was, so
    // addSubview() can later restore the right state.
    reparenting_ = true;
    setParent(nullptr);
    QWidget::setVisible(false);
    reparenting_ = false;
}

void View::removeFromSuperviewAndDelete()
{
    UI_THREAD_ENTRY("View::removeFromSuperviewAndDelete");
    removeFromSuperview();
    // Deferred to the event loop, so a view can remove itself from within one of its own handlers.
    deleteLater();
}

// Returns a new list of direct children, so callers may change the tree while walking it. The cast
// leaves out recognizers, effects and plain widgets.
QList<View*> View::subviews() const
{
    QList<View*> out;
    for (QObject* o : children())
        if (auto* v = qobject_cast<View*>(o))
            out << v;
    return out;
}

View* View::superview() const { return qobject_cast<View*>(parentWidget()); }

// Untagged views have tag 0, so a search for 0 returns this view itself unless it was given
// another tag.
View* View::viewWithTag(int tag)
{
    if (tag_ == tag)
        return this;
    for (View* v : subviews())
        if (View* found = v->viewWithTag(tag))
            return found;
    return nullptr;
}

// A view counts as its own descendant. Plain widgets in between are walked through, and null gives
// false.
bool View::isDescendantOf(const QWidget* view) const
{
    for (const QWidget* w = this; w; w = w->parentWidget())
        if (w == view)
            return true;
    return false;
}

void View::setUserInteractionEnabled(bool enabled)
{
    UI_THREAD_ENTRY("View::setUserInteractionEnabled");
    interaction_ = enabled;
    // One Qt attribute stands for both conditions, so interaction and alpha are tested together
    // here and in applyAlpha(). It shuts out the subviews' mouse events too.
    setAttribute(Qt::WA_TransparentForMouseEvents, !enabled || alpha_ < 0.01);
}

void View::addGestureRecognizer(GestureRecognizer* recognizer)
{
    UI_THREAD_ENTRY("View::addGestureRecognizer");
    if (!recognizer)
        return;
    TouchRouter::install();
    // Makes this view the owner. If the recognizer sat on another view, that view's childEvent()
    // runs here and clears view_, so view_ has to be set after this line.
    recognizer->setParent(this);
    recognizer->view_ = this;
    recognizers_ << recognizer;
}

QList<GestureRecognizer*> View::gestureRecognizers() const { return recognizers_; }

// The returned recognizer belongs to the view and keeps the handler for as long as it lives. An
// empty handler is accepted and does nothing.
GestureRecognizer* View::onTap(std::function<void()> handler)
{
    auto* tap = new TapGestureRecognizer([handler = std::move(handler)](GestureRecognizer&) {
        if (handler)
            handler();
    });
    addGestureRecognizer(tap);
    return tap;
}

bool View::endEditing(bool force) { return resignResponderWithin(this, force); }

bool View::hasTapHandlers() const
{
    for (auto* r : recognizers_)
        if (qobject_cast<TapGestureRecognizer*>(r))
            return true;
    return false;
}

QAccessible::Role View::accessibleRole() const
{
    // A tap on a nameless view that holds others is its background's (ending
    // editing, closing a panel): it groups them and is no button of its own.
    if (hasTapHandlers())
        return accessibleName().isEmpty() && !subviews().isEmpty() ? QAccessible::Grouping : QAccessible::Button;
    return subviews().isEmpty() ? QAccessible::Graphic : QAccessible::Grouping;
}

QString View::accessibleText() const
{
    return accessibleName();
}

void View::accessibilityActivate()
{
    // Walks a copy because a tap handler may add or remove recognizers. It returns right after the
    // first tap recognizer, touching no member, as the handler may have changed the view.
    for (auto* r : QList<GestureRecognizer*>(recognizers_))
        if (qobject_cast<TapGestureRecognizer*>(r)) {
            r->activate();
            return;
        }
}

QImage View::snapshot() const
{
    // grab() is not const in Qt, hence the cast. It draws the subviews as well.
    return const_cast<View*>(this)->grab().toImage();
}

bool View::renderToPng(const QString& path) const { return snapshot().save(path, "PNG"); }

void View::animate(double duration, const std::function<void()>& animations, std::function<void(bool)> completion)
{
    Animator::shared().run(duration, 0, {}, animations, std::move(completion));
}

void View::animate(double duration, double delay, AnimationOptions options, const std::function<void()>& animations,
                   std::function<void(bool)> completion)
{
    UI_THREAD_ENTRY("View::animate");
    Animator::shared().run(duration, delay, options, animations, std::move(completion));
}

// The two unnamed numbers, damping and velocity, have no effect, and the caller's curve is
// replaced; the other options pass through.
void View::animateWithSpring(double duration, double delay, double, double, AnimationOptions options,
                             const std::function<void()>& animations, std::function<void(bool)> completion)
{
    UI_THREAD_ENTRY("View::animateWithSpring");
    options.curve = AnimationCurve::EaseOut;
    Animator::shared().run(duration, delay, options, animations, std::move(completion));
}

void View::setAnimationsEnabled(bool enabled) { Animator::shared().enabled = enabled; }
bool View::areAnimationsEnabled() { return Animator::shared().enabled; }
void View::removeAllAnimations() { Animator::shared().finishAll(this); }
bool View::isAnimating() const { return Animator::shared().isAnimating(this); }

void View::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF r = QRectF(rect());
    if (cornerRadius_ > 0) {
        QPainterPath shape;
        shape.addRoundedRect(r, cornerRadius_, cornerRadius_);
        if (background_.alpha() > 0)
            p.fillPath(shape, background_);
        // Saved and restored around the content so that a subclass's pen, transform or clip, and
        // the rounded clip set here, do not reach the border.
        p.save();
        if (clips_)
            p.setClipPath(shape);
        paintContent(p);
        p.restore();
    } else {
        // Square views (most of a list's rows and labels) fill without a path.
        if (background_.alpha() > 0)
            p.fillRect(r, background_);
        p.save();
        paintContent(p);
        p.restore();
    }
    if (borderWidth_ > 0) {
        QPen pen(borderColor_, borderWidth_);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // A pen draws half its width on either side of the line. Moving the line in by half keeps
        // the border inside the view: a width of 2 on a 100-point side runs from 1 to 99, and a
        // corner radius of 8 becomes 7, so the outer edge still has radius 8.
        const double h = borderWidth_ / 2;
        const QRectF br = r.adjusted(h, h, -h, -h);
        if (cornerRadius_ > 0)
            p.drawRoundedRect(br, qMax(0.0, cornerRadius_ - h), qMax(0.0, cornerRadius_ - h));
        else
            p.drawRect(br);
    }
}

namespace {
//! A view whose recognizers all want two fingers (pinches) lets one finger through to its superview.
bool takesOneFinger(const QList<GestureRecognizer*>& recognizers)
{
    // False for a view without recognizers, so its touches go on to the superview.
    return std::any_of(recognizers.begin(), recognizers.end(),
                       [](const GestureRecognizer* r) { return r->takesOneFinger(); });
}
} // namespace

// The recognizers hear the touch from TouchRouter; a view with one-finger
// recognizers takes the touch (so its superviews' views do not), others pass it on.
void View::mousePressEvent(QMouseEvent* event)
{
    if (takesOneFinger(recognizers_))
        event->accept();
    else
        event->ignore();
}

void View::mouseMoveEvent(QMouseEvent* event)
{
    // Mouse events arrive already accepted, so only the case of passing them on needs a call. The
    // test matches that of the press, so one view handles the whole touch.
    if (!takesOneFinger(recognizers_))
        event->ignore();
}

void View::mouseReleaseEvent(QMouseEvent* event)
{
    if (!takesOneFinger(recognizers_))
        event->ignore();
}

void View::childEvent(QChildEvent* event)
{
    // A child being destroyed is no longer of its own type here (qobject_cast
    // gives null); a recognizer leaves the list from its own destructor.
    if (event->removed()) {
        if (auto* recognizer = qobject_cast<GestureRecognizer*>(event->child())) {
            recognizers_.removeAll(recognizer);
            // Cleared only if it still points here, so a recognizer already tied to another view
            // keeps that link.
            if (recognizer->view_ == this)
                recognizer->view_ = nullptr;
        }
    }
    QWidget::childEvent(event);
}

} // namespace ui

/*
 * Builds a phone-style view tree on top of QWidget: frames, alpha, stacking, touches and hand-made
 * painting. The frame and alpha setters store the new value first, then either hand the change to
 * the shared Animator, while it is recording, or cancel the running animation and apply the value
 * to the widget at once. A changed size comes back through resizeEvent, which stretches the
 * subviews and then lays them out. Mouse events go to the gesture recognizers, or on to the parent
 * widget when there are none. Qt parenthood serves as both superview link and ownership.
 */
#include "platform/ui/View.h"

#include "platform/ui/Animator_p.h"
#include "platform/ui/Font.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/Responder_p.h"

#include <QChildEvent>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace ui {

// Reads bits 1 and 2 as flags and bits 16 and 17 as the curve, and drops the rest. 0x20006 sets
// both flags and gives curve value 2.
AnimationOptions AnimationOptions::fromRaw(unsigned bits)
{
    AnimationOptions o;
    o.allowUserInteraction = bits & 2u;
    o.beginFromCurrentState = bits & 4u;
    o.curve = static_cast<AnimationCurve>((bits >> 16) & 0x3u);
    return o;
}

View::View(QWidget* parent) : View(Rect(), parent) {}

View::View(const Rect& frame, QWidget* parent) : QWidget(parent)
{
    // Runs before anyone can ask for this view's accessible interface; the factory is installed
    // once and later calls return at once.
    installAccessibility();
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    applyFrame(frame);
    frame_ = frame;
    // Qt keeps a child hidden when it is added to a parent already on screen, so it is shown here.
    if (parent)
        QWidget::setVisible(true);
}

View::~View()
{
    // The animator is handed pointers to this view, so its work on the view has to end while the
    // object still exists.
    Animator::shared().finishAll(this);
    // The recognizers die with the QWidget children, after this list.
    for (GestureRecognizer* r : std::as_const(recognizers_))
        r->view_ = nullptr;
    recognizers_.clear();
}

// frame_ takes the target at once, even when the move is animated, so readers see the end value
// while the widget is still on its way. The old frame is saved first because the recording needs
// both ends.
void View::setFrame(const Rect& frame)
{
    const Rect old = frame_;
    frame_ = frame;
    if (Animator::shared().isRecording()) {
        Animator::shared().record(this, Animator::Property::Frame, old, frame, 0, 0);
        return;
    }
    // Without this a running frame animation would go on and overwrite the geometry set below.
    Animator::shared().cancel(this, Animator::Property::Frame);
    applyFrame(frame);
}

// Puts a frame on the widget in whole pixels without touching frame_, which keeps its fractions: x
// 10.4 and width 99.6 become 10 and 100. Negative sizes become 0.
void View::applyFrame(const Rect& f)
{
    const QSize oldSize = size();
    setGeometry(QRect(qRound(f.x()), qRound(f.y()), qMax(0, qRound(f.width())), qMax(0, qRound(f.height()))));
    // An unchanged size brings no resizeEvent, so a pending layout has to be run from here.
    if (oldSize == size() && needsLayout_)
        layoutIfNeeded();
}

void View::setCenter(const Point& c)
{
    setFrame(Rect(c.x() - frame_.width() / 2, c.y() - frame_.height() / 2, frame_.width(), frame_.height()));
}

// Only the origin is converted; views are moved but not scaled against each other, so the size
// stays.
Rect View::convertRect(const Rect& rect, const QWidget* other) const
{
    return Rect(convertPoint(rect.topLeft(), other), rect.size());
}

// Both origins are taken in window coordinates and their difference is added. With this view at
// (30, 100) and the other at (10, 40), point (5, 5) becomes (25, 65). A null `other` means the
// window itself.
Point View::convertPoint(const Point& point, const QWidget* other) const
{
    const QWidget* target = other ? other : window();
    const QPoint p = mapTo(window(), QPoint(0, 0));
    const QPoint q = target->mapTo(target->window(), QPoint(0, 0));
    return point + QPointF(p - q);
}

Size View::sizeThatFits(const Size&) const { return frame_.size(); }

void View::sizeToFit() { setSize(sizeThatFits(frame_.size())); }

// Only sets the mark and asks for a repaint; the layout comes with the next resizeEvent,
// applyFrame or layoutIfNeeded.
void View::setNeedsLayout()
{
    needsLayout_ = true;
    update();
}

void View::layoutIfNeeded()
{
    // Cleared before the layout, so that a setNeedsLayout made inside layoutSubviews is kept.
    needsLayout_ = false;
    layoutSubviews();
}

void View::resizeEvent(QResizeEvent* event)
{
    // The first resize has no valid old size; 0 makes parentResized leave the children as they
    // are.
    const Size oldSize = event->oldSize().isValid() ? Size(event->oldSize()) : Size(0, 0);
    const Size newSize(event->size());
    for (View* child : subviews())
        child->parentResized(oldSize, newSize);
    // The mask was cut for the old size, so it is built again.
    if (opacity_ == nullptr && clips_ && cornerRadius_ > 0)
        setClipsToBounds(true);
    needsLayout_ = false;
    layoutSubviews();
}

// Adds the parent's growth to the dimensions that autoresize and leaves the origin alone: a parent
// going from 320 to 375 turns a width of 100 into 155. An old size of 0 is skipped, as it is no
// base to grow from.
void View::parentResized(const Size& oldSize, const Size& newSize)
{
    if (!autoresizeWidth_ && !autoresizeHeight_)
        return;
    Rect f = frame_;
    if (autoresizeWidth_ && oldSize.width() > 0)
        f.setWidth(f.width() + newSize.width() - oldSize.width());
    if (autoresizeHeight_ && oldSize.height() > 0)
        f.setHeight(f.height() + newSize.height() - oldSize.height());
    if (f != frame_)
        setFrame(f);
}

void View::setBackgroundColor(const QColor& color)
{
    background_ = color;
    update();
}

void View::setAlpha(double alpha)
{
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

// Shows an alpha without touching alpha_. From 0.999 up the effect is removed, which spares an
// opaque view the detour through an offscreen picture.
void View::applyAlpha(double alpha)
{
    if (alpha >= 0.999) {
        if (opacity_) {
            setGraphicsEffect(nullptr); // deletes the effect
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
    cornerRadius_ = radius;
    if (clips_)
        setClipsToBounds(true);
    update();
}

void View::setBorder(double width, const QColor& color)
{
    borderWidth_ = width;
    borderColor_ = color;
    update();
}

// The mask also cuts the child widgets, which paint themselves and so are not reached by the clip
// path in paintEvent. It depends on size and radius, so a change of either calls this again.
void View::setClipsToBounds(bool clips)
{
    clips_ = clips;
    if (clips && cornerRadius_ > 0 && width() > 0 && height() > 0) {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), cornerRadius_, cornerRadius_);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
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

// Falls back to the nearest superview with a valid tint, then to the kit's default; the search
// ends at a parent that is no View.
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
    tint_ = color;
    update();
}

void View::addSubview(QWidget* view)
{
    if (!view)
        return;
    if (view->parentWidget() == this) {
        view->raise();
        return;
    }
    auto* v = qobject_cast<View*>(view);
    // Read before setParent, which hides the widget as it moves it. For a View the flag tells what
    // callers asked for, so one taken out while shown is shown again here.
    const bool hidden = v ? v->hiddenFlag_ : view->isHidden();
    if (v)
        v->reparenting_ = true;
    view->setParent(this);
    view->raise();
    view->setVisible(!hidden);
    if (v)
        v->reparenting_ = false;
}

// Changes made while reparenting_ is set come from the move itself and must not overwrite
// hiddenFlag_, the state callers asked for.
void View::setVisible(bool visible)
{
    if (!reparenting_)
        hiddenFlag_ = !visible;
    QWidget::setVisible(visible);
}

void View::insertSubviewAt(QWidget* view, int index)
{
    addSubview(view);
    const QList<View*> kids = subviews();
    // addSubview has put the view last, so the others keep their indices. Inserting V at 1 into A,
    // B, C goes from A, B, C, V to A, V, B, C; an index out of range leaves it on top.
    if (index >= 0 && index < kids.size() - 1)
        view->stackUnder(kids.at(index));
}

void View::insertSubviewBelow(QWidget* view, QWidget* sibling)
{
    addSubview(view);
    if (sibling && sibling->parentWidget() == this)
        view->stackUnder(sibling);
}

void View::insertSubviewAbove(QWidget* view, QWidget* sibling)
{
    addSubview(view);
    if (sibling && sibling->parentWidget() == this) {
        // Qt can only stack under, so the view goes right beneath the sibling and the two then
        // swap.
        view->stackUnder(sibling);
        sibling->stackUnder(view);
    }
}

void View::bringSubviewToFront(QWidget* view)
{
    if (view && view->parentWidget() == this)
        view->raise();
}

void View::sendSubviewToBack(QWidget* view)
{
    if (view && view->parentWidget() == this)
        view->lower();
}

// Afterwards the view has no parent, so the caller owns it. hiddenFlag_ is left unchanged.
void View::removeFromSuperview()
{
    if (!parentWidget())
        return;
    resignResponderWithin(this);
    reparenting_ = true;
    setParent(nullptr);
    QWidget::setVisible(false);
    reparenting_ = false;
}

void View::removeFromSuperviewAndDelete()
{
    removeFromSuperview();
    // Deferred, so a view can remove itself from within its own tap handler.
    deleteLater();
}

// Returns a separate list, bottom to top in stacking order, so callers may change the tree while
// walking it. Recognizers and plain widgets are left out.
QList<View*> View::subviews() const
{
    QList<View*> out;
    for (QObject* o : children())
        if (auto* v = qobject_cast<View*>(o))
            out << v;
    return out;
}

View* View::superview() const { return qobject_cast<View*>(parentWidget()); }

// Searches depth first, starting with this view; with duplicate tags the first one found wins.
View* View::viewWithTag(int tag)
{
    if (tag_ == tag)
        return this;
    for (View* v : subviews())
        if (View* found = v->viewWithTag(tag))
            return found;
    return nullptr;
}

bool View::isDescendantOf(const QWidget* view) const
{
    for (const QWidget* w = this; w; w = w->parentWidget())
        if (w == view)
            return true;
    return false;
}

void View::setUserInteractionEnabled(bool enabled)
{
    interaction_ = enabled;
    setAttribute(Qt::WA_TransparentForMouseEvents, !enabled || alpha_ < 0.01);
}

void View::addGestureRecognizer(GestureRecognizer* recognizer)
{
    if (!recognizer)
        return;
    // The view owns the recognizer from here on. If it came from another view, that view's
    // childEvent drops it during this call, so view_ is set only afterwards.
    recognizer->setParent(this);
    recognizer->view_ = this;
    recognizers_ << recognizer;
}

QList<GestureRecognizer*> View::gestureRecognizers() const { return recognizers_; }

GestureRecognizer* View::onTap(std::function<void()> handler)
{
    auto* tap = new TapGestureRecognizer([handler = std::move(handler)](GestureRecognizer&) {
        if (handler)
            handler();
    });
    addGestureRecognizer(tap);
    return tap;
}

bool View::endEditing(bool) { return resignResponderWithin(this); }

bool View::hasTapHandlers() const
{
    for (auto* r : recognizers_)
        if (qobject_cast<TapGestureRecognizer*>(r))
            return true;
    return false;
}

QAccessible::Role View::accessibleRole() const
{
    if (hasTapHandlers())
        return QAccessible::Button;
    return subviews().isEmpty() ? QAccessible::Graphic : QAccessible::Grouping;
}

QString View::accessibleText() const
{
    if (!accessibleName().isEmpty())
        return accessibleName();
    if (hasTapHandlers() && tag_ != 0)
        return QStringLiteral("view %1").arg(tag_);
    return {};
}

void View::accessibilityActivate()
{
    for (auto* r : QList<GestureRecognizer*>(recognizers_))
        if (qobject_cast<TapGestureRecognizer*>(r)) {
            // Only the first tap recognizer fires, and nothing is touched after it, since the
            // handler may delete this view.
            r->activate();
            return;
        }
}

QImage View::snapshot() const
{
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
    Animator::shared().run(duration, delay, options, animations, std::move(completion));
}

// The two unnamed spring numbers are not used; the motion is a plain ease-out over `duration`.
void View::animateWithSpring(double duration, double delay, double, double, AnimationOptions options,
                             const std::function<void()>& animations, std::function<void(bool)> completion)
{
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
    QPainterPath shape;
    if (cornerRadius_ > 0)
        shape.addRoundedRect(r, cornerRadius_, cornerRadius_);
    else
        shape.addRect(r);
    if (background_.alpha() > 0)
        p.fillPath(shape, background_);
    // Keeps the clip, and whatever paintContent changes on the painter, away from the border.
    p.save();
    if (clips_ && cornerRadius_ > 0)
        p.setClipPath(shape);
    paintContent(p);
    p.restore();
    if (borderWidth_ > 0) {
        QPen pen(borderColor_, borderWidth_);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // A pen draws half its width to each side, so the path is inset by half. Width 2 and
        // radius 8 give an inset of 1 and radius 7, and the outer edge meets the view's own.
        const double h = borderWidth_ / 2;
        const QRectF br = r.adjusted(h, h, -h, -h);
        if (cornerRadius_ > 0)
            p.drawRoundedRect(br, qMax(0.0, cornerRadius_ - h), qMax(0.0, cornerRadius_ - h));
        else
            p.drawRect(br);
    }
}

void View::mousePressEvent(QMouseEvent* event)
{
    if (recognizers_.isEmpty()) {
        // An ignored event goes on to the parent widget, so a view without recognizers lets its
        // superview handle the touch.
        event->ignore();
        return;
    }
    for (auto* r : QList<GestureRecognizer*>(recognizers_))
        if (r->isEnabled())
            r->touchBegan(event->position());
    event->accept();
}

void View::mouseMoveEvent(QMouseEvent* event)
{
    if (recognizers_.isEmpty()) {
        event->ignore();
        return;
    }
    for (auto* r : QList<GestureRecognizer*>(recognizers_))
        if (r->isEnabled())
            r->touchMoved(event->position());
}

void View::mouseReleaseEvent(QMouseEvent* event)
{
    if (recognizers_.isEmpty()) {
        event->ignore();
        return;
    }
    // A handler fired by touchEnded may delete this view or drop other recognizers. The loop
    // therefore walks a copy, checks that the view is alive before reading a member, and skips
    // recognizers no longer in the list.
    QPointer<View> self(this);
    for (auto* r : QList<GestureRecognizer*>(recognizers_)) {
        if (!self)
            return;
        if (recognizers_.contains(r) && r->isEnabled())
            r->touchEnded(event->position());
    }
}

void View::childEvent(QChildEvent* event)
{
    // A child being destroyed is no longer of its own type here (qobject_cast
    // gives null); a recognizer leaves the list from its own destructor.
    if (event->removed()) {
        if (auto* recognizer = qobject_cast<GestureRecognizer*>(event->child())) {
            recognizers_.removeAll(recognizer);
            // Leaves view_ alone if the recognizer already points to another view.
            if (recognizer->view_ == this)
                recognizer->view_ = nullptr;
        }
    }
    QWidget::childEvent(event);
}

} // namespace ui

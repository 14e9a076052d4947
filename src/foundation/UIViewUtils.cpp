/*
 * Moves and measures views, sums positions across the view tree, hangs one replaceable tap or
 * long-press handler on a view, and routes named events upwards. The frame setters read the frame,
 * change one part and write it back, while the position getters share a single walk over the
 * superviews. Recognizers and the link from a view to its screen are kept as dynamic properties on
 * the view, so a screen must be attached before an event can pass from its view to it.
 */
#include "foundation/UIViewUtils.h"

#include "platform/ui/core/Gesture.h"
#include "platform/ui/core/ScrollView.h"
#include "platform/ui/screens/ViewController.h"

#include <QPointer>

namespace {

// Tap and long press have separate keys, so one view can carry both.
const char* const kTapRecognizer = "schoolhome.tapRecognizer";
const char* const kLongPressRecognizer = "schoolhome.longPressRecognizer";
const char* const kViewController = "schoolhome.viewController";

//! The moving content view of a scroll view: its origin is the scroll offset,
//! which the offset sums account for separately.
bool isScrollContent(const ui::View* v)
{
    auto* scroll = qobject_cast<ui::ScrollView*>(v->parentWidget());
    return scroll && scroll->contentView() == v;
}

// Walks from v up to stop, whose own origin is left out; with a null stop the walk runs to the
// root. A view at (10, 20) in the content of a root scroll view at (0, 64), scrolled by (0, 100),
// gives (10, 84), or (10, -16) with lessScrollOffsets.
ui::Point sumOrigins(const ui::View* v, const ui::View* stop, bool lessScrollOffsets)
{
    ui::Point sum;
    for (const ui::View* cur = v; cur && cur != stop; cur = cur->superview()) {
        if (!isScrollContent(cur))
            sum += cur->frame().topLeft();
        if (lessScrollOffsets)
            if (auto* scroll = qobject_cast<const ui::ScrollView*>(cur))
                sum -= scroll->contentOffset();
    }
    return sum;
}

//! Holds a view's block handler; a child of the recognizer, so it goes with it.
class BlockHolder : public QObject {
public:
    using QObject::QObject;
    std::function<void()> handler;
};

BlockHolder* holderOf(QObject* recognizer) { return recognizer->findChild<BlockHolder*>(QString(), Qt::FindDirectChildrenOnly); }

} // namespace

void UIViewUtils::setLeft(ui::View* v, double value)
{
    ui::Rect f = v->frame();
    f.moveLeft(value);
    v->setFrame(f);
}

void UIViewUtils::setTop(ui::View* v, double value)
{
    ui::Rect f = v->frame();
    f.moveTop(value);
    v->setFrame(f);
}

// Works from the current width, so when both change, set the width first: at width 80, a right of
// 300 puts left at 220.
void UIViewUtils::setRight(ui::View* v, double value) { setLeft(v, value - width(v)); }
void UIViewUtils::setBottom(ui::View* v, double value) { setTop(v, value - height(v)); }

void UIViewUtils::setWidth(ui::View* v, double value)
{
    ui::Rect f = v->frame();
    f.setWidth(value);
    v->setFrame(f);
}

void UIViewUtils::setHeight(ui::View* v, double value)
{
    ui::Rect f = v->frame();
    f.setHeight(value);
    v->setFrame(f);
}

void UIViewUtils::setOrigin(ui::View* v, const ui::Point& value) { v->setOrigin(value); }
void UIViewUtils::setSize(ui::View* v, const ui::Size& value) { v->setSize(value); }
void UIViewUtils::setCenterX(ui::View* v, double value) { v->setCenter(ui::Point(value, v->center().y())); }
void UIViewUtils::setCenterY(ui::View* v, double value) { v->setCenter(ui::Point(v->center().x(), value)); }

double UIViewUtils::screenX(const ui::View* v) { return sumOrigins(v, nullptr, false).x(); }
double UIViewUtils::screenY(const ui::View* v) { return sumOrigins(v, nullptr, false).y(); }
double UIViewUtils::screenViewX(const ui::View* v) { return sumOrigins(v, nullptr, true).x(); }
double UIViewUtils::screenViewY(const ui::View* v) { return sumOrigins(v, nullptr, true).y(); }

ui::Rect UIViewUtils::screenFrame(const ui::View* v)
{
    return ui::Rect(screenViewX(v), screenViewY(v), width(v), height(v));
}

void UIViewUtils::removeAllSubviews(ui::View* v)
{
    // The list is fetched again after each deletion, so no pointer from an older list is used. The
    // loop relies on the removal taking the view out of subviews() at once.
    for (QList<ui::View*> subs = v->subviews(); !subs.isEmpty(); subs = v->subviews())
        subs.last()->removeFromSuperviewAndDelete();
}

ui::Point UIViewUtils::offsetFromView(const ui::View* v, const ui::View* other)
{
    return sumOrigins(v, other, false);
}

void UIViewUtils::setTapActionWithBlock(ui::View* v, std::function<void()> handler)
{
    auto* recognizer = v->property(kTapRecognizer).value<QObject*>();
    if (!recognizer) {
        auto* tap = new ui::TapGestureRecognizer([](ui::GestureRecognizer& r) {
            if (r.state() != ui::GestureState::Ended)
                return;
            // The handler is looked up when the tap ends, not captured, so a later call can swap
            // it without touching the recognizer. An empty handler makes the tap do nothing.
            if (BlockHolder* holder = holderOf(&r); holder && holder->handler)
                holder->handler();
        });
        new BlockHolder(tap);
        v->addGestureRecognizer(tap);
        v->setProperty(kTapRecognizer, QVariant::fromValue<QObject*>(tap));
        recognizer = tap;
    }
    // Reached on first use and on later calls alike; the holder must exist by now, which is why it
    // is made before the property is set.
    holderOf(recognizer)->handler = std::move(handler);
}

void UIViewUtils::setLongPressActionWithBlock(ui::View* v, std::function<void()> handler)
{
    auto* recognizer = v->property(kLongPressRecognizer).value<QObject*>();
    if (!recognizer) {
        auto* press = new ui::LongPressGestureRecognizer([](ui::GestureRecognizer& r) {
            // Began comes while the finger is still down; the states that follow in the same press
            // are ignored.
            if (r.state() != ui::GestureState::Began)
                return;
            if (BlockHolder* holder = holderOf(&r); holder && holder->handler)
                holder->handler();
        });
        new BlockHolder(press);
        v->addGestureRecognizer(press);
        v->setProperty(kLongPressRecognizer, QVariant::fromValue<QObject*>(press));
        recognizer = press;
    }
    holderOf(recognizer)->handler = std::move(handler);
}

void UIResponderRouter::attachViewController(ui::ViewController* controller)
{
    if (controller)
        controller->view()->setProperty(kViewController, QVariant::fromValue<QObject*>(controller));
}

QObject* UIResponderRouter::nextResponder(QObject* responder)
{
    // Views are tested before plain widgets because a view is a QWidget too, and the widget branch
    // would pass over its screen.
    if (auto* view = qobject_cast<ui::View*>(responder)) {
        if (auto* controller = view->property(kViewController).value<QObject*>())
            return controller;
        return view->parentWidget();
    }
    if (auto* controller = qobject_cast<ui::ViewController*>(responder)) {
        // Goes to the parent of the screen's view, not to the view itself: the view leads back to
        // the screen, and the walk would never end.
        if (controller->isViewLoaded() && controller->view()->parentWidget())
            return controller->view()->parentWidget();
        return controller->parentViewController();
    }
    if (auto* widget = qobject_cast<QWidget*>(responder))
        return widget->parentWidget();
    return nullptr;
}

void UIResponderRouter::routerEventWithName(QObject* responder, const QString& eventName, const QVariantMap& userInfo)
{
    // Starts above the responder, so a handler can send an event further up by calling this with
    // itself and not receive it again.
    for (QObject* next = nextResponder(responder); next; next = nextResponder(next)) {
        if (auto* handler = dynamic_cast<RouterEventHandler*>(next)) {
            handler->routerEventWithName(eventName, userInfo);
            return;
        }
    }
}

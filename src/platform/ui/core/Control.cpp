/*
 * Turns mouse events and accessibility activation into control events and runs the handlers stored
 * for each. A press on an enabled control starts tracking, moves compare the pointer with the
 * widened bounds and report crossings, and a release ends tracking with TouchUpInside or
 * TouchUpOutside. Moves, releases and cancelTracking() do nothing while tracking_ is false. A
 * handler may delete the control, so code that needs it after sendActions() checks a QPointer
 * first.
 */
#include "platform/ui/core/Control.h"

#include "platform/core/ActionHold.h"

#include <QMouseEvent>

namespace ui {

void Control::addAction(ControlEvent event, Handler handler)
{
    // An empty std::function is dropped here, because calling one in sendActions() would throw.
    if (handler)
        handlers_[event].push_back(std::make_shared<Handler>(std::move(handler)));
}

void Control::removeActions(ControlEvent event) { handlers_.erase(event); }

bool Control::hasActions(ControlEvent event) const
{
    auto it = handlers_.find(event);
    return it != handlers_.end() && !it->second.empty();
}

void Control::sendActions(ControlEvent event)
{
    auto it = handlers_.find(event);
    if (it == handlers_.end())
        return;
    // The copied list shares ownership of the handlers, so one that removes its own event's
    // actions is not destroyed while it runs. Handlers added meanwhile wait for the next send.
    const auto list = it->second; // a handler may add, remove or delete
    QPointer<Control> self(this);
    const platform::ActionHold::Acting acting(this); // what the action starts holds this control
    for (const auto& h : list) {
        (*h)();
        if (!self)
            return;
    }
}

void Control::setEnabled(bool enabled)
{
    if (enabled_ == enabled)
        return;
    enabled_ = enabled;
    stateChanged();
}

void Control::setSelected(bool selected)
{
    if (selected_ == selected)
        return;
    selected_ = selected;
    stateChanged();
}

void Control::setHighlighted(bool highlighted)
{
    if (highlighted_ == highlighted)
        return;
    highlighted_ = highlighted;
    stateChanged();
}

unsigned Control::state() const
{
    // The flags combine: a disabled, selected control gives 2 | 4 = 6.
    unsigned s = StateNormal;
    if (highlighted_)
        s |= StateHighlighted;
    if (!enabled_)
        s |= StateDisabled;
    if (selected_)
        s |= StateSelected;
    return s;
}

void Control::accessibilityActivate()
{
    if (!enabled_ || !isUserInteractionEnabled())
        return;
    QPointer<Control> self(this);
    platform::ActionHold::tap(this, [&] {
        sendActions(ControlEvent::TouchDown);
        if (!self)
            return;
        // The hook runs before the TouchUpInside handlers, so they see what a toggle control
        // changed in it.
        touchUpInside();
        if (!self)
            return;
        sendActions(ControlEvent::TouchUpInside);
    });
}

void Control::cancelTracking()
{
    if (!tracking_)
        return;
    // Cleared before the handlers run, so a cancel or release arriving from one of them returns at
    // once.
    tracking_ = false;
    inside_ = false;
    setHighlighted(false);
    sendActions(ControlEvent::TouchCancel);
}

void Control::mousePressEvent(QMouseEvent* event)
{
    if (!enabled_) {
        event->accept(); // a disabled control swallows the touch
        return;
    }
    event->accept();
    tracking_ = true;
    inside_ = true;
    View::mousePressEvent(event);
    event->accept();
    setHighlighted(true);
    sendActions(ControlEvent::TouchDown);
}

void Control::mouseMoveEvent(QMouseEvent* event)
{
    if (!tracking_)
        return;
    // With a slop of 70, a control 100 wide counts x from -70 to 170 as inside.
    const bool inside = QRectF(rect()).adjusted(-kTouchSlop, -kTouchSlop, kTouchSlop, kTouchSlop)
                            .contains(event->position());
    QPointer<Control> self(this);
    if (inside != inside_) {
        inside_ = inside;
        setHighlighted(inside);
        // A crossing sends Enter or Exit first, then the same move also sends the Inside or
        // Outside drag event below.
        sendActions(inside ? ControlEvent::TouchDragEnter : ControlEvent::TouchDragExit);
        if (!self)
            return;
    }
    sendActions(inside ? ControlEvent::TouchDragInside : ControlEvent::TouchDragOutside);
}

void Control::mouseReleaseEvent(QMouseEvent* event)
{
    if (!tracking_)
        return;
    tracking_ = false;
    setHighlighted(false);
    const bool inside = QRectF(rect()).adjusted(-kTouchSlop, -kTouchSlop, kTouchSlop, kTouchSlop)
                            .contains(event->position());
    QPointer<Control> self(this);
    View::mouseReleaseEvent(event);
    if (!self)
        return;
    if (!inside) {
        sendActions(ControlEvent::TouchUpOutside);
        return;
    }
    platform::ActionHold::tap(this, [&] {
        touchUpInside();
        if (self)
            sendActions(ControlEvent::TouchUpInside);
    });
}

} // namespace ui

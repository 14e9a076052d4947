#pragma once

#include "platform/ui/core/View.h"

#include <map>
#include <vector>

namespace ui {

enum class ControlEvent {
    TouchDown,
    TouchDownRepeat,
    TouchDragInside,
    TouchDragOutside,
    TouchDragEnter,
    TouchDragExit,
    TouchUpInside,
    TouchUpOutside,
    TouchCancel,
    ValueChanged,
    EditingDidBegin,
    EditingChanged,
    EditingDidEnd,
    EditingDidEndOnExit,
};

//! Control states; combine with |.
enum ControlState : unsigned { StateNormal = 0, StateHighlighted = 1, StateDisabled = 2, StateSelected = 4 };

//! A view that turns touches into control events (buttons, switches, fields).
//! Handlers run in the order they were added.
class Control : public View {
    Q_OBJECT
public:
    using View::View;
    using Handler = std::function<void()>;

    void addAction(ControlEvent event, Handler handler);
    //! Removes every handler of the event.
    void removeActions(ControlEvent event);
    bool hasActions(ControlEvent event) const;
    void sendActions(ControlEvent event);

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    unsigned state() const;
    bool isTracking() const { return tracking_; }
    bool isTouchInside() const { return inside_; }

    void accessibilityActivate() override;
    //! The touch was taken away (a scroll view took the drag over): TouchCancel.
    void cancelTracking();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    //! Hooks of the touch cycle; a tap ends in touchUpInside(), a toggle control acts there.
    virtual void touchUpInside() {}
    virtual void stateChanged() { update(); }
    //! Touches still count as inside this far beyond the bounds, as on the phone.
    static constexpr double kTouchSlop = 70;

private:
    std::map<ControlEvent, std::vector<std::shared_ptr<Handler>>> handlers_;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
    bool tracking_ = false;
    bool inside_ = false;
};

} // namespace ui

/*
 * Gives views the first-responder role on top of Keyboard, which holds the one current responder.
 * Becoming first asks the view's hooks, then takes the keyboard, then moves the Qt focus and
 * reports the start; resigning runs the matching steps with release().
 */
#include "platform/ui/Responder.h"

#include "platform/ui/Keyboard.h"

namespace ui {

ResponderView::~ResponderView()
{
    // Releases directly, because a subclass's editing hooks can no longer be called from this
    // destructor.
    if (Keyboard::firstResponder() == this)
        Keyboard::release(this);
}

bool ResponderView::becomeFirstResponder()
{
    if (isFirstResponder())
        return true;
    if (!canBecomeFirstResponder() || !shouldBeginEditing())
        return false;
    if (!Keyboard::take(this))
        return false;
    if (QWidget* w = focusTarget())
        w->setFocus(Qt::OtherFocusReason);
    didBeginEditing();
    return true;
}

bool ResponderView::resignFirstResponder()
{
    if (!isFirstResponder())
        return true;
    // A refusal here also makes Keyboard::take() fail for another view.
    if (!shouldEndEditing())
        return false;
    Keyboard::release(this);
    if (QWidget* w = focusTarget())
        w->clearFocus();
    didEndEditing();
    return true;
}

bool ResponderView::isFirstResponder() const { return Keyboard::firstResponder() == this; }

void ResponderView::setInputAccessoryView(View* view) { accessory_ = view; }

void ResponderView::setInputView(View* view) { inputView_ = view; }

void ResponderView::reloadInputViews()
{
    if (isFirstResponder())
        Keyboard::reload(this);
}

bool resignResponderWithin(QWidget* root)
{
    ResponderView* r = Keyboard::firstResponder();
    if (!r || !root)
        return false;
    // Starts at the responder itself, so it also counts when it is the root.
    for (const QWidget* w = r; w; w = w->parentWidget())
        if (w == root)
            return r->resignFirstResponder();
    return false;
}

} // namespace ui

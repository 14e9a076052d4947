#include "platform/ui/core/Responder.h"

#include "platform/ui/core/Keyboard.h"
#include "platform/ui/core/Responder_p.h"

namespace ui {

namespace {
//! Set while a resignation may not be refused.
bool forcing = false;
} // namespace

ResponderView::~ResponderView()
{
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
    const bool forced = forcing;
    if (!shouldEndEditing() && !forced)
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

bool resignResponderWithin(QWidget* root) { return resignResponderWithin(root, false); }

bool resignResponderWithin(QWidget* root, bool force)
{
    ResponderView* r = Keyboard::firstResponder();
    if (!r || !root)
        return false;
    for (const QWidget* w = r; w; w = w->parentWidget())
        if (w == root) {
            if (!force)
                return r->resignFirstResponder();
            resignForced(r);
            return true;
        }
    return false;
}

void resignForced(ResponderView* responder)
{
    if (!responder || !responder->isFirstResponder())
        return;
    const bool was = forcing;
    forcing = true;
    responder->resignFirstResponder();
    forcing = was;
}

} // namespace ui

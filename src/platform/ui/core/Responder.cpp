/*
 * Decides which view holds the keyboard. A ResponderView asks its own hooks first and then takes
 * or gives up the keyboard through Keyboard, which is the record of who is first responder. Two
 * flags shared across the file bend that path: `forcing` lets a resignation go through against a
 * refusing hook, and `returning` makes a field that does not show pass the keyboard on. Both are
 * set for a scope and then put back to their former value, so nested uses do not end an outer one
 * early.
 */
#include "platform/ui/core/Responder.h"

#include "platform/ui/core/Keyboard.h"
#include "platform/ui/core/Responder_p.h"

namespace ui {

namespace {
//! Set while a resignation may not be refused.
bool forcing = false;
//! Set while a field's return key is pressed.
bool returning = false;

//! The first field after `from` in its window's order of views that shows
//! and can take the keyboard.
ResponderView* nextShownResponder(ResponderView* from)
{
    const QList<ResponderView*> all = from->window()->findChildren<ResponderView*>();
    // When `from` is itself the window it is not among the children: indexOf gives -1, i starts at
    // 0 and the loop does not run. The search does not wrap round to the fields before `from`.
    for (qsizetype i = all.indexOf(from) + 1; i > 0 && i < all.size(); ++i)
        if (showsInWindow(all[i]) && all[i]->canBecomeFirstResponder())
            return all[i];
    return nullptr;
}
} // namespace

bool showsInWindow(const QWidget* w)
{
    // The loop stops at the widget without a parent, so a hidden top-level window is not looked
    // at; a null `w` counts as showing.
    for (; w && w->parentWidget(); w = w->parentWidget()) {
        const auto* v = qobject_cast<const View*>(w);
        // A view's own hidden flag: a view being moved to another superview is
        // hidden by Qt for a moment but not in the phone's sense.
        if (v ? v->isHiddenView() : w->isHidden())
            return false;
    }
    return true;
}

ReturnKeyPress::ReturnKeyPress() : was_(returning) { returning = true; }

ReturnKeyPress::~ReturnKeyPress() { returning = was_; }

bool ReturnKeyPress::active() { return returning; }

ResponderView::~ResponderView()
{
    // Releases directly instead of resigning: the subclass part is already destroyed here, so its
    // end-of-editing hooks could not run.
    if (Keyboard::firstResponder() == this)
        Keyboard::release(this);
}

bool ResponderView::becomeFirstResponder()
{
    if (isFirstResponder())
        return true;
    if (returning && !showsInWindow(this)) {
        // True here means that the next field took the keyboard, not this one.
        if (ResponderView* next = nextShownResponder(this))
            return next->becomeFirstResponder();
        // An ordinary resignation, so the field being edited may still refuse and keep the
        // keyboard.
        if (ResponderView* editing = Keyboard::firstResponder())
            editing->resignFirstResponder();
        return false;
    }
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
    // The hook stands first in the test so that it runs in a forced resignation too.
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
    // Climbs from the responder itself, so a `root` that is the responder counts as holding it.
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

QString spokenPictureName(const QString& imageName)
{
    static const QStringList extensions{QStringLiteral(".png"), QStringLiteral(".jpg"), QStringLiteral(".jpeg"),
                                        QStringLiteral(".gif"), QStringLiteral(".svg")};
    // One extension is taken off, whatever its case: "back.PNG" gives "back", "a.png.jpg" gives
    // "a.png".
    for (const QString& extension : extensions)
        if (imageName.endsWith(extension, Qt::CaseInsensitive))
            return imageName.chopped(extension.size());
    return imageName;
}

} // namespace ui

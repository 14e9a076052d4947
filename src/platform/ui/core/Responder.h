#pragma once

#include "platform/ui/core/View.h"

namespace ui {

//! The kind of return key the keyboard shows while a field edits.
enum class ReturnKeyType { Default, Go, Next, Done, Search, Send };

//! A field's return key kind, set as a plain value (`field->returnKeyType =
//! ReturnKeyType::Next`): a kind set while the field edits retitles the drawn
//! return key at once.
class ReturnKeyKind {
public:
    ReturnKeyKind(ReturnKeyType kind = ReturnKeyType::Default) : kind_(kind) {}
    ReturnKeyKind(const ReturnKeyKind&) = default;
    ReturnKeyKind& operator=(const ReturnKeyKind& other) { return *this = other.kind_; }
    ReturnKeyKind& operator=(ReturnKeyType kind);
    operator ReturnKeyType() const { return kind_; }

private:
    ReturnKeyType kind_;
};

//! A view that can take the keyboard (text fields, text views). One at a time is
//! the first responder; becoming it shows the simulated keyboard, resigning
//! hides it (see Keyboard).
class ResponderView : public View {
    Q_OBJECT
public:
    using View::View;
    ~ResponderView() override;
    virtual bool canBecomeFirstResponder() const { return isEnabled() && isUserInteractionEnabled(); }
    //! Takes the keyboard; false when refused (a should-begin hook said no).
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;
    //! A view laid above the keyboard while this view is first responder.
    void setInputAccessoryView(View* view);
    View* inputAccessoryView() const { return accessory_; }
    //! A view shown in the keyboard's place (at its own height) while this view
    //! is first responder; null for the keys. The view stays its owner's: the
    //! keyboard only lends it a place. Takes effect on the next
    //! becomeFirstResponder() or reloadInputViews().
    void setInputView(View* view);
    View* inputView() const { return inputView_; }
    //! Shows the current input view and accessory view now, when this view is
    //! the first responder (the keyboard then posts its frame change).
    void reloadInputViews();
    //! The keyboard's return key, pressed while this view edits.
    virtual void returnKeyPressed() {}
    //! The kind of return key the keyboard shows while this view edits.
    virtual ReturnKeyType returnKeyKind() const { return ReturnKeyType::Default; }

protected:
    //! Hooks for subclasses: asked before taking/giving up the keyboard, told after.
    virtual bool shouldBeginEditing() { return true; }
    virtual bool shouldEndEditing() { return true; }
    virtual void didBeginEditing() {}
    virtual void didEndEditing() {}
    //! The Qt widget that holds keyboard focus while editing.
    virtual QWidget* focusTarget() { return this; }

private:
    friend class Keyboard;
    QPointer<View> accessory_;
    QPointer<View> inputView_;
};

//! Makes the first responder resign when it lies within `root`; true when one did.
bool resignResponderWithin(QWidget* root);

} // namespace ui

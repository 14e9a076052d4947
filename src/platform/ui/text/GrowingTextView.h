#pragma once

#include "platform/ui/text/TextField.h"
#include "platform/ui/text/TextView.h"
#include "platform/ui/core/View.h"
#include "platform/ui/core/Weak.h"

namespace ui {

class GrowingTextView;

//! What a growing text view tells its delegate; every operation is optional.
class GrowingTextViewDelegate : public WeakTarget {
public:
    virtual bool growingTextViewShouldBeginEditing(GrowingTextView&) { return true; }
    virtual void growingTextViewDidBeginEditing(GrowingTextView&) {}
    virtual void growingTextViewDidEndEditing(GrowingTextView&) {}
    virtual void growingTextViewDidChange(GrowingTextView&) {}
    //! Return was typed. True: the delegate took it, and no new line goes into the text.
    virtual bool growingTextViewShouldReturn(GrowingTextView&) { return false; }
    //! Before the view takes a new height (its top stays where it is).
    virtual void growingTextViewWillChangeHeight(GrowingTextView&, double height) {}
    virtual void growingTextViewDidChangeHeight(GrowingTextView&, double height) {}
};

//! A text view that grows with its text from a minimum to a maximum number of
//! lines, keeping its top edge, and scrolls its text beyond the maximum.
//! Its text is edited in internalTextView(), which takes the keyboard.
class GrowingTextView : public View {
    Q_OBJECT
public:
    explicit GrowingTextView(const Rect& frame, QWidget* parent = nullptr);
    ~GrowingTextView() override;

    TextView* internalTextView() const { return internal_; }
    void setDelegate(GrowingTextViewDelegate* delegate) { delegate_ = delegate; }
    GrowingTextViewDelegate* delegate() const { return delegate_.get(); }

    int minNumberOfLines() const { return minLines_; }
    int maxNumberOfLines() const { return maxLines_; }
    void setMinNumberOfLines(int lines);
    void setMaxNumberOfLines(int lines);
    //! Heights of the fewest and the most lines, insets included.
    double minHeight() const { return heightForLines(minLines_); }
    double maxHeight() const { return heightForLines(maxLines_); }

    QString text() const;
    //! Sets the text and fits the height to it.
    void setText(const QString& text);
    QFont font() const;
    void setFont(const QFont& font);
    //! Space between this view's edges and the text view inside.
    void setContentInset(const EdgeInsets& insets);
    EdgeInsets contentInset() const { return contentInset_; }
    //! The keyboard's Return key title; Return itself goes to the delegate.
    ReturnKeyKind returnKeyType = ReturnKeyType::Default;

    bool becomeFirstResponder() { return internal_->becomeFirstResponder(); }
    bool resignFirstResponder() { return internal_->resignFirstResponder(); }
    bool isFirstResponder() const { return internal_->isFirstResponder(); }

    //! Fits the height to the text now (after a change of width, font or lines).
    void refreshHeight();

protected:
    void layoutSubviews() override;

private:
    double heightForLines(int lines) const;
    TextView* internal_ = nullptr;
    Weak<GrowingTextViewDelegate> delegate_;
    int minLines_ = 1;
    int maxLines_ = 3;
    EdgeInsets contentInset_;
    bool fitting_ = false;
};

} // namespace ui

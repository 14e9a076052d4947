/*
 * Fits a view's height to the text of an inner text view, between the heights of a minimum and a
 * maximum number of lines. Edits, new text, a new font, other line limits and other insets lead to
 * refreshHeight(), which measures, clamps and resizes, telling the delegate before and after.
 */
#include "platform/ui/text/GrowingTextView.h"

#include "platform/ui/core/Font.h"

#include <algorithm>
#include <cmath>

namespace ui {

namespace {
// The text view's own space around its text (its container inset).
const EdgeInsets kTextInset{8, 5, 8, 5};
} // namespace

GrowingTextView::GrowingTextView(const Rect& frame, QWidget* parent) : View(frame, parent)
{
    internal_ = new TextView(Rect(0, 0, frame.width(), frame.height()));
    internal_->setTextContainerInset(kTextInset);
    internal_->setBackgroundColor(Colors::clear());
    addSubview(internal_);
    internal_->shouldBeginEditingHook = [this] {
        return !delegate_ || delegate_->growingTextViewShouldBeginEditing(*this);
    };
    internal_->didBeginEditingHook = [this] {
        if (delegate_)
            delegate_->growingTextViewDidBeginEditing(*this);
    };
    internal_->didEndEditingHook = [this] {
        if (delegate_)
            delegate_->growingTextViewDidEndEditing(*this);
    };
    internal_->shouldChangeText = [this](int, int, const QString& replacement) {
        // Only a replacement that is exactly one newline counts as Return; a longer text with line
        // breaks in it goes in unasked.
        if (replacement == QLatin1String("\n") && delegate_ && delegate_->growingTextViewShouldReturn(*this))
            return false;
        return true;
    };
    internal_->didChange = [this] {
        refreshHeight();
        if (delegate_)
            delegate_->growingTextViewDidChange(*this);
    };
    refreshHeight();
}

GrowingTextView::~GrowingTextView()
{
    // The hooks capture this object and the inner view is not deleted here, so a late call would
    // reach members already destroyed.
    internal_->shouldBeginEditingHook = nullptr;
    internal_->didBeginEditingHook = nullptr;
    internal_->didEndEditingHook = nullptr;
    internal_->shouldChangeText = nullptr;
    internal_->didChange = nullptr;
}

double GrowingTextView::heightForLines(int lines) const
{
    // Measured as the text view measures its text: `lines` empty lines.
    const QString text(std::max(1, lines) - 1, QLatin1Char('\n'));
    // Three lines are measured as two newlines; zero or fewer count as one line.
    return std::ceil(TextView::heightForText(text, internal_->font(), std::max(1.0, internal_->width()), kTextInset)
                     + contentInset_.top + contentInset_.bottom);
}

void GrowingTextView::setMinNumberOfLines(int lines)
{
    // The limit set last wins and moves the other: with 1 to 3 lines, a minimum of 5 gives 5 to 5.
    // std::clamp in refreshHeight() needs this order.
    minLines_ = std::max(1, lines);
    maxLines_ = std::max(maxLines_, minLines_);
    refreshHeight();
}

void GrowingTextView::setMaxNumberOfLines(int lines)
{
    maxLines_ = std::max(1, lines);
    minLines_ = std::min(minLines_, maxLines_);
    refreshHeight();
}

QString GrowingTextView::text() const { return internal_->text(); }

void GrowingTextView::setText(const QString& text)
{
    internal_->setText(text);
    refreshHeight();
}

QFont GrowingTextView::font() const { return internal_->font(); }

void GrowingTextView::setFont(const QFont& font)
{
    internal_->setFont(font);
    refreshHeight();
}

void GrowingTextView::setContentInset(const EdgeInsets& insets)
{
    contentInset_ = insets;
    // Laid out first, because the line heights are measured at the inner view's width and
    // refreshHeight() skips the layout when the height stays.
    layoutSubviews();
    refreshHeight();
}

void GrowingTextView::refreshHeight()
{
    // Resizing and the delegate's "will change" call can lead back here; the outer call finishes
    // the job.
    if (fitting_)
        return;
    const double textWidth = std::max(1.0, width() - contentInset_.left - contentInset_.right);
    const double wanted = std::ceil(internal_->heightThatFits(textWidth) + contentInset_.top + contentInset_.bottom);
    const double fitted = std::clamp(wanted, minHeight(), maxHeight());
    // Decided on the unclamped height, before the early return: wanted 90 with a maximum of 70
    // scrolls, even if the view is 70 high already.
    internal_->setScrollEnabled(wanted > maxHeight());
    if (std::abs(fitted - height()) < 0.5)
        return;
    fitting_ = true;
    if (delegate_)
        delegate_->growingTextViewWillChangeHeight(*this, fitted);
    Rect f = frame();
    f.setHeight(fitted);
    setFrame(f);
    layoutSubviews();
    fitting_ = false;
    if (delegate_)
        delegate_->growingTextViewDidChangeHeight(*this, fitted);
}

void GrowingTextView::layoutSubviews()
{
    internal_->setFrame(Rect(contentInset_.left, contentInset_.top,
                             std::max(0.0, width() - contentInset_.left - contentInset_.right),
                             std::max(0.0, height() - contentInset_.top - contentInset_.bottom)));
}

} // namespace ui

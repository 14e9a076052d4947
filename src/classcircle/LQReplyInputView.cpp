/*
 * Runs a reply bar that grows with its text and rides on top of the keyboard. Keyboard
 * notifications store the height and the animation values, and beganEditing() and endedEditing()
 * use them to lift and lower the bar, with lifted_ recording how far it is up. Each text change
 * refits the height while the bottom edge stays put. Sending hands the text to the delegate and
 * then closes the bar through disappear(), which tells the delegate last because the owner may
 * free the bar there.
 */
#include "classcircle/LQReplyInputView.h"

#include "platform/core/Bundle.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/core/Gesture.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/core/Keyboard.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/text/TextField.h"
#include "platform/ui/text/TextView.h"

#include <cmath>

namespace classcircle {

namespace {

double screenWidth() { return platform::Device::screenSize().width(); }

} // namespace

// Rounds up, so that a fraction of a point never cuts off the text.
ui::Size ReplyTextMeasure::sizeForFont(const QString& text, const QFont& font)
{
    return ui::Size(std::ceil(ui::Text::widthWithFont(text, font)), std::ceil(QFontMetricsF(font).height()));
}

ui::Size ReplyTextMeasure::sizeForFont(const QString& text, const QFont& font, const ui::Size& constraint)
{
    // An empty text measures as one line, as the one-line measure does.
    const ui::Size size = ui::Text::sizeWithFont(text.isEmpty() ? QStringLiteral(" ") : text, font, constraint,
                                                 ui::LineBreakMode::WordWrap, 0);
    // Rounded up after clipping to the constraint, so a longer text reports no more than the space
    // it was given.
    return ui::Size(std::ceil(std::min(size.width(), constraint.width())),
                    std::ceil(std::min(size.height(), constraint.height())));
}

LQReplyInputView::LQReplyInputView(const ui::Rect& frame, ui::View* aboveView)
    : ui::View(frame)
{
    // The dimming layer covers the whole view the bar lies over.
    if (aboveView) {
        // A child of aboveView and not of the bar, so the destructor has to remove it. It stays
        // hidden until showCommentView().
        tapView_ = new ui::View(aboveView->bounds(), aboveView);
        tapView_->setBackgroundColor(Qt::black);
        tapView_->setHidden(true);
        tapView_->setUserInteractionEnabled(true);
        tapView_->addGestureRecognizer(new ui::TapGestureRecognizer([this](ui::GestureRecognizer&) { disappear(); }));
    }
    setBackgroundColor(Qt::white);
    background_ = new ui::ImageView(bounds(), this);
    background_->setBackgroundColor(Qt::transparent);
    topLine_ = new ui::View(ui::Rect(0, 0, frame.width(), 1), this);
    topLine_->setBackgroundColor(QColor(227, 227, 229));

    textView_ = new ui::TextView(ui::Rect(5, kTopGap, screenWidth() - 75, 26), this);
    textView_->setFont(ui::Font::systemFont(15));
    textView_->setBackgroundColor(Qt::transparent);
    textView_->setTextContainerInset(ui::EdgeInsets{4, 3, 0, 5});
    // A disabled text field that serves as the rounded frame around the text view. It takes no
    // touches, so taps reach the text view.
    border_ = new ui::TextField(ui::Rect(), this);
    border_->setBorderStyle(ui::TextBorderStyle::RoundedRect);
    border_->setEnabled(false);
    border_->setUserInteractionEnabled(false);
    // Each lower() sends a view to the very bottom, so the order of these two calls leaves the
    // background lowest and the border just above it, both under the text.
    border_->lower();
    background_->lower();

    placeholder_ = new ui::Label(QStringLiteral("评论..."), ui::Rect(8, kTopGap + 2, 230, 20), this);
    placeholder_->setFont(ui::Font::systemFont(15));
    placeholder_->setTextColor(QColor(170, 170, 170));
    placeholder_->setBackgroundColor(Qt::transparent);

    send_ = new ui::Button(ui::Rect(), this);
    send_->setTitle(QStringLiteral("发表"));
    send_->setTitleColor(Qt::white);
    send_->setFont(ui::Font::systemFont(15));
    send_->setBackgroundImage(ui::Image::named(QStringLiteral("button_send_comment.png")).stretchable(3, 22));
    send_->addAction(ui::ControlEvent::TouchUpInside, [this] { sendButtonPressed(); });

    textView_->shouldChangeText = [this](int position, int length, const QString& replacement) {
        // Refusing the change keeps the line break out of the text. The press is delayed by 0.1
        // seconds, and the guarded pointer covers a bar that goes away in the meantime.
        if (replacement == QLatin1String("\n")) {
            // Return presses the send button, under the rule of its taps: while
            // what it set going lasts, a second Return sends nothing.
            QPointer<ui::Button> send(send_);
            platform::MainQueue::after(0.1, [send] {
                if (send)
                    send->accessibilityActivate();
            });
            return false;
        }
        // Makes room before the new text is in place, measuring as if it were added at the end.
        // didChange fits the bar again to the actual text. Deletions have an empty replacement and
        // wait for that second fit.
        if (position < 140 && position + length <= 140 && !replacement.isEmpty())
            adjustTextInputHeightForText(text() + replacement, true);
        return true;
    };
    textView_->didChange = [this] {
        updatePlaceholder();
        fitText();
    };
    textView_->didBeginEditingHook = [this] { beganEditing(); };
    // endedEditing() lowers the bar only while the flag is set, so the flag must be cleared after
    // it.
    textView_->didEndEditingHook = [this] {
        endedEditing();
        autoResizeOnKeyboardVisibilityChanged = false;
    };

    auto& center = platform::NotificationCenter::defaultCenter();
    // Stores the height before the keyboard is up, so that beganEditing() has it to lift by.
    center.addObserver(this, ui::Keyboard::WillShowNotification, [this](const platform::Notification& n) {
        autoResizeOnKeyboardVisibilityChanged = true;
        updateKeyboardProperties(n.userInfo);
    });
    center.addObserver(this, ui::Keyboard::WillHideNotification,
                       [this](const platform::Notification& n) { updateKeyboardProperties(n.userInfo); });
    // Covers a keyboard that appears while the text view already has the focus. A repeated call
    // moves the bar by the difference alone.
    center.addObserver(this, ui::Keyboard::DidShowNotification, [this](const platform::Notification&) {
        if (textView_->isFirstResponder())
            beganEditing();
    });

    // Sets the starting height without animation. Showing comes last, because it may take the
    // focus and lift the bar, which needs the subviews and observers above.
    adjustTextInputHeightForText(QString(), false);
    layoutSubviews();
    showCommentView();
}

LQReplyInputView::~LQReplyInputView()
{
    // The observers capture this, so they must not outlive the bar.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (tapView_)
        tapView_->removeFromSuperviewAndDelete();
}

// Takes the text view's top and height as they are and derives the rest from them. On a 375-point
// screen the text runs from 5 to 305 and the button from 310 to 365. These widths follow the
// screen, not the bar.
void LQReplyInputView::layoutSubviews()
{
    const double W = screenWidth();
    topLine_->setFrame(ui::Rect(0, 0, width(), 1));
    background_->setFrame(bounds());
    const ui::Rect t = textView_->frame();
    textView_->setFrame(ui::Rect(5, t.y(), W - 75, t.height()));
    border_->setFrame(ui::Rect(5, t.y(), W - 75, t.height() + 3));
    placeholder_->setFrame(ui::Rect(8, kTopGap + 2, 230, 20));
    send_->setFrame(ui::Rect(W - 65, t.y(), 55, 27));
}

QString LQReplyInputView::text() const { return textView_->text(); }

// Takes the same steps as didChange, so text set by code hides the placeholder and resizes the bar
// as typing does.
void LQReplyInputView::setText(const QString& text)
{
    textView_->setText(text);
    updatePlaceholder();
    fitText();
}

void LQReplyInputView::setPlaceholder(const QString& text) { placeholder_->setText(text); }

void LQReplyInputView::updatePlaceholder() { placeholder_->setHidden(!text().isEmpty()); }

void LQReplyInputView::fitText() { adjustTextInputHeightForText(text(), true); }

// Compares the text's height on one line with its wrapped height. If they are equal the bar takes
// its standard height; otherwise it takes the wrapped height plus 24, up to 78. A wrapped height
// of 36 gives a bar of 60 and a text view of 42.
void LQReplyInputView::adjustTextInputHeightForText(const QString& text, bool animated)
{
    const QFont font = textView_->font();
    const int oneLine = int(ReplyTextMeasure::sizeForFont(text, font).height());
    const int wrapped = int(ReplyTextMeasure::sizeForFont(text, font, ui::Size(textView_->width() - 16, 170)).height());
    double H = wrapped == oneLine ? kInputHeightWithShadow : wrapped + 24;
    H = std::min(H, 78.0);
    const ui::Rect f = frame();
    // Moves the top up by what the height gains, so the bottom edge stays on the keyboard. A bar
    // at 500 with height 44 that grows to 60 starts at 484, and its bottom remains at 544.
    const ui::Rect target(f.x(), f.y() - std::floor(H - f.height()), f.width(), H);
    // Captures its values by copy, so it does not depend on this function's locals if the
    // animation runs it later.
    auto apply = [this, target, H] {
        setFrame(target);
        background_->setFrame(ui::Rect(0, 0, target.width(), H));
        const ui::Rect t = textView_->frame();
        textView_->setFrame(ui::Rect(t.x(), kTopGap, t.width(), std::min(H - 18, 60.0)));
        // Must follow the text view's new frame, from which the border and the button are placed.
        layoutSubviews();
    };
    if (animated)
        ui::View::animate(0.1, apply);
    else
        apply();
}

// Each value is taken only if the notification carries it; a missing one leaves the last known
// value in place.
void LQReplyInputView::updateKeyboardProperties(const QVariantMap& info)
{
    const QVariant duration = info.value(ui::Keyboard::AnimationDurationUserInfoKey);
    if (duration.canConvert<double>() && duration.isValid())
        keyboardAnimationDuration = duration.toDouble();
    const QVariant curve = info.value(ui::Keyboard::AnimationCurveUserInfoKey);
    if (curve.isValid())
        keyboardAnimationCurve = curve.toInt();
    const QVariant end = info.value(ui::Keyboard::FrameEndUserInfoKey);
    if (end.canConvert<ui::Rect>())
        keyboardHeight = end.value<ui::Rect>().height();
}

void LQReplyInputView::beganEditing()
{
    if (!autoResizeOnKeyboardVisibilityChanged)
        return;
    // Moves by the difference from the present lift. A keyboard of 216 lifts the bar by 216; if it
    // grows to 252 the bar rises 36 more, and a second call at the same height moves nothing.
    const double by = keyboardHeight - lifted_;
    lifted_ = keyboardHeight;
    // The raw options hold the curve from bit 16 up, as in UIKit, hence the shift.
    ui::View::animate(keyboardAnimationDuration, 0, ui::AnimationOptions::fromRaw(unsigned(keyboardAnimationCurve) << 16),
                      [this, by] { setFrame(frame().translated(0, -by)); });
    fitText();
}

void LQReplyInputView::endedEditing()
{
    // Clearing lifted_ makes a second call harmless. That matters because disappear() calls this
    // itself, and resigning the focus can call it again through the editing hook.
    if (autoResizeOnKeyboardVisibilityChanged && lifted_ != 0) {
        const double by = lifted_;
        lifted_ = 0;
        ui::View::animate(keyboardAnimationDuration, 0,
                          ui::AnimationOptions::fromRaw(unsigned(keyboardAnimationCurve) << 16),
                          [this, by] { setFrame(frame().translated(0, by)); });
        fitText();
    }
    updatePlaceholder();
}

void LQReplyInputView::showCommentView()
{
    setHidden(false);
    if (tapView_) {
        tapView_->setHidden(false);
        tapView_->setAlpha(0.6);
        // Raised before the bar is, so that the bar ends up on top.
        tapView_->raise();
    }
    // Only the screen above the bar is dimmed: the bar stays over its layer,
    // so its text and send button take their taps.
    raise();
    // Must be set before the text view takes the focus, since beganEditing() returns at once
    // without it.
    autoResizeOnKeyboardVisibilityChanged = true;
    // As on the phone, a view off the window cannot take the keyboard: a bar
    // made before its owner adds it is shown again once it stands there.
    if (!parentWidget() || !isVisible())
        return;
    textView_->becomeFirstResponder();
    // Lifts the bar with the last known keyboard height; the shown notification corrects the lift
    // if that height has changed.
    beganEditing();
}

void LQReplyInputView::disappear()
{
    // Comes before the flag is cleared, or the bar would stay lifted.
    endedEditing();
    setHidden(true);
    if (tapView_) {
        tapView_->setHidden(true);
        tapView_->setAlpha(1);
    }
    autoResizeOnKeyboardVisibilityChanged = false;
    textView_->resignFirstResponder();
    // Last step, because the owner may delete the bar here. Nothing after it may use a member.
    if (InputDelegate* owner = delegate.get())
        owner->destorySelf();
}

// Passes the request to the text view, which holds the focus on the bar's behalf, and answers
// false when it has none.
bool LQReplyInputView::resignFirstResponder()
{
    if (textView_->isFirstResponder())
        return textView_->resignFirstResponder();
    return false;
}

void LQReplyInputView::sendButtonPressed()
{
    const QString typed = text();
    // Only an empty text is held back; one made of spaces is sent.
    if (typed.isEmpty())
        return;
    // The owner may delete the bar while it handles the reply, so the bar closes itself only if it
    // still exists.
    QPointer<LQReplyInputView> self(this);
    if (InputDelegate* owner = delegate.get())
        owner->LQReplyInputWithReply(typed, replyTag);
    if (self)
        self->disappear();
}

} // namespace classcircle

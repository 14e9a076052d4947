/*
 * Builds an alert panel with one text field and controls what may be typed into it. The factories
 * all end in the constructor, which adds the field below the base panel's content. A return
 * callback, a length cap or a character set installs the field's hooks, and these lead back into
 * shouldChangeCharacters() and textFieldShouldReturn(). show() registers for the keyboard
 * notification before it focuses the field, so that keyboardWillShow() can lift the panel in time.
 * observing_ keeps registration and removal paired across show(), dismissal and destruction.
 */
#include "foundation/alerts/BlockTextPromptAlertView.h"

#include "platform/core/RunLoop.h"
#include "platform/ui/core/Keyboard.h"
#include "platform/ui/core/PhoneWindow.h"
#include "foundation/hud/TimedText.h"
#include "platform/ui/overlays/ProgressOverlay.h"
#include "platform/ui/text/TextField.h"

#include <algorithm>

BlockTextPromptAlertView::BlockTextPromptAlertView(const QString& title, const QString& message,
                                                   const QString& defaultText, ReturnCallback block)
    : BackdropAlertView(title, message), callBack_(std::move(block))
{
    // The inherited height is the running layout offset, so the field starts where the content so
    // far ends. It keeps 12 points free on each side: a view 284 wide gives a field 260 wide.
    textField_ = new ui::TextField(ui::Rect(12, height, view()->width() - 24, 31), view());
    textField_->setBorderStyle(ui::TextBorderStyle::RoundedRect);
    textField_->setTextAlignment(ui::TextAlignment::Center);
    textField_->setClearButtonMode(ui::TextFieldViewMode::Always);
    // Only a null string is skipped; an empty one is still set as the text.
    if (!defaultText.isNull())
        textField_->setText(defaultText);
    // Without a callback the field has no hooks until setMaxLength() or setAllowableCharacters()
    // installs them.
    if (callBack_)
        becomeFieldDelegate();
    // 31 points for the field and 5 for the gap below it, so the next thing placed at height does
    // not overlap it.
    height += 36;
}

BlockTextPromptAlertView::~BlockTextPromptAlertView()
{
    // Covers a prompt destroyed without being dismissed: the observer captures this and must not
    // outlive it.
    callBack_ = nullptr;
    if (observing_)
        platform::NotificationCenter::defaultCenter().removeObserver(this);
}

// Both hooks are plain assignments, so calling this again from another setter replaces them with
// equal ones. They read maxLength_, allowed_ and callBack_ when they run, so the setters may be
// called in any order.
void BlockTextPromptAlertView::becomeFieldDelegate()
{
    textField_->shouldChangeCharacters = [this](int position, int length, const QString& replacement) {
        return shouldChangeCharacters(position, length, replacement);
    };
    textField_->shouldReturn = [this] { return textFieldShouldReturn(); };
}

BlockTextPromptAlertView* BlockTextPromptAlertView::promptWithTitle(const QString& title, const QString& message,
                                                                    const QString& defaultText)
{
    return new BlockTextPromptAlertView(title, message, defaultText, {});
}

BlockTextPromptAlertView* BlockTextPromptAlertView::promptWithTitle(const QString& title, const QString& message,
                                                                    const QString& defaultText, ReturnCallback block)
{
    return new BlockTextPromptAlertView(title, message, defaultText, std::move(block));
}

BlockTextPromptAlertView* BlockTextPromptAlertView::promptWithTitle(const QString& title, const QString& message,
                                                                    ui::TextField** textField)
{
    return promptWithTitle(title, message, textField, ReturnCallback{});
}

BlockTextPromptAlertView* BlockTextPromptAlertView::promptWithTitle(const QString& title, const QString& message,
                                                                    ui::TextField** textField, ReturnCallback block)
{
    auto* prompt = new BlockTextPromptAlertView(title, message, QString(), std::move(block));
    // The out parameter is optional. The pointer it receives is the prompt's own field, not a new
    // one for the caller to free.
    if (textField)
        *textField = prompt->textField();
    return prompt;
}

BlockTextPromptAlertView* BlockTextPromptAlertView::promptWithTitle(const QString& title, const QString& message,
                                                                    ui::TextField** textField,
                                                                    const QString& defaultText, ReturnCallback block)
{
    auto* prompt = promptWithTitle(title, message, textField, std::move(block));
    // The field is built with no text and filled afterwards, so here the default text is set even
    // when it is null.
    prompt->textField()->setText(defaultText);
    return prompt;
}

void BlockTextPromptAlertView::setMaxLength(qint64 length)
{
    // Zero or a negative length means no cap, since the filter tests for a value above zero.
    maxLength_ = length;
    becomeFieldDelegate();
}

void BlockTextPromptAlertView::setAllowableCharacters(const QString& characters)
{
    // Duplicates collapse in the set. An empty string still gives allowed_ a value, an empty set,
    // which refuses every inserted character but lets deletions through.
    QSet<QChar> set;
    for (QChar c : characters)
        set.insert(c);
    allowed_ = set;
    becomeFieldDelegate();
}

void BlockTextPromptAlertView::show()
{
    // Showing the prompt again while it is observed must not register a second observer.
    if (!observing_) {
        observing_ = true;
        platform::NotificationCenter::defaultCenter().addObserver(
            this, ui::Keyboard::WillShowNotification, [this](const platform::Notification& n) { keyboardWillShow(n); });
    }
    BackdropAlertView::show();
    // The prompt may be gone before the half second is over; the guarded pointer then reads null
    // and the focus is skipped.
    QPointer<ui::TextField> field = textField_;
    platform::MainQueue::after(0.5, [field] {
        if (field)
            field->becomeFirstResponder();
    });
}

void BlockTextPromptAlertView::keyboardWillShow(const platform::Notification& notification)
{
    if (!view())
        return;
    const ui::Rect keyboard = notification.userInfo.value(ui::Keyboard::FrameBeginUserInfoKey).value<ui::Rect>();
    // When the notification carries no usable frame, its height is not above zero and the standard
    // keyboard height stands in.
    const double keyboardHeight = keyboard.height() > 0 ? keyboard.height() : ui::Keyboard::kHeight;
    const double screenHeight = ui::PhoneWindow::shared().screenSize().height();
    ui::View* panel = view();
    // A panel that already ends above the keyboard stays where it is.
    if (panel->y() + panel->height() <= screenHeight - keyboardHeight)
        return;
    // Puts the panel's bottom edge on the keyboard's top. With a screen of 568, a keyboard of 216
    // and a panel of 180, y becomes 172; a panel taller than the free 352 is held at 0 so that its
    // top stays on screen.
    const double y = std::max(0.0, screenHeight - keyboardHeight - panel->height());
    ui::AnimationOptions options;
    options.curve = ui::AnimationCurve::EaseOut;
    QPointer<ui::View> target = panel;
    ui::View::animate(0.3, 0, options, [target, y] {
        if (target) {
            ui::Rect f = target->frame();
            f.moveTop(y);
            target->setFrame(f);
        }
    });
}

bool BlockTextPromptAlertView::shouldChangeCharacters(int position, int length, const QString& replacement)
{
    const QString language = ui::Keyboard::primaryLanguage();
    // A null language is treated like the emoji keyboard. The test looks at the active keyboard,
    // not at the replacement, and comes before the other limits.
    if (language.isNull() || language == QLatin1String("emoji")) {
        foundation::showTimedText(view(), QStringLiteral("不支持输入表情符号"), 3.0);
        return false;
    }
    if (maxLength_ > 0) {
        // Length after the edit, in UTF-16 units, so a surrogate pair counts as two. With a cap of
        // 10 and 9 units present, replacing 2 by 3 gives 10 and passes; inserting 2 gives 11 and
        // is refused.
        const qint64 newLength = qint64(textField_->text().size()) + replacement.size() - length;
        if (newLength > maxLength_)
            return false;
    }
    // Only the incoming characters are checked, so a deletion passes and text set from code is not
    // examined.
    if (allowed_)
        for (QChar c : replacement)
            if (!allowed_->contains(c))
                return false;
    return true;
}

bool BlockTextPromptAlertView::textFieldShouldReturn()
{
    return callBack_ ? callBack_(*this) : false;
}

void BlockTextPromptAlertView::dismissWithClickedButtonIndex(int index, bool animated)
{
    BackdropAlertView::dismissWithClickedButtonIndex(index, animated);
    // Clearing the flag makes a second dismissal harmless here and lets a later show() register
    // again.
    if (observing_) {
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        observing_ = false;
    }
}

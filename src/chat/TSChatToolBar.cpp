/*
 * Runs a chat input bar pinned to the bottom of its owner's view, with text entry, a hold-to-talk
 * mode and a panel that can take the keyboard's place. The constructor builds the controls, then
 * asks the delegate for the panel, the message table and the recording overlay. Button and text
 * view callbacks change the bar's own state and report to the delegate where there is one.
 * Keyboard notifications move the bar and scroll the table with it, and tableLift_ remembers how
 * much of that scroll is already applied.
 */
#include "chat/TSChatToolBar.h"

#include "platform/core/NotificationCenter.h"
#include "platform/core/Strings.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/core/Keyboard.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/screens/ViewController.h"

#include <algorithm>

namespace chat {

namespace {

const QString kHoldToTalk = QStringLiteral("按住说话");
const QString kReleaseToSend = QStringLiteral("松开发送");

double durationOf(const platform::Notification& n)
{
    // An entry that is missing or not numeric converts to 0, so the frame change then runs with
    // zero duration.
    return n.userInfo.value(ui::Keyboard::AnimationDurationUserInfoKey).toDouble();
}

} // namespace

// The owner doubles as the delegate only if it also implements TSChatToolBarDelegate; otherwise
// the cast gives null, which is why callbacks test delegate() before using it. With no owner the
// bar keeps the screen width and is added to no view.
TSChatToolBar::TSChatToolBar(ui::ViewController* owner)
    : ui::View(ui::Rect(0, 0, ui::PhoneWindow::shared().screenSize().width(), kHeight)),
      owner_(owner),
      delegate_(dynamic_cast<TSChatToolBarDelegate*>(owner))
{
    ui::View* host = owner ? owner->view() : nullptr;
    // The host's width has to be set before configure(), which computes the control positions once
    // from width().
    if (host)
        setFrame(ui::Rect(0, 0, host->width(), kHeight));
    configure();
    if (TSChatToolBarDelegate* d = delegate()) {
        moreView_ = d->chatBarMoreView();
        showTableView_ = d->chatBarTableView();
        recordView_ = d->chatBarRecordView();
    }
    if (host) {
        setFrame(ui::Rect(0, host->height() - height(), width(), height()));
        host->addSubview(this);
        // Added after the bar, so the overlay lies above it, and hidden until the record button is
        // pressed.
        if (recordView_) {
            recordView_->setHidden(true);
            host->addSubview(recordView_);
        }
    }
    registerNotifications();
}

// The observers go first, since their handlers capture this. The text view is a child and is
// destroyed only after this body has run, so it must drop its delegate pointer here, and its input
// view before the panel may be deleted. A panel that sits in some other parent is left to that
// parent.
TSChatToolBar::~TSChatToolBar()
{
    unregisterNotifications();
    textView_->setDelegate(nullptr);
    textView_->internalTextView()->setInputView(nullptr);
    // The panel is the bar's: lent to the keyboard, or nowhere, it goes with the bar.
    if (moreView_ && (!moreView_->parentWidget() || moreView_->parentWidget() == ui::PhoneWindow::shared().keyboardHost()))
        delete moreView_.data();
}

void TSChatToolBar::configure()
{
    setBackgroundColor(QColor(244, 244, 246));
    const double W = width();
    switchButton_ = new ui::Button(ui::Rect(4, 4, 36, 36));
    switchButton_->setImageNamed(QStringLiteral("chatBar_record"));
    switchButton_->setImageNamed(QStringLiteral("chatBar_recordSelected"), ui::StateHighlighted);
    switchButton_->setImageNamed(QStringLiteral("chatBar_keyboard"), ui::StateSelected);
    switchButton_->setImageNamed(QStringLiteral("chatBar_keyboardSelected"), ui::StateSelected | ui::StateHighlighted);
    switchButton_->setAccessibilityLabel(QStringLiteral("语音"));
    switchButton_->setAutoresizingMask(ui::Autoresizing::FlexibleTopMargin);
    switchButton_->addAction(ui::ControlEvent::TouchUpInside, [this] { switchButtonPressed(); });
    addSubview(switchButton_);

    // With W = 375 the field is 231 wide and spans 44 to 275, the more button spans 277 to 313 and
    // the send button 317 to 369, leaving 6 points at the right edge.
    const ui::Rect field(44, 5, W - 44 - 40 - 60, 34);
    textView_ = new ui::GrowingTextView(field);
    textView_->setContentInset(ui::EdgeInsets{0, 3, 0, 3});
    textView_->setMinNumberOfLines(1);
    textView_->setMaxNumberOfLines(5);
    textView_->returnKeyType = ui::ReturnKeyType::Send;
    textView_->setFont(ui::Font::systemFont(15));
    textView_->internalTextView()->setScrollEnabled(false);
    textView_->setBackgroundColor(Qt::white);
    textView_->setCornerRadius(3);
    textView_->setClipsToBounds(true);
    textView_->internalTextView()->setAccessibilityLabel(platform::Strings::localized(QStringLiteral("message.toolBar.inputPlaceHolder"), QString()));
    textView_->setDelegate(this);
    addSubview(textView_);

    // A transparent cover over the text view, visible while the panel replaces the keyboard. A
    // touch on the field then lands here and brings the keyboard back.
    showTextViewButton_ = new ui::Button(textView_->bounds());
    showTextViewButton_->setBackgroundColor(ui::Colors::clear());
    showTextViewButton_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    showTextViewButton_->setHidden(true);
    showTextViewButton_->addAction(ui::ControlEvent::TouchDown, [this] { showKeyBoard(); });
    textView_->addSubview(showTextViewButton_);

    moreButton_ = new ui::Button(ui::Rect(W - 98, 4, 36, 36));
    moreButton_->setImageNamed(QStringLiteral("chatBar_more"));
    moreButton_->setImageNamed(QStringLiteral("chatBar_moreSelected"), ui::StateHighlighted);
    moreButton_->setAccessibilityLabel(QStringLiteral("更多"));
    moreButton_->setAutoresizingMask(ui::Autoresizing::FlexibleTopMargin);
    moreButton_->addAction(ui::ControlEvent::TouchUpInside, [this] { moreButtonPressed(); });
    addSubview(moreButton_);

    // Shares the text view's rectangle, so that switching modes only has to swap which of the two
    // is hidden.
    recordButton_ = new ui::Button(field);
    recordButton_->setTitle(kHoldToTalk);
    recordButton_->setTitleColor(Qt::black);
    recordButton_->setFont(ui::Font::systemFont(15));
    recordButton_->setCornerRadius(3);
    recordButton_->setBackgroundColor(Qt::white);
    recordButton_->setAutoresizingMask(ui::Autoresizing::FlexibleTopMargin);
    recordButton_->setHidden(true);
    using Event = void (TSChatToolBarDelegate::*)(ui::View*);
    enum class Overlay { Keep, Show, Hide };
    // Wires one touch event to a title, a delegate call and an overlay change. The inner lambda
    // copies title, event and overlay because it runs long after configure() has returned.
    // recordView_ is read at the time of the touch, so it may be set after this wiring, and the
    // delegate receives null if there is no overlay.
    auto on = [this](ui::ControlEvent control, const QString& title, Event event, Overlay overlay) {
        recordButton_->addAction(control, [this, title, event, overlay] {
            recordButton_->setTitle(title);
            if (TSChatToolBarDelegate* d = delegate())
                (d->*event)(recordView_);
            if (recordView_ && overlay != Overlay::Keep) {
                recordView_->setHidden(overlay == Overlay::Hide);
                recordView_->raise();
            }
        });
    };
    on(ui::ControlEvent::TouchDown, kReleaseToSend, &TSChatToolBarDelegate::recordButtonTouchDown, Overlay::Show);
    on(ui::ControlEvent::TouchUpInside, kHoldToTalk, &TSChatToolBarDelegate::recordButtonTouchUpInside, Overlay::Hide);
    on(ui::ControlEvent::TouchUpOutside, kHoldToTalk, &TSChatToolBarDelegate::recordButtonTouchUpOutside, Overlay::Hide);
    // Dragging in or out changes only the title and tells the delegate; the overlay stays up until
    // the finger is lifted.
    on(ui::ControlEvent::TouchDragInside, kReleaseToSend, &TSChatToolBarDelegate::recordButtonDragInside, Overlay::Keep);
    on(ui::ControlEvent::TouchDragOutside, kHoldToTalk, &TSChatToolBarDelegate::recordButtonDragOutside, Overlay::Keep);
    addSubview(recordButton_);

    sendButton_ = new ui::Button(ui::Rect(W - 58, 7, 52, 30));
    sendButton_->setTitle(QStringLiteral("发送"));
    sendButton_->setTitleColor(Qt::white);
    sendButton_->setTitleColor(Qt::gray, ui::StateHighlighted);
    sendButton_->setFont(ui::Font::systemFont(15));
    sendButton_->setBackgroundColor(ui::Colors::tint());
    sendButton_->setCornerRadius(3);
    sendButton_->setAutoresizingMask(ui::Autoresizing::FlexibleTopMargin);
    sendButton_->addAction(ui::ControlEvent::TouchUpInside, [this] { sendButtonPressed(); });
    addSubview(sendButton_);
}

// ---- Keyboard and more panel ------------------------------------------------

void TSChatToolBar::decideInputView(ui::View* view)
{
    // Works as a toggle: asking for the view that is already installed removes it and returns to
    // the keyboard, so a second press of the more button closes the panel. With no panel, both
    // sides are null and the press just brings up the keyboard. The field becomes first responder
    // before the swap, and reloadInputViews() at the end makes the change show.
    ui::TextView* inner = textView_->internalTextView();
    inner->becomeFirstResponder();
    if (inner->inputView() == view) {
        inner->setInputView(nullptr);
        showTextViewButton_->setHidden(true);
    } else {
        inner->setInputView(view);
        showTextViewButton_->setHidden(false);
        showTextViewButton_->raise();
    }
    inner->reloadInputViews();
}

void TSChatToolBar::showKeyBoard()
{
    decideInputView(nullptr);
    // Needed when a panel was installed: decideInputView(nullptr) then takes its else branch,
    // which clears the input view but also uncovers the button over the field.
    showTextViewButton_->setHidden(true);
}

void TSChatToolBar::moreButtonPressed()
{
    moreButton_->setSelected(!moreButton_->isSelected());
    if (delegate())
        delegate()->chatBarMoreButtonPressed();
    decideInputView(moreView_);
}

void TSChatToolBar::growingTextViewDidBeginEditing(ui::GrowingTextView&)
{
    textView_->internalTextView()->reloadInputViews();
    textView_->internalTextView()->becomeFirstResponder();
}

void TSChatToolBar::growingTextViewDidEndEditing(ui::GrowingTextView&)
{
    // Dropping the panel here means the next edit starts with the keyboard, and hiding the cover
    // lets touches reach the text again.
    textView_->internalTextView()->setInputView(nullptr);
    showTextViewButton_->setHidden(true);
}

bool TSChatToolBar::growingTextViewShouldReturn(ui::GrowingTextView&)
{
    // The delegate gets the text before the field is emptied. Empty text is passed on too, so
    // filtering it is up to the delegate.
    if (delegate())
        delegate()->chatBarTextReturn(textView_->text());
    textView_->setText(QString());
    return true; // taken: the emptied field gets no new line
}

void TSChatToolBar::keyboardWillShow(const ui::Rect& end, double duration)
{
    const double k = end.height();
    // The keyboard's height plus whatever the bar has grown beyond kHeight. A 300 point keyboard
    // and a bar 20 points taller than kHeight give d = 320.
    const double d = k + height() - kHeight;
    const double H = owner_ ? owner_->view()->height() : ui::PhoneWindow::shared().screenSize().height();
    ui::View::animate(duration, [this, k, d, H] {
        setFrame(ui::Rect(x(), H - k - height(), width(), height()));
        if (!showTableView_)
            return;
        liftTable(d);
        ui::EdgeInsets insets;
        insets.bottom = d;
        showTableView_->setContentInset(insets);
        showTableView_->scrollIndicatorInsets = insets;
    });
}

void TSChatToolBar::keyboardWillHide(const ui::Rect&, double duration)
{
    const double H = owner_ ? owner_->view()->height() : ui::PhoneWindow::shared().screenSize().height();
    ui::View::animate(duration, [this, H] {
        setFrame(ui::Rect(x(), H - height(), width(), height()));
        if (!showTableView_)
            return;
        // Takes back the scroll recorded in tableLift_, so this must go through liftTable() and
        // not set the offset directly.
        liftTable(0);
        showTableView_->setContentInset(ui::EdgeInsets{});
        showTableView_->scrollIndicatorInsets = ui::EdgeInsets{};
    });
}

// Scrolls the table so that its last rows stay above the covered strip. Content taller than the
// table moves by the full amount. Shorter content uses up the blank space below it first: T = 500,
// C = 400 and covered = 300 leave 100 points free, so the lift is 200.
void TSChatToolBar::liftTable(double covered)
{
    const double T = showTableView_->height();
    const double C = showTableView_->contentSize().height();
    double lift = 0;
    if (covered > 0 && T < C)
        lift = covered;
    else if (covered > 0 && T > C && covered > T - C)
        lift = C + covered - T;
    // The keyboard may show again while it is up (another input view, another
    // height): only the difference to what is applied moves the table.
    ui::Point offset = showTableView_->contentOffset();
    // If the lift was 200 and a taller keyboard now needs 250, the table moves by 50. On hiding,
    // the 250 is subtracted again, and the clamp keeps the offset from going below 0 if the user
    // has scrolled up in between.
    offset.setY(std::max(0.0, offset.y() + lift - tableLift_));
    tableLift_ = lift;
    showTableView_->setContentOffset(offset);
}

void TSChatToolBar::growingTextViewWillChangeHeight(ui::GrowingTextView&, double height)
{
    // Negative while the text grows. Going from 34 to 52 gives -18: the bar's top moves up 18 and
    // its height grows 18, so the bottom edge stays put. The frame must be set before the table is
    // adjusted, as that step reads the bar's new y().
    const double diff = textView_->height() - height;
    setFrame(ui::Rect(x(), y() + diff, width(), this->height() - diff));
    showTableOffSetChangeByInputViewChange(diff);
}

// Takes the old text height minus the new one, so subtracting a negative x scrolls the content up
// as the field grows.
void TSChatToolBar::showTableOffSetChangeByInputViewChange(double x)
{
    if (!showTableView_ || !owner_)
        return;
    const double T = showTableView_->height();
    const double C = showTableView_->contentSize().height();
    const double H = owner_->view()->height();
    const double barY = y();
    ui::Point offset = showTableView_->contentOffset();
    if (C > T)
        offset.setY(offset.y() - x);
    // Short content moves only if the strip from the bar's top to the host's bottom reaches into
    // it. With T = 600, C = 500, H = 700 and barY = 350, the strip is 350 against 100 blank
    // points, an overlap of 250. The last test matters when the field shrinks: an x of 18 against
    // an overlap of 10 leaves the table where it is.
    if (T > C && T - C < H - barY && H - barY + C - T > x)
        offset.setY(offset.y() - x);
    showTableView_->setContentOffset(offset);
}

void TSChatToolBar::setTableViewByTextViewChangeHeight(double h)
{
    if (h == 0 || !showTableView_)
        return;
    const double T = showTableView_->height();
    const double C = showTableView_->contentSize().height();
    // T cancels out, so this asks whether the content ends at or above the bar's top. Content 300
    // high with the bar at 400 is not hidden, and nothing moves.
    if ((T - y()) + C <= T)
        return;
    ui::View::animate(0, [this, h] {
        ui::Point offset = showTableView_->contentOffset();
        // Offset and bottom inset grow by the same h, so the extra scroll is matched by extra
        // scrollable room. A negative h undoes both.
        offset.setY(offset.y() + h);
        showTableView_->setContentOffset(offset);
        ui::EdgeInsets insets = showTableView_->contentInset();
        insets.bottom += h;
        showTableView_->setContentInset(insets);
        showTableView_->scrollIndicatorInsets.bottom += h;
    });
}

// ---- Voice and sending --------------------------------------------------------

void TSChatToolBar::switchToText()
{
    // Acts only when the mode differs, so repeated calls neither toggle back nor notify the
    // delegate again.
    if (switchButton_->isSelected())
        switchButtonPressed();
}

void TSChatToolBar::switchToRecord()
{
    if (!switchButton_->isSelected())
        switchButtonPressed();
}

void TSChatToolBar::switchButtonPressed()
{
    // The button's selected state is the record of the mode: selected means voice.
    switchButton_->setSelected(!switchButton_->isSelected());
    setupSubviewsForRecord(switchButton_->isSelected());
    if (delegate())
        delegate()->chatBarSwitchButtonPressed();
}

void TSChatToolBar::setupSubviewsForRecord(bool on)
{
    // Entering voice mode discards the unsent draft and gives up the keyboard; going back to text
    // does not reopen it.
    if (on) {
        textView_->setText(QString());
        textView_->resignFirstResponder();
    }
    sendButton_->setHidden(on);
    textView_->setHidden(on);
    recordButton_->setHidden(!on);
}

void TSChatToolBar::sendButtonPressed()
{
    if (delegate())
        delegate()->chatBarTextReturn(textView_->text());
    textView_->setText(QString());
}

// ---- Notifications ------------------------------------------------------------

void TSChatToolBar::registerNotifications()
{
    auto& center = platform::NotificationCenter::defaultCenter();
    // Clearing earlier registrations first keeps a repeated call from leaving two handlers for one
    // notification.
    center.removeObserver(this);
    center.addObserver(this, ui::Keyboard::WillShowNotification, [this](const platform::Notification& n) {
        keyboardWillShow(n.userInfo.value(ui::Keyboard::FrameEndUserInfoKey).value<ui::Rect>(), durationOf(n));
    });
    center.addObserver(this, ui::Keyboard::WillHideNotification, [this](const platform::Notification& n) {
        keyboardWillHide(n.userInfo.value(ui::Keyboard::FrameEndUserInfoKey).value<ui::Rect>(), durationOf(n));
    });
}

void TSChatToolBar::unregisterNotifications()
{
    auto& center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(this, ui::Keyboard::WillShowNotification);
    center.removeObserver(this, ui::Keyboard::WillHideNotification);
}

} // namespace chat

/*
 * Builds the chat input bar and the overlay shown while a voice message is recorded. The bar is
 * one row with text field, record button and three mode buttons, above a bottom area that holds
 * either a panel or the keyboard's height. Construction makes only the backgrounds and the
 * keyboard observer; the controls follow when the bar first gets a parent. Text changes, panel
 * switches and keyboard moves all end in a new frame and a height report to the delegate, which
 * also receives text and recording events. The selected states of the three buttons hold the
 * current mode.
 */
#include "chat/ChatResources.h"
#include "chat/MessageToolBar.h"
#include "chat/ChatTextBubble.h"

#include "foundation/voice/TSRWDeviceManager.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Strings.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/core/Keyboard.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/text/TextView.h"

#include <QEvent>
#include <QPointer>
#include <QTextBoundaryFinder>

#include <cmath>

namespace chat {

namespace {

// Room for the 36-point text field with 5 points above and below: 5 + 36 + 5 = 46. It is also the
// least height the bar can have.
constexpr double kRowHeight = 46;
constexpr double kMinTextHeight = 36;
const QString kTouchHint = QStringLiteral(" 手指上滑，取消发送 ");
const QString kCancelHint = QStringLiteral(" 松开手指，取消发送 ");

QString localizedText(const char* key) { return platform::Strings::localized(QString::fromLatin1(key), QStringLiteral("")); }

} // namespace

// ---- Recording overlay --------------------------------------------------

NQRecordView::NQRecordView(const ui::Rect& frame, QWidget* parent) : ui::View(frame, parent)
{
    const double w = frame.width(), h = frame.height();
    auto* backdrop = new ui::View(ui::Rect(0, 0, w, h));
    backdrop->setBackgroundColor(Qt::gray);
    backdrop->setCornerRadius(5);
    backdrop->setClipsToBounds(true);
    // The fade is set on a sibling behind the picture and the label, not on the overlay itself, so
    // those two stay opaque.
    backdrop->setAlpha(0.6);
    addSubview(backdrop);
    recordAnimationView_ = new ui::ImageView(ui::Rect(10, 0, w - 20, h - 10));
    recordAnimationView_->setImageNamed(QStringLiteral("VoiceSearchFeedback001"));
    addSubview(recordAnimationView_);
    // In the 140 by 140 overlay the bar creates, the picture is 120 by 130 and the label spans y
    // 110 to 135, over the picture's lower edge.
    textLabel_ = new ui::Label(ui::Rect(5, h - 30, w - 10, 25));
    textLabel_->setTextAlignment(ui::TextAlignment::Center);
    textLabel_->setFont(ui::Font::systemFont(13));
    textLabel_->setTextColor(Qt::white);
    textLabel_->setBackgroundColor(ui::Colors::clear());
    textLabel_->setCornerRadius(5);
    textLabel_->setClipsToBounds(true);
    textLabel_->setText(kTouchHint);
    addSubview(textLabel_);
}

NQRecordView::~NQRecordView() { stopTimer(); }

void NQRecordView::stopTimer()
{
    // Safe to call twice: the pointer is cleared after the timer is invalidated, so touch-up
    // followed by the destructor does nothing more.
    if (timer_) {
        timer_->invalidate();
        timer_.reset();
    }
}

void NQRecordView::recordButtonTouchDown()
{
    // An earlier touch may have ended outside and left the red cancel hint, so every touch starts
    // from the normal one.
    textLabel_->setText(kTouchHint);
    textLabel_->setBackgroundColor(ui::Colors::clear());
    // Drops a timer still running from an earlier touch, so that one at most is ticking.
    stopTimer();
    QPointer<NQRecordView> self(this);
    // Redraws the level 20 times a second. The closure holds a guarded pointer and ends the timer
    // itself if the overlay is gone.
    timer_ = platform::Timer::scheduled(0.05, true, [self](platform::Timer& t) {
        if (!self) {
            t.invalidate();
            return;
        }
        self->setVoiceImage();
    });
}

void NQRecordView::recordButtonTouchUpInside() { stopTimer(); }
void NQRecordView::recordButtonTouchUpOutside() { stopTimer(); }

void NQRecordView::recordButtonDragOutside()
{
    // Only the hint changes here; whether the recording is cancelled is settled when the finger
    // lifts, in the bar's touch-up handlers.
    textLabel_->setText(kCancelHint);
    textLabel_->setBackgroundColor(Qt::red);
}

void NQRecordView::recordButtonDragInside()
{
    textLabel_->setText(kTouchHint);
    textLabel_->setBackgroundColor(ui::Colors::clear());
}

int NQRecordView::meterStep(double v)
{
    // Maps a level to a step from 1 to 20, each 0.05 wide, with the upper bound belonging to the
    // step. So 0 and 0.05 give 1, 0.07 gives 2, 0.95 gives 19 and anything above gives 20.
    if (v <= 0)
        return 1;
    static const double thresholds[19] = {0.05, 0.10, 0.15, 0.20, 0.25, 0.30, 0.35, 0.40, 0.45, 0.50,
                                          0.55, 0.60, 0.65, 0.70, 0.75, 0.80, 0.85, 0.90, 0.95};
    for (int n = 1; n <= 19; ++n)
        if (v <= thresholds[n - 1])
            return n;
    return 20;
}

void NQRecordView::setVoiceImage()
{
    const double v = TSRWDeviceManager::sharedInstance().tsPeekRecorderVoiceMeter();
    // The step is padded to three digits, so step 7 loads VoiceSearchFeedback007. Pictures 001 to
    // 020 must exist under these names.
    recordAnimationView_->setImageNamed(QStringLiteral("VoiceSearchFeedback%1").arg(meterStep(v), 3, 10, QLatin1Char('0')));
}

// ---- Input bar ----------------------------------------------------------

NQMessageToolBar::NQMessageToolBar(const ui::Rect& frame, QWidget* parent)
    : ui::View(ui::Rect(frame.x(), frame.y(), frame.width(), std::max(frame.height(), kRowHeight)), parent)
{
    // Comes before setupConfigure(), which already looks up an image by name.
    ensureChatResources();
    setupConfigure();
}

NQMessageToolBar::~NQMessageToolBar()
{
    // The observer's closure captures this bar, so it must not stay registered after the bar is
    // gone.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // Panels and the overlay taken out of their superview have no parent left.
    for (ui::View* v : {faceView_.data(), moreView_.data(), recordView_.data()})
        if (v && !v->parentWidget())
            delete v;
    delegate_ = nullptr;
    // The text view is a child and is destroyed by the base class, after this body has run. Its
    // hooks capture the bar, so they are cleared first to keep a late event from reaching members
    // that no longer exist. The pointer is null if the bar was never given a parent.
    if (inputTextView_) {
        inputTextView_->shouldChangeText = nullptr;
        inputTextView_->didChange = nullptr;
        inputTextView_->shouldBeginEditingHook = nullptr;
        inputTextView_->didBeginEditingHook = nullptr;
        inputTextView_->didEndEditingHook = nullptr;
    }
}

void NQMessageToolBar::setFrame(const ui::Rect& frame)
{
    // A caller asking for less than one row still gets 46 points; larger heights pass unchanged.
    ui::View::setFrame(ui::Rect(frame.x(), frame.y(), frame.width(), std::max(frame.height(), kRowHeight)));
}

void NQMessageToolBar::setupConfigure()
{
    backgroundImageView_ = new ui::ImageView(bounds());
    // Stretches with the whole bar, so it also lies behind an open panel, whereas toolbarView_
    // covers only the input row.
    backgroundImageView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    backgroundImageView_->setBackgroundColor(ui::Colors::clear());
    backgroundImageView_->setImage(ui::Image::named(QStringLiteral("messageToolbarBg")).stretchable(0, 10));
    addSubview(backgroundImageView_);
    toolbarView_ = new ui::View(ui::Rect(0, 0, width(), kRowHeight));
    toolbarView_->setBackgroundColor(ui::Colors::clear());
    toolbarBackgroundImageView_ = new ui::ImageView(toolbarView_->bounds());
    toolbarBackgroundImageView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    toolbarBackgroundImageView_->setBackgroundColor(ui::Colors::clear());
    toolbarView_->addSubview(toolbarBackgroundImageView_);
    addSubview(toolbarView_);
    // Registered before the controls exist, which is why keyboardWillChangeFrame() returns early
    // until built_ is set.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, ui::Keyboard::WillChangeFrameNotification, [this](const platform::Notification& n) {
            keyboardWillChangeFrame(n.userInfo.value(ui::Keyboard::FrameBeginUserInfoKey).value<ui::Rect>(),
                                    n.userInfo.value(ui::Keyboard::FrameEndUserInfoKey).value<ui::Rect>(),
                                    n.userInfo.value(ui::Keyboard::AnimationDurationUserInfoKey).toDouble(),
                                    n.userInfo.value(ui::Keyboard::AnimationCurveUserInfoKey).toInt());
        });
}

bool NQMessageToolBar::event(QEvent* e)
{
    // The controls are laid out from the width the bar has at this moment. Later parent changes
    // find built_ set and build nothing again.
    if (e->type() == QEvent::ParentChange && parentWidget() && !built_)
        placed();
    return ui::View::event(e);
}

void NQMessageToolBar::placed()
{
    if (built_)
        return;
    // Set before building, so a nested call returns at once.
    built_ = true;
    setupSubviews();
}

void NQMessageToolBar::setupSubviews()
{
    const double W = width();
    // Makes one mode button. Its tag decides the branch in buttonAction(): 0 is voice, 1 the face
    // panel, 2 the other panel.
    auto button = [this](const ui::Rect& frame, ui::AutoresizingMask mask, int tag, const QString& label) {
        auto* b = new ui::Button(ui::ButtonType::Custom);
        b->setFrame(frame);
        b->setAutoresizingMask(mask);
        b->setTag(tag);
        b->setAccessibilityLabel(label);
        b->addAction(ui::ControlEvent::TouchUpInside, [this, b] { buttonAction(b); });
        return b;
    };
    styleChangeButton_ = button(ui::Rect(8, 5, 36, 36), ui::Autoresizing::FlexibleTopMargin, 0, QStringLiteral("语音"));
    styleChangeButton_->setImageNamed(QStringLiteral("chatBar_record"));
    styleChangeButton_->setImageNamed(QStringLiteral("chatBar_keyboard"), ui::StateSelected);
    // With W = 320 the row is laid out as voice 8 to 44, text 50 to 222, faces 232 to 268 and more
    // 276 to 312. The flexible top margin keeps the buttons at the bottom of the row when the text
    // makes it taller.
    moreButton_ = button(ui::Rect(W - 44, 5, 36, 36),
                         ui::Autoresizing::FlexibleLeftMargin | ui::Autoresizing::FlexibleTopMargin, 2,
                         QStringLiteral("更多"));
    moreButton_->setImageNamed(QStringLiteral("chatBar_more"));
    moreButton_->setImageNamed(QStringLiteral("chatBar_moreSelected"), ui::StateHighlighted);
    moreButton_->setImageNamed(QStringLiteral("chatBar_keyboard"), ui::StateSelected);
    faceButton_ = button(ui::Rect(W - 88, 5, 36, 36),
                         ui::Autoresizing::FlexibleLeftMargin | ui::Autoresizing::FlexibleTopMargin, 1,
                         QStringLiteral("表情"));
    faceButton_->setImageNamed(QStringLiteral("chatBar_face"));
    faceButton_->setImageNamed(QStringLiteral("chatBar_faceSelected"), ui::StateHighlighted);
    faceButton_->setImageNamed(QStringLiteral("chatBar_keyboard"), ui::StateSelected);

    inputTextView_ = new ui::TextView(ui::Rect(50, 5, W - 148, kMinTextHeight));
    // The field follows the row's height, so willShowInputTextViewToHeight() only has to resize
    // the row.
    inputTextView_->setAutoresizingMask(ui::Autoresizing::FlexibleHeight);
    inputTextView_->setScrollEnabled(true);
    inputTextView_->setBackgroundColor(ui::Colors::clear());
    inputTextView_->setBorder(0.65, ui::Colors::white(0.8, 1.0));
    inputTextView_->setCornerRadius(6);
    inputTextView_->setAccessibilityLabel(localizedText("message.toolBar.inputPlaceHolder"));
    inputTextView_->returnKeyType = ui::ReturnKeyType::Send; // Return sends the message
    placeholder_ = new ui::Label(ui::Rect(8, 0, W - 160, kMinTextHeight));
    placeholder_->setText(localizedText("message.toolBar.inputPlaceHolder"));
    placeholder_->setTextColor(QColor(170, 170, 170));
    placeholder_->setFont(inputTextView_->font());
    // Lets a tap on the hint text through to the field beneath, which then takes the focus.
    placeholder_->setUserInteractionEnabled(false);
    placeholder_->setObjectName(QStringLiteral("placeholder"));
    inputTextView_->addSubview(placeholder_);
    // Returning true lets the view make the edit itself. False means the edit is refused, or has
    // been dealt with here.
    inputTextView_->shouldChangeText = [this](int position, int length, const QString& replacement) {
        // The return key, however it comes (a key of the phone's keyboard, a
        // desktop Return or Enter, with Shift a line separator), sends.
        static const QStringList returns{QStringLiteral("\n"), QStringLiteral("\r"), QStringLiteral("\r\n"),
                                         QString(QChar::LineSeparator), QString(QChar::ParagraphSeparator)};
        if (!returns.contains(replacement)) {
            // No longer than a bubble shows: a paste beyond it goes in cut.
            const qsizetype room = TSChatTextBubbleView::kMaxShownLength - (inputTextView_->text().size() - length);
            // With a limit of L, a text of L - 3 units with 2 of them selected leaves room for 5,
            // so a 9-unit paste keeps its first 5. Room is negative if the text is already over
            // the limit, hence the floor of 0 below.
            if (replacement.size() <= room)
                return true;
            QString fits = replacement.left(std::max<qsizetype>(0, room));
            // The cut may fall between the two halves of a surrogate pair; the orphaned first half
            // is dropped, which makes the text one unit shorter.
            if (!fits.isEmpty() && fits.back().isHighSurrogate())
                fits.chop(1);
            if (!fits.isEmpty()) {
                QPointer<ui::TextView> view(inputTextView_);
                // The cut text is put in after this hook has returned false, not from inside the
                // edit being refused. The view may be gone by then, so it is held by a guarded
                // pointer.
                platform::MainQueue::async([view, position, length, fits] {
                    if (view)
                        view->replaceRange(position, length, fits);
                });
            }
            return false;
        }
        // Return sends; it is off while the text is empty.
        if (!inputTextView_->text().isEmpty())
            sendCurrentText();
        return false;
    };
    inputTextView_->didChange = [this] { textViewDidChange(); };
    inputTextView_->shouldBeginEditingHook = [this] {
        if (delegate_)
            delegate_->inputTextViewWillBeginEditing(*inputTextView_);
        // Focus in the field means keyboard mode, so all three buttons go back to their normal
        // picture. An open panel is hidden later, when the keyboard's frame change arrives.
        faceButton_->setSelected(false);
        styleChangeButton_->setSelected(false);
        moreButton_->setSelected(false);
        return true;
    };
    inputTextView_->didBeginEditingHook = [this] {
        num_ = inputTextView_->text().size();
        if (delegate_)
            delegate_->inputTextViewDidBeginEditing(*inputTextView_);
    };
    // The baseline that later heights are compared with; it needs the finished text field and is
    // at least 36.
    previousTextViewContentHeight_ = std::max(kMinTextHeight, textViewContentHeight());

    recordButton_ = new ui::Button(ui::ButtonType::Custom);
    // Has exactly the text field's starting frame, as the two take turns: buttonAction() shows one
    // and hides the other.
    recordButton_->setFrame(ui::Rect(50, 5, W - 148, 36));
    recordButton_->setFont(ui::Font::systemFont(15));
    recordButton_->setTitleColor(Qt::darkGray);
    recordButton_->setBackgroundImage(ui::Image::named(QStringLiteral("chatBar_recordBg")).stretchable(10, 10));
    recordButton_->setBackgroundImage(ui::Image::named(QStringLiteral("chatBar_recordSelectedBg")).stretchable(10, 10),
                                      ui::StateHighlighted);
    recordButton_->setTitle(localizedText("message.toolBar.record.touch"));
    recordButton_->setTitle(localizedText("message.toolBar.record.send"), ui::StateHighlighted);
    recordButton_->setVisible(false);
    recordButton_->setAccessibilityLabel(localizedText("message.toolBar.record.touch"));
    // The cast lets a recording view of another class take the overlay's place: it misses these
    // calls but is still passed to the delegate. The handler itself does not make the overlay
    // visible.
    recordButton_->addAction(ui::ControlEvent::TouchDown, [this] {
        if (auto* r = qobject_cast<NQRecordView*>(recordView_.data()))
            r->recordButtonTouchDown();
        if (delegate_)
            delegate_->didStartRecordingVoiceAction(recordView_);
    });
    // Lifting the finger outside the button cancels. The overlay is removed last, so the delegate
    // still receives it in place, and it is tested again because the delegate may have changed it.
    recordButton_->addAction(ui::ControlEvent::TouchUpOutside, [this] {
        if (delegate_)
            delegate_->didCancelRecordingVoiceAction(recordView_);
        if (auto* r = qobject_cast<NQRecordView*>(recordView_.data()))
            r->recordButtonTouchUpOutside();
        if (recordView_)
            recordView_->removeFromSuperview();
    });
    // Lifting the finger inside finishes the recording; the meter timer is stopped before the
    // delegate is told.
    recordButton_->addAction(ui::ControlEvent::TouchUpInside, [this] {
        if (auto* r = qobject_cast<NQRecordView*>(recordView_.data()))
            r->recordButtonTouchUpInside();
        if (delegate_)
            delegate_->didFinishRecoingVoiceAction(recordView_);
        if (recordView_)
            recordView_->removeFromSuperview();
    });
    // Leaving the button does not end the recording: the finger can come back, and the drag-enter
    // handler below restores the hint.
    recordButton_->addAction(ui::ControlEvent::TouchDragExit, [this] {
        if (auto* r = qobject_cast<NQRecordView*>(recordView_.data()))
            r->recordButtonDragOutside();
        if (delegate_)
            delegate_->didDragOutsideAction(recordView_);
    });
    recordButton_->addAction(ui::ControlEvent::TouchDragEnter, [this] {
        if (auto* r = qobject_cast<NQRecordView*>(recordView_.data()))
            r->recordButtonDragInside();
        if (delegate_)
            delegate_->didDragInsideAction(recordView_);
    });

    // A panel set before the bar got its parent is kept. The default one is parented to the bar
    // but hidden until willShowBottomView() places it.
    if (!moreView_) {
        auto* more = new NQChatBarMoreView(ui::Rect(0, kRowHeight, W, 80), 1);
        more->setAutoresizingMask(ui::Autoresizing::FlexibleTopMargin);
        more->setBackgroundColor(QColor(211, 211, 211));
        more->setParent(this);
        more->hide();
        moreView_ = more;
    }
    if (!faceView_) {
        auto* face = new NQFaceView(ui::Rect(0, kRowHeight, W, 200));
        // Makes the bar receive the panel's picks through selectedFacialView() and sendFace().
        face->setDelegate(this);
        face->setAutoresizingMask(ui::Autoresizing::FlexibleTopMargin);
        face->setBackgroundColor(QColor(211, 211, 211));
        face->setParent(this);
        face->hide();
        faceView_ = face;
    }
    if (!recordView_)
        recordView_ = new NQRecordView(ui::Rect(90, 130, 140, 140), this), recordView_->hide();

    toolbarView_->addSubview(styleChangeButton_);
    toolbarView_->addSubview(moreButton_);
    toolbarView_->addSubview(faceButton_);
    toolbarView_->addSubview(inputTextView_);
    toolbarView_->addSubview(recordButton_);
}

double NQMessageToolBar::textViewContentHeight() const
{
    // Rounded up to whole points, so the last line is not cut by a fraction.
    return std::ceil(inputTextView_->heightThatFits(inputTextView_->width()));
}

void NQMessageToolBar::willShowInputTextViewToHeight(double toHeight)
{
    // Keeps the field between one line and the maximum; beyond that the text scrolls inside it.
    toHeight = std::min(std::max(toHeight, kMinTextHeight), maxTextInputViewHeight_);
    // Most keystrokes do not change the height, and returning here spares the delegate a needless
    // layout.
    if (toHeight == previousTextViewContentHeight_)
        return;
    // Going from 36 to 55 gives d = 19: the bar's top edge moves up by 19 and the row grows from
    // 46 to 65. A shrinking text gives a negative d and undoes this.
    const double d = toHeight - previousTextViewContentHeight_;
    ui::Rect f = frame();
    f.setTop(f.top() - d);
    setFrame(f);
    ui::Rect row = toolbarView_->frame();
    row.setHeight(row.height() + d);
    toolbarView_->setFrame(row);
    previousTextViewContentHeight_ = toHeight;
    if (delegate_)
        delegate_->didChangeFrameToHeight(height());
}

void NQMessageToolBar::textViewDidChange()
{
    // Faces from the panel, a send and voice mode set the text in code, which
    // the view does not report: every change comes through here.
    placeholder_->setVisible(inputTextView_->text().isEmpty());
    // A paste of many units at once leaves the text as it is (no line break added).
    num_ = inputTextView_->text().size();
    // Must follow every change of text, since the height is measured from the text now in the
    // field.
    willShowInputTextViewToHeight(textViewContentHeight());
}

void NQMessageToolBar::sendCurrentText()
{
    // Without a delegate nobody would receive the text, so it stays in the field.
    if (!delegate_)
        return;
    // Copied before the field is cleared. The call to textViewDidChange() afterwards brings back
    // the placeholder and the one-line height.
    const QString text = inputTextView_->text();
    delegate_->didSendText(text);
    inputTextView_->setText(QStringLiteral(""));
    textViewDidChange();
}

void NQMessageToolBar::selectedFacialView(const QString& str, bool isDelete)
{
    QString text = inputTextView_->text();
    // A pick is added at the end of the text, not at the cursor. An empty pick without the delete
    // flag falls into the delete branch as well.
    if (!isDelete && !str.isEmpty()) {
        text += str;
    } else if (!text.isEmpty()) {
        // Delete the last grapheme cluster, so no lone surrogate is left.
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        finder.toEnd();
        const qsizetype previous = finder.toPreviousBoundary();
        // For the letter a followed by U+1F600 the text has 3 units and the last boundary is at 1,
        // so the whole emoji goes and the letter stays. A result of -1 means no boundary was found
        // and empties the text.
        text.truncate(previous < 0 ? 0 : previous);
    }
    inputTextView_->setText(text);
    textViewDidChange();
}

void NQMessageToolBar::sendFace()
{
    // The same rule as for the return key: an empty text is not sent.
    if (inputTextView_->text().isEmpty())
        return;
    sendCurrentText();
}

void NQMessageToolBar::buttonAction(ui::Button* button)
{
    // Flipped first, so the branches below see the state after the tap: selected means the mode
    // was just switched on.
    button->setSelected(!button->isSelected());
    const bool selected = button->isSelected();
    switch (button->tag()) {
    case 0: {
        // Entering voice mode closes any panel, drops the typed draft and gives up the keyboard.
        // Leaving it brings the focus back to the field.
        if (selected) {
            faceButton_->setSelected(false);
            moreButton_->setSelected(false);
            willShowBottomView(nullptr);
            inputTextView_->setText(QStringLiteral(""));
            textViewDidChange();
            inputTextView_->resignFirstResponder();
        } else {
            inputTextView_->becomeFirstResponder();
        }
        ui::View::animate(0.2, [this] {
            // Both visibilities come from the same button state, so exactly one of the two
            // controls is shown.
            recordButton_->setVisible(styleChangeButton_->isSelected());
            inputTextView_->setVisible(!styleChangeButton_->isSelected());
        });
        if (delegate_)
            delegate_->didStyleChangeToRecord(styleChangeButton_->isSelected());
        break;
    }
    case 1:
    case 2: {
        // The two panels exclude each other: opening one clears the other's button.
        ui::Button* other = button->tag() == 1 ? moreButton_ : faceButton_;
        if (selected) {
            other->setSelected(false);
            // In voice mode the field has already given up the focus, so leaving that mode is
            // enough. Otherwise the keyboard is dismissed before the panel opens, because its
            // closing sets the bottom height to 0 and would take the panel's room if handled
            // later.
            if (styleChangeButton_->isSelected())
                styleChangeButton_->setSelected(false);
            else
                inputTextView_->resignFirstResponder();
            willShowBottomView(button->tag() == 1 ? faceView_.data() : moreView_.data());
            ui::View::animate(0.2, [this] {
                recordButton_->setVisible(false);
                inputTextView_->setVisible(true);
            });
        } else if (button->tag() == 1) {
            // Closing the face panel returns to the keyboard, whose arrival hides the panel; only
            // in voice mode is the panel closed directly.
            if (!styleChangeButton_->isSelected())
                inputTextView_->becomeFirstResponder();
            else
                willShowBottomView(nullptr);
        } else {
            styleChangeButton_->setSelected(false);
            inputTextView_->becomeFirstResponder();
        }
        break;
    }
    default:
        break;
    }
}

void NQMessageToolBar::willShowBottomView(ui::View* bottomView)
{
    // Already showing this panel, or already showing none: no frame change and no report.
    if (bottomView == activityButtomView_.data())
        return;
    // Sets the bar's height for the new panel before placing it. With a 46-point row, the
    // 200-point face panel gives 246, and changing to the 80-point one gives 126.
    willShowBottomHeight(bottomView ? bottomView->height() : 0);
    if (bottomView) {
        ui::Rect f = bottomView->frame();
        // Placed from the row's present bottom, as the row may have grown since the panel was
        // made: with a 65-point row the panel starts at 65, not 46.
        f.moveTop(toolbarView_->frame().bottom());
        bottomView->setFrame(f);
        addSubview(bottomView);
        bottomView->show();
    }
    if (activityButtomView_) {
        // Done after the new panel is in place. The old one is only hidden and stays a child of
        // the bar, ready for the next time.
        activityButtomView_->hide();
        activityButtomView_->setParent(this);
    }
    activityButtomView_ = bottomView;
}

void NQMessageToolBar::willShowBottomHeight(double bottomHeight)
{
    const ui::Rect f = frame();
    const double to = toolbarView_->height() + bottomHeight;
    // Nothing is open and nothing is to be opened, so the delegate is not told of a height it
    // already has.
    if (bottomHeight == 0 && f.height() == toolbarView_->height())
        return;
    isShowButtomView_ = bottomHeight != 0;
    // The bottom edge stays where it is and the bar grows upwards. A 46-point bar ending at y 568
    // that makes room for 216 points becomes 262 high and starts at 306.
    setFrame(ui::Rect(f.x(), f.bottom() - to, f.width(), to));
    if (delegate_)
        delegate_->didChangeFrameToHeight(to);
}

void NQMessageToolBar::keyboardWillChangeFrame(const ui::Rect& begin, const ui::Rect& end, double duration, int curve)
{
    // The observer is live from construction on, but a bar not yet placed has no controls to move.
    if (!built_)
        return;
    const double H = ui::PhoneWindow::shared().screenSize().height();
    // Uses the keyboard's own duration and curve, so the bar moves along with it.
    ui::View::animate(duration, 0, ui::AnimationOptions::fromRaw((unsigned(curve) << 16) | (1u << 2)), [=, this] {
        // On a screen 568 high, a top edge going from 568 to 352 is an opening keyboard, 352 to
        // 568 a closing one, and 352 to 315 a change of height while open. The bar reserves the
        // keyboard's height as its own bottom area, which keeps the row above it.
        if (begin.top() == H) {
            willShowBottomHeight(end.height());
            if (activityButtomView_) {
                // Cleared by hand, because willShowBottomView(nullptr) would set the bottom height
                // to 0 and undo the room just made for the keyboard.
                activityButtomView_->hide();
                activityButtomView_ = nullptr;
            }
        } else if (end.top() == H) {
            willShowBottomHeight(0);
        } else {
            willShowBottomHeight(end.height());
        }
    });
}

bool NQMessageToolBar::endEditing(bool force)
{
    // The base class gives up the focus and supplies the result. The panel is closed whatever that
    // result is, while voice mode is left as it was.
    const bool result = ui::View::endEditing(force);
    faceButton_->setSelected(false);
    moreButton_->setSelected(false);
    willShowBottomView(nullptr);
    return result;
}

void NQMessageToolBar::cancelTouchRecord()
{
    if (auto* r = qobject_cast<NQRecordView*>(recordView_.data())) {
        // Stops the meter and takes the overlay away without telling the delegate, so the caller
        // has to end the recording itself.
        r->recordButtonTouchUpInside();
        r->removeFromSuperview();
    }
}

} // namespace chat

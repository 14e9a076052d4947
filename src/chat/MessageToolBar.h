#pragma once

#include "chat/ChatPanels.h"
#include "platform/ui/core/View.h"
#include "platform/ui/core/Weak.h"

#include <memory>

namespace platform {
class Timer;
}

namespace ui {
class Button;
class ImageView;
class Label;
class TextView;
}

namespace chat {

//! The overlay shown while press-to-talk is held: the level meter and a hint.
class NQRecordView : public ui::View {
    Q_OBJECT
public:
    explicit NQRecordView(const ui::Rect& frame, QWidget* parent = nullptr);
    ~NQRecordView() override;
    void recordButtonTouchDown();
    void recordButtonTouchUpInside();
    void recordButtonTouchUpOutside();
    void recordButtonDragInside();
    void recordButtonDragOutside();
    //! One meter tick: the step image of the recorder's level.
    void setVoiceImage();
    //! The meter step (1..20) for a level from 0 to 1.
    static int meterStep(double level);

    ui::ImageView* recordAnimationView() const { return recordAnimationView_; }
    ui::Label* textLabel() const { return textLabel_; }
    bool isMetering() const { return timer_ != nullptr; }

private:
    void stopTimer();
    ui::ImageView* recordAnimationView_ = nullptr;
    ui::Label* textLabel_ = nullptr;
    std::shared_ptr<platform::Timer> timer_;
};

class NQMessageToolBar;

//! What the input bar tells its owner. Everything but the height change is optional.
class NQMessageToolBarDelegate : public ui::WeakTarget {
public:
    virtual void didChangeFrameToHeight(double toHeight) = 0;
    virtual void didStyleChangeToRecord(bool changedToRecord) {}
    virtual void inputTextViewWillBeginEditing(ui::TextView& textView) {}
    virtual void inputTextViewDidBeginEditing(ui::TextView& textView) {}
    virtual void didSendText(const QString& text) {}
    virtual void didStartRecordingVoiceAction(ui::View* recordView) {}
    virtual void didCancelRecordingVoiceAction(ui::View* recordView) {}
    virtual void didFinishRecoingVoiceAction(ui::View* recordView) {}
    virtual void didDragOutsideAction(ui::View* recordView) {}
    virtual void didDragInsideAction(ui::View* recordView) {}
};

//! The chat's input bar: voice/keyboard switch, growing text view, emoji and
//! more buttons, press-to-talk in voice mode, and the panel below the row.
//! Its bottom edge stays put as it grows.
class NQMessageToolBar : public ui::View, public NQFaceDelegate {
    Q_OBJECT
public:
    explicit NQMessageToolBar(const ui::Rect& frame, QWidget* parent = nullptr);
    ~NQMessageToolBar() override;
    static double defaultHeight() { return 46; }

    void setFrame(const ui::Rect& frame) override;
    void setDelegate(NQMessageToolBarDelegate* delegate) { delegate_ = delegate; }
    NQMessageToolBarDelegate* delegate() const { return delegate_.get(); }

    double maxTextInputViewHeight() const { return maxTextInputViewHeight_; }
    void setMaxTextInputViewHeight(double height) { maxTextInputViewHeight_ = std::min(height, 200.0); }
    void setMoreView(ui::View* view) { moreView_ = view; }
    void setFaceView(ui::View* view) { faceView_ = view; }
    void setRecordView(ui::View* view) { recordView_ = view; }
    ui::View* moreView() const { return moreView_; }
    ui::View* faceView() const { return faceView_; }
    ui::View* recordView() const { return recordView_; }
    ui::View* activityButtomView() const { return activityButtomView_; }
    bool isShowButtomView() const { return isShowButtomView_; }

    ui::View* toolbarView() const { return toolbarView_; }
    ui::Button* styleChangeButton() const { return styleChangeButton_; }
    ui::Button* faceButton() const { return faceButton_; }
    ui::Button* moreButton() const { return moreButton_; }
    ui::Button* recordButton() const { return recordButton_; }
    ui::TextView* inputTextView() const { return inputTextView_; }

    //! Keyboard down, buttons off, panel closed; the voice switch keeps its state.
    bool endEditing(bool force);
    //! Stops and removes the recording overlay without telling the delegate.
    void cancelTouchRecord();
    //! Places the controls when the bar first gets a superview.
    void placed();

    void buttonAction(ui::Button* button);
    // Emoji panel.
    void selectedFacialView(const QString& str, bool isDelete) override;
    void sendFace() override;

    //! The text view's height for its text, whole points.
    double textViewContentHeight() const;

protected:
    bool event(QEvent* event) override;

private:
    void setupConfigure();
    void setupSubviews();
    void willShowInputTextViewToHeight(double toHeight);
    void textViewDidChange();
    void willShowBottomView(ui::View* bottomView);
    void willShowBottomHeight(double bottomHeight);
    void keyboardWillChangeFrame(const ui::Rect& begin, const ui::Rect& end, double duration, int curve);
    void sendCurrentText();

    ui::Weak<NQMessageToolBarDelegate> delegate_;
    ui::View* toolbarView_ = nullptr;
    ui::ImageView* toolbarBackgroundImageView_ = nullptr;
    ui::ImageView* backgroundImageView_ = nullptr;
    ui::Button* styleChangeButton_ = nullptr;
    ui::Button* faceButton_ = nullptr;
    ui::Button* moreButton_ = nullptr;
    ui::Button* recordButton_ = nullptr;
    ui::TextView* inputTextView_ = nullptr;
    //! "输入新消息", shown while the text is empty, whatever emptied or filled it.
    ui::Label* placeholder_ = nullptr;
    QPointer<ui::View> faceView_;
    QPointer<ui::View> moreView_;
    QPointer<ui::View> recordView_;
    QPointer<ui::View> activityButtomView_;
    bool isShowButtomView_ = false;
    double maxTextInputViewHeight_ = 200;
    double previousTextViewContentHeight_ = 36;
    qsizetype num_ = 0;
    bool built_ = false;
};

} // namespace chat

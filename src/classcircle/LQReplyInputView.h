#pragma once
// The comment bar: dims the screen above it, rides on the keyboard, grows
// with its text up to 78 pt and hands the text to its delegate.

#include "platform/ui/core/View.h"
#include "platform/ui/core/Weak.h"

#include <QPointer>

namespace ui {
class Button;
class ImageView;
class Label;
class TextField;
class TextView;
}

namespace classcircle {

class InputDelegate : public ui::WeakTarget {
public:
    virtual ~InputDelegate() = default;
    //! The user sent a non-empty text; `tag` is the bar's replyTag.
    virtual void LQReplyInputWithReply(const QString& text, qint64 tag) = 0;
    //! The bar closed; the owner takes it out of its view and drops it.
    virtual void destorySelf() = 0;
};

//! One-line and wrapped sizes of a text, as the bar measures them.
struct ReplyTextMeasure {
    static ui::Size sizeForFont(const QString& text, const QFont& font);
    static ui::Size sizeForFont(const QString& text, const QFont& font, const ui::Size& constraint);
};

class LQReplyInputView : public ui::View {
    Q_OBJECT
public:
    //! Puts the dimming layer into `aboveView` and shows the bar.
    LQReplyInputView(const ui::Rect& frame, ui::View* aboveView);
    ~LQReplyInputView() override;

    void showCommentView();
    void disappear();
    QString text() const;
    void setText(const QString& text);
    void setPlaceholder(const QString& text);
    void fitText();
    bool resignFirstResponder();
    //! What the send button does.
    void sendButtonPressed();

    ui::TextView* textView() const { return textView_; }
    ui::Label* lblPlaceholder() const { return placeholder_; }
    ui::Button* sendButton() const { return send_; }
    ui::View* tapView() const { return tapView_; }

    double keyboardHeight = 216;
    double keyboardAnimationDuration = 0.4;
    int keyboardAnimationCurve = 0;
    bool autoResizeOnKeyboardVisibilityChanged = false;
    ui::Weak<InputDelegate> delegate;
    qint64 replyTag = 0;

    static constexpr double kTopGap = 8;
    static constexpr int kInputHeightWithShadow = 44;

protected:
    void layoutSubviews() override;

private:
    void adjustTextInputHeightForText(const QString& text, bool animated);
    void updateKeyboardProperties(const QVariantMap& info);
    void beganEditing();
    void endedEditing();
    void updatePlaceholder();

    ui::TextView* textView_ = nullptr;
    ui::TextField* border_ = nullptr;
    ui::Label* placeholder_ = nullptr;
    ui::Button* send_ = nullptr;
    ui::ImageView* background_ = nullptr;
    ui::View* topLine_ = nullptr;
    QPointer<ui::View> tapView_;
    double lifted_ = 0; //!< how far the bar stands above its resting place
};

} // namespace classcircle

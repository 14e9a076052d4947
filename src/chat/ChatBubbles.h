#pragma once

#include "chat/MessageModel.h"
#include "platform/ui/core/View.h"

#include <QList>
#include <QMetaType>
#include <QPointer>

namespace ui {
class Button;
class ImageView;
class Label;
class GestureRecognizer;
}

Q_DECLARE_METATYPE(chat::MessageModelPtr)
Q_DECLARE_METATYPE(platform::im::MessagePtr)

namespace chat {

// Events a message row sends up the responder chain (the names are their values).
extern const QString kRouterEventChatHeadImageTapEventName;
extern const QString kRouterEventChatCellBubbleTapEventName;
extern const QString kRouterEventTextURLTapEventName;
extern const QString kRouterEventImageBubbleTapEventName;
extern const QString kRouterEventChatCellVideoTapEventName;
extern const QString kRouterEventAudioBubbleTapEventName;
extern const QString kRouterEventLocationBubbleTapEventName;
extern const QString kResendButtonTapEventName;
extern const QString kShouldResendCell;

//! {"message": model}
QVariantMap messageUserInfo(const MessageModelPtr& model);
//! The model under "message", or null.
MessageModelPtr messageOf(const QVariantMap& userInfo);

//! The view inside a message row: the content of one message on a
//! stretchable speech-bubble background of its side.
class TSChatBaseBubbleView : public ui::View {
    Q_OBJECT
public:
    explicit TSChatBaseBubbleView(QWidget* parent = nullptr);

    MessageModelPtr model() const { return model_; }
    virtual void setModel(const MessageModelPtr& model);
    static double heightForBubbleWithObject(const MessageModel& model);
    //! The strip above a received group message's background that the row's
    //! sender name takes (20), else 0. The cell makes the bubble that much
    //! taller than its kind's preferred size, and the row heights count it.
    static double nameRowHeight(const MessageModel& model);
    //! Raises the kind's tap event.
    virtual void bubbleViewPressed(ui::GestureRecognizer& recognizer);
    void progress(double value) { progressValue_ = value; }

    ui::ImageView* backImageView() const { return backImageView_; }
    bool flag() const { return flag_; }
    void layoutSubviews() override;

protected:
    //! The rectangle the content takes: (5 or 10, top, w - 15, h - top - 5);
    //! `top` is 5 below the name row.
    ui::Rect contentRect() const;
    //! Where the background starts: below the name row.
    double nameRow() const;
    bool isReceivedInGroup() const;
    void raise(const QString& name, QVariantMap userInfo = {});

    MessageModelPtr model_;
    ui::ImageView* backImageView_ = nullptr;
    bool flag_ = false;
    double progressValue_ = 0;
};

class TSChatImageBubbleView : public TSChatBaseBubbleView {
    Q_OBJECT
public:
    explicit TSChatImageBubbleView(QWidget* parent = nullptr);
    void setModel(const MessageModelPtr& model) override;
    ui::Size sizeThatFits(const ui::Size& size) const override;
    static double heightForBubbleWithObject(const MessageModel& model);
    //! The picture's size with its longer side 120 (120 x 120 without a size).
    static ui::Size scaledSize(const ui::Size& size);
    void bubbleViewPressed(ui::GestureRecognizer& recognizer) override;
    void layoutSubviews() override;
    ui::ImageView* imageView() const { return imageView_; }

protected:
    ui::ImageView* imageView_ = nullptr;
};

class TSChatVideoBubbleView : public TSChatImageBubbleView {
    Q_OBJECT
public:
    explicit TSChatVideoBubbleView(QWidget* parent = nullptr);
    void layoutSubviews() override;
    ui::Button* videoPlayButton() const { return videoPlayButton_; }

private:
    ui::Button* videoPlayButton_ = nullptr;
};

class TSChatLocationBubbleView : public TSChatBaseBubbleView {
    Q_OBJECT
public:
    explicit TSChatLocationBubbleView(QWidget* parent = nullptr);
    void setModel(const MessageModelPtr& model) override;
    ui::Size sizeThatFits(const ui::Size& size) const override;
    static double heightForBubbleWithObject(const MessageModel& model) { return 105 + nameRowHeight(model); }
    void bubbleViewPressed(ui::GestureRecognizer& recognizer) override;
    void layoutSubviews() override;
    ui::ImageView* locationImageView() const { return locationImageView_; }
    ui::Label* addressLabel() const { return addressLabel_; }

private:
    ui::ImageView* locationImageView_ = nullptr;
    ui::Label* addressLabel_ = nullptr;
};

class TSChatAudioBubbleView : public TSChatBaseBubbleView {
    Q_OBJECT
public:
    explicit TSChatAudioBubbleView(QWidget* parent = nullptr);
    ~TSChatAudioBubbleView() override;
    void setModel(const MessageModelPtr& model) override;
    void setFrame(const ui::Rect& frame) override;
    ui::Size sizeThatFits(const ui::Size& size) const override { return ui::Size(75, 35); }
    static double heightForBubbleWithObject(const MessageModel& model) { return 35 + nameRowHeight(model); }
    void bubbleViewPressed(ui::GestureRecognizer& recognizer) override;
    void layoutSubviews() override;
    void startAudioAnimation();
    void stopAudioAnimation();
    ui::ImageView* animationImageView() const { return animationImageView_; }
    ui::Label* timeLabel() const { return timeLabel_; }
    ui::View* isReadView() const { return isReadView_; }

private:
    //! Puts the unplayed mark at markFrame_ (the bubble's coordinates).
    void placeUnplayedMark();

    ui::ImageView* animationImageView_ = nullptr;
    ui::Label* timeLabel_ = nullptr;
    QPointer<ui::View> isReadView_;
    ui::Rect markFrame_{0, 0, 10, 10};
    QStringList senderAnimationImages_;
    QStringList recevierAnimationImages_;
};

} // namespace chat

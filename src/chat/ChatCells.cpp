/*
 * Builds the rows of the chat table: time separators, and message rows with avatar, name, bubble
 * and sending status. A message cell is made for one side and one kind of message, and the reuse
 * identifier spells out both, so a recycled cell matches the bubble it was built with.
 * setMessageModel then fills the controls and sizes the bubble, and layoutSubviews positions
 * everything from the avatar outwards. Row heights come from static functions that need only the
 * message and have to agree with what the bubbles ask for.
 */
#include "chat/ChatCells.h"

#include "chat/ChatBubbles.h"
#include "chat/ChatResources.h"
#include "chat/ChatTextBubble.h"
#include "foundation/UIViewUtils.h"
#include "models/store/ChatDB.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/controls/ActivityIndicator.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"

#include <cmath>

namespace chat {

namespace {

// Read again on each call, so a changed value takes effect the next time a message is set.
QString loggedInUserId() { return platform::UserDefaults::standard().stringForKey(QStringLiteral("userid")); }

} // namespace

TSChatTimeCell::TSChatTimeCell(const QString& reuseIdentifier) : ui::TableViewCell(ui::CellStyle::Default, reuseIdentifier)
{
    setBackgroundColor(ui::Colors::clear());
    setSelectionStyle(ui::CellSelectionStyle::None);
    textLabel()->setBackgroundColor(ui::Colors::clear());
    textLabel()->setTextAlignment(ui::TextAlignment::Center);
    textLabel()->setFont(ui::Font::systemFont(14));
    textLabel()->setTextColor(Qt::gray);
}

// ---- Base cell ------------------------------------------------------------

TSChatViewBaseCell::TSChatViewBaseCell(const MessageModelPtr& model, const QString& reuseIdentifier)
    : ui::TableViewCell(ui::CellStyle::Default, reuseIdentifier)
{
    ensureChatResources();
    // Fixed for the life of the cell, and a null model counts as received. The side of the avatar
    // and the existence of the status controls depend on it.
    isSenderCell_ = model && model->isSender;
    headImageView_ = new ui::ImageView(ui::Rect(5, 8, 40, 40));
    headImageView_->setUserInteractionEnabled(true);
    headImageView_->setBackgroundColor(ui::Colors::clear());
    headImageView_->setAccessibilityLabel(QStringLiteral("头像"));
    // The handler reads messageModel_ when the tap comes, so a reused cell reports the message it
    // shows now and not the one it was built for.
    headImageView_->onTap([this] {
        UIResponderRouter::routerEventWithName(headImageView_, kRouterEventChatHeadImageTapEventName,
                                               messageUserInfo(messageModel_));
    });
    contentView()->addSubview(headImageView_);
    nameLabel_ = new ui::Label();
    nameLabel_->setBackgroundColor(ui::Colors::clear());
    nameLabel_->setTextColor(Qt::gray);
    nameLabel_->setTextAlignment(ui::TextAlignment::Left);
    nameLabel_->setFont(ui::Font::systemFont(12));
    contentView()->addSubview(nameLabel_);
    // Only the horizontal position is provisional: layoutSubviews moves the left edge and keeps
    // the top of 8 and the 40 x 40 size from here.
    headImageView_->setFrame(ui::Rect(isSenderCell_ ? width() - 45 : 0, 8, 40, 40));
}

void TSChatViewBaseCell::setMessageModel(const MessageModelPtr& model)
{
    messageModel_ = model;
    nameLabel_->setVisible(model && model->isChatGroup);
    headImageView_->setImageWithURL(model ? model->headImageURL : QUrl(),
                                    ui::Image::named(QStringLiteral("chatListCellHead")));
    setNeedsLayout();
}

void TSChatViewBaseCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const double w = width();
    ui::Rect head = headImageView_->frame();
    // In a row 320 wide a sent message has its avatar at 275, a received one at 5.
    head.moveLeft(isSenderCell_ ? w - head.width() - 5 : 5);
    headImageView_->setFrame(head);
    // The name goes into the strip that the bubble keeps free above its background: it starts
    // level with the bubble's top, at x 50, and is 20 high.
    if (messageModel_ && !messageModel_->isSender && messageModel_->isChatGroup)
        nameLabel_->setFrame(ui::Rect(head.right() + 5, head.top(), 180, 20));
    else
        nameLabel_->setFrame(ui::Rect(head.left(), head.bottom(), head.width(), 20));
}

// ---- Message cell -------------------------------------------------------

TSChatViewCell::TSChatViewCell(const MessageModelPtr& model, const QString& reuseIdentifier)
    : TSChatViewBaseCell(model, reuseIdentifier)
{
    // Only sent messages have a sending status. In received cells these three pointers stay null,
    // so they may be used only behind an isSenderCell_ or null test.
    if (isSenderCell_) {
        activityView_ = new ui::View(ui::Rect(0, 0, 20, 20));
        activityView_->setVisible(false);
        contentView()->addSubview(activityView_);
        retryButton_ = new ui::Button(ui::ButtonType::System);
        retryButton_->setFrame(ui::Rect(0, 0, 20, 20));
        retryButton_->setBackgroundImageNamed(QStringLiteral("messageSendFail.png"));
        retryButton_->setAccessibilityLabel(QStringLiteral("重新发送"));
        // The event carries the cell itself as a QObject pointer and no "message" entry, so
        // messageOf finds nothing in it; a handler gets the message through the cell.
        retryButton_->addAction(ui::ControlEvent::TouchUpInside, [this] {
            UIResponderRouter::routerEventWithName(this, kResendButtonTapEventName,
                                                   {{kShouldResendCell, QVariant::fromValue<QObject*>(this)}});
        });
        activityView_->addSubview(retryButton_);
        activtiy_ = new ui::ActivityIndicator(ui::ActivityIndicatorStyle::Gray);
        activtiy_->setBackgroundColor(ui::Colors::clear());
        activtiy_->setFrame(ui::Rect(0, 0, 20, 20));
        activityView_->addSubview(activtiy_);
    }
    // The bubble is still empty at this point and gets its content from setMessageModel. It stays
    // null for a null model or a kind without a bubble class, which is why later code tests it.
    if (model) {
        bubbleView_ = bubbleViewForMessageModel(*model);
        if (bubbleView_)
            contentView()->addSubview(bubbleView_);
    }
    headImageView_->setCornerRadius(3);
    headImageView_->setClipsToBounds(true);
}

// A sent text gives "MessageCellSenderText", and a kind not listed gives just the side, such as
// "MessageCellReceiver". A new kind needs a case here as well as in the two switches below, or its
// cells would be shared with other unlisted kinds.
QString TSChatViewCell::cellIdentifierForMessageModel(const MessageModel& model)
{
    QString id = QStringLiteral("MessageCell") + (model.isSender ? QStringLiteral("Sender") : QStringLiteral("Receiver"));
    switch (model.type) {
    case kBodyText: return id + QStringLiteral("Text");
    case kBodyImage: return id + QStringLiteral("Image");
    case kBodyVideo: return id + QStringLiteral("Video");
    case kBodyLocation: return id + QStringLiteral("Location");
    case kBodyVoice: return id + QStringLiteral("Audio");
    default: return id;
    }
}

// The new view has no parent yet; the caller takes it over by adding it to a view.
TSChatBaseBubbleView* TSChatViewCell::bubbleViewForMessageModel(const MessageModel& model)
{
    switch (model.type) {
    case kBodyText: return new TSChatTextBubbleView();
    case kBodyImage: return new TSChatImageBubbleView();
    case kBodyVideo: return new TSChatVideoBubbleView();
    case kBodyLocation: return new TSChatLocationBubbleView();
    case kBodyVoice: return new TSChatAudioBubbleView();
    default: return nullptr;
    }
}

double TSChatViewCell::bubbleViewHeightForMessageModel(const MessageModel& model)
{
    switch (model.type) {
    case kBodyText: return TSChatTextBubbleView::heightForBubbleWithObject(model);
    case kBodyImage: return TSChatImageBubbleView::heightForBubbleWithObject(model);
    // Resolves to the function inherited from the picture bubble, so videos are measured by their
    // picture size.
    case kBodyVideo: return TSChatVideoBubbleView::heightForBubbleWithObject(model);
    case kBodyLocation: return TSChatLocationBubbleView::heightForBubbleWithObject(model);
    case kBodyVoice: return TSChatAudioBubbleView::heightForBubbleWithObject(model);
    default: return 40;
    }
}

// The added 8 is the distance from the row's top to the avatar and bubble. A one-to-one voice
// message needs 35, is lifted to 50 and gives 58; in a group, received, it needs 55, is lifted to
// 70 and gives 78. A received group picture of 400 x 300 needs 120 and gives 128.
double TSChatViewCell::heightForRowWithObject(const MessageModel& model)
{
    const double b = std::trunc(bubbleViewHeightForMessageModel(model));
    const double m = !model.isSender && model.isChatGroup ? 70 : 50;
    return std::max(m, b) + 8;
}

void TSChatViewCell::setMessageModel(const MessageModelPtr& model)
{
    // With a null model only this part runs: the name label is hidden, while its text and the
    // bubble keep their former content.
    TSChatViewBaseCell::setMessageModel(model);
    if (!model)
        return;
    const QString me = loggedInUserId();
    ChatDB db;
    db.createDataBase();
    if (model->isChatGroup) {
        // The lookup uses groupid_, so setGroupid has to come before this call. The member's name
        // within the group is preferred over the general name.
        const Chat_FriendInfo member = db.findNameChatWithfriendid(model->username, me, groupid_);
        const QString name = !member.membername.isEmpty() ? member.membername : member.name;
        nameLabel_->setText(name.isNull() ? QStringLiteral("") : name);
        nameLabel_->setVisible(!model->isSender);
    } else {
        const Chat_FriendInfo friendRow = db.findNameWithfriendid(model->username, me, QStringLiteral("-1"));
        if (!friendRow.name.isEmpty())
            nameLabel_->setText(friendRow.name);
        else
            nameLabel_->setText(model->username == me ? QStringLiteral("我") : model->username);
        nameLabel_->setVisible(false);
    }
    if (bubbleView_) {
        // The order matters: sizeToFit measures the model just set, and the name strip is added to
        // that fresh height. Since the height is measured anew each time, setting a message twice
        // does not add the strip twice: a voice bubble goes from 35 to 55 on each call.
        bubbleView_->setModel(model);
        bubbleView_->sizeToFit();
        ui::Rect frame = bubbleView_->frame();
        frame.setHeight(frame.height() + TSChatBaseBubbleView::nameRowHeight(*model));
        bubbleView_->setFrame(frame);
    }
    setNeedsLayout();
}

void TSChatViewCell::layoutSubviews()
{
    TSChatViewBaseCell::layoutSubviews();
    if (!bubbleView_ && !activityView_)
        return;
    const ui::Rect head = headImageView_->frame();
    // Without a bubble an empty rectangle 40 high takes its place, so the status of a sent message
    // still has something to line up with.
    ui::Rect bubble = bubbleView_ ? bubbleView_->frame() : ui::Rect(head.left() - 5, head.top(), 0, 40);
    bubble.moveTop(head.top());
    if (!isSenderCell_) {
        bubble.moveLeft(50);
    } else {
        // A missing model counts as pending, which has no case of its own and leaves the status
        // controls as they are.
        const int status = messageModel_ ? messageModel_->status : kSendPending;
        switch (status) {
        // The retry button and the spinner occupy the same 20 x 20 spot, so each status that shows
        // one hides the other.
        case kSendDelivering:
            activityView_->setVisible(true);
            retryButton_->setVisible(false);
            activtiy_->setVisible(true);
            activtiy_->startAnimating();
            break;
        case kSendDelivered:
            activtiy_->stopAnimating();
            activityView_->setVisible(false);
            break;
        case kSendFailed:
            activityView_->setVisible(true);
            activtiy_->stopAnimating();
            activtiy_->setVisible(false);
            retryButton_->setVisible(true);
            break;
        default:
            break;
        }
        // Sent bubbles grow leftwards from the avatar. In a row 320 wide a bubble of 75 starts at
        // 275 - 75 - 5 = 195, and the status view at 170, centred on the bubble's height.
        bubble.moveLeft(head.left() - bubble.width() - 5);
        activityView_->setFrame(ui::Rect(bubble.left() - 20 - 5, bubble.center().y() - 10, 20, 20));
    }
    if (bubbleView_)
        bubbleView_->setFrame(bubble);
}

} // namespace chat

/*
 * Builds the views that show one message inside its row: a shared speech-bubble base, and picture,
 * video, location and voice kinds on top of it. A caller hands over the message with setModel,
 * sizes the bubble from sizeThatFits, and layoutSubviews then places the children. The derived
 * layouts run the base layout first, because it settles flag_, from which contentRect and nameRow
 * take the height of the name strip. Taps end in raise, which sends a named event with the message
 * up the responder chain.
 */
#include "chat/ChatResources.h"
#include "chat/ChatBubbles.h"

#include "foundation/UIViewUtils.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/core/Gesture.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"

#include <cmath>

namespace chat {

const QString kRouterEventChatHeadImageTapEventName = QStringLiteral("kRouterEventChatHeadImageTapEventName");
const QString kRouterEventChatCellBubbleTapEventName = QStringLiteral("kRouterEventChatCellBubbleTapEventName");
const QString kRouterEventTextURLTapEventName = QStringLiteral("kRouterEventTextURLTapEventName");
const QString kRouterEventImageBubbleTapEventName = QStringLiteral("kRouterEventImageBubbleTapEventName");
const QString kRouterEventChatCellVideoTapEventName = QStringLiteral("kRouterEventChatCellVideoTapEventName");
const QString kRouterEventAudioBubbleTapEventName = QStringLiteral("kRouterEventAudioBubbleTapEventName");
const QString kRouterEventLocationBubbleTapEventName = QStringLiteral("kRouterEventLocationBubbleTapEventName");
const QString kResendButtonTapEventName = QStringLiteral("kResendButtonTapEventName");
const QString kShouldResendCell = QStringLiteral("kShouldResendCell");

QVariantMap messageUserInfo(const MessageModelPtr& model)
{
    return QVariantMap{{QStringLiteral("message"), QVariant::fromValue(model)}};
}

// A missing key yields an invalid QVariant, and value() on that returns a default-constructed
// pointer, so callers have to test the result before using it.
MessageModelPtr messageOf(const QVariantMap& userInfo)
{
    return userInfo.value(QStringLiteral("message")).value<MessageModelPtr>();
}

// ---- Base ---------------------------------------------------------------

TSChatBaseBubbleView::TSChatBaseBubbleView(QWidget* parent) : ui::View(parent)
{
    // Runs ahead of the lookups by image name that this class and its derived kinds make later.
    ensureChatResources();
    // Added before a derived constructor gets to run, so the content those constructors add is
    // stacked above the background.
    backImageView_ = new ui::ImageView();
    backImageView_->setUserInteractionEnabled(true);
    backImageView_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    addSubview(backImageView_);
    // One recognizer serves the derived kinds too: bubbleViewPressed is virtual and is looked up
    // at tap time, so an override changes the event without registering a second tap.
    auto* tap = new ui::TapGestureRecognizer([this](ui::GestureRecognizer& r) { bubbleViewPressed(r); });
    addGestureRecognizer(tap);
    setBackgroundColor(ui::Colors::clear());
}

// Stores the message even when it is null, but then leaves the background image as it was.
// Overrides call this first and test for null themselves before they read the model.
void TSChatBaseBubbleView::setModel(const MessageModelPtr& model)
{
    model_ = model;
    if (!model_)
        return;
    const ui::Image bg = model_->isSender ? ui::Image::named(QStringLiteral("chat_sender_bg")).stretchable(5, 35)
                                          : ui::Image::named(QStringLiteral("chat_receiver_bg")).stretchable(35, 35);
    backImageView_->setImage(bg);
}

// Being static, this is hidden by the derived versions, not overridden. A caller has to name the
// class of the message's kind, as TSChatViewCell::bubbleViewHeightForMessageModel does.
double TSChatBaseBubbleView::heightForBubbleWithObject(const MessageModel&) { return 30; }

bool TSChatBaseBubbleView::isReceivedInGroup() const { return model_ && !model_->isSender && model_->isChatGroup; }

// Works from the message alone, so row heights can be computed before a bubble exists. The 20 here
// has to equal the one in nameRow, or the cell would add a different height than the layout takes
// off.
double TSChatBaseBubbleView::nameRowHeight(const MessageModel& model)
{
    return !model.isSender && model.isChatGroup ? 20 : 0;
}

// Reads the stored flag and not the model, so it is 0 until the first layout of a received group
// message.
double TSChatBaseBubbleView::nameRow() const { return flag_ ? 20 : 0; }

void TSChatBaseBubbleView::layoutSubviews()
{
    // A received group message keeps a 20-point strip above its background
    // for the sender's name (set once per bubble); the cell made the bubble
    // that much taller, so the background and content keep their sizes.
    if (isReceivedInGroup() && !flag_)
        flag_ = true;
    // A voice bubble 55 high with a name strip gets its background at y 20 with height 35. The max
    // keeps the height from going negative while the bubble is still shorter than the strip.
    backImageView_->setFrame(ui::Rect(0, nameRow(), width(), std::max(0.0, height() - nameRow())));
}

// Margins add up to 15 across and 10 down, with the wider side margin on the left for received
// messages and on the right for sent ones. A received group picture of 120 x 60 has a bubble of
// 135 x 90, which gives (10, 25, 120, 60), the picture's own size again.
ui::Rect TSChatBaseBubbleView::contentRect() const
{
    const bool sent = model_ && model_->isSender;
    const double top = nameRow() + 5;
    return ui::Rect(sent ? 5 : 10, top, std::max(0.0, width() - 15), std::max(0.0, height() - top - 5));
}

void TSChatBaseBubbleView::raise(const QString& name, QVariantMap userInfo)
{
    QVariantMap info = messageUserInfo(model_);
    // Entries from the caller go in last, so one stored under "message" would replace the model
    // put there above.
    for (auto it = userInfo.cbegin(); it != userInfo.cend(); ++it)
        info.insert(it.key(), it.value());
    // Sent from the bubble itself, so the chain starts at the cell.
    UIResponderRouter::routerEventWithName(this, name, info);
}

void TSChatBaseBubbleView::bubbleViewPressed(ui::GestureRecognizer&) { raise(kRouterEventChatCellBubbleTapEventName); }

// ---- Picture ------------------------------------------------------------

TSChatImageBubbleView::TSChatImageBubbleView(QWidget* parent) : TSChatBaseBubbleView(parent)
{
    imageView_ = new ui::ImageView();
    addSubview(imageView_);
}

// Keeps the proportions: 400 x 300 becomes 120 x 90, and 300 x 400 becomes 90 x 120. A strip of
// 1200 x 60 would come out 6 high and is raised to 20, which gives up its proportions.
ui::Size TSChatImageBubbleView::scaledSize(const ui::Size& size)
{
    const double w = size.width(), h = size.height();
    // Written as !(w > 0) so that NaN, which fails every such comparison, takes the default size
    // along with zero and negative values. Infinity passes that test and is stopped by isfinite.
    if (!(w > 0) || !(h > 0) || !std::isfinite(w) || !std::isfinite(h))
        return ui::Size(120, 120);
    // However thin the picture, the bubble stays big enough to see and tap.
    constexpr double kShortest = 20;
    if (w > h)
        return ui::Size(120, std::max(kShortest, 120 * h / w));
    // Equal sides also end here and give 120 x 120.
    return ui::Size(std::max(kShortest, 120 * w / h), 120);
}

// The 15 and 10 added here are what contentRect takes off again, so the two have to change
// together. The name strip is left out; the cell adds it afterwards.
ui::Size TSChatImageBubbleView::sizeThatFits(const ui::Size&) const
{
    const ui::Size s = scaledSize(model_ ? model_->size : ui::Size());
    return ui::Size(s.width() + 15, s.height() + 10);
}

// Has to agree with the height from sizeThatFits plus the strip. A 400 x 300 picture gives 90 + 10
// = 100, or 120 when received in a group.
double TSChatImageBubbleView::heightForBubbleWithObject(const MessageModel& model)
{
    return scaledSize(model.size).height() + 10 + nameRowHeight(model);
}

void TSChatImageBubbleView::layoutSubviews()
{
    TSChatBaseBubbleView::layoutSubviews();
    imageView_->setFrame(contentRect());
}

void TSChatImageBubbleView::setModel(const MessageModelPtr& model)
{
    TSChatBaseBubbleView::setModel(model);
    if (!model)
        return;
    // Decoded at the size the bubble draws it, however large the file.
    ui::Image picture = model->bubblePicture(scaledSize(model->size));
    // The failure image is drawn in the same frame, since the bubble's size comes from the model's
    // size and not from the decoded picture.
    if (picture.isNull())
        picture = ui::Image::named(QStringLiteral("imageDownloadFail.png"));
    imageView_->setImage(picture);
}

void TSChatImageBubbleView::bubbleViewPressed(ui::GestureRecognizer&) { raise(kRouterEventImageBubbleTapEventName); }

// ---- Video --------------------------------------------------------------

TSChatVideoBubbleView::TSChatVideoBubbleView(QWidget* parent) : TSChatImageBubbleView(parent)
{
    videoPlayButton_ = new ui::Button(ui::ButtonType::Custom);
    videoPlayButton_->setBackgroundImageNamed(QStringLiteral("chat_video_play.png"));
    videoPlayButton_->setAccessibilityLabel(QStringLiteral("播放视频"));
    // The button has an event of its own, while the inherited bubbleViewPressed still raises the
    // picture event for a tap on the bubble.
    videoPlayButton_->addAction(ui::ControlEvent::TouchUpInside, [this] { raise(kRouterEventChatCellVideoTapEventName); });
    addSubview(videoPlayButton_);
}

void TSChatVideoBubbleView::layoutSubviews()
{
    TSChatImageBubbleView::layoutSubviews();
    // Centred by taking half of its 50 points off the middle: in a bubble of 135 x 100 it sits at
    // (42.5, 25).
    videoPlayButton_->setFrame(ui::Rect(width() / 2 - 25, height() / 2 - 25, 50, 50));
}

// ---- Location -----------------------------------------------------------

TSChatLocationBubbleView::TSChatLocationBubbleView(QWidget* parent) : TSChatBaseBubbleView(parent)
{
    locationImageView_ = new ui::ImageView(ui::Rect(0, 0, 95, 95));
    addSubview(locationImageView_);
    addressLabel_ = new ui::Label();
    addressLabel_->setFont(ui::Font::systemFont(10));
    addressLabel_->setTextColor(Qt::white);
    addressLabel_->setNumberOfLines(0);
    addressLabel_->setBackgroundColor(ui::Colors::clear());
    // The label is a child of the picture, so its frame is in the picture's coordinates and it
    // moves along with it.
    locationImageView_->addSubview(addressLabel_);
}

ui::Size TSChatLocationBubbleView::sizeThatFits(const ui::Size&) const
{
    const QString address = model_ ? model_->address : QString();
    // Only the width of the address matters, measured within 130 x 25. An address 120 wide gives a
    // bubble of 135, while one under 95 gives 110. The height is fixed at 95 + 10, the same 105
    // that heightForBubbleWithObject counts.
    const ui::Size measured = ui::Text::sizeWithFont(address, ui::Font::systemFont(10), ui::Size(130, 25),
                                                     ui::LineBreakMode::CharWrap);
    return ui::Size(std::max(measured.width(), 95.0) + 15, 105);
}

void TSChatLocationBubbleView::layoutSubviews()
{
    TSChatBaseBubbleView::layoutSubviews();
    locationImageView_->setFrame(contentRect());
    // With a picture 95 high the label starts at 65 and ends at 90, 5 above the lower edge.
    addressLabel_->setFrame(ui::Rect(5, locationImageView_->height() - 30, locationImageView_->width() - 10, 25));
}

void TSChatLocationBubbleView::setModel(const MessageModelPtr& model)
{
    TSChatBaseBubbleView::setModel(model);
    locationImageView_->setImage(ui::Image::named(QStringLiteral("chat_location_preview")).stretchable(10, 10));
    addressLabel_->setText(model ? model->address : QString());
}

void TSChatLocationBubbleView::bubbleViewPressed(ui::GestureRecognizer&)
{
    raise(kRouterEventLocationBubbleTapEventName);
}

// ---- Voice --------------------------------------------------------------

TSChatAudioBubbleView::TSChatAudioBubbleView(QWidget* parent) : TSChatBaseBubbleView(parent)
{
    animationImageView_ = new ui::ImageView(ui::Rect(0, 0, 25, 25));
    animationImageView_->setAnimationDuration(1.0);
    addSubview(animationImageView_);
    timeLabel_ = new ui::Label(ui::Rect(0, 0, 30, 15));
    timeLabel_->setFont(ui::Font::boldSystemFont(14));
    timeLabel_->setTextAlignment(ui::TextAlignment::Center);
    timeLabel_->setTextColor(Qt::gray);
    timeLabel_->setBackgroundColor(ui::Colors::clear());
    addSubview(timeLabel_);
    isReadView_ = new ui::View(ui::Rect(0, 0, 10, 10));
    isReadView_->setCornerRadius(5);
    isReadView_->setClipsToBounds(true);
    isReadView_->setBackgroundColor(Qt::red);
    isReadView_->setAccessibilityLabel(QStringLiteral("未播放"));
    isReadView_->setUserInteractionEnabled(false); // a tap on it is the bubble's
    addSubview(isReadView_);
    // The names end in 000 to 003. The two sides differ by an underscore before the digits, so one
    // pattern can't serve both.
    for (int i = 0; i < 4; ++i) {
        senderAnimationImages_ << QStringLiteral("chat_sender_audio_playing_00%1").arg(i);
        recevierAnimationImages_ << QStringLiteral("chat_receiver_audio_playing00%1").arg(i);
    }
}

// Once the mark has been moved to the host view, Qt no longer deletes it with the bubble, so that
// is done here. If the host destroyed the mark first, the QPointer is null and nothing happens; if
// it is still a child, Qt's own cleanup takes it.
TSChatAudioBubbleView::~TSChatAudioBubbleView()
{
    if (isReadView_ && isReadView_->parentWidget() != this)
        delete isReadView_.data();
}

// The mark may be a sibling of the bubble and does not follow it by itself, so each new frame has
// to place it again.
void TSChatAudioBubbleView::setFrame(const ui::Rect& frame)
{
    TSChatBaseBubbleView::setFrame(frame);
    placeUnplayedMark();
}

void TSChatAudioBubbleView::placeUnplayedMark()
{
    if (!isReadView_)
        return;
    // The mark's centre is on the bubble's edge, so half of it lies outside
    // the bubble, where a child widget is not drawn: once the bubble is in a
    // view, the mark lies beside it, on top, where the bubble puts it.
    auto* host = qobject_cast<ui::View*>(parentWidget());
    if (!host) {
        if (isReadView_->parentWidget() != this)
            addSubview(isReadView_);
        isReadView_->setFrame(markFrame_);
        return;
    }
    if (isReadView_->parentWidget() != host)
        host->addSubview(isReadView_);
    // Converts from the bubble's coordinates to the host's: a bubble at (50, 8) with the mark at
    // (70, -5) puts it at (120, 3).
    isReadView_->setFrame(markFrame_.translated(frame().left(), frame().top()));
    // This is the mark's own stacking call, unrelated to the raise of this class that sends
    // events.
    isReadView_->raise();
}

void TSChatAudioBubbleView::setModel(const MessageModelPtr& model)
{
    TSChatBaseBubbleView::setModel(model);
    if (!model)
        return;
    timeLabel_->setText(QStringLiteral("%1'").arg(model->time));
    QList<ui::Image> frames;
    if (model->isSender) {
        isReadView_->setVisible(false);
        animationImageView_->setImageNamed(QStringLiteral("chat_sender_audio_playing_full"));
        for (const QString& n : senderAnimationImages_)
            frames << ui::Image::named(n);
    } else {
        // The mark shows only on received messages that have not been played; sent ones hide it
        // above.
        isReadView_->setVisible(!model->isPlayed);
        animationImageView_->setImageNamed(QStringLiteral("chat_receiver_audio_playing_full"));
        for (const QString& n : recevierAnimationImages_)
            frames << ui::Image::named(n);
    }
    // The frames go in before the animation may start, so that it runs with the images of this
    // message's side.
    animationImageView_->setAnimationImages(frames);
    if (model->isPlaying)
        startAudioAnimation();
    else
        stopAudioAnimation();
}

void TSChatAudioBubbleView::layoutSubviews()
{
    TSChatBaseBubbleView::layoutSubviews();
    const double w = width(), h = height();
    // Centred in the background, below the name row of a group.
    const double group = nameRow();
    // A height of 35 without a strip gives 17.5, so the 25-point icon starts at 5. With the strip
    // the height is 55, the middle 37.5 and the icon starts at 25.
    const double middle = group + (h - group) / 2;
    if (model_ && model_->isSender) {
        // At the preferred width of 75 the icon starts at 40 and the time at 5.
        animationImageView_->setFrame(ui::Rect(w - 5 - 25 - 5, middle - 12.5, 25, 25));
        timeLabel_->setFrame(ui::Rect(animationImageView_->x() - 5 - 30, animationImageView_->center().y() - 7.5, 30, 15));
        return;
    }
    animationImageView_->setImageNamed(QStringLiteral("chat_receiver_audio_playing_full"));
    animationImageView_->setFrame(ui::Rect(10, middle - 12.5, 25, 25));
    timeLabel_->setFrame(ui::Rect(animationImageView_->x() + 25 + 10, animationImageView_->center().y() - 7.5, 30, 15));
    // The time starts at 45, so the mark gets x 70 and its centre is at 75, the right edge of a
    // bubble of preferred width. Its centre is level with the top of the background, hence the
    // added strip.
    markFrame_ = ui::Rect(timeLabel_->x() + 30 - 5, -5 + group, 10, 10);
    placeUnplayedMark();
}

void TSChatAudioBubbleView::startAudioAnimation() { animationImageView_->startAnimating(); }
void TSChatAudioBubbleView::stopAudioAnimation() { animationImageView_->stopAnimating(); }

void TSChatAudioBubbleView::bubbleViewPressed(ui::GestureRecognizer&) { raise(kRouterEventAudioBubbleTapEventName); }

} // namespace chat

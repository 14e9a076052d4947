#include "chat/ChatTextBubble.h"

#include "platform/ui/Font.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"

namespace chat {

TSChatTextBubbleView::TSChatTextBubbleView(QWidget* parent) : TSChatBaseBubbleView(parent)
{
    textLabel_ = new ui::Label();
    textLabel_->setNumberOfLines(0);
    textLabel_->setLineBreakMode(ui::LineBreakMode::CharWrap);
    textLabel_->setFont(textLabelFont());
    textLabel_->setBackgroundColor(ui::Colors::clear());
    textLabel_->setUserInteractionEnabled(false);
    addSubview(textLabel_);
}

QFont TSChatTextBubbleView::textLabelFont() { return ui::Font::systemFont(14); }

ui::Size TSChatTextBubbleView::measure(const QString& text)
{
    return ui::Text::sizeWithFont(text, textLabelFont(), ui::Size(200, 1e6), ui::LineBreakMode::CharWrap);
}

void TSChatTextBubbleView::setModel(const MessageModelPtr& model)
{
    TSChatBaseBubbleView::setModel(model);
    const QString content = model ? model->content : QString();
    urlMatches_.clear();
    for (const auto& link : ui::TextView::detect(content, ui::TextView::DetectLink))
        urlMatches_ << TextURLMatch{link.position, link.length, link.url};
    textLabel_->setText(content);
    highlightLinksWithIndex(kNotFound);
}

ui::Size TSChatTextBubbleView::sizeThatFits(const ui::Size&) const
{
    const ui::Size m = measure(model_ ? model_->content : QString());
    return ui::Size(m.width() + 15, std::max(40.0, m.height() + 10));
}

double TSChatTextBubbleView::heightForBubbleWithObject(const MessageModel& model)
{
    const double h = measure(model.content).height() + 10;
    return model.isSender ? h : h + 20;
}

void TSChatTextBubbleView::layoutSubviews()
{
    TSChatBaseBubbleView::layoutSubviews();
    textLabel_->setFrame(contentRect(isReceivedInGroup() ? 25 : 5));
}

bool TSChatTextBubbleView::isIndexInRange(qint64 index, int location, int length)
{
    return index != kNotFound && index >= location && index < qint64(location) + length;
}

qint64 TSChatTextBubbleView::characterIndexAtPoint(const ui::Point&) const { return kNotFound; }

void TSChatTextBubbleView::highlightLinksWithIndex(qint64) {}

void TSChatTextBubbleView::bubbleViewPressed(ui::GestureRecognizer& recognizer)
{
    const qint64 i = characterIndexAtPoint(recognizer.locationInView(this));
    highlightLinksWithIndex(kNotFound);
    for (const TextURLMatch& m : urlMatches_) {
        if (isIndexInRange(i, m.location, m.length)) {
            raise(kRouterEventTextURLTapEventName, {{QStringLiteral("url"), m.url}});
            return;
        }
    }
}

} // namespace chat

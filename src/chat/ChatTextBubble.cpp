/*
 * Lays out, measures and paints the text of a bubble and turns taps on its links into router
 * events. setModel shortens the text, finds the links in the shortened form and gives both to the
 * label. The sizing methods go through the same shownText and measure, so rows are sized for the
 * text that is really shown. A tap is mapped from a point to a character index, and from there to
 * the link whose range holds it.
 */
#include "chat/ChatTextBubble.h"

#include "platform/ui/core/Font.h"
#include "platform/ui/core/Gesture.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include <QTextBoundaryFinder>

#include <cmath>

namespace chat {

void ChatTextLabel::setText(const QString& text, const QList<ui::TextColorRange>& links)
{
    text_ = text;
    links_ = links;
    // No width equals -1, so the next layout() call rebuilds. Without this, new text at an
    // unchanged width would keep the old lines.
    laidOutWidth_ = -1;
    update();
}

const ui::TextLayout& ChatTextLabel::layout() const
{
    // The layout is built on demand and reused until the width or text changes; the cache members
    // are mutable because this method is const.
    if (laidOutWidth_ != width()) {
        layout_ = ui::TextLayout(text_, TSChatTextBubbleView::textLabelFont(), width(),
                                 TSChatTextBubbleView::layoutOptions());
        laidOutWidth_ = width();
    }
    return layout_;
}

void ChatTextLabel::resizeEvent(QResizeEvent* event)
{
    laidOutWidth_ = -1;
    ui::View::resizeEvent(event);
}

void ChatTextLabel::paintContent(QPainter& painter)
{
    layout().draw(painter, ui::Point(0, 0), Qt::black, links_);
}

TSChatTextBubbleView::TSChatTextBubbleView(QWidget* parent) : TSChatBaseBubbleView(parent)
{
    textLabel_ = new ChatTextLabel();
    textLabel_->setBackgroundColor(ui::Colors::clear());
    // The label takes no touches itself; bubbleViewPressed does the hit test from the bubble's
    // coordinates.
    textLabel_->setUserInteractionEnabled(false);
    addSubview(textLabel_);
}

ui::TextLayout::Options TSChatTextBubbleView::layoutOptions()
{
    ui::TextLayout::Options o;
    o.lineSpacing = lineSpacing();
    return o;
}

QFont TSChatTextBubbleView::textLabelFont()
{
    // One font per thread (rows are measured off the UI thread): a copy shares
    // the resolved font engines, where a new font looks them up again for every
    // text. Never destroyed, as fonts must not outlive the application.
    thread_local const QFont* font = new QFont(ui::Font::systemFont(14));
    return *font;
}

QString TSChatTextBubbleView::shownText(const QString& content)
{
    if (content.size() <= kMaxShownLength)
        return content;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, content);
    finder.setPosition(kMaxShownLength);
    // Moves the cut back when it would split a character: with a surrogate pair at units 2999 and
    // 3000, the cut goes to 2999. The max turns the -1 of a missing boundary into 0.
    const qsizetype cut = finder.isAtBoundary() ? kMaxShownLength : std::max<qsizetype>(0, finder.toPreviousBoundary());
    return content.left(cut) + QStringLiteral("…");
}

ui::Size TSChatTextBubbleView::measure(const QString& text)
{
    if (text.isEmpty())
        return ui::Size(0, 0);
    const ui::Size measured = ui::TextLayout::measureSize(text, textLabelFont(), 200, layoutOptions());
    // Rounds up so that a fractional size does not clip the text: 57.2 becomes 58.
    return ui::Size(std::ceil(measured.width()), std::ceil(measured.height()));
}

void TSChatTextBubbleView::setModel(const MessageModelPtr& model)
{
    TSChatBaseBubbleView::setModel(model);
    const QString content = shownText(model ? model->content : QString());
    urlMatches_.clear();
    // Searching the shortened text keeps each range inside what the label shows.
    for (const ui::URLMatch& link : ui::detectURLs(content))
        urlMatches_ << TextURLMatch{link.start, link.length, link.url};
    shownText_ = content;
    // Must come last, as it passes shownText_ and the link ranges to the label. kNotFound lies in
    // no range, so all links start blue.
    highlightLinksWithIndex(kNotFound);
}

ui::Size TSChatTextBubbleView::sizeThatFits(const ui::Size&) const
{
    const ui::Size m = measure(shownText(model_ ? model_->content : QString()));
    // Short texts still get a height of 40: a measured 17 gives 27, which is raised to 40.
    return ui::Size(m.width() + 15, std::max(40.0, m.height() + 10));
}

double TSChatTextBubbleView::heightForBubbleWithObject(const MessageModel& model)
{
    const double h = measure(shownText(model.content)).height() + 10;
    // A received message needs 20 more than a sent one: a measured height of 50 gives 60 when sent
    // and 80 when received.
    return model.isSender ? h : h + 20;
}

void TSChatTextBubbleView::layoutSubviews()
{
    TSChatBaseBubbleView::layoutSubviews();
    textLabel_->setFrame(contentRect());
}

bool TSChatTextBubbleView::isIndexInRange(qint64 index, int location, int length)
{
    // The sum is made in 64 bits so it cannot overflow an int. Location 5 with length 3 covers 5,
    // 6 and 7.
    return index != kNotFound && index >= location && index < qint64(location) + length;
}

qint64 TSChatTextBubbleView::characterIndexAtPoint(const ui::Point& p) const
{
    if (!bounds().contains(p) || !textLabel_->frame().contains(p))
        return kNotFound;
    // The layout's origin is the label's corner, so the point is shifted from bubble to label
    // coordinates.
    const ui::Point inLabel(p.x() - textLabel_->x(), p.y() - textLabel_->y());
    const int index = textLabel_->layout().indexAtPoint(inLabel);
    return index < 0 ? kNotFound : index;
}

void TSChatTextBubbleView::highlightLinksWithIndex(qint64 index)
{
    QList<ui::TextColorRange> ranges;
    // Colours for all links are rebuilt on each call: gray for the link holding the index, blue
    // for the others.
    for (const TextURLMatch& m : urlMatches_)
        ranges << ui::TextColorRange{m.location, m.length, isIndexInRange(index, m.location, m.length) ? Qt::gray : Qt::blue,
                                     true};
    textLabel_->setText(shownText_, ranges);
}

void TSChatTextBubbleView::bubbleViewPressed(ui::GestureRecognizer& recognizer)
{
    const qint64 i = characterIndexAtPoint(recognizer.locationInView(this));
    highlightLinksWithIndex(kNotFound);
    for (const TextURLMatch& m : urlMatches_) {
        // The first link containing the index raises one event and ends the search. A tap outside
        // the links has kNotFound or an unmatched index and raises nothing.
        if (isIndexInRange(i, m.location, m.length)) {
            raise(kRouterEventTextURLTapEventName, {{QStringLiteral("url"), m.url}});
            return;
        }
    }
}

} // namespace chat

#pragma once

#include "chat/ChatBubbles.h"

#include <QList>
#include <QUrl>

#include "platform/ui/text/TextLayout.h"

namespace ui {
class Label;
}

namespace chat {

//! One link found in a text: its range in UTF-16 units and its URL.
struct TextURLMatch {
    int location = 0;
    int length = 0;
    QUrl url;
};

//! The text of a text bubble: the kit's text layout, links drawn blue and
//! underlined.
class ChatTextLabel : public ui::View {
    Q_OBJECT
public:
    using ui::View::View;
    void setText(const QString& text, const QList<ui::TextColorRange>& links);
    QString text() const { return text_; }
    const ui::TextLayout& layout() const;
    QString accessibleText() const override { return text_; }

protected:
    void paintContent(QPainter& painter) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QString text_;
    QList<ui::TextColorRange> links_;
    mutable ui::TextLayout layout_;
    mutable double laidOutWidth_ = -1;
};

//! The bubble of text messages: the text with a fixed line spacing, its links
//! blue and underlined, a tap on a link raised as kRouterEventTextURLTapEventName.
class TSChatTextBubbleView : public TSChatBaseBubbleView {
    Q_OBJECT
public:
    static constexpr qint64 kNotFound = std::numeric_limits<qint64>::max();

    explicit TSChatTextBubbleView(QWidget* parent = nullptr);
    void setModel(const MessageModelPtr& model) override;
    ui::Size sizeThatFits(const ui::Size& size) const override;
    static double heightForBubbleWithObject(const MessageModel& model);
    void bubbleViewPressed(ui::GestureRecognizer& recognizer) override;
    void layoutSubviews() override;

    static QFont textLabelFont();
    static double lineSpacing() { return 5; }
    //! The text's size within 200 points of width.
    static ui::Size measure(const QString& text);
    static ui::TextLayout::Options layoutOptions();
    //! The most of a text a bubble shows (UTF-16 units; about 200 lines of
    //! Chinese, some 4,500 points): a longer text is cut between characters
    //! and ends in "…". The input bar takes no more than this.
    static constexpr int kMaxShownLength = 3000;
    //! `content` as the bubble shows it.
    static QString shownText(const QString& content);

    //! start <= index < start + length: the link's first character counts.
    static bool isIndexInRange(qint64 index, int location, int length);
    //! The character (UTF-16 index) under a point in the bubble, or kNotFound.
    qint64 characterIndexAtPoint(const ui::Point& point) const;
    void highlightLinksWithIndex(qint64 index);

    QList<TextURLMatch> urlMatches() const { return urlMatches_; }
    ChatTextLabel* textLabel() const { return textLabel_; }

private:
    ChatTextLabel* textLabel_ = nullptr;
    QList<TextURLMatch> urlMatches_;
    QString shownText_;
};

} // namespace chat

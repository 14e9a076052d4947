#pragma once

#include "chat/ChatBubbles.h"

#include <QList>
#include <QUrl>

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

    //! start <= index < start + length: the link's first character counts.
    static bool isIndexInRange(qint64 index, int location, int length);
    //! The character (UTF-16 index) under a point in the bubble, or kNotFound.
    qint64 characterIndexAtPoint(const ui::Point& point) const;
    void highlightLinksWithIndex(qint64 index);

    QList<TextURLMatch> urlMatches() const { return urlMatches_; }
    ui::Label* textLabel() const { return textLabel_; }

private:
    ui::Label* textLabel_ = nullptr;
    QList<TextURLMatch> urlMatches_;
};

} // namespace chat

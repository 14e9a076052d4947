#pragma once

#include "platform/ui/core/View.h"

#include <QFont>

#include <memory>

namespace ui {

enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncatingHead, TruncatingTail, TruncatingMiddle };
enum class TextAlignment { Left, Center, Right, Justified };

//! Measuring and drawing text as the label does.
class Text {
public:
    //! The size `text` takes in `font` within `constraint` (lines wrap at the width).
    static Size sizeWithFont(const QString& text, const QFont& font, const Size& constraint,
                             LineBreakMode mode = LineBreakMode::WordWrap, int numberOfLines = 0);
    //! Width of one line of `text`.
    static double widthWithFont(const QString& text, const QFont& font);
    static void draw(QPainter& painter, const QString& text, const QFont& font, const QColor& color, const Rect& rect,
                     TextAlignment alignment, LineBreakMode mode, int numberOfLines, bool centreVertically = true);
};

//! A read-only text. Takes no touches by default (as on the phone); set
//! user interaction on to give it a tap recognizer.
class Label : public View {
    Q_OBJECT
public:
    explicit Label(QWidget* parent = nullptr);
    explicit Label(const Rect& frame, QWidget* parent = nullptr);
    Label(const QString& text, const Rect& frame, QWidget* parent = nullptr);

    QString text() const { return text_; }
    void setText(const QString& text);
    QFont font() const { return font_; }
    void setFont(const QFont& font);
    QColor textColor() const { return color_; }
    void setTextColor(const QColor& color);
    QColor highlightedTextColor() const { return highlightedColor_; }
    void setHighlightedTextColor(const QColor& color);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(TextAlignment alignment);
    //! 1 by default; 0 means as many lines as the text needs.
    int numberOfLines() const { return lines_; }
    void setNumberOfLines(int lines);
    LineBreakMode lineBreakMode() const { return lineBreak_; }
    void setLineBreakMode(LineBreakMode mode);
    //! Shrinks the font (down to the minimum scale) until one line fits the width.
    void setAdjustsFontSizeToFitWidth(bool adjusts);
    bool adjustsFontSizeToFitWidth() const { return shrink_; }
    void setMinimumScaleFactor(double factor);
    void setMinimumFontSize(double size);
    void setShadow(const QColor& color, const Point& offset);

    //! The font the text is drawn in now (smaller when shrunk to fit).
    QFont effectiveFont() const;
    //! Where the glyphs of each line it draws stand (their ink), in the
    //! label's coordinates: a line is drawn whole only inside the label.
    QList<Rect> drawnLineRects();
    Size sizeThatFits(const Size& size) const override;
    QAccessible::Role accessibleRole() const override;
    QString accessibleText() const override;

protected:
    void paintContent(QPainter& painter) override;

private:
    struct PaintCache;
    void init();
    std::shared_ptr<PaintCache> painted_;
    QString text_;
    QFont font_;
    QColor color_ = Qt::black;
    QColor highlightedColor_;
    QColor shadowColor_;
    Point shadowOffset_;
    bool highlighted_ = false;
    TextAlignment alignment_ = TextAlignment::Left;
    int lines_ = 1;
    LineBreakMode lineBreak_ = LineBreakMode::TruncatingTail;
    bool shrink_ = false;
    double minimumScale_ = 0;
    double minimumSize_ = 0;
};

} // namespace ui

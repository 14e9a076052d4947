/*
 * Measures, breaks and draws text for the Text functions and for labels. layout() is the shared
 * line breaker: Text::sizeWithFont() uses it to measure, and placeLines() to find where each
 * baseline starts. Text::draw() does this afresh at every call, while a label keeps its shaped
 * lines in painted_ and rebuilds them in paintContent() when matches() finds an input changed. The
 * label's setters therefore need not clear the cache, only ask for a repaint. drawnLineRects()
 * reads the ink boxes from the same cache.
 */
#include "platform/ui/controls/Label.h"

#include "platform/ui/core/Font.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QRawFont>
#include <QImage>
#include <QPainter>
#include <QStaticText>
#include <QTextLayout>

namespace ui {

namespace {

// What layout() returns: the lines as they are to be drawn, ellipsis included, one common line
// height, and the width of the widest line.
struct Laid {
    QStringList lines;
    double lineHeight = 0;
    double width = 0;
};

// Modes not listed give no ellipsis; lines beyond the limit are then just dropped.
Qt::TextElideMode elideOf(LineBreakMode mode)
{
    switch (mode) {
    case LineBreakMode::TruncatingHead:
        return Qt::ElideLeft;
    case LineBreakMode::TruncatingMiddle:
        return Qt::ElideMiddle;
    case LineBreakMode::TruncatingTail:
        return Qt::ElideRight;
    default:
        return Qt::ElideNone;
    }
}

//! Breaks `text` into lines of at most `width`; hard line breaks always break.
Laid layout(const QString& text, const QFont& font, double width, LineBreakMode mode, int maxLines)
{
    Laid out;
    const QFontMetricsF fm(font);
    out.lineHeight = fm.height();
    // With one line or no width nothing wraps and each paragraph stays whole; maxLines 0 means no
    // limit.
    const bool wrap = maxLines != 1 && width > 0;
    QString work = text;
    work.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QStringList paragraphs = work.split(QLatin1Char('\n'));
    bool truncated = false;
    for (const QString& para : paragraphs) {
        if (!wrap) {
            out.lines << para;
        } else {
            QTextLayout tl(para, font);
            QTextOption opt;
            opt.setWrapMode(mode == LineBreakMode::CharWrap ? QTextOption::WrapAnywhere
                                                            : QTextOption::WrapAtWordBoundaryOrAnywhere);
            tl.setTextOption(opt);
            tl.beginLayout();
            bool any = false;
            for (QTextLine line = tl.createLine(); line.isValid(); line = tl.createLine()) {
                line.setLineWidth(width);
                // Trimming drops the space left at a break, which would otherwise shift centred or
                // right-aligned lines.
                out.lines << para.mid(line.textStart(), line.textLength()).trimmed();
                any = true;
            }
            tl.endLayout();
            // An empty paragraph must still take up a line, or blank lines in the text would
            // vanish.
            if (!any)
                out.lines << QString();
        }
        if (maxLines > 0 && out.lines.size() >= maxLines) {
            // Text is cut when this paragraph ran past the limit or more paragraphs follow: two
            // short paragraphs with maxLines 1 stop after the first with truncated set. Comparing
            // addresses works only because the loop walks the list by reference.
            truncated = out.lines.size() > maxLines || &para != &paragraphs.last();
            while (out.lines.size() > maxLines)
                out.lines.removeLast();
            break;
        }
    }
    if (width > 0 && !out.lines.isEmpty()) {
        const Qt::TextElideMode elide = elideOf(mode);
        QString& last = out.lines.last();
        if (elide != Qt::ElideNone && (truncated || fm.horizontalAdvance(last) > width)) {
            // The last kept line may itself fit, so the ellipsis is added by hand to show that
            // text is missing; elidedText() then shortens the result where it is too wide.
            QString candidate = truncated ? last + QStringLiteral("…") : last;
            last = fm.elidedText(candidate, elide, width);
        }
    }
    for (const QString& l : out.lines) {
        double w = fm.horizontalAdvance(l);
        // The line breaker gives a last glyph whose ink reaches past its
        // advance that room too: so does the measure, or the text wraps in
        // the width it measured.
        if (wrap && !l.isEmpty())
            w += qMax(0.0, -fm.rightBearing(l.back()));
        out.width = qMax(out.width, w);
    }
    return out;
}

} // namespace

Size Text::sizeWithFont(const QString& text, const QFont& font, const Size& constraint, LineBreakMode mode,
                        int numberOfLines)
{
    if (text.isEmpty())
        return Size(0, 0);
    // A width of 0 or less stands for unlimited.
    const double w = constraint.width() > 0 ? constraint.width() : 1e6;
    Laid l = layout(text, font, w, mode, numberOfLines);
    double h = l.lines.size() * l.lineHeight;
    // A limited height is cut to whole lines: five lines of 20 under a limit of 70 give 3 * 20 =
    // 60.
    if (constraint.height() > 0 && h > constraint.height())
        h = qFloor(constraint.height() / l.lineHeight) * l.lineHeight;
    return Size(qCeil(qMin(l.width, w)), qCeil(h));
}

double Text::widthWithFont(const QString& text, const QFont& font) { return QFontMetricsF(font).horizontalAdvance(text); }

namespace {

//! The lines `text` takes in `rect` and where each one's baseline starts.
std::vector<std::pair<QPointF, QString>> placeLines(const QString& text, const QFont& font, const Rect& rect,
                                                    TextAlignment alignment, LineBreakMode mode, int numberOfLines,
                                                    bool centreVertically)
{
    std::vector<std::pair<QPointF, QString>> out;
    if (text.isEmpty())
        return out;
    int maxLines = numberOfLines;
    const QFontMetricsF fm(font);
    const double lh = fm.height();
    // The 0.01 absorbs rounding, so a height of 59.9 still holds three lines of 20 (2.995 + 0.01).
    // A rectangle lower than one line still gets one.
    const int fit = qMax(1, int(rect.height() / lh + 0.01));
    // No limit, or one beyond what fits, becomes the count that fits, so layout() puts any
    // ellipsis on the last visible line. A height of 50 with lines of 20 shows two.
    if (maxLines == 0 || maxLines > fit)
        maxLines = numberOfLines == 1 ? 1 : fit;
    Laid l = layout(text, font, rect.width(), mode, maxLines);
    const double total = l.lines.size() * lh;
    // Lines taller together than the rectangle start above its top and overhang equally at both
    // ends.
    double y = centreVertically ? rect.top() + (rect.height() - total) / 2 : rect.top();
    for (const QString& line : l.lines) {
        const double w = fm.horizontalAdvance(line);
        double x = rect.left();
        if (alignment == TextAlignment::Center)
            x += (rect.width() - w) / 2;
        else if (alignment == TextAlignment::Right)
            x += rect.width() - w;
        // QPainter::drawText() places text by its baseline, hence the ascent.
        out.emplace_back(QPointF(x, y + fm.ascent()), line);
        y += lh;
    }
    return out;
}

//! One line as the engine shapes it: the tallest ascent among its runs (a
//! fallback font, the CJK one for Chinese, may stand taller than the label's
//! own font) and its glyphs' ink, both measured from the baseline.
struct ShapedLine {
    double ascent = 0;
    QRectF ink;
};

ShapedLine shapeLine(const QString& line, const QFont& font)
{
    ShapedLine out;
    QTextLayout tl(line, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    tl.setTextOption(option);
    tl.beginLayout();
    QTextLine l = tl.createLine();
    if (l.isValid())
        l.setLineWidth(1e6);
    tl.endLayout();
    if (!l.isValid())
        return out;
    out.ascent = l.ascent();
    // A line can be split into runs with different fonts, so each glyph is measured with the raw
    // font of its own run.
    for (const QGlyphRun& run : tl.glyphRuns()) {
        const QRawFont raw = run.rawFont();
        const QList<quint32> glyphs = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        for (qsizetype i = 0; i < glyphs.size() && i < positions.size(); ++i)
            out.ink |= raw.boundingRect(glyphs[i]).translated(positions[i]);
    }
    // Glyph positions count from the layout's origin; taking off the line's top and ascent makes
    // them count from the baseline. With a line top of 0 and an ascent of 20, ink starting at 4
    // ends up at -16, above the baseline.
    out.ink.translate(0, -l.y() - l.ascent());
    return out;
}

} // namespace

void Text::draw(QPainter& p, const QString& text, const QFont& font, const QColor& color, const Rect& rect,
                TextAlignment alignment, LineBreakMode mode, int numberOfLines, bool centreVertically)
{
    const auto lines = placeLines(text, font, rect, alignment, mode, numberOfLines, centreVertically);
    if (lines.empty())
        return;
    p.setFont(font);
    p.setPen(color);
    for (const auto& [at, line] : lines)
        p.drawText(at, line);
}

//! A label's lines as last drawn, shaped once: lists repaint the same labels
//! on every scroll step, and shaping the text was most of that cost.
struct Label::PaintCache {
    QString text;
    QFont font;
    QSizeF size;
    TextAlignment alignment = TextAlignment::Left;
    LineBreakMode mode = LineBreakMode::TruncatingTail;
    int lines = 1;
    double ascent = 0;
    std::vector<std::pair<QPointF, QStaticText>> runs; // top-left of each line
    QList<QRectF> ink;                                  // each line's glyphs
    // Covers what decides the shape and place of the lines. Colours, highlighting and the shadow
    // are left out because they are applied at each draw, so changing them reuses the cache. A new
    // property that moves glyphs has to be added here and where paintContent() fills the cache.
    bool matches(const Label& l, const QFont& f) const
    {
        return text == l.text_ && size == QSizeF(l.size()) && alignment == l.alignment_ && mode == l.lineBreak_
               && lines == l.lines_ && font == f;
    }
};

Label::Label(QWidget* parent) : View(parent) { init(); }
Label::Label(const Rect& frame, QWidget* parent) : View(frame, parent) { init(); }
Label::Label(const QString& text, const Rect& frame, QWidget* parent) : View(frame, parent)
{
    init();
    setText(text);
}

void Label::init()
{
    font_ = Font::systemFont(17);
    setUserInteractionEnabled(false);
}

void Label::setText(const QString& text)
{
    // Null and empty strings compare equal in Qt, so the null test keeps a change between the two
    // from being skipped. Setting the same text again costs neither a repaint nor an accessibility
    // event.
    if (text_ == text && text_.isNull() == text.isNull())
        return;
    text_ = text;
    update();
    if (QAccessible::isActive()) {
        QAccessibleEvent ev(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&ev);
    }
}

void Label::setFont(const QFont& font)
{
    font_ = font;
    update();
}
void Label::setTextColor(const QColor& color)
{
    color_ = color;
    update();
}
void Label::setHighlightedTextColor(const QColor& color)
{
    highlightedColor_ = color;
    update();
}
void Label::setHighlighted(bool highlighted)
{
    highlighted_ = highlighted;
    update();
}
void Label::setTextAlignment(TextAlignment alignment)
{
    alignment_ = alignment;
    update();
}
void Label::setNumberOfLines(int lines)
{
    // Negative counts become 0, which stands for no limit.
    lines_ = qMax(0, lines);
    update();
}
void Label::setLineBreakMode(LineBreakMode mode)
{
    lineBreak_ = mode;
    update();
}
void Label::setAdjustsFontSizeToFitWidth(bool adjusts)
{
    shrink_ = adjusts;
    update();
}
void Label::setMinimumScaleFactor(double factor)
{
    minimumScale_ = factor;
    update();
}
void Label::setMinimumFontSize(double size)
{
    minimumSize_ = size;
    update();
}
void Label::setShadow(const QColor& color, const Point& offset)
{
    shadowColor_ = color;
    shadowOffset_ = offset;
    update();
}

QFont Label::effectiveFont() const
{
    if (!shrink_ || lines_ != 1 || text_.isEmpty() || width() <= 0)
        return font_;
    const double size = font_.pixelSize() > 0 ? font_.pixelSize() : font_.pointSizeF();
    // A minimum size wins over the scale factor; with neither set the minimum equals the size, so
    // nothing shrinks. At size 17 and factor 0.8 the floor is 13.6: sizes down to 14 are tried
    // and, if none fits, the font is set to 14 and the line break mode deals with the overflow.
    double minimum = minimumSize_ > 0 ? minimumSize_ : (minimumScale_ > 0 ? size * minimumScale_ : size);
    QFont f = font_;
    for (double s = size; s >= minimum; s -= 0.5) {
        f.setPixelSize(qMax(1, qRound(s)));
        if (Text::widthWithFont(text_, f) <= width())
            return f;
    }
    f.setPixelSize(qMax(1, qRound(minimum)));
    return f;
}

QList<Rect> Label::drawnLineRects()
{
    QList<Rect> out;
    if (text_.isEmpty())
        return out;
    // Painting into a one-pixel image fills the cache without showing anything. The text is not
    // empty here, so painted_ is set once paintContent() returns.
    if (!painted_ || !painted_->matches(*this, effectiveFont())) {
        QImage scratch(1, 1, QImage::Format_ARGB32_Premultiplied);
        QPainter p(&scratch);
        paintContent(p);
    }
    for (const QRectF& r : painted_->ink)
        out << Rect(r);
    return out;
}

Size Label::sizeThatFits(const Size& size) const
{
    // One-line labels are measured without a width limit, which gives their natural width. font_
    // is used rather than the shrunk font, which depends on the current width. Truncating modes
    // are swapped for word wrap so that no ellipsis enters the measure.
    const double w = (lines_ == 1) ? 0 : size.width();
    return Text::sizeWithFont(text_, font_, Size(w, 0), lineBreak_ == LineBreakMode::CharWrap ? lineBreak_ : LineBreakMode::WordWrap,
                              lines_);
}

QAccessible::Role Label::accessibleRole() const
{
    return isUserInteractionEnabled() && !gestureRecognizers().isEmpty() ? QAccessible::Button
                                                                         : QAccessible::StaticText;
}

QString Label::accessibleText() const { return accessibleName().isEmpty() ? text_ : accessibleName(); }

void Label::paintContent(QPainter& p)
{
    if (text_.isEmpty())
        return;
    const QFont f = effectiveFont();
    if (!painted_ || !painted_->matches(*this, f)) {
        auto cache = std::make_shared<PaintCache>();
        cache->text = text_;
        cache->font = f;
        cache->size = QSizeF(size());
        cache->alignment = alignment_;
        cache->mode = lineBreak_;
        cache->lines = lines_;
        for (auto& [at, line] : placeLines(text_, f, QRectF(rect()), alignment_, lineBreak_, lines_, true)) {
            QStaticText st(line);
            // Left to detect the format itself, QStaticText would draw text that looks like markup
            // as rich text.
            st.setTextFormat(Qt::PlainText);
            st.prepare(QTransform(), f);
            // A static text is placed by its top-left, its baseline the
            // tallest run's ascent below it: the baseline stays where the
            // label's own font puts it, so a Chinese line sits in its line
            // as a Latin one does and the last line is never cut.
            const ShapedLine shaped = shapeLine(line, f);
            cache->runs.emplace_back(QPointF(at.x(), at.y() - shaped.ascent), std::move(st));
            cache->ink << shaped.ink.translated(at);
        }
        // One line in a label lower than its line box: its glyphs are centred
        // in the label, so they are drawn whole where they fit at all.
        if (cache->runs.size() == 1 && !cache->ink.isEmpty()) {
            QRectF& ink = cache->ink.front();
            // For a label 16 high with ink from -3 to 11, dy is (16 - 14) / 2 + 3 = 4, giving ink
            // from 1 to 15. Run and ink move together, so drawnLineRects() reports what is drawn.
            // Ink taller than the label stays where it was.
            if ((ink.top() < 0 || ink.bottom() > height()) && ink.height() <= height()) {
                const double dy = (height() - ink.height()) / 2 - ink.top();
                ink.translate(0, dy);
                cache->runs.front().first.ry() += dy;
            }
        }
        painted_ = std::move(cache);
    }
    const QColor c = highlighted_ && highlightedColor_.isValid() ? highlightedColor_ : color_;
    p.setFont(f);
    // Drawn first so that the text covers it; both passes use the same prepared runs.
    if (shadowColor_.isValid() && shadowColor_.alpha() > 0) {
        p.setPen(shadowColor_);
        for (const auto& [at, st] : painted_->runs)
            p.drawStaticText(at + shadowOffset_, st);
    }
    p.setPen(c);
    for (const auto& [at, st] : painted_->runs)
        p.drawStaticText(at, st);
}

} // namespace ui

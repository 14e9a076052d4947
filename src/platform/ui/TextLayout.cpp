/*
 * Breaks a text into lines of a given width at grapheme boundaries and answers measuring,
 * hit-testing and drawing questions about the result. The text is shaped once as a single unbroken
 * line, and breaking, index lookup and range rectangles all work on the boundary positions and x
 * values from that pass. Work is lazy: the accessors call lines(), which breaks the text on first
 * use and keeps the result, and draw() builds its own QTextLayout the first time it has lines to
 * paint. The engine exists only after a non-empty text has been broken, so methods that read it
 * first call lines() and return early when there is none.
 */
#include "platform/ui/TextLayout.h"

#include "platform/ui/TextView.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace ui {

namespace {

// Widths are compared with a little slack so a run that fits exactly is not
// pushed to the next line by rounding in the shaper.
constexpr double kFitSlack = 0.01;

// The text shaped as one unbroken line: the x of every grapheme boundary.
struct Shaped {
    std::vector<int> boundaries;  // character positions, 0 first, text length last
    std::vector<double> xs;       // x of each boundary from the text's start
};

// Shapes without wrapping, so the x values rise across the whole text and do not restart at a
// line; a line's own width is the difference of two of them. Empty text gives empty vectors, not a
// lone 0 boundary.
Shaped shape(const QString& text, const QFont& font)
{
    Shaped s;
    if (text.isEmpty())
        return s;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setCacheEnabled(false);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid())
        line.setLineWidth(std::numeric_limits<qreal>::max() / 4);
    layout.endLayout();

    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    s.boundaries.reserve(size_t(text.size()) + 1);
    s.xs.reserve(size_t(text.size()) + 1);
    for (qsizetype pos = 0; pos >= 0 && pos <= text.size(); pos = finder.toNextBoundary()) {
        s.boundaries.push_back(int(pos));
        s.xs.push_back(line.isValid() ? line.cursorToX(int(pos)) : 0.0);
        if (pos == text.size())
            break;
    }
    // Keeps the rule that the last boundary is the text length, which the line breaking relies on
    // to reach the end of the text.
    if (s.boundaries.empty() || s.boundaries.back() != text.size()) {
        s.boundaries.push_back(int(text.size()));
        s.xs.push_back(line.isValid() ? line.naturalTextWidth() : 0.0);
    }
    return s;
}

// Index (into `s.boundaries`) of the boundary that ends the line starting at
// boundary `from`: the farthest whose x fits `width`, at least one cluster on.
size_t lineEnd(const Shaped& s, size_t from, double width)
{
    // The x values count from the start of the text, so the limit is moved along by the x of the
    // line's first boundary. With xs 0, 10, 20, 30, from 0 and width 25, the first x past 25.01 is
    // at index 3, so the line ends at index 2.
    const double limit = s.xs[from] + width + kFitSlack;
    // xs grows along the text for left-to-right runs; search the last fitting one.
    auto it = std::upper_bound(s.xs.begin() + long(from) + 1, s.xs.end(), limit);
    size_t end = size_t(it - s.xs.begin());
    if (end > 0)
        --end;
    // A cluster wider than the line still gets a line to itself; without this a width of 5 would
    // give no progress and breakLines() would loop forever. Callers must make sure that from + 1
    // is a valid index.
    return std::max(end, from + 1);
}

} // namespace

struct TextLayout::Engine {
    Shaped shaped;
    std::unique_ptr<QTextLayout> drawn;  // made on the first draw
};

TextLayout::TextLayout() = default;

TextLayout::TextLayout(const QString& text, const QFont& font, double width, const Options& options)
    : text_(text)
    , font_(font)
    , width_(width)
    , options_(options)
{
}

// Defaulted here and not in the class, because Engine must be a complete type where its owning
// pointer is destroyed.
TextLayout::~TextLayout() = default;
TextLayout::TextLayout(TextLayout&&) noexcept = default;
TextLayout& TextLayout::operator=(TextLayout&&) noexcept = default;

// Distance from one line's top to the next. A positive lineHeight replaces the font's spacing
// altogether, and lineSpacing is then ignored.
double TextLayout::pitch() const
{
    if (options_.lineHeight > 0)
        return options_.lineHeight;
    return QFontMetricsF(font_).lineSpacing() + options_.lineSpacing;
}

void TextLayout::ensureEngine() const
{
    if (!engine_) {
        engine_ = std::make_unique<Engine>();
        engine_->shaped = shape(text_, font_);
    }
}

void TextLayout::breakLines() const
{
    if (broken_)
        return;
    // Set before the empty-text return, so that empty text counts as broken too and is not looked
    // at again.
    broken_ = true;
    lines_.clear();
    if (text_.isEmpty())
        return;
    ensureEngine();
    const Shaped& s = engine_->shaped;
    const QFontMetricsF metrics(font_);
    // A line's box is one em high, split as the font splits its ascent and
    // descent: fonts with a tall built-in line gap (the CJK ones) would
    // otherwise leave no room between fixed 18-pt lines.
    const double em = font_.pixelSize() > 0 ? font_.pixelSize() : font_.pointSizeF();
    const double total = metrics.ascent() + metrics.descent();
    // With a 16-pixel font whose ascent is 15 and descent 5, the box becomes 12 above the baseline
    // and 4 below. The default baseline further down still uses the full ascent of 15.
    const double ascent = total > 0 ? em * metrics.ascent() / total : em;
    const double descent = em - ascent;
    const double step = pitch();
    const double baseline = options_.baselineOffset >= 0 ? options_.baselineOffset : metrics.ascent();
    const double width = std::max(0.0, width_);
    size_t from = 0;
    while (from + 1 < s.boundaries.size()) {
        // A maximumLines of 0 or less means no limit; otherwise the text past the last allowed
        // line gets no TextLine at all.
        if (options_.maximumLines > 0 && lines_.size() >= options_.maximumLines)
            break;
        const size_t to = lineEnd(s, from, width);
        TextLine line;
        line.start = s.boundaries[from];
        line.length = s.boundaries[to] - line.start;
        line.width = s.xs[to] - s.xs[from];
        line.ascent = ascent;
        line.descent = descent;
        line.top = step * double(lines_.size());
        line.baseline = line.top + baseline;
        lines_.append(line);
        from = to;
    }
}

const QList<TextLine>& TextLayout::lines() const
{
    breakLines();
    return lines_;
}

double TextLayout::height() const
{
    const int n = lineCount();
    if (n == 0)
        return 0;
    if (options_.lineHeight > 0)
        return options_.lineHeight * n;
    // Spacing goes between lines only: three lines of 20 with a lineSpacing of 4 are 68 high, not
    // 72.
    return QFontMetricsF(font_).lineSpacing() * n + options_.lineSpacing * (n - 1);
}

double TextLayout::usedWidth() const
{
    double widest = 0;
    for (const TextLine& line : lines())
        widest = std::max(widest, line.width);
    return widest;
}

int TextLayout::lineForIndex(int index) const
{
    const auto& all = lines();
    if (all.isEmpty() || index < 0)
        return -1;
    for (int k = 0; k < all.size(); ++k) {
        if (index < all[k].start + all[k].length)
            return k;
    }
    const TextLine& last = all.back();
    return index == last.start + last.length ? int(all.size()) - 1 : -1;
}

Point TextLayout::lineOrigin(int line) const
{
    const auto& all = lines();
    if (line < 0 || line >= all.size())
        return {};
    return {0, all[line].baseline};
}

int TextLayout::indexAtX(int lineIndex, double x) const
{
    const auto& all = lines();
    if (lineIndex < 0 || lineIndex >= all.size())
        return -1;
    const TextLine& line = all[lineIndex];
    const Shaped& s = engine_->shaped;
    auto first = std::lower_bound(s.boundaries.begin(), s.boundaries.end(), line.start);
    auto last = std::lower_bound(first, s.boundaries.end(), line.start + line.length);
    const size_t a = size_t(first - s.boundaries.begin());
    const size_t b = std::min(size_t(last - s.boundaries.begin()), s.boundaries.size() - 1);
    // `x` is measured from the line's start, so it is shifted into the x values of the unbroken
    // text. Points beyond either end give the line's first or last boundary.
    const double target = s.xs[a] + x;
    // The nearest boundary: a point on the left half of a cluster gives the
    // boundary before it, on the right half the one after it.
    size_t best = a;
    for (size_t i = a; i <= b; ++i) {
        if (std::abs(s.xs[i] - target) < std::abs(s.xs[best] - target))
            best = i;
    }
    return s.boundaries[best];
}

double TextLayout::xForIndex(int lineIndex, int index) const
{
    const auto& all = lines();
    if (lineIndex < 0 || lineIndex >= all.size())
        return 0;
    const TextLine& line = all[lineIndex];
    index = std::clamp(index, line.start, line.start + line.length);
    const Shaped& s = engine_->shaped;
    auto startAt = std::lower_bound(s.boundaries.begin(), s.boundaries.end(), line.start);
    // An index inside a cluster takes the cluster's start.
    auto at = std::upper_bound(s.boundaries.begin(), s.boundaries.end(), index);
    if (at != s.boundaries.begin())
        --at;
    return s.xs[size_t(at - s.boundaries.begin())] - s.xs[size_t(startAt - s.boundaries.begin())];
}

int TextLayout::indexAtPoint(const Point& p) const
{
    const auto& all = lines();
    for (int k = 0; k < all.size(); ++k) {
        const TextLine& line = all[k];
        // Only the em-high box around the baseline counts, so a point in the gap between two
        // lines, or right of a line's text, gives -1.
        if (p.x() >= 0 && p.x() <= line.width && p.y() >= line.baseline - line.ascent
            && p.y() <= line.baseline + line.descent)
            return indexAtX(k, p.x());
    }
    return -1;
}

QList<Rect> TextLayout::rectsForRange(int start, int length, double extraHeight) const
{
    QList<Rect> rects;
    const auto& all = lines();
    for (int k = 0; k < all.size(); ++k) {
        const TextLine& line = all[k];
        const int from = std::max(start, line.start);
        const int to = std::min(start + length, line.start + line.length);
        if (to <= from)
            continue;
        const double x0 = xForIndex(k, from);
        const double x1 = to == line.start + line.length ? line.width : xForIndex(k, to);
        rects.append(Rect(x0, line.baseline - line.ascent, x1 - x0, line.ascent + line.descent + extraHeight));
    }
    return rects;
}

void TextLayout::draw(QPainter& painter, const Point& origin, const QColor& color,
                      const QList<TextColorRange>& ranges) const
{
    const auto& all = lines();
    if (all.isEmpty())
        return;
    // The layout is kept between draws because it holds no colours: those come in through the pen
    // and the format ranges on each call.
    if (!engine_->drawn) {
        auto layout = std::make_unique<QTextLayout>(text_, font_);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAnywhere);
        layout->setTextOption(option);
        layout->beginLayout();
        for (const TextLine& line : all) {
            QTextLine drawnLine = layout->createLine();
            if (!drawnLine.isValid())
                break;
            drawnLine.setNumColumns(line.length);
            // A QTextLine is placed by its top edge, so its own ascent is taken off to put the
            // glyphs on the computed baseline.
            drawnLine.setPosition(QPointF(0, line.baseline - drawnLine.ascent()));
        }
        layout->endLayout();
        engine_->drawn = std::move(layout);
    }
    QList<QTextLayout::FormatRange> formats;
    for (const TextColorRange& range : ranges) {
        QTextLayout::FormatRange format;
        format.start = range.start;
        format.length = range.length;
        format.format.setForeground(range.color);
        formats.append(format);
    }
    painter.save();
    painter.setPen(color);
    engine_->drawn->draw(&painter, origin, formats);
    painter.restore();
}

// Returns a count of characters from `start`, not a position, and shapes the whole text on each
// call. A start inside a cluster is moved on to the next boundary but still counted from: with
// boundaries 0, 2, 3 and start 1, the result is at least 2. When no cluster begins at or after
// `start`, it returns 0.
int TextLayout::suggestClusterBreak(const QString& text, const QFont& font, int start, double width)
{
    if (start < 0 || start >= text.size())
        return 0;
    const Shaped s = shape(text, font);
    auto at = std::lower_bound(s.boundaries.begin(), s.boundaries.end(), start);
    if (at == s.boundaries.end())
        return 0;
    const size_t from = size_t(at - s.boundaries.begin());
    if (from + 1 >= s.boundaries.size())
        return 0;
    return s.boundaries[lineEnd(s, from, std::max(0.0, width))] - start;
}

double TextLayout::measureHeight(const QString& text, const QFont& font, double width, const Options& options)
{
    return TextLayout(text, font, width, options).height();
}

QList<URLMatch> detectURLs(const QString& text)
{
    QList<URLMatch> found;
    for (const TextView::DetectedLink& link : TextView::detect(text, TextView::DetectLink))
        found.append({link.position, link.length, link.url});
    return found;
}

} // namespace ui

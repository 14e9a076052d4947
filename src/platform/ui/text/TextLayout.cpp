#include "platform/ui/text/TextLayout.h"

#include "platform/core/ResetRegistry.h"
#include "platform/ui/text/TextView.h"

#include <QFontMetricsF>
#include <QHash>
#include <QMutex>
#include <QPaintEngine>
#include <QPainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace ui {

namespace {

// Widths are compared with a little slack so a run that fits exactly is not
// pushed to the next line by rounding in the shaper.
constexpr double kFitSlack = 0.01;

// The text shaped as unbroken lines, and its grapheme boundaries. The x of a
// boundary is asked of its shaped line only when a line break or a hit-test
// needs it. Asking a line for an x walks the line up to that boundary, so a
// long text is shaped in pieces of a few hundred characters (cut after a space
// where there is one, else between grapheme clusters): each question then
// costs the length of one piece, and measuring stays linear in the text's
// length. A text of one piece is shaped as a whole, as before.
class Shaped {
public:
    //! Characters of one shaped piece, about.
    static constexpr int kPiece = 400;

    Shaped() = default;
    Shaped(const QString& text, const QFont& font)
    {
        if (text.isEmpty())
            return;
        const int length = int(text.size());
        boundaries_.reserve(size_t(length) + 1);
        boundaries_.push_back(0);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
        for (qsizetype next = finder.toNextBoundary(); next > 0; next = finder.toNextBoundary())
            boundaries_.push_back(int(next));
        if (boundaries_.back() != length)
            boundaries_.push_back(length);
        // Pieces: each ends at a boundary, after a space when one lies in its
        // last part.
        pieceOf_.assign(boundaries_.size(), 0);
        size_t first = 0; // boundary index where the piece starts
        while (first + 1 < boundaries_.size()) {
            size_t last = first + 1;
            while (last + 1 < boundaries_.size() && boundaries_[last + 1] - boundaries_[first] <= kPiece)
                ++last;
            if (last + 1 < boundaries_.size()) {
                for (size_t k = last; k > first + 1 && boundaries_[k] - boundaries_[first] > kPiece / 2; --k)
                    if (text.at(boundaries_[k] - 1).isSpace()) {
                        last = k;
                        break;
                    }
            }
            Piece piece;
            piece.start = boundaries_[first];
            piece.layout = std::make_unique<QTextLayout>(text.mid(piece.start, boundaries_[last] - piece.start), font);
            QTextOption option;
            option.setWrapMode(QTextOption::NoWrap);
            piece.layout->setTextOption(option);
            // Kept shaped: the x of a boundary is asked after the layout is done.
            piece.layout->setCacheEnabled(true);
            piece.layout->beginLayout();
            piece.line = piece.layout->createLine();
            if (piece.line.isValid())
                piece.line.setLineWidth(std::numeric_limits<qreal>::max() / 4);
            piece.layout->endLayout();
            const int index = int(pieces_.size());
            for (size_t k = first; k < last; ++k)
                pieceOf_[k] = index;
            pieces_.push_back(std::move(piece));
            first = last;
        }
        pieceOf_.back() = int(pieces_.size()) - 1;
        xs_.assign(boundaries_.size(), std::numeric_limits<double>::quiet_NaN());
    }

    size_t size() const { return boundaries_.size(); }
    const std::vector<int>& boundaries() const { return boundaries_; }
    int boundary(size_t i) const { return boundaries_[i]; }
    //! The x of boundary `i` from the text's start.
    double x(size_t i) const
    {
        double& x = xs_[i];
        if (std::isnan(x)) {
            const int index = pieceOf_[i];
            const Piece& piece = pieces_[size_t(index)];
            x = offset(index) + (piece.line.isValid() ? piece.line.cursorToX(boundaries_[i] - piece.start) : 0.0);
        }
        return x;
    }

private:
    struct Piece {
        std::unique_ptr<QTextLayout> layout;
        QTextLine line;
        int start = 0;
    };
    //! Where piece `index` starts: the widths of the pieces before it, each asked once.
    double offset(int index) const
    {
        while (int(offsets_.size()) <= index) {
            const size_t k = offsets_.size();
            if (k == 0) {
                offsets_.push_back(0);
                continue;
            }
            const Piece& before = pieces_[k - 1];
            const double width = before.line.isValid() ? before.line.cursorToX(before.layout->text().size()) : 0.0;
            offsets_.push_back(offsets_.back() + width);
        }
        return offsets_[size_t(index)];
    }

    std::vector<Piece> pieces_;
    std::vector<int> boundaries_; // character positions, 0 first, text length last
    std::vector<int> pieceOf_;    // the piece each boundary is measured in
    mutable std::vector<double> xs_;
    mutable std::vector<double> offsets_;
};

// Index (into the boundaries) of the boundary that ends the line starting at
// boundary `from`: the farthest whose x fits `width`, at least one cluster on.
size_t lineEnd(const Shaped& s, size_t from, double width)
{
    const double limit = s.x(from) + width + kFitSlack;
    // x grows along the text for left-to-right runs: the first boundary past
    // the limit, by halving (only the probed boundaries are measured).
    size_t first = from + 1;
    size_t count = s.size() - first;
    while (count > 0) {
        const size_t half = count / 2;
        const size_t middle = first + half;
        if (limit < s.x(middle)) {
            count = half;
        } else {
            first = middle + 1;
            count -= half + 1;
        }
    }
    size_t end = first;
    if (end > 0)
        --end;
    return std::max(end, from + 1);
}

} // namespace

struct TextLayout::Engine {
    Shaped shaped;
    // One layout per line, made on the first draw: a single layout told each
    // line's column count would run a line on to the next space when the
    // break falls inside a word.
    std::vector<std::unique_ptr<QTextLayout>> drawn;
};

TextLayout::TextLayout() = default;

TextLayout::TextLayout(const QString& text, const QFont& font, double width, const Options& options)
    : text_(text)
    , font_(font)
    , width_(width)
    , options_(options)
{
}

TextLayout::~TextLayout() = default;
TextLayout::TextLayout(TextLayout&&) noexcept = default;
TextLayout& TextLayout::operator=(TextLayout&&) noexcept = default;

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
        engine_->shaped = Shaped(text_, font_);
    }
}

void TextLayout::breakLines() const
{
    if (broken_)
        return;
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
    const double ascent = total > 0 ? em * metrics.ascent() / total : em;
    const double descent = em - ascent;
    const double step = pitch();
    const double baseline = options_.baselineOffset >= 0 ? options_.baselineOffset : metrics.ascent();
    const double width = std::max(0.0, width_);
    size_t from = 0;
    while (from + 1 < s.size()) {
        if (options_.maximumLines > 0 && lines_.size() >= options_.maximumLines)
            break;
        const size_t to = lineEnd(s, from, width);
        TextLine line;
        line.start = s.boundary(from);
        line.length = s.boundary(to) - line.start;
        line.width = s.x(to) - s.x(from);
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
    const std::vector<int>& boundaries = s.boundaries();
    auto first = std::lower_bound(boundaries.begin(), boundaries.end(), line.start);
    auto last = std::lower_bound(first, boundaries.end(), line.start + line.length);
    const size_t a = size_t(first - boundaries.begin());
    const size_t b = std::min(size_t(last - boundaries.begin()), boundaries.size() - 1);
    const double target = s.x(a) + x;
    // The nearest boundary: a point on the left half of a cluster gives the
    // boundary before it, on the right half the one after it.
    size_t best = a;
    for (size_t i = a; i <= b; ++i) {
        if (std::abs(s.x(i) - target) < std::abs(s.x(best) - target))
            best = i;
    }
    return boundaries[best];
}

double TextLayout::xForIndex(int lineIndex, int index) const
{
    const auto& all = lines();
    if (lineIndex < 0 || lineIndex >= all.size())
        return 0;
    const TextLine& line = all[lineIndex];
    index = std::clamp(index, line.start, line.start + line.length);
    const Shaped& s = engine_->shaped;
    const std::vector<int>& boundaries = s.boundaries();
    auto startAt = std::lower_bound(boundaries.begin(), boundaries.end(), line.start);
    // An index inside a cluster takes the cluster's start.
    auto at = std::upper_bound(boundaries.begin(), boundaries.end(), index);
    if (at != boundaries.begin())
        --at;
    return s.x(size_t(at - boundaries.begin())) - s.x(size_t(startAt - boundaries.begin()));
}

int TextLayout::indexAtPoint(const Point& p) const
{
    const auto& all = lines();
    for (int k = 0; k < all.size(); ++k) {
        const TextLine& line = all[k];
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
    // Only the lines the paint reaches are laid out and drawn: a long text in
    // a tall view paints a screenful, not all of itself.
    double visibleTop = -std::numeric_limits<double>::infinity();
    double visibleBottom = std::numeric_limits<double>::infinity();
    if (const QPaintEngine* engine = painter.paintEngine()) {
        QRegion region = engine->systemClip();
        if (!region.isEmpty()) {
            bool invertible = false;
            const QTransform toText = painter.deviceTransform().inverted(&invertible);
            if (invertible) {
                QRectF area = toText.mapRect(QRectF(region.boundingRect()));
                if (painter.hasClipping())
                    area = area.intersected(painter.clipBoundingRect());
                visibleTop = area.top() - origin.y();
                visibleBottom = area.bottom() - origin.y();
            }
        }
    }
    if (engine_->drawn.size() != size_t(all.size()))
        engine_->drawn.resize(size_t(all.size()));
    const double step = pitch();
    painter.save();
    painter.setPen(color);
    for (size_t k = 0; k < size_t(all.size()); ++k) {
        const TextLine& line = all[qsizetype(k)];
        if (line.top + step < visibleTop || line.top - step > visibleBottom)
            continue;
        std::unique_ptr<QTextLayout>& layout = engine_->drawn[k];
        if (!layout) {
            layout = std::make_unique<QTextLayout>(text_.mid(line.start, line.length), font_);
            // Kept shaped between paints: shaping again on every paint (a scrolling
            // list paints each frame) was most of a text's paint, colour emoji
            // glyphs decoded each time included.
            layout->setCacheEnabled(true);
            layout->beginLayout();
            QTextLine drawnLine = layout->createLine();
            if (drawnLine.isValid()) {
                drawnLine.setNumColumns(line.length);
                drawnLine.setPosition(QPointF(0, line.baseline - drawnLine.ascent()));
            }
            layout->endLayout();
        }
        QList<QTextLayout::FormatRange> formats;
        for (const TextColorRange& range : ranges) {
            const int from = std::max(range.start, line.start);
            const int to = std::min(range.start + range.length, line.start + line.length);
            if (from >= to)
                continue;
            QTextLayout::FormatRange format;
            format.start = from - line.start;
            format.length = to - from;
            format.format.setForeground(range.color);
            format.format.setFontUnderline(range.underline);
            formats.append(format);
        }
        layout->draw(&painter, origin, formats);
    }
    painter.restore();
}

int TextLayout::suggestClusterBreak(const QString& text, const QFont& font, int start, double width)
{
    if (start < 0 || start >= text.size())
        return 0;
    const Shaped s(text, font);
    const std::vector<int>& boundaries = s.boundaries();
    auto at = std::lower_bound(boundaries.begin(), boundaries.end(), start);
    if (at == boundaries.end())
        return 0;
    const size_t from = size_t(at - boundaries.begin());
    if (from + 1 >= boundaries.size())
        return 0;
    return s.boundary(lineEnd(s, from, std::max(0.0, width))) - start;
}

namespace {

struct MeasureKey {
    QString text;
    QFont font;
    double width;
    TextLayout::Options options;
    bool operator==(const MeasureKey& o) const
    {
        return width == o.width && options.lineHeight == o.options.lineHeight
            && options.lineSpacing == o.options.lineSpacing && options.baselineOffset == o.options.baselineOffset
            && options.maximumLines == o.options.maximumLines && text == o.text && font == o.font;
    }
};

size_t qHash(const MeasureKey& k, size_t seed = 0)
{
    return qHashMulti(seed, k.text, k.font, k.width, k.options.lineHeight, k.options.lineSpacing,
                      k.options.maximumLines);
}

// Measured sizes by text, font, width and options. Bounded: when full it starts
// again (a chat or a feed measures a few thousand texts at most).
class MeasureCache {
public:
    static MeasureCache& shared()
    {
        // Never destroyed: it holds fonts, which must not outlive the application.
        static auto* cache = new MeasureCache;
        return *cache;
    }
    std::optional<Size> find(const MeasureKey& key)
    {
        const QMutexLocker lock(&mutex_);
        const auto it = sizes_.constFind(key);
        if (it == sizes_.constEnd())
            return std::nullopt;
        return *it;
    }
    void insert(MeasureKey key, const Size& size)
    {
        const QMutexLocker lock(&mutex_);
        if (sizes_.size() >= kCapacity)
            sizes_.clear();
        sizes_.insert(std::move(key), size);
    }
    void clear()
    {
        const QMutexLocker lock(&mutex_);
        sizes_.clear();
    }

private:
    static constexpr qsizetype kCapacity = 8192;
    QMutex mutex_;
    QHash<MeasureKey, Size> sizes_;
};

const platform::RegisteredReset resetRegistration(platform::ResetStage::Screens, "TextLayout measurements",
                                                  [] { MeasureCache::shared().clear(); });

} // namespace

Size TextLayout::measureSize(const QString& text, const QFont& font, double width, const Options& options)
{
    if (text.isEmpty())
        return Size(0, 0);
    MeasureKey key{text, font, width, options};
    if (const std::optional<Size> known = MeasureCache::shared().find(key))
        return *known;
    const TextLayout layout(text, font, width, options);
    const Size size(layout.usedWidth(), layout.height());
    MeasureCache::shared().insert(std::move(key), size);
    return size;
}

double TextLayout::measureHeight(const QString& text, const QFont& font, double width, const Options& options)
{
    return measureSize(text, font, width, options).height();
}

void TextLayout::clearMeasureCache() { MeasureCache::shared().clear(); }

QList<URLMatch> detectURLs(const QString& text)
{
    QList<URLMatch> found;
    for (const TextView::DetectedLink& link : TextView::detect(text, TextView::DetectLink))
        found.append({link.position, link.length, link.url});
    return found;
}

} // namespace ui

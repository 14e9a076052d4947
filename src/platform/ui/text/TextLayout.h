#pragma once

#include "platform/ui/core/Geometry.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QString>
#include <QUrl>

#include <memory>

class QPainter;

namespace ui {

//! One laid-out line: its characters (UTF-16 code units of the text), its
//! typographic width, ascent and descent (together one em, in the font's own
//! proportion), and where it sits (top of its pitch and baseline, from the top
//! of the text).
struct TextLine {
    int start = 0;
    int length = 0;
    double width = 0;
    double ascent = 0;
    double descent = 0;
    double top = 0;
    double baseline = 0;
};

//! A coloured character range for drawing.
struct TextColorRange {
    int start = 0;
    int length = 0;
    QColor color;
    bool underline = false; //!< a single underline under the range (links)
};

//! Lays out a plain text in lines that break at any grapheme cluster that
//! fits the width (not at words), with a fixed or the font's natural line
//! pitch, and answers hit-tests on it. It measures without any view.
//!
//!     ui::TextLayout layout(text, font, 245, {.lineHeight = 18, .baselineOffset = 13});
//!     layout.height();              // 18 x lines
//!     layout.indexAtPoint({x, y});  // -1 off every line
class TextLayout {
public:
    struct Options {
        //! Fixed distance between line tops; 0 uses the font's line spacing.
        double lineHeight = 0;
        //! Added to the natural line spacing (ignored with a fixed line height).
        double lineSpacing = 0;
        //! Baseline below a line's top; negative puts it at the line's ascent.
        double baselineOffset = -1;
        //! Stop after this many lines (0: no limit). The text's remaining
        //! characters are left out of the layout.
        int maximumLines = 0;
    };

    TextLayout();
    TextLayout(const QString& text, const QFont& font, double width, const Options& options);
    ~TextLayout();
    TextLayout(TextLayout&&) noexcept;
    TextLayout& operator=(TextLayout&&) noexcept;

    const QString& text() const { return text_; }
    const QFont& font() const { return font_; }
    double layoutWidth() const { return width_; }
    const Options& options() const { return options_; }

    //! Lines in order; empty for an empty text.
    const QList<TextLine>& lines() const;
    int lineCount() const { return int(lines().size()); }
    //! Line pitch x the number of lines (the last line's own pitch included).
    double height() const;
    //! The widest line's typographic width.
    double usedWidth() const;

    //! Line that holds `index` (the end of the text belongs to the last line); -1 for none.
    int lineForIndex(int index) const;
    //! Origin of line `k` as a text engine gives it: x 0, y its baseline from the top.
    Point lineOrigin(int line) const;
    //! Nearest character boundary to `x` (from the line's left edge) in line `k`.
    int indexAtX(int line, double x) const;
    //! Offset of the boundary before `index` from the left edge of its line.
    double xForIndex(int line, int index) const;
    //! Character boundary under `p`: the point must lie in a line's box (x 0 to
    //! its width, y baseline - ascent to baseline + descent); -1 elsewhere,
    //! between lines or right of a short line included.
    int indexAtPoint(const Point& p) const;
    //! One rectangle per line the range touches: from the x of its first
    //! character on that line to the x after its last, from the top of the
    //! line's box, height ascent + descent + `extraHeight`.
    QList<Rect> rectsForRange(int start, int length, double extraHeight = 0) const;

    //! Draws the lines at `origin` (the text's top left) in `color`, with
    //! `ranges` drawn in their own colours; the painter's clip cuts off lines
    //! below a view's bounds.
    void draw(QPainter& painter, const Point& origin, const QColor& color,
              const QList<TextColorRange>& ranges = {}) const;

    //! Characters of the longest run of grapheme clusters from `start` whose
    //! width fits `width` (at least one cluster), as a typesetter suggests.
    static int suggestClusterBreak(const QString& text, const QFont& font, int start, double width);
    //! Height of `text` at `width` without keeping a layout.
    static double measureHeight(const QString& text, const QFont& font, double width, const Options& options);
    //! The widest line's width and the height of `text` at `width`, without
    //! keeping a layout. Both measurements remember what they measured (lists
    //! ask the same texts again on every reload); any thread may call them.
    static Size measureSize(const QString& text, const QFont& font, double width, const Options& options);
    //! Forgets the remembered measurements.
    static void clearMeasureCache();

private:
    struct Engine;
    void breakLines() const;
    void ensureEngine() const;
    double pitch() const;

    QString text_;
    QFont font_;
    double width_ = 0;
    Options options_;
    mutable bool broken_ = false;
    mutable QList<TextLine> lines_;
    mutable std::unique_ptr<Engine> engine_;
};

//! A web address found in a text: http://, https:// and www. (given http://).
struct URLMatch {
    int start = 0;
    int length = 0;
    QUrl url;
};
//! The web addresses of `text` in text order (the kit's link detector).
QList<URLMatch> detectURLs(const QString& text);

} // namespace ui

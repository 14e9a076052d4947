#include "platform/ui/core/Font.h"
#include "platform/ui/text/TextLayout.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

// Full-width Chinese characters are one em wide, so at 13 pt a width of 245
// holds 18 of them whatever the fallback font: line counts below do not hang
// on glyph widths.
QFont helvetica() { return ui::Font::fontWithName(QStringLiteral("Helvetica"), 13); }
QString han(int n) { return QString(n, QChar(0x5B57)); }
ui::TextLayout::Options fixed18(int maximumLines = 0) { return {.lineHeight = 18, .baselineOffset = 13, .maximumLines = maximumLines}; }

TEST(TextLayout, BreaksAtClustersInFixedLinesAndStopsAtTheLineLimit)
{
    struct Case {
        int characters;
        int maximumLines;
        int lines;
        double height;
    };
    for (const Case& c : {Case{0, 0, 0, 0}, Case{1, 0, 1, 18}, Case{18, 0, 1, 18}, Case{19, 0, 2, 36},
                          Case{36, 3, 2, 36}, Case{90, 0, 5, 90}, Case{90, 3, 3, 54}}) {
        const ui::TextLayout layout(han(c.characters), helvetica(), 245, fixed18(c.maximumLines));
        EXPECT_EQ(layout.lineCount(), c.lines) << c.characters;
        EXPECT_DOUBLE_EQ(layout.height(), c.height) << c.characters;
        EXPECT_DOUBLE_EQ(ui::TextLayout::measureHeight(han(c.characters), helvetica(), 245, fixed18(c.maximumLines)),
                         c.height);
    }
    const ui::TextLayout layout(han(40), helvetica(), 245, fixed18());
    ASSERT_EQ(layout.lineCount(), 3);
    EXPECT_EQ(layout.lines()[1].start, 18);
    EXPECT_EQ(layout.lines()[1].length, 18);
    EXPECT_EQ(layout.lines()[2].length, 4);
    EXPECT_DOUBLE_EQ(layout.lines()[2].top, 36);
    EXPECT_DOUBLE_EQ(layout.lineOrigin(2).y(), 36 + 13);
    EXPECT_NEAR(layout.lines()[2].width, 4 * 13, 0.5);
}

TEST(TextLayout, BreaksInsideWordsButNeverInsideAGraphemeCluster)
{
    // One long word wraps at characters, not at the space after it.
    const QString word = QStringLiteral("abcdefghijklmnopqrstuvwxyzabcdefghij next");
    const ui::TextLayout words(word, helvetica(), 60, fixed18());
    ASSERT_GT(words.lineCount(), 2);
    int covered = 0;
    for (const ui::TextLine& line : words.lines()) {
        EXPECT_EQ(line.start, covered);
        EXPECT_GT(line.length, 0);
        EXPECT_LE(line.width, 60.01);
        covered += line.length;
    }
    EXPECT_EQ(covered, word.size());

    // "e" + combining acute is one cluster of two code units: lines start on even indexes only.
    QString accents;
    for (int i = 0; i < 30; ++i)
        accents += QStringLiteral("e\u0301");
    const ui::TextLayout clusters(accents, helvetica(), 33, fixed18());
    ASSERT_GT(clusters.lineCount(), 3);
    for (const ui::TextLine& line : clusters.lines())
        EXPECT_EQ(line.start % 2, 0);

    // A cluster wider than the width still takes a line of its own.
    const ui::TextLayout narrow(han(3), helvetica(), 5, fixed18());
    EXPECT_EQ(narrow.lineCount(), 3);
    EXPECT_EQ(ui::TextLayout::suggestClusterBreak(han(30), helvetica(), 10, 245), 18);
    EXPECT_EQ(ui::TextLayout::suggestClusterBreak(han(30), helvetica(), 25, 245), 5);
    EXPECT_EQ(ui::TextLayout::suggestClusterBreak(han(3), helvetica(), 3, 245), 0);
}

TEST(TextLayout, HitTestsIndexesLinesAndRanges)
{
    // "名字:" then a comment that wraps onto a second line.
    const QString text = QStringLiteral("名字:") + han(20);
    const ui::TextLayout layout(text, helvetica(), 245, fixed18());
    ASSERT_EQ(layout.lineCount(), 2);
    const double colon = layout.xForIndex(0, 2);
    const double afterColon = layout.xForIndex(0, 3);
    EXPECT_NEAR(colon, 26, 0.5);
    ASSERT_GT(afterColon, colon);

    // The nearest boundary: the colon's left half gives the index after the name.
    EXPECT_EQ(layout.indexAtX(0, colon + (afterColon - colon) * 0.25), 2);
    EXPECT_EQ(layout.indexAtX(0, colon + (afterColon - colon) * 0.75), 3);
    EXPECT_EQ(layout.indexAtPoint({1, 8}), 0);
    EXPECT_EQ(layout.indexAtPoint({colon + 1, 8}), 2);
    EXPECT_EQ(layout.indexAtPoint({20, 18 + 8}), layout.lines()[1].start + 2);

    // Between lines (below the first line's ascent and descent), right of a
    // short last line, left of the text and below it: nothing.
    const ui::TextLine& first = layout.lines()[0];
    EXPECT_NEAR(first.ascent + first.descent, 13, 0.01);
    EXPECT_EQ(layout.indexAtPoint({20, 17}), -1);
    EXPECT_EQ(layout.indexAtPoint({layout.lines()[1].width + 5, 18 + 8}), -1);
    EXPECT_EQ(layout.indexAtPoint({-1, 8}), -1);
    EXPECT_EQ(layout.indexAtPoint({20, 40}), -1);

    EXPECT_EQ(layout.lineForIndex(0), 0);
    EXPECT_EQ(layout.lineForIndex(text.size()), 1);
    EXPECT_EQ(layout.lineForIndex(text.size() + 1), -1);

    // A range over the line break gives one rectangle per line.
    const QList<ui::Rect> rects = layout.rectsForRange(16, 4, 2);
    ASSERT_EQ(rects.size(), 2);
    EXPECT_NEAR(rects[0].x(), afterColon + 13 * 13, 0.5);
    EXPECT_NEAR(rects[0].right(), first.width, 0.01);
    EXPECT_DOUBLE_EQ(rects[1].x(), 0);
    EXPECT_DOUBLE_EQ(rects[1].y(), 18 + 13 - first.ascent);
    EXPECT_DOUBLE_EQ(rects[1].height(), first.ascent + first.descent + 2);
    EXPECT_TRUE(layout.rectsForRange(100, 3).isEmpty());
}

TEST(TextLayout, DrawsRangesInTheirOwnColour)
{
    const ui::TextLayout layout(QStringLiteral("名字:") + han(4), helvetica(), 245, fixed18());
    QImage image(200, 20, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        layout.draw(painter, {0, 0}, Qt::black, {{0, 2, QColor(0, 0, 255)}});
    }
    auto count = [&](int x0, int x1, auto test) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = x0; x < x1; ++x)
                n += test(QColor(image.pixel(x, y)));
        return n;
    };
    EXPECT_GT(count(0, 26, [](QColor c) { return c.blue() > 150 && c.red() < 100; }), 5);
    EXPECT_EQ(count(40, 90, [](QColor c) { return c.blue() > 150 && c.red() < 100; }), 0);
    EXPECT_GT(count(40, 90, [](QColor c) { return c.lightness() < 80; }), 5);
}

TEST(TextLayout, RemembersMeasurementsByTextFontWidthAndOptions)
{
    // The same text asked at other widths, in another font or with other
    // options must not get a remembered answer of another question.
    const QString text = QStringLiteral("abc ") + han(30);
    const QFont big = ui::Font::fontWithName(QStringLiteral("Helvetica"), 20);
    struct Case {
        QFont font;
        double width;
        ui::TextLayout::Options options;
    };
    const QList<Case> cases{{helvetica(), 245, fixed18()}, {helvetica(), 120, fixed18()}, {big, 245, fixed18()},
                            {helvetica(), 245, fixed18(1)}, {helvetica(), 245, {.lineSpacing = 5}}};
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case& c : cases) {
            const ui::TextLayout layout(text, c.font, c.width, c.options);
            const ui::Size measured = ui::TextLayout::measureSize(text, c.font, c.width, c.options);
            EXPECT_DOUBLE_EQ(measured.width(), layout.usedWidth()) << pass << " " << c.width;
            EXPECT_DOUBLE_EQ(measured.height(), layout.height()) << pass << " " << c.width;
            EXPECT_DOUBLE_EQ(ui::TextLayout::measureHeight(text, c.font, c.width, c.options), layout.height());
        }
    }
    EXPECT_EQ(ui::TextLayout::measureSize(QString(), helvetica(), 245, fixed18()), ui::Size(0, 0));
}

TEST(TextLayout, FindsWebAddresses)
{
    const QString text = QStringLiteral("看 https://a.example.cn/x?y=1，和www.example.cn 还有 http://b.cn");
    const QList<ui::URLMatch> found = ui::detectURLs(text);
    ASSERT_EQ(found.size(), 3);
    EXPECT_EQ(text.mid(found[0].start, found[0].length), "https://a.example.cn/x?y=1");
    EXPECT_EQ(found[1].url.toString(), "http://www.example.cn");
    EXPECT_EQ(found[2].url.toString(), "http://b.cn");
    EXPECT_TRUE(ui::detectURLs(QStringLiteral("没有链接 abc.d")).isEmpty());
}

} // namespace

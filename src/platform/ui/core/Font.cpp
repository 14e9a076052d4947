/*
 * Builds fonts and colours for the screens. make() sets the common family list, pixel size and
 * weight; fontWithName() starts from that font and swaps families or stretch according to words in
 * the name. The colour helpers clamp fractions to 0..1 before scaling them to 0..255.
 */
#include "platform/ui/core/Font.h"

#include <QFontMetricsF>

namespace ui {

namespace {

QFont make(double size, bool bold)
{
    QFont f;
    f.setFamilies({QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans"), QStringLiteral("Noto Color Emoji"),
                   QStringLiteral("DejaVu Sans"),
                   QStringLiteral("sans-serif")});
    // Qt refuses pixel sizes of zero or less, so the rounded size is kept at 1 or more; 13.6
    // becomes 14.
    f.setPixelSize(qMax(1, qRound(size)));
    f.setBold(bold);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

} // namespace

QFont Font::systemFont(double size) { return make(size, false); }
QFont Font::boldSystemFont(double size) { return make(size, true); }

QFont Font::fontWithName(const QString& name, double size)
{
    const QString lower = name.toLower();
    // make() knows just two weights, so a "medium" face is drawn bold.
    const bool bold = lower.contains(QLatin1String("bold")) || lower.contains(QLatin1String("medium"));
    QFont f = make(size, bold);
    // The phone's named faces map to the installed ones of the same role: the
    // colour emoji face, and the metric clone of Helvetica (same widths).
    if (lower.contains(QLatin1String("emoji")))
        f.setFamilies({QStringLiteral("Noto Color Emoji"), QStringLiteral("Noto Sans CJK SC")});
    else if (lower.startsWith(QLatin1String("helvetica")) || lower.startsWith(QLatin1String("arial")))
        f.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("sans-serif")});
    if (lower.contains(QLatin1String("condensed")))
        f.setStretch(QFont::Condensed);
    return f;
}

double Font::lineHeight(const QFont& font) { return QFontMetricsF(font).height(); }

namespace Colors {
QColor rgba(int r, int g, int b, double alpha) { return QColor(r, g, b, qRound(qBound(0.0, alpha, 1.0) * 255)); }
QColor white(double whiteLevel, double alpha)
{
    // A level of 0.5 gives 127.5, rounded to 128 for all three channels.
    const int v = qRound(qBound(0.0, whiteLevel, 1.0) * 255);
    return rgba(v, v, v, alpha);
}
QColor tint() { return QColor(0, 122, 255); }
QColor separator() { return QColor(200, 199, 204); }
QColor groupedBackground() { return QColor(239, 239, 244); }
} // namespace Colors

} // namespace ui

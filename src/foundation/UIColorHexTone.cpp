/*
 * Reads colours from hexadecimal texts or integers and adjusts them in hue, saturation and value.
 * An adjustment runs through toHSV, changes the three numbers and returns through fromHSV with the
 * alpha of the source colour; highlight and shadow are such adjustments with fixed factors.
 * Channels are doubles, nominally 0 to 1, and become a QColor in rgb.
 */
#include "foundation/UIColorHexTone.h"
#include "foundation/internal/FoundationImages.h"

#include "platform/ui/images/Image.h"

#include <QBrush>

#include <algorithm>
#include <cmath>

namespace {

int hexPair(const QString& text, int at)
{
    bool ok = false;
    const int v = text.mid(at, 2).toInt(&ok, 16);
    if (ok)
        return v;
    // A pair that is not hexadecimal: read the leading hexadecimal digit alone, else 0.
    const int digit = text.mid(at, 1).toInt(&ok, 16);
    // "4G" gives 4 and "G4" gives 0.
    return ok ? digit : 0;
}

QColor rgb(double r, double g, double b, double a)
{
    QColor c;
    // Red, green and blue may lie outside 0 to 1, but alpha may not: Qt then makes the colour
    // invalid.
    c.setRgbF(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b), static_cast<float>(a));
    return c;
}

} // namespace

QColor UIColorHexTone::colorWithHexString(const QString& text)
{
    if (text.isNull() || text.size() < 7)
        return QColor();
    // "#FF8000" has the pairs 255, 128 and 0, which give 1.0, about 0.502 and 0.
    return rgb(hexPair(text, 1) / 255.0, hexPair(text, 3) / 255.0, hexPair(text, 5) / 255.0, 1.0);
}

UIColorHexTone::HSV UIColorHexTone::toHSV(const QColor& color)
{
    const double r = color.redF(), g = color.greenF(), b = color.blueF();
    const double max = std::max({r, g, b});
    const double min = std::min({r, g, b});
    HSV hsv;
    hsv.value = max;
    // Black leaves early because the saturation below divides by max.
    if (max == 0) {
        hsv.saturation = 0;
        hsv.hue = -1;
        return hsv;
    }
    hsv.saturation = (max - min) / max;
    const double d = max - min;
    if (d == 0) {
        hsv.hue = 0; // grey: no hue of its own
        return hsv;
    }
    double h;
    if (r == max)
        h = (g - b) / d;
    else if (g == max)
        h = 2 + (b - r) / d;
    else
        h = 4 + (r - g) / d;
    h *= 60;
    // Red 1, green 0, blue 0.5 gives (0 - 0.5) / 1 * 60 = -30, which wraps to 330.
    if (h < 0)
        h += 360;
    hsv.hue = h;
    return hsv;
}

QColor UIColorHexTone::fromHSV(const HSV& hsv, double alpha)
{
    const double s = hsv.saturation, v = hsv.value;
    if (s == 0)
        return rgb(v, v, v, alpha);
    const double h = hsv.hue / 60;
    const double i = std::floor(h);
    const double f = h - i;
    // p is the lowest channel; q falls and t rises as the hue crosses its 60-degree sector.
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    switch (static_cast<long long>(i)) {
    case 0: return rgb(v, t, p, alpha);
    case 1: return rgb(q, v, p, alpha);
    case 2: return rgb(p, v, t, alpha);
    case 3: return rgb(p, q, v, alpha);
    case 4: return rgb(t, p, v, alpha);
    // Hue 330 gives i = 5 and f = 0.5; with s and v at 1 the result is (1, 0, 0.5), the colour
    // that toHSV turns into 330.
    default: return rgb(v, p, q, alpha);
    }
}

QColor UIColorHexTone::colorWithHue(double hue, double saturation, double value, double alpha)
{
    return fromHSV({hue, saturation, value}, alpha);
}

QColor UIColorHexTone::multiplyHue(const QColor& color, double h, double s, double v)
{
    const HSV hsv = toHSV(color);
    return fromHSV({hsv.hue * h, hsv.saturation * s, hsv.value * v}, color.alphaF());
}

QColor UIColorHexTone::addHue(const QColor& color, double h, double s, double v)
{
    const HSV hsv = toHSV(color);
    return fromHSV({hsv.hue + h, hsv.saturation + s, hsv.value + v}, color.alphaF());
}

QColor UIColorHexTone::copyWithAlpha(const QColor& color, double alpha)
{
    return rgb(color.redF(), color.greenF(), color.blueF(), alpha);
}

// Saturation 1 and value 0.5 become 0.4 and 0.6, a paler and brighter colour.
QColor UIColorHexTone::highlight(const QColor& color) { return multiplyHue(color, 1.0, 0.4, 1.2); }
QColor UIColorHexTone::shadow(const QColor& color) { return multiplyHue(color, 1.0, 0.6, 0.6); }
double UIColorHexTone::hue(const QColor& color) { return toHSV(color).hue; }
double UIColorHexTone::saturation(const QColor& color) { return toHSV(color).saturation; }
double UIColorHexTone::value(const QColor& color) { return toHSV(color).value; }

QColor UIColorHelper::colorWithHex(unsigned int hex)
{
    // 0xFF8000 splits into 255, 128 and 0; bits above the lower 24 are ignored.
    return rgb(((hex >> 16) & 0xFF) / 255.0, ((hex >> 8) & 0xFF) / 255.0, (hex & 0xFF) / 255.0, 1.0);
}

QBrush UIColorHelper::backgroundColor()
{
    const ui::Image image = foundation::imageNamed(QStringLiteral("background"));
    // Plain white takes over when the image is null.
    return image.isNull() ? QBrush(Qt::white) : QBrush(image.qimage());
}

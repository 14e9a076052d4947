#pragma once

#include <QBrush>
#include <QColor>
#include <QString>

//! Colours from "#RRGGBB" texts and adjustments in hue, saturation and value
//! (hexcone model; hue in degrees, -1 for black).
class UIColorHexTone {
public:
    //! "#" (any first character) and six hexadecimal digits, either case;
    //! characters after the seventh are ignored. An invalid colour for a
    //! missing text or one shorter than 7 characters.
    static QColor colorWithHexString(const QString& text);
    static QColor colorWithHue(double hue, double saturation, double value, double alpha);
    static QColor multiplyHue(const QColor& color, double hue, double saturation, double value);
    static QColor addHue(const QColor& color, double hue, double saturation, double value);
    static QColor copyWithAlpha(const QColor& color, double alpha);
    static QColor highlight(const QColor& color);
    static QColor shadow(const QColor& color);
    static double hue(const QColor& color);
    static double saturation(const QColor& color);
    static double value(const QColor& color);

    struct HSV {
        double hue = -1, saturation = 0, value = 0;
    };
    static HSV toHSV(const QColor& color);
    //! Converted without clamping: out-of-range values give an extended colour.
    static QColor fromHSV(const HSV& hsv, double alpha);
};

//! The colour helpers without callers: 0xRRGGBB integers and the tiled background.
class UIColorHelper {
public:
    static QColor colorWithHex(unsigned int hex);
    //! A brush tiling the app image "background".
    static QBrush backgroundColor();
};

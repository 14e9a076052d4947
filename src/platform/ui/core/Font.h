#pragma once

#include <QColor>
#include <QFont>
#include <QString>

namespace ui {

//! Fonts by the names the screens use. Every font falls back to a CJK family so
//! Chinese text renders; sizes are in points (= pixels of the phone window).
class Font {
public:
    static QFont systemFont(double size);
    static QFont boldSystemFont(double size);
    //! "Helvetica", "Helvetica-Bold", "Arial", "STHeitiSC-Light"...: the family part
    //! maps to an installed sans face, "-Bold"/"Bold" in the name makes it bold.
    static QFont fontWithName(const QString& name, double size);
    //! Height of one line of the font.
    static double lineHeight(const QFont& font);
};

//! Colours by the names the screens use.
namespace Colors {
QColor rgba(int r, int g, int b, double alpha = 1.0);
QColor white(double whiteLevel, double alpha);
inline QColor clear() { return QColor(0, 0, 0, 0); }
//! The app's blue tint (buttons, checkmarks, selected tab).
QColor tint();
QColor separator();
QColor groupedBackground();
} // namespace Colors

} // namespace ui

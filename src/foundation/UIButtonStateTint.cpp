/*
 * Gives buttons their backgrounds: a plain colour becomes a one-pixel image set for one control
 * state, and a ready-styled button gets two stretchable pictures.
 */
#include "foundation/UIButtonStateTint.h"
#include "foundation/internal/FoundationImages.h"

#include <QImage>

void UIButtonStateTint::setBackgroundColor(ui::Button* button, const QColor& color, unsigned state)
{
    if (button)
        button->setBackgroundImage(imageWithColor(color), state);
}

ui::Image UIButtonStateTint::imageWithColor(const QColor& color)
{
    // The format has an alpha channel, so a translucent colour stays translucent.
    QImage pixel(1, 1, QImage::Format_ARGB32_Premultiplied);
    pixel.fill(color);
    return ui::Image(pixel, 1.0);
}

ui::Button* UIButtonHelper::blueButton()
{
    // No parent is set here; the caller gets the raw pointer.
    auto* button = new ui::Button(ui::Rect());
    button->setTitleColor(Qt::white, ui::StateNormal);
    button->setTitleShadowColor(QColor::fromRgbF(0, 0, 0, 0.2f), ui::StateNormal);
    button->setBackgroundImage(foundation::imageNamed(QStringLiteral("btn_blank_a")).stretchable(6, 0), ui::StateNormal);
    button->setBackgroundImage(foundation::imageNamed(QStringLiteral("btn_blank_b")).stretchable(6, 0), ui::StateHighlighted);
    return button;
}

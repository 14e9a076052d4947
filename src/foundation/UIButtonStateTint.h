#pragma once

#include "platform/ui/controls/Button.h"

#include <QColor>

//! A plain colour as a button's background for one control state.
class UIButtonStateTint {
public:
    //! The background image of `state` becomes imageWithColor(color), stretched over the button.
    static void setBackgroundColor(ui::Button* button, const QColor& color, unsigned state);
    //! A 1 x 1 image (one pixel, scale 1) of the colour.
    static ui::Image imageWithColor(const QColor& color);
};

//! The button helper without callers.
class UIButtonHelper {
public:
    //! A new button with an empty frame: white title, black title shadow at 0.2,
    //! backgrounds "btn_blank_a" (normal) and "btn_blank_b" (highlighted),
    //! stretched with a left cap of 6 points.
    static ui::Button* blueButton();
};

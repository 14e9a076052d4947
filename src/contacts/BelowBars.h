#pragma once

#include "foundation/screens/BaseViewControllers.h"
#include "platform/ui/screens/ViewController.h"

namespace contacts {

//! Lays the screen's view below the navigation bar while it is on top (the
//! contact screens keep no content under the bars), and gives the bar back
//! as it was when the screen goes.
void enterBelowBars(ui::ViewController* screen);
void leaveBelowBars(ui::ViewController* screen);

template <class Base>
class BelowBars : public Base {
public:
    using Base::Base;

protected:
    void viewWillAppear(bool animated) override
    {
        Base::viewWillAppear(animated);
        enterBelowBars(this);
    }
    void viewWillDisappear(bool animated) override
    {
        Base::viewWillDisappear(animated);
        leaveBelowBars(this);
    }
};

using Screen = BelowBars<ui::ViewController>;
using BaseScreen = BelowBars<BaseViewController>;

} // namespace contacts

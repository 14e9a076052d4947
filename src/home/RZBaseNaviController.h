#pragma once

#include "platform/ui/navigation/NavigationController.h"

#include <QPointer>

#include <functional>

namespace ui {
class Button;
}

namespace home {

//! A navigation controller with a cyan bar ("#00BCD4") that can turn its bar
//! transparent over "new_topbar_bg.png", and gives its top screen a white title
//! label and custom left and right buttons.
class RZBaseNaviController : public ui::NavigationController {
    Q_OBJECT
public:
    explicit RZBaseNaviController(ui::ViewController* root);

    void setupTitle(const QString& title);
    void setupTitleView(ui::View* view);
    //! Without an action the default (which does nothing) runs.
    ui::Button* leftButtonWithTitle(const QString& title, const QString& image, const QString& hlImage,
                                    std::function<void()> action = {});
    ui::Button* rightButtonWithTitle(const QString& title, const QString& image, const QString& hlImage,
                                     std::function<void()> action = {});
    void leftButtonPress() {}
    void rightButtonPress() {}
    void setBarTransparent();

    QPointer<ui::Button> leftNavButton;
    QPointer<ui::Button> rightNavButton;
    QPointer<ui::ViewController> viewController;

protected:
    void viewWillAppear(bool animated) override;
};

} // namespace home

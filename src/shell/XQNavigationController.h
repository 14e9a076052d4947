#pragma once

#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/core/PhoneWindow.h"

namespace shell {

//! The app's styled navigation controller: orange bar drawn from the
//! stretched "titleBar" image, white status-bar content.
class XQNavigationController : public ui::NavigationController {
    Q_OBJECT
public:
    explicit XQNavigationController(ui::ViewController* root);

    static QColor barTintColor() { return QColor(226, 103, 8); }
    ui::StatusBarStyle preferredStatusBarStyle() const { return ui::StatusBarStyle::LightContent; }
};

} // namespace shell

#include "shell/XQNavigationController.h"

#include "platform/ui/FirstPaint.h"
#include "platform/ui/Image.h"

namespace shell {

XQNavigationController::XQNavigationController(ui::ViewController* root) : ui::NavigationController(root)
{
    ui::NavigationBar* bar = navigationBar();
    bar->setBarTintColor(barTintColor());
    // Rendering the vector artwork waits for the bar's first paint: a screen
    // that keeps the bar hidden (the splash, the launch's first frame) never
    // pays for it.
    ui::beforeFirstPaint(bar, [bar] {
        const ui::Image background = ui::Image::named(QStringLiteral("titleBar"));
        if (!background.isNull())
            bar->setBackgroundImage(background.stretchable(1, 20).qimage());
    });
    bar->setTitleTextAttributes(bar->font(), Qt::white);
    bar->setItemTintColor(Qt::white);
    ui::PhoneWindow::shared().setStatusBarStyle(ui::StatusBarStyle::LightContent);
}

} // namespace shell

#include "shell/XQNavigationController.h"

#include "platform/ui/core/FirstPaint.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/controls/Label.h"

namespace shell {

XQNavigationController::XQNavigationController(ui::ViewController* root) : ui::NavigationController(root)
{
    ui::NavigationBar* bar = navigationBar();
    bar->setBarTintColor(barTintColor());
    // The picture below covers the whole bar: an opaque bar, so every screen's
    // view starts below it. It is said here since the picture itself comes
    // only with the first paint.
    bar->setTranslucent(false);
    // Rendering the vector artwork waits for the bar's first paint: a screen
    // that keeps the bar hidden (the splash, the launch's first frame) never
    // pays for it.
    ui::beforeFirstPaint(bar, [bar] {
        const ui::Image background = ui::Image::named(QStringLiteral("titleBar"));
        if (!background.isNull())
            bar->setBackgroundImage(background.stretchable(1, 20).qimage());
    });
    // White titles in the bar's own title font.
    bar->setTitleTextAttributes(bar->titleLabel()->font(), Qt::white);
    bar->setItemTintColor(Qt::white);
    ui::PhoneWindow::shared().setStatusBarStyle(ui::StatusBarStyle::LightContent);
}

} // namespace shell

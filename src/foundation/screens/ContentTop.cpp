#include "foundation/screens/ContentTop.h"

#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/core/PhoneWindow.h"

double contentTop(ui::ViewController* screen)
{
    ui::NavigationController* nav = screen ? screen->navigationController() : nullptr;
    if (!nav || nav->isNavigationBarHidden() || !nav->navigationBar()->isTranslucent())
        return 0;
    // The view lies under the bars when it starts at the top of the screen.
    ui::View* view = screen->view();
    const double y = view->window() ? view->mapTo(view->window(), QPoint(0, 0)).y() : 0;
    return y < 1 ? ui::PhoneWindow::kStatusBarHeight + ui::NavigationBar::kHeight : 0;
}

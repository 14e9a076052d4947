/*
 * Small helpers shared by the home screens: finding the navigation controller to push on, reading
 * the stored user id, and making colours, alerts and bar buttons. The only state kept is the flag
 * in loadResources(), which lets any screen ask for the resources without repeating the work.
 */
#include "home/HomeSupport.h"

#include "foundation/UIColorHexTone.h"
#include "foundation/screens/ContentTop.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/navigation/NavigationController.h"
#include "shell/AppDelegate.h"
#include "shell/XQNavigationController.h"

#include <QtGlobal>

// Stands outside the namespace because Q_INIT_RESOURCE declares a function that has to be found at
// global scope.
static void initHomeResources() { Q_INIT_RESOURCE(home); }

namespace home {

ui::NavigationController* rootNavigation(ui::ViewController* from)
{
    if (shell::AppDelegate* app = shell::AppDelegate::appDelegate())
        if (ui::NavigationController* nav = app->rootNavigationConroller())
            return nav;
    return from ? from->navigationController() : nullptr;
}

QString storedUserId()
{
    const QString id = platform::UserDefaults::standard().stringForKey(QStringLiteral("userid"));
    // Turns a null string into an empty, non-null one, so callers meet a single form of "no user".
    return id.isNull() ? QStringLiteral("") : id;
}

QColor hex(const QString& text) { return UIColorHexTone::colorWithHexString(text); }

void showAlert(const QString& message, const QString& title)
{
    auto* alert = new ui::AlertView(title, message, nullptr, QStringLiteral("确定"));
    alert->show();
}

ui::Button* barButton(double width, double height, const QString& image, bool asImage)
{
    auto* button = new ui::Button(ui::Rect(0, 0, width, height));
    if (asImage)
        button->setImageNamed(image);
    else
        button->setBackgroundImageNamed(image);
    return button;
}

// The leading :: picks the global function; without it this one would call itself endlessly.
double contentTop(ui::ViewController* screen) { return ::contentTop(screen); }

void loadResources()
{
    static bool loaded = false;
    if (loaded)
        return;
    loaded = true;
    initHomeResources();
}

} // namespace home

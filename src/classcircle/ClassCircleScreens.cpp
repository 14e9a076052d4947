/*
 * Registers the class circle's screens with the shell as factories, so a screen is built when its
 * factory runs and not at registration. The feed, manage and favourites entries share one
 * controller class and differ in the circleType set on it. The bundled resources are loaded first.
 */
#include "classcircle/ClassCircleScreens.h"

#include "classcircle/ClassCircleListViewController.h"
#include "classcircle/PersonCircleViewController.h"
#include "platform/core/UserDefaults.h"
#include "shell/ShellScreens.h"

// Stands outside the namespaces because Qt's Q_INIT_RESOURCE cannot be used inside one.
static void initClassCircleResources() { Q_INIT_RESOURCE(classcircle); }

namespace classcircle {

void loadResources()
{
    // A function-local static runs its initialiser once, so repeated calls cost nothing.
    static const bool loaded = [] {
        initClassCircleResources();
        return true;
    }();
    Q_UNUSED(loaded);
}

namespace {

ui::ViewController* feed(unsigned mode)
{
    loadResources();
    auto* screen = new ClassCircleListViewController;
    screen->circleType = mode;
    return screen;
}

} // namespace

void registerScreens()
{
    loadResources();

    shell::ShellScreens& screens = shell::ShellScreens::shared();
    screens.registerScreen(QStringLiteral("班级圈"), [] { return feed(ClassCircleModeFeed); });
    screens.registerScreen(QStringLiteral("classcircle.manage"), [] { return feed(ClassCircleModeManage); });
    screens.registerScreen(QStringLiteral("classcircle.favourites"), [] { return feed(ClassCircleModeFavourite); });
    screens.registerScreen(QStringLiteral("classcircle.mine"), [] {
        auto& defaults = platform::UserDefaults::standard();
        auto* screen = new PersonCircleViewController;
        // Read when the factory runs, so the screen gets the user stored at that moment.
        screen->toUserId = defaults.stringForKey(QStringLiteral("userid"));
        screen->headUrl = defaults.stringForKey(QStringLiteral("user_pic"));
        screen->toUserName = defaults.stringForKey(QStringLiteral("userName"));
        return screen;
    });
    screens.registerScreen(QStringLiteral("classcircle.person"), [](const QString& userId) {
        auto* screen = new PersonCircleViewController;
        screen->toUserId = userId;
        return screen;
    });
}

} // namespace classcircle

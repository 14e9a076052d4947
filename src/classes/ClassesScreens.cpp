/*
 * Registers makers that build a new screen on each call, so no instance is shared between
 * openings.
 */
#include "classes/ClassesScreens.h"

#include "classes/AddClassViewController.h"
#include "classes/ManageKidsViewController.h"
#include "shell/ShellScreens.h"

namespace classes {

void registerScreens()
{
    shell::ShellScreens& screens = shell::ShellScreens::shared();
    screens.addClass = [] {
        auto* screen = new AddClassViewController;
        screen->pushStyle = true;
        screen->showJoinedClass = true;
        return screen;
    };
    // Same screen class as addClass, but with pushStyle off; both flags are set before the shell
    // receives the screen.
    screens.registerScreen(QStringLiteral("我的班级"), [] {
        auto* screen = new AddClassViewController;
        screen->pushStyle = false;
        screen->showJoinedClass = true;
        return screen;
    });
    screens.registerScreen(QStringLiteral("子女管理"), [] { return new ManageKidsViewController; });
}

} // namespace classes

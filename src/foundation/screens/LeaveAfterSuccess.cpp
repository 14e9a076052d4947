/*
 * Delays a screen's exit while taps are held: the holds are taken at once, move into the delayed
 * main-queue block and are released there after `leave`.
 */
#include "foundation/screens/LeaveAfterSuccess.h"

#include "platform/core/ActionHold.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/screens/ViewController.h"

#include <QPointer>

#include <vector>

void leaveAfterSuccess(ui::ViewController* screen, double seconds, std::function<void()> leave)
{
    // Without a screen `leave` is dropped, not run.
    if (!screen)
        return;
    std::vector<platform::ActionHold> holds{platform::ActionHold::onActing(), platform::ActionHold::on(screen->view())};
    if (ui::NavigationController* nav = screen->navigationController())
        holds.push_back(platform::ActionHold::on(nav->navigationBar()));
    // The block does not keep the screen alive; the pointer turns null if it is destroyed first.
    QPointer<ui::ViewController> self(screen);
    platform::MainQueue::after(seconds, [self, leave = std::move(leave), holds = std::move(holds)]() mutable {
        if (self && leave)
            leave();
        // Runs also when `leave` was skipped.
        for (platform::ActionHold& hold : holds)
            hold.release();
    });
}

#pragma once

#include "platform/testing/TestDriver.h"
#include "platform/ui/core/ScrollView.h"
#include "platform/ui/core/PhoneWindow.h"

namespace testsupport {

//! Turns the wheel over `list` where it shows towards its end until it rests
//! there: the last turn, at the end, is the desk's pull-up that asks a list's
//! footer for its next page. False (a miss) when the list does not show.
[[nodiscard]] inline bool wheelPastTheEnd(ui::ScrollView* list)
{
    if (!list || !ui::TestDriver::isOnScreen(list))
        return false;
    const ui::Rect shown = ui::TestDriver::screenFrame(list).intersected(ui::PhoneWindow::shared().screenBounds());
    for (int turn = 0; turn < 1000; ++turn) {
        const ui::Point before = list->contentOffset();
        ui::TestDriver::scrollWheel(shown.center(), -1);
        if (list->contentOffset() == before)
            return true;
    }
    return false;
}

} // namespace testsupport

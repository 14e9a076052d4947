#pragma once

#include <functional>

namespace ui {
class ViewController;
}

//! A screen whose request succeeded shows its hint for `seconds`, then runs
//! `leave` (pop or dismiss) while the screen still lives. Until then the
//! screen sends nothing more: its view, its navigation bar and the control
//! whose tap it answers take no tap (platform::ActionHold).
void leaveAfterSuccess(ui::ViewController* screen, double seconds, std::function<void()> leave);

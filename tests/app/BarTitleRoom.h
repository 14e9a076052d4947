#pragma once
// A walk rule: the bar's title, plain or a screen's title view, lies inside
// the room between the bar's items as drawn.

#include <QString>

namespace ui {
class NavigationController;
}

namespace apptest {

//! What of the drawn title of `nav`'s bar leaves the room between the bar's
//! items (the back button and left items, the right items); empty when the
//! title lies inside it or the bar shows no title.
QString barTitleOutsideRoom(ui::NavigationController* nav);

} // namespace apptest

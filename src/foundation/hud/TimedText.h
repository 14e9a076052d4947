#pragma once
// The one way a short text appears alone in the progress overlay and goes by
// itself: the loading class, the screens' hints and the editors' refusals all
// show their timed texts through it.

#include <QString>

#include <optional>

namespace ui {
class ProgressOverlay;
class View;
}

namespace foundation {

struct TimedTextStyle {
    bool inDetailsLabel = false;    //!< the smaller details label instead of the main one
    bool passesTouches = true;      //!< touches reach what lies under the text
    std::optional<double> margin;   //!< the box's margin; the overlay's default when unset
    double yOffset = 0;             //!< moves the box down from the centre
};

//! Fills `overlay` (already on its host) as a timed text: text mode, `text`,
//! the style, shown now, hidden after `seconds` and then removed.
void showTimedText(ui::ProgressOverlay* overlay, const QString& text, double seconds, const TimedTextStyle& style = {});
//! The same in a new overlay over `host`; the overlay, or null without a host.
ui::ProgressOverlay* showTimedText(ui::View* host, const QString& text, double seconds, const TimedTextStyle& style = {});

} // namespace foundation

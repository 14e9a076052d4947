/*
 * Puts a text into a progress overlay and sets the delay after which it hides, either in an
 * overlay the caller has made or in a new one over a host view; fill applies text and style the
 * same way for both.
 */
#include "foundation/hud/TimedText.h"

#include "platform/ui/overlays/ProgressOverlay.h"

namespace foundation {

namespace {
void fill(ui::ProgressOverlay* overlay, const QString& text, const TimedTextStyle& style)
{
    overlay->setMode(ui::ProgressOverlayMode::Text);
    if (style.inDetailsLabel)
        overlay->setDetailsLabelText(text);
    else
        overlay->setLabelText(text);
    if (style.passesTouches)
        overlay->setUserInteractionEnabled(false);
    // Tests whether a margin is set, not its value, so a margin of 0 is applied too.
    if (style.margin)
        overlay->setMargin(*style.margin);
    if (style.yOffset != 0)
        overlay->setYOffset(style.yOffset);
    overlay->removeFromSuperViewOnHide = true;
}
} // namespace

void showTimedText(ui::ProgressOverlay* overlay, const QString& text, double seconds, const TimedTextStyle& style)
{
    if (!overlay)
        return;
    fill(overlay, text, style);
    overlay->show(true);
    overlay->hide(true, seconds);
}

ui::ProgressOverlay* showTimedText(ui::View* host, const QString& text, double seconds, const TimedTextStyle& style)
{
    if (!host)
        return nullptr;
    // showAddedTo also shows the overlay, so no show call follows.
    ui::ProgressOverlay* overlay = ui::ProgressOverlay::showAddedTo(host, true);
    fill(overlay, text, style);
    overlay->hide(true, seconds);
    return overlay;
}

} // namespace foundation

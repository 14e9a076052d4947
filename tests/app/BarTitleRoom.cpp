/*
 * Narrows the bar's width to the gap its buttons leave, in screen coordinates, and describes a
 * title that sticks out sideways; the screen walk expects an empty string.
 */
#include "BarTitleRoom.h"

#include "platform/testing/TestDriver.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"

#include <QStringList>

namespace apptest {

QString barTitleOutsideRoom(ui::NavigationController* nav)
{
    ui::NavigationBar* bar = nav ? nav->navigationBar() : nullptr;
    if (!bar || !ui::TestDriver::isOnScreen(bar))
        return {};
    ui::View* title = bar->titleView();
    // A title view wins over the plain label, and a label without text counts as no title.
    if (!title) {
        ui::Label* plain = bar->titleLabel();
        title = plain && !plain->text().isEmpty() ? plain : nullptr;
    }
    if (!title || !ui::TestDriver::isOnScreen(title))
        return {};
    const ui::Rect barFrame = ui::TestDriver::screenFrame(bar);
    double left = barFrame.left(), right = barFrame.right();
    QStringList items;
    for (ui::View* item : ui::TestDriver::navigationBarButtons(nav)) {
        const ui::Rect f = ui::TestDriver::screenFrame(item);
        // The item's centre picks the edge it moves: on a bar spanning 0-320, an item at 8-52
        // (centre 30) raises left to 52, one at 270-312 lowers right to 270.
        if (f.center().x() < barFrame.center().x())
            left = qMax(left, f.right());
        else
            right = qMin(right, f.left());
        items << QStringLiteral("%1-%2").arg(f.left()).arg(f.right());
    }
    const ui::Rect t = ui::TestDriver::screenFrame(title);
    // Half a point of slack: with left at 52, a title starting at 51.5 still passes.
    if (t.left() >= left - 0.5 && t.right() <= right + 0.5)
        return {};
    const auto* label = qobject_cast<ui::Label*>(title);
    return QStringLiteral("the title%1 spans x %2-%3, the room between the items [%4] is x %5-%6")
        .arg(label ? QStringLiteral(" \"%1\"").arg(label->text()) : QString())
        .arg(t.left()).arg(t.right())
        .arg(items.join(QStringLiteral("] [")))
        .arg(left).arg(right);
}

} // namespace apptest

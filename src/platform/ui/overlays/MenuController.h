#pragma once

#include "platform/ui/core/Geometry.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class QWidget;

namespace ui {

class View;

//! One item of the edit menu: its title and what choosing it does.
struct MenuItem {
    QString title;
    std::function<void()> action;
};

//! The edit menu (the phone's menu controller): a dark bubble of items that
//! points at a rectangle of a view, above it when there is room, else below.
//! Choosing an item hides the menu, then runs the item's action; a touch
//! anywhere else hides it. Only the app's own items show (no system items).
class MenuController {
public:
    static MenuController& shared();

    enum class ArrowDirection { Default, Up, Down };

    QList<MenuItem> menuItems() const { return items_; }
    void setMenuItems(const QList<MenuItem>& items);
    //! The rectangle to point at, in `view`'s coordinates.
    void setTargetRect(const Rect& rect, View* view);
    Rect targetRect() const { return target_; }
    bool isMenuVisible() const;
    void setMenuVisible(bool visible, bool animated = false);
    //! Lays the menu out again (after the items or the target moved).
    void update();
    //! Where the menu stands now, in window coordinates (empty when hidden).
    Rect menuFrame() const;
    ArrowDirection arrowDirection = ArrowDirection::Default;

    static const QString WillShowMenuNotification;
    static const QString DidShowMenuNotification;
    static const QString WillHideMenuNotification;
    static const QString DidHideMenuNotification;

    //! The menu's view while it shows (its items are buttons), else null.
    View* menuView() const { return menu_; }
    //! Chooses the item with `title`, as a finger on it would; false when the
    //! menu is hidden or has no such item.
    bool pressItem(const QString& title);
    //! Hidden, no items, no target; for tests.
    static void reset();

private:
    MenuController() = default;
    void choose(int index);
    QList<MenuItem> items_;
    Rect target_;
    QPointer<View> targetView_;
    QPointer<View> menu_;
    QPointer<QObject> outsideFilter_;
};

} // namespace ui

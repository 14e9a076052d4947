/*
 * Shows one shared bubble of item buttons that points at a rectangle of a view. setMenuVisible()
 * creates the bubble in the target's window, has update() lay it out, and installs an
 * application-wide filter that hides it on an outside press. Changing the items or the target
 * while it shows runs update() again, which rebuilds the buttons. A press goes through choose(),
 * which hides the menu before running the action. The target, the bubble and the filter are held
 * weakly, so their destruction elsewhere reads as null.
 */
#include "platform/ui/overlays/MenuController.h"

#include "platform/core/NotificationCenter.h"
#include "platform/core/ResetRegistry.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/core/Window.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>

namespace ui {

const QString MenuController::WillShowMenuNotification = QStringLiteral("MenuControllerWillShowMenuNotification");
const QString MenuController::DidShowMenuNotification = QStringLiteral("MenuControllerDidShowMenuNotification");
const QString MenuController::WillHideMenuNotification = QStringLiteral("MenuControllerWillHideMenuNotification");
const QString MenuController::DidHideMenuNotification = QStringLiteral("MenuControllerDidHideMenuNotification");

namespace {

constexpr double kBarHeight = 36;
constexpr double kArrow = 9;
// Applied on both sides of a title: text 40 wide makes an item 64 wide.
constexpr double kItemPadding = 12;
constexpr double kScreenMargin = 4;

void post(const QString& name) { platform::NotificationCenter::defaultCenter().postNotificationName(name); }

//! The bubble: items side by side with thin separators, and the arrow.
class MenuView : public View {
public:
    using View::View;
    // Both are set by update() before painting; arrowX is the tip's position in this view's own
    // coordinates.
    bool arrowUp = false;
    double arrowX = 0;
    void paintContent(QPainter& p) override
    {
        p.setRenderHint(QPainter::Antialiasing);
        const double top = arrowUp ? kArrow : 0;
        QPainterPath path;
        path.addRoundedRect(QRectF(0, top, width(), kBarHeight), 7, 7);
        QPainterPath arrow;
        if (arrowUp) {
            // The arrow's base reaches half a point into the bar, so the two shapes overlap and
            // join without a seam.
            arrow.moveTo(arrowX - kArrow, top + 0.5);
            arrow.lineTo(arrowX, 0);
            arrow.lineTo(arrowX + kArrow, top + 0.5);
        } else {
            arrow.moveTo(arrowX - kArrow, kBarHeight - 0.5);
            arrow.lineTo(arrowX, kBarHeight + kArrow);
            arrow.lineTo(arrowX + kArrow, kBarHeight - 0.5);
        }
        arrow.closeSubpath();
        // United into one path because the colour is translucent: two fills would show darker
        // where they overlap.
        p.fillPath(path.united(arrow), QColor(22, 22, 22, 235));
        p.setPen(QColor(90, 90, 90));
        const QList<View*> items = subviews();
        // Starts at 1 to draw a line at the left edge of each item but the first. This relies on
        // the subviews being just the item buttons, in order.
        for (int i = 1; i < items.size(); ++i) {
            const double x = items[i]->frame().x();
            p.drawLine(QPointF(x, top + 1), QPointF(x, top + kBarHeight - 1));
        }
    }
};

//! Hides the menu when a touch lands anywhere outside it.
class OutsideTouch : public QObject {
public:
    using QObject::QObject;
    // Returns false throughout, so the touch that hides the menu still reaches the widget under
    // it.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress) {
            QPointer<View> menu = menuView;
            auto* w = qobject_cast<QWidget*>(watched);
            // Hiding the menu deletes this filter, so nothing after the call may use a member.
            // Receivers that aren't widgets are ignored.
            if (menu && w && w != menu && !menu->isAncestorOf(w))
                MenuController::shared().setMenuVisible(false);
        }
        return false;
    }
    QPointer<View> menuView;
};

// The nearest Window at or above the view, else the key window. The result can be null, so
// setMenuVisible() checks it.
Window* windowOf(QWidget* view)
{
    for (QWidget* w = view; w; w = w->parentWidget())
        if (auto* win = qobject_cast<Window*>(w))
            return win;
    return Window::keyWindow();
}

} // namespace

MenuController& MenuController::shared()
{
    static MenuController m;
    return m;
}

void MenuController::setMenuItems(const QList<MenuItem>& items)
{
    items_ = items;
    if (isMenuVisible())
        update();
}

void MenuController::setTargetRect(const Rect& rect, View* view)
{
    target_ = rect;
    targetView_ = view;
    if (isMenuVisible())
        update();
}

bool MenuController::isMenuVisible() const { return menu_ && !menu_->isHiddenView(); }

Rect MenuController::menuFrame() const
{
    if (!isMenuVisible())
        return Rect();
    return menu_->convertRect(menu_->bounds(), nullptr);
}

// The animation flag is ignored: the change is immediate either way. Asking for the state the menu
// is already in posts no notifications.
void MenuController::setMenuVisible(bool visible, bool)
{
    if (visible == isMenuVisible())
        return;
    if (!visible) {
        post(WillHideMenuNotification);
        // Later: the hide may come from inside one of the menu's own buttons.
        if (menu_) {
            menu_->setHidden(true);
            menu_->deleteLater();
        }
        // Cleared before the last notification, so its observers already find the menu hidden.
        menu_ = nullptr;
        if (outsideFilter_) {
            qApp->removeEventFilter(outsideFilter_);
            delete outsideFilter_.data();
        }
        post(DidHideMenuNotification);
        return;
    }
    // The phone shows nothing without items or a target on screen.
    if (items_.isEmpty() || !targetView_)
        return;
    Window* window = windowOf(targetView_);
    if (!window)
        return;
    post(WillShowMenuNotification);
    menu_ = new MenuView(Rect(), window);
    update();
    // The filter has no parent; the hiding branch above removes and deletes it.
    auto* filter = new OutsideTouch;
    filter->menuView = menu_;
    outsideFilter_ = filter;
    qApp->installEventFilter(filter);
    post(DidShowMenuNotification);
}

void MenuController::update()
{
    // The cast holds because setMenuVisible() assigns nothing but a MenuView or null to menu_.
    auto* menu = static_cast<MenuView*>(menu_.data());
    if (!menu || !targetView_)
        return;
    for (View* old : menu->subviews()) {
        old->setHidden(true);
        // Deletion is deferred, so the old button is detached now to keep it from lingering among
        // the new ones.
        old->setParent(nullptr);
        old->deleteLater();
    }
    const Window* window = windowOf(targetView_);
    const Rect target = targetView_->convertRect(target_, window);
    const Size screen = PhoneWindow::shared().screenSize();
    const QFont font = Font::systemFont(14);

    double width = 0;
    QList<double> widths;
    for (const MenuItem& item : items_) {
        widths << Text::widthWithFont(item.title, font) + 2 * kItemPadding;
        width += widths.last();
    }
    // Leaves both margins free, at most 312 on a screen 320 wide. It also keeps the upper bound
    // for x below from falling under the lower one.
    width = qMin(width, screen.width() - 2 * kScreenMargin);
    const double height = kBarHeight + kArrow;
    // The menu is 45 high with its arrow. With a status bar of 20, a target whose top is at 60
    // leaves 15, so the menu goes below. An explicit arrow direction overrides this.
    const bool roomAbove = target.top() - height >= PhoneWindow::kStatusBarHeight;
    const bool up = arrowDirection == ArrowDirection::Up || (arrowDirection == ArrowDirection::Default && !roomAbove);
    // Centred on the target, then pushed inside the margins: a centre at 30 with a width of 100
    // gives -20, which becomes 4.
    const double x = qBound(kScreenMargin, target.center().x() - width / 2, screen.width() - kScreenMargin - width);
    const double y = up ? target.bottom() : target.top() - height;
    menu->arrowUp = up;
    // The arrow keeps pointing at the target after x was pushed: centre 30 and x 4 give 26. It
    // stays 15 from either end, clear of the rounded corners.
    menu->arrowX = qBound(kArrow + 6, target.center().x() - x, width - kArrow - 6);
    menu->setFrame(Rect(x, y, width, height));
    menu->raise();

    double left = 0;
    for (int i = 0; i < items_.size(); ++i) {
        auto* b = new Button(Rect(left, up ? kArrow : 0, widths[i], kBarHeight), menu);
        b->setTitle(items_[i].title);
        b->setTitleColor(Qt::white);
        b->titleLabel()->setFont(font);
        // The button keeps an index, not the action; choose() checks it against the current items.
        b->addAction(ControlEvent::TouchUpInside, [i] { MenuController::shared().choose(i); });
        left += widths[i];
    }
    menu->update();
}

void MenuController::choose(int index)
{
    if (index < 0 || index >= items_.size())
        return;
    // Copied before hiding, because observers of the hide notifications may replace the items.
    // Hiding first also lets the action show the menu again.
    const std::function<void()> action = items_[index].action;
    setMenuVisible(false);
    if (action)
        action();
}

bool MenuController::pressItem(const QString& title)
{
    if (!isMenuVisible())
        return false;
    // With duplicate titles the first one wins.
    for (int i = 0; i < items_.size(); ++i)
        if (items_[i].title == title) {
            choose(i);
            return true;
        }
    return false;
}

void MenuController::reset()
{
    MenuController& m = shared();
    // Hides through the normal path, so observers hear of it if the menu was showing.
    m.setMenuVisible(false);
    m.items_.clear();
    m.target_ = Rect();
    m.targetView_ = nullptr;
    m.arrowDirection = ArrowDirection::Default;
}

} // namespace ui

namespace {
// Tests put this single instance back to its start state between cases.
const platform::RegisteredReset resetRegistration(platform::ResetStage::Screens, "MenuController", [] { ui::MenuController::reset(); });
} // namespace

/*
 * Shows one child view controller at a time, with a bar of tab buttons at the bottom. The
 * controller holds the children and the selected index, and the bar builds its buttons from them
 * in refresh(). A tap goes to tapTab(), where shouldSelect may refuse it, and on to
 * setSelectedIndex(), which loads the new view and has layoutSelected() swap the views between the
 * begin and end appearance calls. content_ and bar_ stay null until loadView() has run, so code
 * that can run earlier tests them first.
 */
#include "platform/ui/navigation/TabBarController.h"

#include "platform/ui/core/Control.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/core/PhoneWindow.h"

#include <QPainter>

namespace ui {

namespace {

//! One tab: icon over title, a red badge at the top right.
class TabButton : public Control {
public:
    TabButton(TabBar* bar, TabBarItem* item, QColor selectedTint) : Control(bar), item_(item), tint_(selectedTint) {}
    QAccessible::Role accessibleRole() const override { return QAccessible::PageTab; }
    QString accessibleText() const override
    {
        if (!item_)
            return {};
        // Adds the badge to the title for assistive tools: title "Inbox" with badge "3" gives
        // "Inbox (3)".
        QString t = item_->title();
        if (!item_->badgeValue().isEmpty())
            t += QStringLiteral(" (%1)").arg(item_->badgeValue());
        return t;
    }
    void paintContent(QPainter& p) override
    {
        // The item is held by a QPointer, so it can be gone while its button still waits for
        // deletion.
        if (!item_)
            return;
        const bool sel = isSelected();
        const QColor c = sel ? tint_ : QColor(146, 146, 146);
        // The selected image is used only when the tab is selected and the item names one.
        // Otherwise the normal image serves both states and is tinted below when selected.
        Image img = Image::named(sel && !item_->selectedImageName().isEmpty() ? item_->selectedImageName()
                                                                            : item_->imageName());
        const Rect icon((width() - 30) / 2, 3, 30, 30);
        if (!img.isNull()) {
            if (sel && item_->selectedImageName().isEmpty()) {
                // Tint a template image in the selected colour.
                QImage tinted = img.qimage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
                QPainter tp(&tinted);
                // SourceIn keeps the alpha of the image and replaces its colours, so the fill
                // takes the shape of the icon.
                tp.setCompositionMode(QPainter::CompositionMode_SourceIn);
                tp.fillRect(tinted.rect(), c);
                tp.end();
                img = Image(tinted, img.scale());
            }
            drawImage(p, img, icon, ContentMode::ScaleAspectFit);
        } else {
            // With no image to draw, an outlined box of 22 by 22 points stands in the icon's
            // place.
            p.setPen(QPen(c, 1.5));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(icon.adjusted(4, 4, -4, -4), 4, 4);
        }
        p.setPen(c);
        p.setFont(Font::systemFont(10));
        p.drawText(QRectF(0, 34, width(), 13), Qt::AlignCenter, item_->title());
        const QString badge = item_->badgeValue();
        if (!badge.isEmpty()) {
            QFont f = Font::systemFont(12);
            // The badge grows with its text but is never narrower than its height of 18: text 6
            // wide gives 18, text 20 wide gives 30.
            const double w = qMax(18.0, Text::widthWithFont(badge, f) + 10);
            const QRectF b(icon.right() - 6, 1, w, 18);
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(255, 59, 48));
            p.drawRoundedRect(b, 9, 9);
            p.setPen(Qt::white);
            p.setFont(f);
            p.drawText(b, Qt::AlignCenter, badge);
        }
    }
    QPointer<TabBarItem> item_;
    QColor tint_;
};

} // namespace

TabBar::TabBar(TabBarController* owner, QWidget* parent) : View(parent), owner_(owner) {}

void TabBar::setBarTintColor(const QColor& color)
{
    barTint_ = color;
    update();
}

void TabBar::setSelectedTintColor(const QColor& color)
{
    selectedTint_ = color;
    refresh();
}

void TabBar::setBackgroundImageNamed(const QString& name)
{
    background_ = name;
    update();
}

View* TabBar::itemView(int index) const { return index >= 0 && index < buttons_.size() ? buttons_[index] : nullptr; }

// Rebuilds every button from the owner's current list. The old ones go through deleteLater()
// because a refresh can start inside a button's own tap, for example when onDidSelect sets new
// controllers.
void TabBar::refresh()
{
    for (View* b : buttons_)
        b->deleteLater();
    // Deletion waits for the event loop, so the old buttons are hidden now to keep them from
    // showing among the new ones.
    for (View* b : buttons_)
        b->setHidden(true);
    buttons_.clear();
    if (!owner_)
        return;
    const QList<ViewController*> list = owner_->viewControllers();
    for (int i = 0; i < list.size(); ++i) {
        TabBarItem* item = list[i]->tabBarItem();
        auto* b = new TabButton(this, item, selectedTint_.isValid() ? selectedTint_ : Colors::tint());
        b->setSelected(i == owner_->selectedIndex());
        b->setTag(item->tag());
        // The button is the context object, so the connection ends with it and the lambda never
        // sees a deleted button.
        connect(item, &TabBarItem::changed, b, [b] { b->update(); });
        QPointer<TabBarController> tabs(owner_);
        // The index is fixed when the button is made, so a changed list of controllers needs a
        // refresh() to keep taps on the right tab.
        b->addAction(ControlEvent::TouchUpInside, [tabs, i] {
            if (tabs)
                tabs->tapTab(i);
        });
        buttons_ << b;
    }
    layoutSubviews();
}

void TabBar::layoutSubviews()
{
    // Also keeps the division below from running with a count of zero.
    if (buttons_.isEmpty())
        return;
    // Tabs share the width equally: 320 points and 4 tabs give 80 each, starting at 0, 80, 160 and
    // 240.
    const double w = width() / buttons_.size();
    for (int i = 0; i < buttons_.size(); ++i)
        buttons_[i]->setFrame(Rect(i * w, 0, w, height()));
}

void TabBar::paintContent(QPainter& p)
{
    const Image bg = Image::named(background_);
    if (!bg.isNull())
        bg.draw(p, QRectF(rect()));
    else
        p.fillRect(rect(), barTint_);
    p.fillRect(QRectF(0, 0, width(), 0.5), QColor(0, 0, 0, 76));
}

TabBarController::TabBarController(QObject* parent) : ViewController(parent) {}

// Builds content_ first and the bar after it, so the bar lies on top. Both must exist before
// refresh() and layoutSelected() fill them.
void TabBarController::loadView()
{
    auto* v = new View(PhoneWindow::shared().screenBounds());
    v->setBackgroundColor(Qt::white);
    content_ = new View(v->bounds(), v);
    content_->setAutoresizesWidth(true);
    content_->setAutoresizesHeight(true);
    bar_ = new TabBar(this, v);
    bar_->setFrame(Rect(0, v->height() - TabBar::kHeight, v->width(), TabBar::kHeight));
    // The bar keeps to the bottom when the view gets its size (below a navigation bar).
    bar_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleTopMargin);
    setView(v);
    bar_->refresh();
    layoutSelected();
}

TabBar* TabBarController::tabBar()
{
    // Called for its effect: loading the view runs loadView(), which creates bar_.
    view();
    return bar_;
}

// Leaves out controllers that were deleted elsewhere. Indexes, selected_ included, count positions
// in this shortened list, not in controllers_.
QList<ViewController*> TabBarController::viewControllers() const
{
    QList<ViewController*> out;
    for (const auto& c : controllers_)
        if (c)
            out << c.data();
    return out;
}

ViewController* TabBarController::selectedViewController() const
{
    const QList<ViewController*> list = viewControllers();
    return selected_ >= 0 && selected_ < list.size() ? list[selected_] : nullptr;
}

QList<ViewController*> TabBarController::appearanceChildren() const
{
    ViewController* s = selectedViewController();
    return s ? QList<ViewController*>{s} : QList<ViewController*>{};
}

// Replaces the children. Controllers in both lists are kept, those only in the old list are
// removed and deleted, and new ones are taken from their former parent and owned here. Entries
// must not be null.
void TabBarController::setViewControllers(const QList<ViewController*>& controllers)
{
    ViewController* old = selectedViewController();
    const bool visible = isVisible();
    // A selected controller that is about to go gets its disappearance calls while its view is
    // still in place.
    if (visible && old && !controllers.contains(old)) {
        old->beginAppearanceTransition(false, false);
        old->endAppearanceTransition();
    }
    for (const auto& c : controllers_)
        if (c && !controllers.contains(c.data())) {
            if (c->isViewLoaded())
                c->view()->removeFromSuperview();
            c->removeFromParentViewController();
            c->deleteLater();
        }
    controllers_.clear();
    for (ViewController* c : controllers) {
        if (c->parentViewController() != this) {
            c->removeFromParentViewController();
            c->parent_ = this;
            c->setParent(this);
        }
        controllers_ << c;
    }
    // Keeps the selected index where it can: 3 with two controllers becomes 1, no selection
    // becomes 0, and an empty list gives -1.
    selected_ = controllers.isEmpty() ? -1 : qBound(0, selected_ < 0 ? 0 : selected_, int(controllers.size()) - 1);
    if (bar_)
        bar_->refresh();
    layoutSelected();
    ViewController* now = selectedViewController();
    if (visible && now && now != old) {
        now->beginAppearanceTransition(true, false);
        now->endAppearanceTransition();
    }
    updateBarVisibility();
}

// Makes the selected view the only shown child of content_. Views of other tabs are hidden rather
// than removed, so they are ready when their tab is selected again.
void TabBarController::layoutSelected()
{
    if (!content_)
        return;
    ViewController* sel = selectedViewController();
    for (ViewController* c : viewControllers())
        if (c != sel && c->isViewLoaded() && c->view()->parentWidget() == content_)
            c->view()->setHidden(true);
    if (sel) {
        View* v = sel->view();
        if (v->parentWidget() != content_)
            content_->addSubview(v);
        v->setHidden(false);
        const Rect b = content_->bounds();
        // Under a translucent or hidden bar the view fills content_; above an opaque one it ends
        // 49 points short, so 568 becomes 519.
        const bool full = tabBarHidden_ || !bar_ || bar_->isTranslucent();
        v->setFrame(full ? b : Rect(0, 0, b.width(), b.height() - TabBar::kHeight));
        v->setAutoresizesWidth(true);
        v->setAutoresizesHeight(true);
    }
    if (bar_) {
        // A view just added to content_ must not cover the bar, so the bar is raised after each
        // layout.
        bar_->raise();
        bar_->setHidden(tabBarHidden_);
    }
}

void TabBarController::setSelectedIndex(int index)
{
    const QList<ViewController*> list = viewControllers();
    // Selecting the current tab again does nothing here; tapTab() gives the second tap its own
    // meaning.
    if (index < 0 || index >= list.size() || index == selected_)
        return;
    ViewController* old = selectedViewController();
    ViewController* now = list[index];
    const bool visible = isVisible();
    now->view(); // loads first, as a push does
    selected_ = index;
    // The appearance transitions open before the views are swapped and close after it, old
    // controller first in both.
    if (visible) {
        if (old)
            old->beginAppearanceTransition(false, false);
        now->beginAppearanceTransition(true, false);
    }
    layoutSelected();
    // Only the selected flags change. The buttons are not rebuilt, so the one being tapped stays
    // in use.
    if (bar_)
        for (int i = 0; i < list.size(); ++i)
            if (auto* b = qobject_cast<Control*>(bar_->itemView(i)))
                b->setSelected(i == index);
    if (visible) {
        if (old)
            old->endAppearanceTransition();
        now->endAppearanceTransition();
    }
    // Must follow layoutSelected(), which sets the bar's hidden state from tabBarHidden_ alone.
    updateBarVisibility();
}

void TabBarController::setSelectedViewController(ViewController* controller)
{
    // An unknown controller gives index -1, which setSelectedIndex() ignores.
    setSelectedIndex(viewControllers().indexOf(controller));
}

void TabBarController::tapTab(int index)
{
    const QList<ViewController*> list = viewControllers();
    if (index < 0 || index >= list.size() || !list[index]->tabBarItem()->isEnabled())
        return;
    if (shouldSelect && !shouldSelect(list[index]))
        return;
    if (index == selected_) {
        // A second tap on the selected tab takes its navigation stack to the root.
        if (auto* nav = qobject_cast<NavigationController*>(list[index]))
            nav->popToRootViewController(true);
    } else {
        setSelectedIndex(index);
    }
    // Told after a second tap on the selected tab too, not just after a change.
    if (onDidSelect)
        onDidSelect(list[index]);
}

void TabBarController::setTabBarHidden(bool hidden)
{
    tabBarHidden_ = hidden;
    layoutSelected();
}

void TabBarController::updateBarVisibility()
{
    bool hide = false;
    if (auto* nav = qobject_cast<NavigationController*>(selectedViewController())) {
        const QList<ViewController*> stack = nav->viewControllers();
        // Starts at 1 because the root screen was not pushed. One asking screen anywhere above the
        // root is enough, even when another screen lies on top of it.
        for (int i = 1; i < stack.size(); ++i)
            if (stack[i]->hidesBottomBarWhenPushed())
                hide = true;
    }
    // A bar hidden through setTabBarHidden() stays hidden, whatever the stack asks for.
    if (bar_ && !tabBarHidden_)
        bar_->setHidden(hide);
}

} // namespace ui

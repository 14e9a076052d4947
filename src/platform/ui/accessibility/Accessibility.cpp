// The kit's views are painted by hand; this gives each one an accessible
// interface with its own role, text and press action, so screen readers and
// automation tools see them as the controls they stand for.
#include "platform/ui/lists/CollectionView.h"
#include "platform/ui/core/Control.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/core/CoreHooks_p.h"
#include "platform/ui/core/Responder_p.h"
#include "platform/ui/navigation/TabBarController.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/web/WebAccessible_p.h"
#include "platform/ui/web/WebView.h"

#include <QAccessibleWidget>

#include <algorithm>

namespace ui {

namespace {

//! A picture the screen gave no label and no tap is decoration: no node of
//! its own (a picture holding other views stays, as the group they lie in).
bool decoration(const QObject* object)
{
    auto* image = qobject_cast<const ImageView*>(object);
    return image && image->accessibleName().isEmpty() && image->accessibleRole() != QAccessible::Button
           && image->subviews().isEmpty();
}

//! Whether `w` lies in a list's cell: a cell is read as one, its name made of
//! its labels, so the labels are no nodes of their own (its controls are).
bool inCell(const QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (qobject_cast<const TableViewCell*>(w) || qobject_cast<const CollectionViewCell*>(w))
            return true;
    return false;
}

//! The bars a screen reader reads before the content (the navigation bar) and
//! after it (the tab bar).
int readingGroup(const QObject* object)
{
    if (qobject_cast<const NavigationBar*>(object))
        return 0;
    if (qobject_cast<const TabBar*>(object))
        return 2;
    return 1;
}

QRectF onWindow(const QWidget* w, const QWidget* top)
{
    return QRectF(QPointF(w->mapTo(top, QPoint(0, 0))), QSizeF(w->size()));
}

//! Cuts off the part of `shown` that `sibling` covers when it is a bar on
//! screen (bars span the screen's width: the one above takes the top, the
//! one below the bottom).
void cutBar(QRectF& shown, const QObject* sibling, const QWidget* top)
{
    auto* bar = qobject_cast<const View*>(sibling);
    if (!bar || readingGroup(bar) == 1 || bar->isHidden())
        return;
    const QRectF r = onWindow(bar, top);
    if (!r.intersects(shown))
        return;
    if (r.center().y() < shown.center().y())
        shown.setTop(qMin(shown.bottom(), qMax(shown.top(), r.bottom())));
    else
        shown.setBottom(qMax(shown.top(), qMin(shown.bottom(), r.top())));
}

//! The part of the window where `w` is seen: cut by every view around it
//! (a scroll view shows its visible part) and by the bars drawn over it.
QRectF shownPart(const QWidget* w, const QWidget* top)
{
    QRectF shown = onWindow(w, top);
    for (const QWidget* c = w; c != top && c->parentWidget(); c = c->parentWidget()) {
        const QWidget* p = c->parentWidget();
        shown &= onWindow(p, top);
        const QObjectList& siblings = p->children();
        for (qsizetype i = siblings.indexOf(const_cast<QWidget*>(c)) + 1; i < siblings.size(); ++i)
            cutBar(shown, siblings.at(i), top);
    }
    return shown;
}

//! True when `frame` has no part inside `shown` (an empty frame counts by its point).
bool outside(const QRectF& frame, const QRectF& shown)
{
    if (shown.isEmpty())
        return true;
    return frame.bottom() <= shown.top() || frame.top() >= shown.bottom() || frame.right() <= shown.left()
        || frame.left() >= shown.right();
}

class ViewAccessible : public QAccessibleWidget {
public:
    explicit ViewAccessible(View* view) : QAccessibleWidget(view, view->accessibleRole()) {}

    View* view() const { return static_cast<View*>(widget()); }
    QList<QAccessibleInterface*> children() const;

    QAccessible::Role role() const override { return view()->accessibleRole(); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return view()->property(kEditorInside).toBool() ? view()->accessibleName() : view()->accessibleText();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (auto* c = qobject_cast<Control*>(view())) {
            if (!c->isEnabled())
                s.disabled = true;
            if (c->isSelected()) {
                s.checkable = true;
                s.checked = true;
                s.selected = true;
            }
        }
        if (view()->isHiddenView())
            s.invisible = true;
        return s;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        const auto r = role();
        if (r == QAccessible::Button || r == QAccessible::PushButton || r == QAccessible::CheckBox
            || r == QAccessible::RadioButton || r == QAccessible::PageTab || r == QAccessible::ListItem
            || r == QAccessible::Cell)
            names.prepend(QAccessibleActionInterface::pressAction());
        return names;
    }

    // Views marked as read through their parent (a button's title label)
    // are left out of the tree.
    int childCount() const override { return int(children().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const QList<QAccessibleInterface*> list = children();
        return index >= 0 && index < list.size() ? list.at(index) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return int(children().indexOf(const_cast<QAccessibleInterface*>(child)));
    }

    void doAction(const QString& name) override
    {
        if (name == QAccessibleActionInterface::pressAction())
            view()->accessibilityActivate();
        else
            QAccessibleWidget::doAction(name);
    }
};

// What a screen reader reads, in its order. A hidden view, a view read
// through its parent (a button's title, a cell's labels) and an unlabelled
// picture are not in the tree; nor is a view wholly outside the part of the
// screen where its superview is seen (rows scrolled away or parked in a
// scroll view, a pull-down header above a list, a footer under the tab bar).
// The navigation bar reads first, then the content in screen order (top to
// bottom, then left to right, whatever order the views were added or raised
// in), then the tab bar.
QList<QAccessibleInterface*> ViewAccessible::children() const
{
    const QWidget* top = view()->window();
    const QRectF shown = shownPart(view(), top);
    const QObjectList& stack = view()->children();
    const bool cellLabels = inCell(view());
    struct Kept {
        int group;
        QRectF frame;
        QAccessibleInterface* node;
    };
    QList<Kept> kept;
    const int n = QAccessibleWidget::childCount();
    for (int i = 0; i < n; ++i) {
        QAccessibleInterface* c = QAccessibleWidget::child(i);
        if (!c || !c->object() || c->object()->property(kReadByParent).toBool() || decoration(c->object()))
            continue;
        auto* w = qobject_cast<QWidget*>(c->object());
        if (!w) {
            kept.append({1, QRectF(), c});
            continue;
        }
        if (w->isHidden() || (cellLabels && qobject_cast<Label*>(w)))
            continue;
        const QRectF frame = onWindow(w, top);
        // The bars stacked over this child cover it too.
        QRectF part = shown;
        for (qsizetype k = stack.indexOf(w) + 1; k < stack.size(); ++k)
            cutBar(part, stack.at(k), top);
        if (readingGroup(w) == 1 && outside(frame, part))
            continue;
        kept.append({readingGroup(w), frame, c});
    }
    std::stable_sort(kept.begin(), kept.end(), [](const Kept& a, const Kept& b) {
        if (a.group != b.group)
            return a.group < b.group;
        return a.frame.y() != b.frame.y() ? a.frame.y() < b.frame.y() : a.frame.x() < b.frame.x();
    });
    QList<QAccessibleInterface*> out;
    out.reserve(kept.size());
    for (const Kept& k : kept)
        out << k.node;
    return out;
}

QAccessibleInterface* factory(const QString&, QObject* object)
{
    // A web view hands through the engine's tree of its page.
    if (auto* web = qobject_cast<WebView*>(object))
        return webViewAccessible(web);
    if (auto* v = qobject_cast<View*>(object))
        return new ViewAccessible(v);
    return nullptr;
}

} // namespace

void installAccessibility()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(factory);
}

namespace {
// Lent to the core as the program loads: every view made installs the factory
// before anyone can ask for its interface.
[[maybe_unused]] const bool kLent = (coreHooks().viewMade = &installAccessibility, true);
} // namespace

} // namespace ui

// Named by the kit's link options, so that this file, which nothing else
// calls, is always linked and its hook set.
extern "C" void schoolhome_ui_accessibility() {}

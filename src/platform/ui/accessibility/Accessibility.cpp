// The kit's views are painted by hand; this gives each one an accessible
// interface with its own role, text and press action, so screen readers and
// automation tools see them as the controls they stand for.
#include "platform/ui/lists/CollectionView.h"
#include "platform/ui/core/Control.h"
#include "platform/ui/core/Keyboard.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/core/ScrollView.h"
#include "platform/ui/core/Window.h"
#include "platform/ui/controls/Button.h"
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

//! The labels drawn over the nameless control `control` that leave their
//! taps to it (a row button whose title is laid over it as labels): they
//! name it.
QList<const Label*> overlaidLabels(const QObject* control)
{
    QList<const Label*> out;
    auto* c = qobject_cast<const Control*>(control);
    if (!c || !c->accessibleName().isEmpty() || !c->parentWidget() || qobject_cast<const Button*>(c) == nullptr
        || !static_cast<const Button*>(c)->currentTitle().isEmpty())
        return out;
    const QObjectList& siblings = c->parentWidget()->children();
    const QRect frame = c->geometry();
    for (qsizetype i = siblings.indexOf(const_cast<Control*>(c)) + 1; i < siblings.size(); ++i)
        if (auto* l = qobject_cast<const Label*>(siblings.at(i)); l && !l->isHidden() && !l->isUserInteractionEnabled()
            && !l->text().isEmpty() && frame.contains(l->geometry().center()))
            out << l;
    return out;
}

//! Whether the label names a control it lies over (and is no node of its own).
bool namesAControl(const Label* label)
{
    if (!label->parentWidget())
        return false;
    for (const QObject* sibling : label->parentWidget()->children()) {
        if (sibling == label)
            return false;
        if (overlaidLabels(sibling).contains(label))
            return true;
    }
    return false;
}

//! A button that draws nothing (no title, picture or fill) and has no label
//! is no element: nothing on screen tells a person it is there either.
bool invisibleControl(const QObject* object)
{
    auto* b = qobject_cast<const Button*>(object);
    return b && b->accessibleText().isEmpty() && b->currentImage().isNull()
           && b->backgroundImageForState(b->state()).isNull() && b->backgroundColor().alpha() == 0
           && overlaidLabels(b).isEmpty();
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

//! Whether `v` is seen at all: shown and not faded out.
bool drawn(const View* v) { return !v->isHidden() && v->alpha() > 0.01; }

//! Whether `sibling`, stacked over the views before it, covers the top or
//! the bottom of its superview as a bar does: the navigation, tab and status
//! bars, and a screen's own bar or panel (a filled strip as wide as the
//! superview, at its top or bottom edge and at most half its height: a
//! bottom bar with its button, the keyboard).
bool coveringBar(const View* sibling)
{
    if (readingGroup(sibling) != 1 || qobject_cast<const StatusBar*>(sibling))
        return true;
    // (A scroll view's views lie in its content, where no edge is the screen's.)
    const QWidget* parent = sibling->parentWidget();
    if (!parent || qobject_cast<const ScrollView*>(parent) || sibling->backgroundColor().alpha() == 0
        || qobject_cast<const Window*>(sibling))
        return false;
    const QRect f = sibling->geometry();
    const int h = parent->height();
    return f.left() <= 0 && f.right() >= parent->width() - 1 && f.height() > 0 && f.height() <= h / 2
           && (f.top() <= 0 || f.bottom() >= h - 1);
}

//! Cuts off the part of `shown` that `sibling` covers of a view drawn at
//! `frame` under it: all of it when the sibling is filled and holds the
//! whole frame (a sheet's dimmed backdrop, a panel laid over the screen),
//! else what a bar takes (the one above the top, the one below the bottom).
void cutBar(QRectF& shown, const QObject* sibling, const QRectF& frame, const QWidget* top)
{
    auto* bar = qobject_cast<const View*>(sibling);
    if (!bar || !drawn(bar))
        return;
    const QRectF r = onWindow(bar, top);
    if (bar->backgroundColor().alpha() > 0 && !qobject_cast<const Window*>(bar) && r.contains(frame)) {
        shown = QRectF();
        return;
    }
    if (!coveringBar(bar) || !r.intersects(shown))
        return;
    if (r.center().y() < shown.center().y())
        shown.setTop(qMin(shown.bottom(), qMax(shown.top(), r.bottom())));
    else
        shown.setBottom(qMax(shown.top(), qMin(shown.bottom(), r.top())));
}

//! The part of the window where `w` is seen: cut by every view around it
//! (a scroll view shows its visible part), by the screen's edge and by what
//! is drawn over it.
QRectF shownPart(const QWidget* w, const QWidget* top)
{
    QRectF shown = onWindow(w, top);
    for (const QWidget* c = w; c != top && c->parentWidget(); c = c->parentWidget()) {
        const QWidget* p = c->parentWidget();
        shown &= onWindow(p, top);
        const QRectF frame = onWindow(c, top);
        const QObjectList& siblings = p->children();
        for (qsizetype i = siblings.indexOf(const_cast<QWidget*>(c)) + 1; i < siblings.size(); ++i)
            cutBar(shown, siblings.at(i), frame, top);
        // The keyboard, while up, covers the bottom of everything under it.
        if (auto* phone = qobject_cast<const PhoneWindow*>(p); phone && c != phone->keyboardHost() && Keyboard::isVisible()) {
            const QRectF keys = Keyboard::frame();
            if (!keys.isEmpty() && keys.intersects(shown))
                shown.setBottom(qMax(shown.top(), qMin(shown.bottom(), keys.top())));
        }
    }
    return shown & QRectF(QPointF(0, 0), QSizeF(top->size()));
}

//! True when too little of `frame` lies inside `shown` for a person to see
//! it: under a quarter of its height or width (at most 11 points of either
//! are enough). An empty frame counts by its point.
bool outside(const QRectF& frame, const QRectF& shown)
{
    if (shown.isEmpty())
        return true;
    if (frame.isEmpty())
        return frame.bottom() < shown.top() || frame.top() > shown.bottom() || frame.right() < shown.left()
               || frame.left() > shown.right();
    const QRectF seen = frame & shown;
    return seen.isEmpty() || seen.height() < qMin(frame.height() / 4, 11.0) || seen.width() < qMin(frame.width() / 4, 11.0);
}

//! Whether the node `c` is only a frame around what it holds: a nameless
//! group of the content (a screen's view, a scroll view, a panel). Its
//! nodes are read in its place, ordered with their neighbours by where
//! they are drawn, so a reader's order does not depend on how the screen
//! nests its views.
bool dissolved(QAccessibleInterface* c)
{
    auto* v = qobject_cast<View*>(c->object());
    if (!v || qobject_cast<Window*>(v) || readingGroup(v) != 1 || v->property(kEditorInside).toBool()
        || qobject_cast<TableViewCell*>(v) || qobject_cast<CollectionViewCell*>(v))
        return false;
    return c->role() == QAccessible::Grouping && c->text(QAccessible::Name).isEmpty();
}

//! Whether the node is a control (a button, a box): it holds no nodes; what
//! lies on it (a name on a cover picture) is read beside it, in drawn order.
bool control(QAccessibleInterface* c)
{
    const QAccessible::Role r = c->role();
    return r == QAccessible::Button || r == QAccessible::PushButton || r == QAccessible::CheckBox
           || r == QAccessible::RadioButton;
}

struct Placed {
    int group;
    QRectF frame;
    QAccessibleInterface* node;
};

//! Whether two nodes stand on one line: each one's middle lies within the
//! other's height (a tall picture beside two lines of text is no line).
bool sameLine(const QRectF& a, const QRectF& b)
{
    const double ca = a.center().y(), cb = b.center().y();
    return ca >= b.top() - 0.5 && ca <= b.bottom() + 0.5 && cb >= a.top() - 0.5 && cb <= a.bottom() + 0.5;
}

//! Orders nodes as a reader walks the screen: the navigation bar, the
//! content, the tab bar; within each, line by line from the top, a line's
//! nodes from the leading edge to the trailing one.
void sortByDrawnPlace(QList<Placed>& nodes, bool rightToLeft)
{
    std::stable_sort(nodes.begin(), nodes.end(), [](const Placed& a, const Placed& b) {
        if (a.group != b.group)
            return a.group < b.group;
        return a.frame.top() != b.frame.top() ? a.frame.top() < b.frame.top() : a.frame.left() < b.frame.left();
    });
    const auto leading = [rightToLeft](const Placed& a, const Placed& b) {
        return rightToLeft ? a.frame.right() > b.frame.right() : a.frame.left() < b.frame.left();
    };
    for (qsizetype start = 0; start < nodes.size();) {
        qsizetype end = start + 1;
        while (end < nodes.size() && nodes[end].group == nodes[start].group
               && sameLine(nodes[start].frame, nodes[end].frame))
            ++end;
        std::stable_sort(nodes.begin() + start, nodes.begin() + end, leading);
        start = end;
    }
}

//! An interface whose children are the list `Self::children()` gives.
template <class Self>
class ListedChildren : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;
    int childCount() const override { return int(self().children().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const QList<QAccessibleInterface*> list = self().children();
        return index >= 0 && index < list.size() ? list.at(index) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        return int(self().children().indexOf(const_cast<QAccessibleInterface*>(child)));
    }

private:
    const Self& self() const { return static_cast<const Self&>(*this); }
};

class ViewAccessible : public ListedChildren<ViewAccessible> {
public:
    explicit ViewAccessible(View* view) : ListedChildren(view, view->accessibleRole()) {}

    View* view() const { return static_cast<View*>(widget()); }
    //! The nodes within, in reading order; a control reads them beside itself.
    QList<Placed> placedChildren() const
    {
        return control(const_cast<ViewAccessible*>(this)) ? QList<Placed>() : placedWithin();
    }
    QList<Placed> placedWithin() const;
    QList<QAccessibleInterface*> children() const
    {
        QList<QAccessibleInterface*> out;
        for (const Placed& p : placedChildren())
            out << p.node;
        return out;
    }

    QAccessible::Role role() const override { return view()->accessibleRole(); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name) {
            if (view()->property(kEditorInside).toBool())
                return view()->accessibleName();
            QString name = view()->accessibleText();
            if (name.isEmpty()) {
                QStringList parts;
                for (const Label* l : overlaidLabels(view()))
                    parts << l->accessibleText();
                name = parts.join(QLatin1Char(' '));
            }
            return name;
        }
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

    //! The nearest view around this one that is a node (nameless groups are read through).
    QAccessibleInterface* parent() const override
    {
        for (QWidget* p = view()->parentWidget(); p; p = p->parentWidget()) {
            QAccessibleInterface* node = QAccessible::queryAccessibleInterface(p);
            if (node && !dissolved(node) && !(qobject_cast<View*>(p) && control(node)))
                return node;
        }
        return QAccessibleWidget::parent();
    }


    void doAction(const QString& name) override
    {
        if (name == QAccessibleActionInterface::pressAction())
            view()->accessibilityActivate();
        else
            QAccessibleWidget::doAction(name);
    }
};

// What a screen reader reads, in its order. A hidden or faded-out view, a
// view read through its parent (a button's title, a cell's labels) and an
// unlabelled picture are not in the tree; nor is a view wholly outside the
// part of the screen where it is seen (rows scrolled away or parked in a
// scroll view, a pull-down header above a list, what lies under the bars or
// a screen's own bottom bar, or past the screen's edge). A nameless group is
// read through; a named one (an alert's panel) does not repeat its name in
// a label of its own. The navigation bar reads first, then the content in
// the order it is drawn (line by line from the top, whatever order the views
// were added, raised or nested in), then the tab bar.
QList<Placed> ViewAccessible::placedWithin() const
{
    const QWidget* top = view()->window();
    const QRectF shown = shownPart(view(), top);
    const QObjectList& stack = view()->children();
    const bool cellLabels = inCell(view());
    const QString ownName = text(QAccessible::Name);
    QList<Placed> kept;
    const int n = QAccessibleWidget::childCount();
    for (int i = 0; i < n; ++i) {
        QAccessibleInterface* c = QAccessibleWidget::child(i);
        if (!c || !c->object() || c->object()->property(kReadByParent).toBool() || decoration(c->object())
            || invisibleControl(c->object()))
            continue;
        auto* w = qobject_cast<QWidget*>(c->object());
        if (!w) {
            kept.append({1, QRectF(), c});
            continue;
        }
        if (w->isHidden() || (cellLabels && qobject_cast<Label*>(w)))
            continue;
        if (auto* v = qobject_cast<View*>(w); v && !drawn(v))
            continue;
        if (auto* l = qobject_cast<Label*>(w); l && ((!ownName.isEmpty() && l->accessibleText() == ownName) || namesAControl(l)))
            continue;
        const QRectF frame = onWindow(w, top);
        // What is stacked over this child covers it too.
        QRectF part = shown;
        for (qsizetype k = stack.indexOf(w) + 1; k < stack.size(); ++k)
            cutBar(part, stack.at(k), frame, top);
        if (outside(frame, part))
            continue;
        if (dissolved(c)) {
            for (const Placed& inner : static_cast<ViewAccessible*>(c)->placedChildren())
                kept.append(inner);
            continue;
        }
        // A row that shows nothing (a blank spacer row) is no element.
        if (c->role() == QAccessible::Cell && qobject_cast<View*>(w) && c->text(QAccessible::Name).isEmpty()
            && static_cast<ViewAccessible*>(c)->children().isEmpty())
            continue;
        // Placed by the part of it that is seen (a cover picture scrolled
        // under the bar reads below the bar).
        kept.append({readingGroup(w), frame.isEmpty() ? frame : frame & part, c});
        if (qobject_cast<View*>(w) && control(c))
            for (const Placed& inner : static_cast<ViewAccessible*>(c)->placedWithin())
                kept.append(inner);
    }
    sortByDrawnPlace(kept, view()->layoutDirection() == Qt::RightToLeft);
    return kept;
}

//! The phone's screen as a reader hears it: the status bar (its clock), the
//! windows bottom to top and the keyboard; while an alert or a sheet shows,
//! only the topmost of them.
class PhoneAccessible : public ListedChildren<PhoneAccessible> {
public:
    explicit PhoneAccessible(PhoneWindow* phone) : ListedChildren(phone, QAccessible::Window) {}

    QList<QAccessibleInterface*> children() const
    {
        auto* phone = static_cast<PhoneWindow*>(widget());
        QList<QWidget*> shown;
        Window* modal = nullptr;
        for (Window* w : phone->windows())
            if (!w->isHidden() && w->windowLevel() >= Window::LevelAlert)
                modal = w;
        if (modal) {
            shown << modal;
        } else {
            if (!phone->statusBar()->isHidden())
                shown << phone->statusBar();
            for (Window* w : phone->windows())
                if (!w->isHidden())
                    shown << w;
        }
        if (View* keys = phone->keyboardHost(); keys && !keys->isHidden())
            shown << keys;
        QList<QAccessibleInterface*> out;
        for (QWidget* w : shown)
            if (QAccessibleInterface* node = QAccessible::queryAccessibleInterface(w))
                out << node;
        return out;
    }
};

QAccessibleInterface* factory(const QString&, QObject* object)
{
    // A web view hands through the engine's tree of its page.
    if (auto* web = qobject_cast<WebView*>(object))
        return webViewAccessible(web);
    if (auto* v = qobject_cast<View*>(object))
        return new ViewAccessible(v);
    if (auto* phone = qobject_cast<PhoneWindow*>(object))
        return new PhoneAccessible(phone);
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

// The kit's views are painted by hand; this gives each one an accessible
// interface with its own role, text and press action, so screen readers and
// automation tools see them as the controls they stand for.
#include "platform/ui/Control.h"
#include "platform/ui/Responder_p.h"
#include "platform/ui/ScrollView.h"

#include <QAccessibleWidget>

#include <algorithm>

namespace ui {

namespace {

//! True when `frame` has no part inside `shown` (an empty frame counts by its point).
bool outside(const Rect& frame, const Rect& shown)
{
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

// A hidden view is not in the tree. The content of a scroll view shows only
// what lies in its visible part: recycled cells parked there and rows
// scrolled away are left out, and what is left reads in screen order (top to
// bottom, then left to right), whatever order the views were added or raised
// in, as a person's screen reader should read a list.
QList<QAccessibleInterface*> ViewAccessible::children() const
{
    auto* scroll = qobject_cast<ScrollView*>(view()->parentWidget());
    const bool content = scroll && scroll->contentView() == view();
    const Rect shown = content ? Rect(scroll->contentOffset().x(), scroll->contentOffset().y(), scroll->width(),
                                      scroll->height())
                               : Rect();
    QList<std::pair<Rect, QAccessibleInterface*>> kept;
    const int n = QAccessibleWidget::childCount();
    for (int i = 0; i < n; ++i) {
        QAccessibleInterface* c = QAccessibleWidget::child(i);
        if (!c || !c->object() || c->object()->property(kReadByParent).toBool())
            continue;
        auto* w = qobject_cast<QWidget*>(c->object());
        if (w && w->isHidden())
            continue;
        Rect frame;
        if (auto* v = qobject_cast<View*>(c->object()))
            frame = v->frame();
        if (content && outside(frame, shown))
            continue;
        kept.append({frame, c});
    }
    if (content)
        std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) {
            return a.first.y() != b.first.y() ? a.first.y() < b.first.y() : a.first.x() < b.first.x();
        });
    QList<QAccessibleInterface*> out;
    out.reserve(kept.size());
    for (const auto& k : kept)
        out << k.second;
    return out;
}

QAccessibleInterface* factory(const QString&, QObject* object)
{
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

} // namespace ui

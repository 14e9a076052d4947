// The kit's views are painted by hand; this gives each one an accessible
// interface with its own role, text and press action, so screen readers and
// automation tools see them as the controls they stand for.
#include "platform/ui/Control.h"
#include "platform/ui/Responder_p.h"

#include <QAccessibleWidget>

namespace ui {

namespace {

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

QList<QAccessibleInterface*> ViewAccessible::children() const
{
    QList<QAccessibleInterface*> out;
    const int n = QAccessibleWidget::childCount();
    for (int i = 0; i < n; ++i) {
        QAccessibleInterface* c = QAccessibleWidget::child(i);
        if (c && c->object() && c->object()->property(kReadByParent).toBool())
            continue;
        if (c)
            out << c;
    }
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

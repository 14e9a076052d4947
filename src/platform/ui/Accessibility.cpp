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

    QAccessible::Role role() const override { return view()->accessibleRole(); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Name)
            return view()->accessibleText();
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

    void doAction(const QString& name) override
    {
        if (name == QAccessibleActionInterface::pressAction())
            view()->accessibilityActivate();
        else
            QAccessibleWidget::doAction(name);
    }
};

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

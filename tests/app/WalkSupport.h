// What the screen walk and its rules share: where a view is seen on the
// phone screen and how a message names it.
#pragma once

#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/screens/ViewController.h"
#include "platform/ui/text/TextField.h"
#include "platform/ui/text/TextView.h"

#include <QList>
#include <QPointer>

#include <QRectF>
#include <QString>
#include <QWidget>

namespace apptest::walk {

//! The part of `w` that can be seen on the phone screen: its rectangle cut
//! by every ancestor's (Qt clips children to their parents).
inline QRectF visibleRect(const QWidget* w)
{
    const QWidget* root = &ui::PhoneWindow::shared();
    QRectF r(w->mapTo(root, QPoint(0, 0)), QSizeF(w->size()));
    for (const QWidget* p = w->parentWidget(); p && p != root; p = p->parentWidget())
        r &= QRectF(p->mapTo(root, QPoint(0, 0)), QSizeF(p->size()));
    return r;
}

//! Whether `w` and every view around it show on the phone screen.
inline bool shown(const QWidget* w)
{
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        if (p == &ui::PhoneWindow::shared())
            return true;
        if (p->isHidden())
            return false;
        if (auto* v = qobject_cast<const ui::View*>(p))
            if (v->alpha() < 0.01)
                return false;
    }
    return false;
}

//! A view named for messages: its class, text and where it is seen.
inline QString describe(const QWidget* w)
{
    QString text;
    if (auto* l = qobject_cast<const ui::Label*>(w))
        text = l->text();
    else if (auto* b = qobject_cast<const ui::Button*>(w))
        text = b->currentTitle();
    const QRectF r = visibleRect(w);
    return QStringLiteral("%1 \"%2\" at (%3,%4 %5x%6)")
        .arg(QString::fromLatin1(w->metaObject()->className()), text.left(20))
        .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

//! The fields of `screen` a person can tap: text fields and editable text
//! views that show, their middle on the phone screen.
inline QList<QPointer<ui::ResponderView>> editableFields(ui::ViewController* screen)
{
    const QRectF phone(QPointF(0, 0), QSizeF(ui::PhoneWindow::shared().size()));
    QList<QPointer<ui::ResponderView>> fields;
    for (ui::ResponderView* r : screen->view()->findChildren<ui::ResponderView*>()) {
        auto* text = qobject_cast<ui::TextView*>(r);
        if ((qobject_cast<ui::TextField*>(r) || (text && text->isEditable())) && shown(r)
            && phone.contains(visibleRect(r).center()))
            fields << r;
    }
    return fields;
}

} // namespace apptest::walk

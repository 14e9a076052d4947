#include "contacts/ContactView.h"

#include "platform/ui/Button.h"

namespace contacts {

ContactView::ContactView(const ui::Rect& frame, QWidget* parent) : TSRemarkImageView(frame, parent)
{
    deleteButton_ = new ui::Button(ui::Rect(0, 3, 30, 30), this);
    deleteButton_->setImageNamed(QStringLiteral("group_invitee_delete.png"));
    deleteButton_->setHidden(true);
    deleteButton_->addAction(ui::ControlEvent::TouchUpInside, [this] { deleteAction(); });
    deleteButton_->raise();
}

void ContactView::setEditing(bool value)
{
    if (value == editing)
        return;
    editing = value;
    deleteButton_->setHidden(!value);
}

void ContactView::deleteAction()
{
    if (deleteContact)
        deleteContact(index);
}

} // namespace contacts

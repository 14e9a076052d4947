#include "contacts/ContactView.h"

#include "platform/ui/controls/Button.h"

namespace contacts {

ContactView::ContactView(const ui::Rect& frame, QWidget* parent) : TSRemarkImageView(frame, parent) {}

ui::Button* ContactView::deleteButton()
{
    // Made the first time the tile edits: a grid of hundreds of tiles mostly
    // never shows one.
    if (!deleteButton_) {
        deleteButton_ = new ui::Button(ui::Rect(0, 3, 30, 30), this);
        deleteButton_->setImageNamed(QStringLiteral("group_invitee_delete.png"));
        deleteButton_->setHidden(true);
        deleteButton_->addAction(ui::ControlEvent::TouchUpInside, [this] { deleteAction(); });
        deleteButton_->raise();
    }
    return deleteButton_;
}

void ContactView::setEditing(bool value)
{
    if (value == editing)
        return;
    editing = value;
    if (value || deleteButton_)
        deleteButton()->setHidden(!value);
}

void ContactView::deleteAction()
{
    if (deleteContact)
        deleteContact(index);
}

} // namespace contacts

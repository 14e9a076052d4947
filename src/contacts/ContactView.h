#pragma once

#include "foundation/cells/BaseTableViewCell.h"

#include <functional>

namespace ui {
class Button;
}

namespace contacts {

//! A member tile: avatar and label, with a delete button over the corner
//! while the tile is in editing mode; a press reports the tile's index.
class ContactView : public TSRemarkImageView {
    Q_OBJECT
public:
    explicit ContactView(const ui::Rect& frame, QWidget* parent = nullptr);

    void setEditing(bool editing);
    bool isEditing() const { return editing; }
    //! The delete button over the corner (made on first use).
    ui::Button* deleteButton();
    std::function<void(qint64 index)> deleteContact;
    void deleteAction();

private:
    ui::Button* deleteButton_ = nullptr;
};

} // namespace contacts

/*
 * Lays out a list row with an avatar and a separate captioned avatar tile. The row creates its
 * bottom line without a size and positions it on every layout pass, while the tile computes its
 * frames once, in its constructor. A long press on the row's header goes to the delegate together
 * with the index path its owner has stored.
 */
#include "foundation/cells/BaseTableViewCell.h"

#include "platform/ui/core/Font.h"
#include "platform/ui/core/Gesture.h"

BaseTableViewCell::BaseTableViewCell(ui::CellStyle style, const QString& reuseIdentifier)
    : ui::TableViewCell(style, reuseIdentifier)
{
    bottomLineView_ = new ui::View(ui::Rect(), contentView());
    bottomLineView_->setBackgroundColor(QColor::fromRgbF(207 / 255.0f, 210 / 255.0f, 213 / 255.0f, 0.7f));
    textLabel()->setBackgroundColor(ui::Colors::clear());
}

void BaseTableViewCell::layoutSubviews()
{
    // The base layout has to run first, because the frames set below override what it gives the
    // avatar and the label.
    ui::TableViewCell::layoutSubviews();
    imageView()->setFrame(ui::Rect(10, 8, 34, 34));
    ui::Label* label = textLabel();
    ui::Rect f = label->frame();
    f.moveLeft(imageView()->frame().right() + 10);
    label->setFrame(f);
    const ui::Rect content = contentView()->frame();
    bottomLineView_->setFrame(ui::Rect(0, content.height() - 1, content.width(), 1));
}

void BaseTableViewCell::headerLongPress_(ui::GestureRecognizer& recognizer)
{
    // Reacting only to the start reports a held press once, not again as it changes or ends.
    if (recognizer.state() == ui::GestureState::Began && delegate && indexPath)
        delegate->cellImageViewLongPressAtIndexPath(*indexPath);
}

TSRemarkImageView::TSRemarkImageView(const ui::Rect& frame, QWidget* parent) : ui::View(frame, parent)
{
    const double W = frame.width(), H = frame.height();
    // All insets follow from a sixth of the height. A 60 x 60 tile gives m = 10, a 50 x 50 avatar
    // at (5, 10) and a caption about 16.7 high that starts near 43.3, so both end at 60.
    const double m = H / 6;
    editing = false;
    image_arv_ = new ui::ImageView(ui::Rect(m / 2, m, W - m, H - m), this);
    image_arv_->setClipsToBounds(true);
    image_arv_->setCornerRadius(18);
    const double w = image_arv_->width(), h = image_arv_->height();
    remarkLabel_ = new ui::Label(ui::Rect(5, h - h / 3 + 10, w, h / 3), this);
    remarkLabel_->setClipsToBounds(true);
    remarkLabel_->setNumberOfLines(0);
    remarkLabel_->setTextAlignment(ui::TextAlignment::Center);
    remarkLabel_->setFont(ui::Font::systemFont(10));
    remarkLabel_->setTextColor(Qt::white);
    remarkLabel_->setBackgroundColor(ui::Colors::white(0.3, 0.5));
}

void TSRemarkImageView::setRemark(const QString& remark)
{
    remark_ = remark;
    remarkLabel_->setText(remark);
}

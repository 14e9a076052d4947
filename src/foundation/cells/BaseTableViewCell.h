#pragma once

#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/lists/TableView.h"

#include <QPointer>

namespace ui {
class LongPressGestureRecognizer;
class GestureRecognizer;
}

class BaseTableCellDelegate {
public:
    virtual ~BaseTableCellDelegate() = default;
    virtual void cellImageViewLongPressAtIndexPath(const ui::IndexPath& indexPath) = 0;
};

//! A list row with a 34 x 34 avatar on the left, the name beside it and a thin
//! line along the bottom edge; callers fill imageView() and textLabel().
class BaseTableViewCell : public ui::TableViewCell {
    Q_OBJECT
public:
    explicit BaseTableViewCell(ui::CellStyle style = ui::CellStyle::Default, const QString& reuseIdentifier = {});

    ui::LongPressGestureRecognizer* headerLongPress = nullptr;
    BaseTableCellDelegate* delegate = nullptr;
    std::optional<ui::IndexPath> indexPath;
    ui::View* bottomLineView() const { return bottomLineView_; }

    void headerLongPress_(ui::GestureRecognizer& recognizer);

protected:
    void layoutSubviews() override;

private:
    ui::View* bottomLineView_ = nullptr;
};

//! A tile with a round-cornered avatar and a caption strip over its lower part.
class TSRemarkImageView : public ui::View {
    Q_OBJECT
public:
    explicit TSRemarkImageView(const ui::Rect& frame, QWidget* parent = nullptr);

    ui::Label* remarkLabel() const { return remarkLabel_; }
    ui::ImageView* imageView = nullptr;
    qint64 index = 0;
    bool editing = false;
    QString remark() const { return remark_; }
    void setRemark(const QString& remark);
    ui::ImageView* image_arv() const { return image_arv_; }

private:
    ui::Label* remarkLabel_ = nullptr;
    ui::ImageView* image_arv_ = nullptr;
    QString remark_;
};

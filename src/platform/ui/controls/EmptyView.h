#pragma once

#include "platform/ui/images/Image.h"
#include "platform/ui/core/View.h"

namespace ui {

class Label;
class ImageView;

//! The empty-list placeholder: an image, a title and a detail text centred in
//! the area of a list that has no rows. Show it over a list with showIn().
class EmptyView : public View {
    Q_OBJECT
public:
    explicit EmptyView(QWidget* parent = nullptr);
    void setImage(const Image& image);
    void setTitle(const QString& title);
    void setDetail(const QString& detail);
    QString title() const;
    QString detail() const;
    //! Moves the centred content down by `offset` points (up when negative).
    void setVerticalOffset(double offset);
    double verticalOffset() const { return verticalOffset_; }
    //! Covers `view`'s bounds (on top of it, as its sibling when it is a scroll view).
    void showIn(View* view);
    void hide();
    //! Runs when the placeholder is tapped (retry and the like).
    std::function<void()> onTapped;
    QAccessible::Role accessibleRole() const override { return QAccessible::StaticText; }
    QString accessibleText() const override;

protected:
    void layoutSubviews() override;

private:
    ImageView* image_ = nullptr;
    Label* title_ = nullptr;
    Label* detail_ = nullptr;
    double verticalOffset_ = 0;
};

} // namespace ui

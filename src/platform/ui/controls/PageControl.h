#pragma once

#include "platform/ui/core/Control.h"
#include "platform/ui/images/Image.h"

namespace ui {

//! The page dots. Draws images for the dots when given (the carousel's own dot
//! images), else filled circles in the two colours.
class PageControl : public Control {
    Q_OBJECT
public:
    explicit PageControl(const Rect& frame = {}, QWidget* parent = nullptr);
    int numberOfPages() const { return pages_; }
    void setNumberOfPages(int pages);
    int currentPage() const { return current_; }
    void setCurrentPage(int page);
    bool hidesForSinglePage = false;
    void setPageIndicatorTintColor(const QColor& color);
    void setCurrentPageIndicatorTintColor(const QColor& color);
    void setDotImages(const Image& normal, const Image& current);
    //! Space between dots (points).
    double dotMargin = 9;
    double dotDiameter = 7;
    Size sizeForNumberOfPages(int pages) const;
    QAccessible::Role accessibleRole() const override { return QAccessible::Indicator; }
    QString accessibleText() const override;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintContent(QPainter& painter) override;

private:
    int pages_ = 0;
    int current_ = 0;
    QColor normal_ = QColor(255, 255, 255, 128);
    QColor currentColor_ = Qt::white;
    Image normalImage_, currentImage_;
};

} // namespace ui

/*
 * Paints a thin bar from one stored fraction, and the accessible text reads the same number.
 */
#pragma once

#include "platform/ui/core/View.h"

namespace ui {

//! A thin progress bar (0 to 1).
class ProgressView : public View {
    Q_OBJECT
public:
    explicit ProgressView(const Rect& frame = {}, QWidget* parent = nullptr);
    double progress() const { return progress_; }
    void setProgress(double progress, bool animated = false);
    void setProgressTintColor(const QColor& color);
    void setTrackTintColor(const QColor& color);
    QAccessible::Role accessibleRole() const override { return QAccessible::ProgressBar; }
    QString accessibleText() const override;

protected:
    void paintContent(QPainter& painter) override;

private:
    double progress_ = 0;
    // Stays invalid until setProgressTintColor() is called; until then the fill takes the view's
    // own tintColor().
    QColor tint_;
    QColor track_ = QColor(183, 183, 183);
};

} // namespace ui

#pragma once

#include "platform/ui/core/Control.h"
#include "platform/ui/images/Image.h"

namespace ui {

//! Segments side by side; tapping one selects it and sends ValueChanged.
class SegmentedControl : public Control {
    Q_OBJECT
public:
    explicit SegmentedControl(const QStringList& items = {}, QWidget* parent = nullptr);
    int numberOfSegments() const { return int(titles_.size()); }
    void insertSegment(const QString& title, int index);
    void removeAllSegments();
    QString titleForSegment(int index) const;
    void setTitle(const QString& title, int segment);
    void setImage(const Image& image, int segment);
    //! -1 when none is selected.
    int selectedSegmentIndex() const { return selected_; }
    void setSelectedSegmentIndex(int index);
    void setEnabledForSegment(bool enabled, int segment);
    //! Selected segments spring back at once (a row of buttons).
    bool momentary = false;
    void setTitleFont(const QFont& font);
    //! A person tapping segment `index`.
    void tapSegment(int index);
    Rect segmentRect(int index) const;
    QAccessible::Role accessibleRole() const override { return QAccessible::PageTabList; }
    QString accessibleText() const override;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintContent(QPainter& painter) override;

private:
    QStringList titles_;
    QList<Image> images_;
    QList<bool> enabled_;
    int selected_ = -1;
    QFont font_;
};

} // namespace ui

#pragma once

#include "platform/ui/core/Control.h"

namespace ui {

//! The on/off switch (51 x 31). A tap flips it and sends ValueChanged; setOn() does not.
//! Optional on/off texts draw the rounded two-state switch with words.
class Switch : public Control {
    Q_OBJECT
public:
    explicit Switch(QWidget* parent = nullptr);
    explicit Switch(const Rect& frame, QWidget* parent = nullptr);
    bool isOn() const { return on_; }
    void setOn(bool on, bool animated = false);
    void setOnTintColor(const QColor& color);
    void setThumbTintColor(const QColor& color);
    void setOnText(const QString& text);
    void setOffText(const QString& text);
    QAccessible::Role accessibleRole() const override { return QAccessible::CheckBox; }
    QString accessibleText() const override;

protected:
    void touchUpInside() override;
    void paintContent(QPainter& painter) override;

private:
    bool on_ = false;
    QColor onTint_ = QColor(76, 217, 100);
    QColor thumbTint_ = Qt::white;
    QString onText_, offText_;
};

} // namespace ui

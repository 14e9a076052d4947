/*
 * Declares a spinner view that its owner starts and stops, with the running state held in a flag,
 * a step counter and a timer.
 */
#pragma once

#include "platform/ui/core/View.h"

#include <memory>

namespace platform {
class Timer;
}

namespace ui {

enum class ActivityIndicatorStyle { WhiteLarge, White, Gray };

//! The spinner; turns on the platform clock while animating.
class ActivityIndicator : public View {
    Q_OBJECT
public:
    explicit ActivityIndicator(ActivityIndicatorStyle style = ActivityIndicatorStyle::White, QWidget* parent = nullptr);
    ~ActivityIndicator() override;
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    // stopAnimating() reads it when called, so a change on a stopped spinner has no effect by
    // itself.
    bool hidesWhenStopped = true;
    void setColor(const QColor& color);
    void setStyle(ActivityIndicatorStyle style);
    QAccessible::Role accessibleRole() const override { return QAccessible::Animation; }
    QString accessibleText() const override;

protected:
    void paintContent(QPainter& painter) override;

private:
    ActivityIndicatorStyle style_;
    // Invalid until a colour is set; the style then decides.
    QColor color_;
    bool animating_ = false;
    // Runs from 0 to 11 and wraps.
    int step_ = 0;
    std::shared_ptr<platform::Timer> timer_;
};

} // namespace ui

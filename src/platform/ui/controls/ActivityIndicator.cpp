/*
 * Paints a twelve-spoke wheel and turns it with a repeating timer. startAnimating() unhides the
 * view and schedules the timer, each tick advances step_ and asks for a repaint, and
 * paintContent() turns step_ into the opacity of each spoke. stopAnimating() drops the timer, and
 * a later start goes on from the step last reached.
 */
#include "platform/ui/controls/ActivityIndicator.h"

#include "platform/core/RunLoop.h"

#include <QPainter>
#include <QtMath>

namespace ui {

ActivityIndicator::ActivityIndicator(ActivityIndicatorStyle style, QWidget* parent) : View(parent), style_(style)
{
    const double size = style == ActivityIndicatorStyle::WhiteLarge ? 37 : 20;
    setFrame(Rect(0, 0, size, size));
    setUserInteractionEnabled(false);
    setHidden(true);
}

ActivityIndicator::~ActivityIndicator()
{
    if (timer_)
        timer_->invalidate();
}

void ActivityIndicator::setColor(const QColor& color)
{
    color_ = color;
    update();
}

void ActivityIndicator::setStyle(ActivityIndicatorStyle style)
{
    style_ = style;
    update();
}

void ActivityIndicator::startAnimating()
{
    if (animating_)
        return;
    animating_ = true;
    setHidden(false);
    QPointer<ActivityIndicator> self(this);
    // Twelve ticks a second over twelve spokes make one turn a second. The QPointer lets a tick
    // that outlives the widget end the timer instead of touching freed memory.
    timer_ = platform::Timer::scheduled(1.0 / 12, true, [self](platform::Timer& t) {
        if (!self) {
            t.invalidate();
            return;
        }
        self->step_ = (self->step_ + 1) % 12;
        self->update();
    });
}

void ActivityIndicator::stopAnimating()
{
    animating_ = false;
    if (timer_)
        timer_->invalidate();
    timer_.reset();
    if (hidesWhenStopped)
        setHidden(true);
}

QString ActivityIndicator::accessibleText() const
{
    return accessibleName().isEmpty() ? (animating_ ? QStringLiteral("进行中") : QString()) : accessibleName();
}

void ActivityIndicator::paintContent(QPainter& p)
{
    const QColor base = color_.isValid() ? color_
                        : style_ == ActivityIndicatorStyle::Gray ? QColor(128, 128, 128)
                                                                 : QColor(Qt::white);
    const double r = qMin(width(), height()) / 2;
    p.translate(width() / 2, height() / 2);
    for (int i = 0; i < 12; ++i) {
        QColor c = base;
        // The spoke at step_ is faintest and the one before it brightest: with step_ 3, spoke 3
        // gets 0.25 and spoke 2 gets (2 - 3 + 12) % 12 = 11, so 1.0. Adding 12 keeps the remainder
        // from going negative.
        c.setAlphaF(0.25 + 0.75 * (((i - step_ + 12) % 12) / 11.0));
        p.save();
        p.rotate(i * 30.0);
        QPen pen(c, qMax(2.0, r / 5), Qt::SolidLine, Qt::RoundCap);
        p.setPen(pen);
        p.drawLine(QPointF(0, -r * 0.45), QPointF(0, -r * 0.9));
        p.restore();
    }
}

} // namespace ui

/*
 * Builds the rows and buttons of the account forms and runs the countdown that blocks a label
 * between code requests. The countdown's start, tick and finish share the seconds left and one
 * repeating timer: start shows the first number itself, later ticks come from the timer, and the
 * tick that finds zero calls finish. The label is held weakly, so a countdown that outlives it
 * goes on without showing anything.
 */
#include "shell/AccountForms.h"

#include "platform/core/RunLoop.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/text/TextField.h"

namespace shell {

CodeCountdown::CodeCountdown(ui::Label* label, QString format, QString endText, int seconds)
    : label_(label), format_(std::move(format)), endText_(std::move(endText)), seconds_(seconds)
{
}

CodeCountdown::~CodeCountdown()
{
    // The timer's callback holds a bare this, so it must stop before the object goes.
    if (timer_)
        timer_->invalidate();
}

bool CodeCountdown::isRunning() const { return timer_ && timer_->isValid(); }

void CodeCountdown::start()
{
    // A restart drops the old timer, or two of them would lower the same count.
    if (timer_)
        timer_->invalidate();
    left_ = seconds_;
    tick();
    timer_ = platform::Timer::scheduled(1.0, true, [this](platform::Timer&) { tick(); });
}

void CodeCountdown::tick()
{
    // A number is shown before it is lowered: from 300, the ticks show 300 down to 1, and the tick
    // after that ends the wait, 300 seconds after the start.
    if (left_ <= 0) {
        finish();
        return;
    }
    if (label_) {
        label_->setUserInteractionEnabled(false);
        // The replacement works on a copy, so format_ keeps its "%d" for the next tick.
        label_->setText(QString(format_).replace(QStringLiteral("%d"), QString::number(left_)));
        label_->setTextColor(QColor(85, 85, 85));
    }
    --left_;
}

void CodeCountdown::finish()
{
    if (timer_)
        timer_->invalidate();
    timer_.reset();
    left_ = 0;
    if (label_) {
        label_->setUserInteractionEnabled(true);
        label_->setText(endText_);
        label_->setTextColor(accountColors::kCodeLink);
    }
}

ui::TextField* addFormField(ui::View* parent, double y, const QString& placeholder, bool secure)
{
    auto* field = new ui::TextField(ui::Rect(10, y, parent->width() - 20, 44), parent);
    field->setPlaceholder(placeholder);
    field->setSecureTextEntry(secure);
    field->setBackgroundColor(Qt::white);
    field->setCornerRadius(5);
    field->setFont(ui::Font::systemFont(15));
    auto* pad = new ui::View(ui::Rect(0, 0, 10, 44));
    field->setLeftView(pad);
    return field;
}

ui::Button* addFormButton(ui::View* parent, double y, const QString& title, std::function<void()> action)
{
    auto* button = new ui::Button(ui::Rect(10, y, parent->width() - 20, 44), parent);
    button->setTitle(title);
    button->setBackgroundColor(accountColors::kAccent);
    button->setCornerRadius(5);
    button->addAction(ui::ControlEvent::TouchUpInside, std::move(action));
    return button;
}

ui::Button* makeBackButton(std::function<void()> action)
{
    auto* back = new ui::Button(ui::Rect(0, 0, 23, 23));
    back->setBackgroundImageNamed(QStringLiteral("back.png"));
    back->setAccessibilityLabel(QStringLiteral("返回"));
    back->addAction(ui::ControlEvent::TouchUpInside, std::move(action));
    return back;
}

} // namespace shell

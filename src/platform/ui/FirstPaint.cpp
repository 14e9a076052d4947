/*
 * Uses an event filter, owned by the widget, to run a callback at the widget's first paint event
 * and then remove itself.
 */
#include "platform/ui/FirstPaint.h"

#include <QEvent>
#include <QWidget>

namespace ui {

namespace {

class FirstPaintFilter : public QObject {
public:
    FirstPaintFilter(QWidget* widget, std::function<void()> work) : QObject(widget), widget_(widget), work_(std::move(work))
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == widget_ && event->type() == QEvent::Paint && work_) {
            // Filter and callback are both detached before the call, so a repaint caused by the
            // work cannot start it again.
            widget_->removeEventFilter(this);
            const auto work = std::move(work_);
            work_ = nullptr;
            work();
            // Deferred because this object's own eventFilter() is still running.
            deleteLater();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* widget_;
    std::function<void()> work_;
};

} // namespace

void beforeFirstPaint(QWidget* widget, std::function<void()> work)
{
    // A null widget or an empty callback installs nothing.
    if (widget && work)
        new FirstPaintFilter(widget, std::move(work));
}

} // namespace ui

/*
 * Runs a piece of work once around a widget's first paint. Each request makes a filter object
 * owned by the widget; on the first Paint event it takes itself off the widget, then runs the work
 * at once or queues it behind the paint.
 */
#include "platform/ui/core/FirstPaint.h"

#include <QEvent>
#include <QWidget>

namespace ui {

namespace {

class FirstPaintFilter : public QObject {
public:
    enum class When { Before, After };
    FirstPaintFilter(QWidget* widget, std::function<void()> work, When when)
        : QObject(widget), widget_(widget), work_(std::move(work)), when_(when)
    {
        widget->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == widget_ && event->type() == QEvent::Paint && work_) {
            widget_->removeEventFilter(this);
            auto work = std::move(work_);
            // A moved-from std::function has an unspecified value, so it is emptied explicitly for
            // the work_ test above.
            work_ = nullptr;
            if (when_ == When::Before) {
                work();
                // Deletion is deferred because this object's own eventFilter() is still running
                // and uses it below.
                deleteLater();
            } else {
                // Queued on this object: it goes with the widget, and so does the work.
                QMetaObject::invokeMethod(this, [this, work = std::move(work)] {
                    work();
                    deleteLater();
                }, Qt::QueuedConnection);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* widget_;
    std::function<void()> work_;
    When when_;
};

} // namespace

void beforeFirstPaint(QWidget* widget, std::function<void()> work)
{
    if (widget && work)
        new FirstPaintFilter(widget, std::move(work), FirstPaintFilter::When::Before);
}

void afterFirstFrame(QWidget* widget, std::function<void()> work)
{
    if (widget && work)
        new FirstPaintFilter(widget, std::move(work), FirstPaintFilter::When::After);
}

} // namespace ui

#include "platform/ui/screens/Transitions_p.h"

#include "platform/core/ResetRegistry.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/core/SecondClick_p.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QShowEvent>
#include <QWindow>

namespace ui {

namespace {

// A transition is over at the latest this long after its own time.
constexpr qint64 kMarginMs = 250;

class Hold : public QObject {
public:
    int running = 0;
    qint64 deadlineMs = 0;
    bool holding = false; //!< the touch in progress began during a transition

    bool isRunning() const { return running > 0 && platform::Clock::nowMs() < deadlineMs; }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type == QEvent::Show || type == QEvent::Hide || type == QEvent::KeyPress)
            return sceneEvent(watched, event);
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick && type != QEvent::MouseMove
            && type != QEvent::MouseButtonRelease)
            return false;
        // Seen as the phone window takes the event, before Qt hands it on.
        if (!PhoneWindow::exists() || watched != PhoneWindow::shared().windowHandle())
            return false;
        auto* mouse = static_cast<QMouseEvent*>(event);
        const bool left = mouse->button() == Qt::LeftButton;
        if (type == QEvent::MouseButtonPress) {
            const bool quick = left && SecondClickHold::holdsPress(*mouse);
            holding = holding || isRunning() || quick;
        } else if (type == QEvent::MouseButtonDblClick && isRunning()) {
            holding = true; // the double-click event follows its press, held or let through with it
        }
        if (!holding) {
            if (type == QEvent::MouseButtonRelease && left)
                SecondClickHold::released(*mouse);
            return false;
        }
        if (type == QEvent::MouseButtonRelease && mouse->buttons() == Qt::NoButton)
            holding = false;
        mouse->accept();
        return true;
    }

    //! A window of the phone, or a view laid straight on it, shown or hidden
    //! changes the scene; a key press is asked of where it first arrives
    //! (the field that edits): a second quick Return is dropped.
    static bool sceneEvent(QObject* watched, QEvent* event)
    {
        if (!PhoneWindow::exists() || !watched->isWidgetType())
            return false;
        PhoneWindow& phone = PhoneWindow::shared();
        auto* widget = static_cast<QWidget*>(watched);
        if (event->type() != QEvent::KeyPress) {
            if (widget->parentWidget() == &phone && !static_cast<QShowEvent*>(event)->spontaneous())
                SecondClickHold::sceneChanged();
            return false;
        }
        auto* key = static_cast<QKeyEvent*>(event);
        // Esc goes to the phone window's own back key, which asks itself.
        if (key->key() == Qt::Key_Escape || widget->window() != &phone)
            return false;
        QWidget* first = phone.focusWidget() ? phone.focusWidget() : &phone;
        if (widget != first || !SecondClickHold::holdsKey(*key))
            return false;
        key->accept();
        return true;
    }
};

Hold& hold()
{
    static Hold* h = new Hold; // lives as long as the application
    return *h;
}

const platform::RegisteredReset resetRegistration(platform::ResetStage::Screens, "TransitionHold",
                                                  [] { TransitionHold::reset(); });

} // namespace

void TransitionHold::install()
{
    // First in line: the filters installed last see events first, and the
    // touch router must not see a touch that is held back.
    Hold& h = hold();
    if (qApp) {
        qApp->removeEventFilter(&h);
        qApp->installEventFilter(&h);
    }
}

void TransitionHold::begin(double seconds)
{
    Hold& h = hold();
    ++h.running;
    h.deadlineMs = qMax(h.deadlineMs, platform::Clock::nowMs() + qint64(seconds * 1000) + kMarginMs);
    install();
}

void TransitionHold::end()
{
    Hold& h = hold();
    if (h.running > 0)
        --h.running;
}

bool TransitionHold::isRunning() { return hold().isRunning(); }

void TransitionHold::reset()
{
    Hold& h = hold();
    h.running = 0;
    h.deadlineMs = 0;
    h.holding = false;
}

} // namespace ui

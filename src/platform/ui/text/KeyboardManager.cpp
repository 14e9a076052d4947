#include "platform/ui/text/KeyboardManager.h"

#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/core/ResetRegistry.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/core/Control.h"
#include "platform/ui/core/Gesture.h"
#include "platform/ui/core/Keyboard.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/core/Responder.h"
#include "platform/ui/core/Responder_p.h"
#include "platform/ui/core/ScrollView.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/text/TextView.h"
#include "platform/ui/core/Window.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QWheelEvent>
#include <QWindow>

namespace ui {

namespace {

//! The view the keyboard manager lifts for `input`: the screen it belongs to
//! when that screen sits below a navigation bar (the bar stays where it is,
//! and the screen slides under it), else its ancestor that fills a window.
View* screenViewOf(QWidget* input, Window** window)
{
    View* belowBar = nullptr;
    QWidget* w = input;
    while (w && w->parentWidget()) {
        if (!belowBar && w->parentWidget()->property(kBarContent).toBool())
            belowBar = qobject_cast<View*>(w);
        if (auto* win = qobject_cast<Window*>(w->parentWidget())) {
            *window = win;
            return belowBar ? belowBar : qobject_cast<View*>(w);
        }
        w = w->parentWidget();
    }
    return nullptr;
}

//! Where `w`'s top stands in its window, by the frames the views are given.
double windowY(const QWidget* w)
{
    double y = 0;
    for (; w && w->parentWidget(); w = w->parentWidget()) {
        const auto* v = qobject_cast<const View*>(w);
        y += v ? v->frame().y() : w->y();
    }
    return y;
}

//! How high on the window a lifted field's top may go: below the bar over the
//! lifted screen (translucent or not), else below the status bar.
double highestTop(const View* lifted, const View* ownBar)
{
    double highest = PhoneWindow::kStatusBarHeight;
    if (ownBar)
        highest = qMax(highest, windowY(lifted) + ownBar->frame().bottom());
    const QWidget* content = lifted->parentWidget();
    if (!content || !content->property(kBarContent).toBool() || !content->parentWidget())
        return highest;
    for (const QObject* child : content->parentWidget()->children())
        if (const auto* bar = qobject_cast<const NavigationBar*>(child); bar && !bar->isHidden())
            highest = qMax(highest, windowY(bar) + bar->frame().height());
    return highest;
}

//! A bar `screen` draws itself across its top in place of the navigation
//! bar (full width, at its top edge, a bar's height), when it has one and
//! `input` is not in it: it stays where it is while the screen lifts, as the
//! navigation bar does.
View* ownBarOf(View* screen, const QWidget* input)
{
    for (View* v : screen->subviews()) {
        const Rect f = v->frame();
        if (!v->isHiddenView() && v->alpha() > 0.01 && !qobject_cast<ScrollView*>(v) && f.top() <= 0.5
            && f.height() >= 44 && f.height() <= 70 && f.width() >= screen->width() - 1 && !v->isAncestorOf(input))
            return v;
    }
    return nullptr;
}

//! The nearest scroll view around `input` inside `screen` (the input itself
//! does not count: a text view scrolls its own text).
ScrollView* scrollViewOf(QWidget* input, QWidget* screen)
{
    for (QWidget* w = input->parentWidget(); w && w != screen->parentWidget(); w = w->parentWidget())
        if (auto* s = qobject_cast<ScrollView*>(w))
            if (s->isScrollEnabled())
                return s;
    return nullptr;
}

//! Top and bottom of `input` in window coordinates, from the frames of the
//! views around it (where running animations leave them) rather than where
//! they are drawn now: a screen that moves itself as editing begins is
//! measured where it goes, so the two movements do not add up.
std::pair<double, double> verticalSpan(const QWidget* input)
{
    const double top = windowY(input);
    const auto* v = qobject_cast<const View*>(input);
    return {top, top + (v ? v->frame().height() : input->height())};
}

//! Whether a tap on `w` is the screen's own (a control, a field, a row, a
//! view with a tap of its own): such a tap leaves the keyboard alone.
bool tapBelongsToScreen(QWidget* w)
{
    for (; w; w = w->parentWidget()) {
        if (qobject_cast<Control*>(w) || qobject_cast<ResponderView*>(w) || qobject_cast<TableViewCell*>(w))
            return true;
        if (auto* v = qobject_cast<View*>(w))
            for (GestureRecognizer* g : v->gestureRecognizers())
                if (qobject_cast<TapGestureRecognizer*>(g) && g->isEnabled())
                    return true;
        if (qobject_cast<Window*>(w))
            return false;
    }
    return false;
}

//! Whether a list or a text between `w` and `screen` can still scroll in the
//! wheel's direction (it then takes the wheel itself).
bool scrollsItself(QWidget* w, const QWidget* screen, const QWheelEvent* wheel)
{
    const QPoint delta = wheel->pixelDelta().isNull() ? wheel->angleDelta() : wheel->pixelDelta();
    if (delta.y() == 0)
        return true;
    for (; w && w != screen; w = w->parentWidget()) {
        if (auto* scroll = qobject_cast<ScrollView*>(w)) {
            const double y = scroll->contentOffset().y();
            if (delta.y() < 0 ? y < scroll->maximumOffset().y() - 0.5 : y > scroll->minimumOffset().y() + 0.5)
                return true;
        } else if (auto* text = qobject_cast<TextView*>(w)) {
            const QScrollBar* bar = text->textEdit()->verticalScrollBar();
            if (bar->isEnabled() && (delta.y() < 0 ? bar->value() < bar->maximum() : bar->value() > bar->minimum()))
                return true;
        }
    }
    return false;
}

//! How far down `screen`'s content goes, in its own coordinates: the lowest
//! bottom of the controls, fields, rows, labels and pictures that show in it,
//! each as far as its superviews let it be seen (a list's rows end where the
//! list does); a backdrop that fills the screen does not count. An empty
//! screen ends at its top.
double lastControlBottom(View* screen)
{
    double bottom = 0;
    for (View* v : screen->findChildren<View*>()) {
        if (!(qobject_cast<Control*>(v) || qobject_cast<ResponderView*>(v) || qobject_cast<TableViewCell*>(v)
              || qobject_cast<Label*>(v) || qobject_cast<ImageView*>(v)))
            continue;
        QRectF seen(v->mapTo(screen, QPoint(0, 0)), QSizeF(v->size()));
        bool shows = true;
        for (QWidget* w = v; w && w != screen && shows; w = w->parentWidget()) {
            const auto* view = qobject_cast<const View*>(w);
            shows = view ? !view->isHiddenView() && view->alpha() > 0.01 : !w->isHidden();
            if (w != v)
                seen &= QRectF(w->mapTo(screen, QPoint(0, 0)), QSizeF(w->size()));
        }
        const QRectF whole(QPointF(0, 0), QSizeF(screen->size()));
        seen &= whole;
        // A backdrop as large as the screen (its picture, a tap catcher) is no control.
        if (shows && !seen.isEmpty() && seen.size() != whole.size())
            bottom = qMax(bottom, seen.bottom());
    }
    return bottom;
}

} // namespace

//! While the keyboard is up: the wheel over the lifted screen scrolls it, so
//! that controls under the keyboard can be reached; a tap outside any field,
//! where the screen has no control, puts the keyboard away.
class KeyboardManager::Touches : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        KeyboardManager& m = KeyboardManager::shared();
        switch (event->type()) {
        case QEvent::Wheel: {
            // Seen as the widget under the pointer gets it, before Qt hands
            // it on: a list or text there that can still scroll that way
            // takes it, else the screen moves (what the screen has under the
            // keyboard comes up).
            View* lifted = m.liftedView();
            auto* w = qobject_cast<QWidget*>(watched);
            if (!lifted || !w || !Keyboard::isVisible() || !lifted->isAncestorOf(w))
                break;
            auto* wheel = static_cast<QWheelEvent*>(event);
            PhoneWindow& phone = PhoneWindow::shared();
            if (phone.childAt(phone.mapFromGlobal(wheel->globalPosition().toPoint())) != w
                || scrollsItself(w, lifted, wheel))
                break;
            m.scrollLifted(wheel);
            wheel->accept();
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease: {
            // Seen as the phone window takes it, before Qt hands it to the
            // widget under the finger.
            PhoneWindow& phone = PhoneWindow::shared();
            if (watched != phone.windowHandle())
                break;
            const auto* e = static_cast<QMouseEvent*>(event);
            const QPoint at = e->position().toPoint();
            if (event->type() == QEvent::MouseButtonPress) {
                pressAt_ = at;
                QWidget* w = phone.childAt(at);
                target_ = w ? w : &phone;
                break;
            }
            QPointer<QWidget> target = target_;
            target_ = nullptr;
            ResponderView* responder = Keyboard::firstResponder();
            if (!target || !m.enabled_ || !responder || !Keyboard::isVisible() ||
                (at - pressAt_).manhattanLength() > 8 || phone.keyboardHost()->isAncestorOf(target) ||
                tapBelongsToScreen(target))
                break;
            // After the tap's own delivery: the view under it hears it first.
            QPointer<ResponderView> r(responder);
            platform::MainQueue::async([r] {
                if (r && r->isFirstResponder())
                    r->resignFirstResponder();
            });
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    QPointer<QWidget> target_;
    QPoint pressAt_;
};

KeyboardManager::KeyboardManager() = default;
KeyboardManager::~KeyboardManager() = default;

bool KeyboardManager::scrollLifted(QWheelEvent* wheel)
{
    View* screen = liftedView();
    if (!screen)
        return false;
    // As far as the screen's last control standing on the keyboard (and its
    // bar), never further: the screen's empty rest stays under the keyboard.
    // Back down to where it stood.
    const double most = qMax(0.0, originalY_ + lastControlBottom(screen) - keyboardTop_);
    const double step = wheel->pixelDelta().isNull() ? wheel->angleDelta().y() / 3.0 : wheel->pixelDelta().y();
    const double lift = qBound(0.0, lift_ - step, qMax(most, lift_));
    if (qFuzzyCompare(lift + 1, lift_ + 1))
        return false;
    lift_ = lift;
    place(lift);
    return true;
}

KeyboardManager& KeyboardManager::shared()
{
    static KeyboardManager m;
    return m;
}

View* KeyboardManager::liftedView() const
{
    return qobject_cast<View*>(lifted_.data());
}

ScrollView* KeyboardManager::scrolledView() const
{
    return qobject_cast<ScrollView*>(scrolled_.data());
}

void KeyboardManager::setEnabled(bool enabled)
{
    if (enabled == enabled_)
        return;
    enabled_ = enabled;
    auto& center = platform::NotificationCenter::defaultCenter();
    if (enabled && !touches_) {
        touches_ = std::make_unique<Touches>();
        qApp->installEventFilter(touches_.get());
    } else if (!enabled && touches_) {
        qApp->removeEventFilter(touches_.get());
        touches_.reset();
    }
    if (enabled && !observing_) {
        observing_ = true;
        center.addObserver(this, Keyboard::WillShowNotification, [this](const platform::Notification& n) {
            const Rect end = n.userInfo.value(Keyboard::FrameEndUserInfoKey).value<Rect>();
            const double duration = n.userInfo.value(Keyboard::AnimationDurationUserInfoKey).toDouble();
            // A view that follows the keyboard itself (a comment bar, a page
            // that lifts its own form) moves as editing begins, after this
            // notice: the field is measured once it has, where its move ends,
            // so the two moves never add up.
            const quint64 show = ++shows_;
            platform::MainQueue::async([this, end, duration, show] {
                if (show == shows_)
                    keyboardWillShow(end, duration);
            });
        });
        center.addObserver(this, Keyboard::WillHideNotification, [this](const platform::Notification& n) {
            ++shows_;
            keyboardWillHide(n.userInfo.value(Keyboard::AnimationDurationUserInfoKey).toDouble());
        });
    } else if (!enabled) {
        ++shows_;
        restore(0);
        center.removeObserver(this);
        observing_ = false;
    }
}

void KeyboardManager::reset()
{
    KeyboardManager& m = shared();
    m.setEnabled(false);
    m.lifted_ = nullptr;
    m.ownBar_ = nullptr;
    m.scrolled_ = nullptr;
    m.lift_ = 0;
    m.keyboardDistanceFromTextField = 10;
}

void KeyboardManager::keyboardWillShow(const Rect& keyboard, double duration)
{
    ResponderView* input = Keyboard::firstResponder();
    if (!enabled_ || !input)
        return;
    Window* window = nullptr;
    View* screen = screenViewOf(input, &window);
    if (!screen || !window || window->windowLevel() > Window::LevelNormal)
        return;
    if (View* lifted = liftedView(); lifted && screen != lifted)
        restore(duration);
    if (!liftedView()) {
        lifted_ = screen;
        originalY_ = screen->frame().y();
        lift_ = 0;
        View* bar = ownBarOf(screen, input);
        ownBar_ = bar;
        ownBarY_ = bar ? bar->frame().y() : 0;
        if (bar)
            bar->raise(); // the lifted content slides under it
    }

    keyboardTop_ = keyboard.y();
    auto [top, bottom] = verticalSpan(input);
    double hidden = bottom + keyboardDistanceFromTextField - keyboard.y();
    // The room above the keyboard is kept for a field the keyboard covers; one
    // that sits on it (a bar that follows the keyboard) stays where it is.
    if (hidden > 0 && bottom <= keyboard.y() + 0.5)
        hidden = 0;

    // First the scroll view around the field, as far as its content goes.
    ScrollView* scroll = scrollViewOf(input, screen);
    if (ScrollView* old = scrolledView(); scroll != old) {
        if (old) {
            old->setContentInset(originalInset_);
            old->setContentOffset(originalOffset_);
        }
        scrolled_ = scroll;
        if (scroll) {
            originalInset_ = scroll->contentInset();
            originalOffset_ = scroll->contentOffset();
        }
    }
    if (scroll) {
        const double scrollBottom = verticalSpan(scroll).second;
        EdgeInsets inset = originalInset_;
        inset.bottom += qMax(0.0, scrollBottom - keyboard.y());
        scroll->setContentInset(inset);
        if (hidden > 0) {
            const Point offset = scroll->contentOffset();
            const double y = qMin(offset.y() + hidden, scroll->maximumOffset().y());
            if (y > offset.y()) {
                scroll->setContentOffset(Point(offset.x(), y));
                std::tie(top, bottom) = verticalSpan(input);
                hidden = bottom + keyboardDistanceFromTextField - keyboard.y();
            }
        }
    }

    // Then the screen: up by what is still hidden (down again when the new
    // field lies higher), never below where it stood, never past the bar over
    // it (or the status bar).
    double lift = lift_ + hidden;
    lift = qMin(lift, lift_ + top - highestTop(screen, ownBar()));
    lift = qMax(0.0, lift);
    if (qFuzzyCompare(lift + 1, lift_ + 1))
        return;
    lift_ = lift;
    View::animate(duration, [this, lift] { place(lift); });
}

View* KeyboardManager::ownBar() const { return qobject_cast<View*>(ownBar_.data()); }

void KeyboardManager::place(double lift)
{
    if (View* v = liftedView())
        v->setOrigin(Point(v->frame().x(), originalY_ - lift));
    if (View* bar = ownBar())
        bar->setOrigin(Point(bar->frame().x(), ownBarY_ + lift));
}

void KeyboardManager::keyboardWillHide(double duration)
{
    if (enabled_)
        restore(duration);
}

void KeyboardManager::restore(double duration)
{
    if (ScrollView* scroll = scrolledView()) {
        scroll->setContentInset(originalInset_);
        scroll->setContentOffset(originalOffset_, duration > 0);
    }
    scrolled_ = nullptr;
    if (View* v = liftedView(); v && lift_ != 0) {
        const double y = originalY_;
        QPointer<View> bar = ownBar();
        const double barY = ownBarY_;
        View::animate(duration, [v, y, bar, barY] {
            v->setOrigin(Point(v->frame().x(), y));
            if (bar)
                bar->setOrigin(Point(bar->frame().x(), barY));
        });
    }
    lifted_ = nullptr;
    ownBar_ = nullptr;
    lift_ = 0;
}

} // namespace ui

namespace {
// Tests put this single instance back to its start state between cases.
const platform::RegisteredReset resetRegistration(platform::ResetStage::Screens, "KeyboardManager", [] { ui::KeyboardManager::reset(); });
} // namespace

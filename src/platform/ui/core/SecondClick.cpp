#include "platform/ui/core/SecondClick_p.h"

#include "platform/core/ActionHold.h"
#include "platform/core/ResetRegistry.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/core/Control.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/core/Keyboard.h"
#include "platform/ui/core/Responder.h"
#include "platform/ui/core/Window.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QPointer>
#include <QStyleHints>

#include <functional>

namespace ui {

namespace {

// A press and release further apart than this are a drag, not a click.
constexpr double kClickSlop = 10;

//! What the phone shows, as a click can change it: every view shown on the
//! phone's windows, their texts and the controls among them selected (a
//! choice box ticked, a switch turned on, a list moved on a step under the
//! same back item). The text a person types in (fields, text views) is not
//! part of it: a key of a panel of the screen's own (an emoji) types again
//! on a second click, as a key of the drawn keyboard does.
QString shownState()
{
    QString out;
    const std::function<void(View*)> walk = [&](View* v) {
        if (v->isHiddenView())
            return;
        out += QString::number(quintptr(v), 16);
        if (qobject_cast<ResponderView*>(v)) {
            out += u'\x1f';
            return;
        }
        if (auto* c = qobject_cast<Control*>(v))
            out += c->isSelected() ? u'*' : u'.';
        out += v->accessibleText();
        out += u'\x1f';
        for (View* child : v->subviews())
            walk(child);
    };
    for (Window* window : PhoneWindow::shared().windows())
        walk(window);
    return out;
}

//! What lies at a point of the phone screen: the view a press there hits, and
//! what it shows (a button retitled or selected is another control to the
//! eye), with what the whole phone shows. A point on the drawn keyboard
//! looks at its key only: the key types again, whatever it typed.
struct Look {
    QPointer<QWidget> view;
    QString text;
    bool selected = false;
    QString shown; //!< shownState(), off the keyboard
    int windows = 0; //!< the phone's windows shown (a popover, an alert's window)

    static Look at(const QPoint& p)
    {
        PhoneWindow& phone = PhoneWindow::shared();
        QWidget* w = phone.childAt(p);
        Look look;
        look.view = w ? w : &phone;
        if (auto* v = qobject_cast<View*>(look.view.data()))
            look.text = v->accessibleText();
        if (auto* c = qobject_cast<Control*>(look.view.data()))
            look.selected = c->isSelected();
        if (!(Keyboard::isVisible() && Keyboard::frame().contains(Point(p))))
            look.shown = shownState();
        for (const Window* window : phone.windows())
            look.windows += window->isVisible() ? 1 : 0;
        return look;
    }
    bool operator==(const Look& o) const
    {
        return view && view == o.view && text == o.text && selected == o.selected && windows == o.windows;
    }
};

struct State {
    bool pressed = false; //!< a press went through and its release has not come
    QPointF pressAt;
    Look atPress; //!< what lay at the press before it was handled
    // The last click: where it was, when it ended and what lay under it then.
    bool clicked = false;
    QPoint clickAt;
    quint64 clickMs = 0;
    Look under;
    quint64 holdsAtClick = 0; //!< ActionHold::actionHoldsTaken() as the click ended
    quint64 scenes = 0;       //!< scene changes told so far
    quint64 scenesAtPress = 0;
    quint64 scenesAtClick = 0; //!< `scenes` before the click's press was handled
    quint64 actionsAtPress = 0; //!< ActionHold::actionsBegun() before the press was handled
    quint64 actionsAtClick = 0;
    // The last Return or Esc: which, when it came and the scene changes told before it was handled.
    int key = 0;
    quint64 keyMs = 0;
    quint64 scenesAtKey = 0;
};

State& state()
{
    static State s;
    return s;
}

quint64 stampOf(const QInputEvent& e) { return e.timestamp() ? e.timestamp() : quint64(platform::Clock::nowMs()); }

quint64 doubleClickInterval() { return quint64(qMax(0, QGuiApplication::styleHints()->mouseDoubleClickInterval())); }

const platform::RegisteredReset resetRegistration(platform::ResetStage::Screens, "SecondClickHold",
                                                  [] { SecondClickHold::reset(); });

//! Whether an action ran since the last click's press (its own, or one it
//! set going) and what the phone shows changed since: a moving list that a
//! press only stopped acted on nothing, and the second click is a click.
bool changedByAction(const State& s)
{
    if (platform::ActionHold::actionsBegun() == s.actionsAtClick)
        return false;
    const QPoint at = s.clickAt;
    if (Keyboard::isVisible() && Keyboard::frame().contains(Point(at)))
        return false;
    return shownState() != s.under.shown;
}

} // namespace

bool SecondClickHold::holdsPress(const QMouseEvent& press)
{
    State& s = state();
    const quint64 ms = stampOf(press);
    const bool soon = s.clicked && ms >= s.clickMs && ms - s.clickMs <= doubleClickInterval();
    // The second click of a double click on a control whose first click set
    // work going (a request) belongs to the first, however soon that work
    // ended: the person's own timing decides, not how busy the app was.
    const bool held = soon && PhoneWindow::exists()
                      && (!(Look::at(s.clickAt) == s.under) || s.scenes != s.scenesAtClick
                          || platform::ActionHold::actionHeldSince(s.holdsAtClick, s.under.view.data())
                          || changedByAction(s));
    s.clicked = false;
    s.key = 0; // a click between two Returns makes them two, not a double
    s.pressed = !held;
    s.pressAt = press.position();
    // Before the press is handled: a field that begins editing as it is
    // pressed moves its screen (the keyboard comes) before the release.
    if (s.pressed && PhoneWindow::exists()) {
        s.atPress = Look::at(press.position().toPoint());
        s.scenesAtPress = s.scenes;
        s.actionsAtPress = platform::ActionHold::actionsBegun();
    }
    return held;
}

void SecondClickHold::released(const QMouseEvent& release)
{
    State& s = state();
    if (s.pressed && PhoneWindow::exists() && QLineF(s.pressAt, release.position()).length() <= kClickSlop) {
        s.clicked = true;
        s.clickAt = s.pressAt.toPoint();
        s.clickMs = stampOf(release);
        s.under = s.atPress; // what the person aimed at, before the press moved it
        s.holdsAtClick = platform::ActionHold::actionHoldsTaken();
        s.scenesAtClick = s.scenesAtPress;
        s.actionsAtClick = s.actionsAtPress;
    }
    s.pressed = false;
}

void SecondClickHold::sceneChanged() { ++state().scenes; }

bool SecondClickHold::holdsKey(const QKeyEvent& press)
{
    State& s = state();
    const int key = press.key() == Qt::Key_Enter ? int(Qt::Key_Return) : press.key();
    const quint64 ms = stampOf(press);
    const bool repeatable = key == Qt::Key_Return || key == Qt::Key_Escape;
    const bool held = repeatable && s.key == key && ms >= s.keyMs && ms - s.keyMs <= doubleClickInterval() && s.scenes != s.scenesAtKey;
    s.key = held ? 0 : key;
    s.keyMs = ms;
    s.scenesAtKey = s.scenes;
    return held;
}

void SecondClickHold::reset() { state() = State(); }

} // namespace ui

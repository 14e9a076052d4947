// Opens every screen of the "--open" registry over the main tabs of a
// logged-in parent, against the recording demo server, at one phone size,
// and double-clicks every drawn button, row and bar item of it as the window
// system delivers a double click (press, release, then the second press as a
// double-click event 0.2 s after the first): each gives the same requests to
// the server's operations and the same screen (the screens, the overlays
// over them, the field that edits) as one click there. So do the roads one
// click opens: every button of the alert, sheet, menu, panel or card it
// brought up and a tap beside them; the back item of the screen it pushed or
// presented, and Esc pressed twice there; and with each field editing, the
// drawn return key double-clicked and Return pressed twice. The main tabs
// are walked as a screen of their own (their tab bar). Each view there that a
// long press acts on, drawn on top at its middle, and the first rows of such a
// list, are pressed long once (the finger held past its recognizer's time on
// the virtual clock, then lifted) against twice, the second as the finger is
// lifted: the same requests and the same screen.
// One step beside: a screen one click pushed or presented, of a class not
// yet walked, is walked as a registered screen is (its drawn controls
// double-clicked, its return keys, and the buttons of the alerts, sheets,
// menus and panels its controls bring up, with a tap beside them), once a run
// for each class, and gets the reading, keyboard and wheel rules
// (WalkReadingTest.cpp, WalkKeyboardTest.cpp) there; its long presses too.
// The screen is opened afresh for each click; the closing lines of the test
// name how many controls were tried and on which screens they differed. The
// registry is walked in shards, side by side under ctest.
#include "DemoServerTest.h"
#include "WalkKeyboard.h"
#include "WalkReading.h"
#include "WalkScreens.h"
#include "WalkSupport.h"

#include "foundation/alerts/BlockBackground.h"
#include "platform/core/Bundle.h"
#include "platform/testing/DoubleClick.h"
#include "platform/testing/TestDriver.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Gesture.h"
#include "platform/ui/core/Keyboard.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/screens/ViewController.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/overlays/BlurredModalView.h"
#include "platform/ui/overlays/MenuController.h"
#include "platform/ui/overlays/SharePanel.h"
#include "shell/AppDelegate.h"
#include "shell/MainViewController.h"
#include "shell/ShellScreens.h"
#include "shell/XQNavigationController.h"
#include "support/SideDoor.h"

#include <QPointer>
#include <QSet>

#include <algorithm>
#include <iostream>

using namespace shelltest;
using ui::TestDriver;

namespace {

QString className(const QObject* o) { return QString::fromLatin1(o->metaObject()->className()); }

//! A control a person can click: shown, enabled, and on top at its middle.
bool clickable(ui::View* v)
{
    if (!TestDriver::isOnScreen(v) || !v->isEnabled() || !v->isUserInteractionEnabled())
        return false;
    const QRectF frame = TestDriver::screenFrame(v);
    if (frame.width() < 4 || frame.height() < 4)
        return false;
    const QRectF screen(QPointF(0, 0), QSizeF(ui::PhoneWindow::shared().size()));
    if (!screen.contains(frame.center()))
        return false;
    QWidget* hit = ui::PhoneWindow::shared().childAt(frame.center().toPoint());
    for (QWidget* w = hit; w; w = w->parentWidget())
        if (w == v)
            return true;
    return false;
}

//! What a person does once, or twice in quick succession: a click at a
//! point, a long press there, the drawn return key, Return or Esc on the
//! computer's keyboard.
struct Target {
    enum class Kind { Click, LongPress, DrawnReturn, Return, Escape };
    QString what;
    ui::Point at;
    Kind kind = Kind::Click;
    double hold = 0; //!< how long a long press holds the finger down
};

//! Does `t` once, or twice as quickly as a person does twice (a double
//! click; a long press again as the finger is lifted; a key pressed again
//! 0.1 s later).
void perform(const Target& t, bool twice)
{
    switch (t.kind) {
    case Target::Kind::LongPress:
        TestDriver::longPressAt(t.at, t.hold);
        if (twice) {
            platform::Clock::advance(0.1);
            TestDriver::longPressAt(t.at, t.hold);
        }
        return;
    case Target::Kind::Click:
        if (twice)
            ui::doubleClickAt(t.at);
        else
            TestDriver::tapAt(t.at);
        return;
    case Target::Kind::DrawnReturn: {
        const ui::Rect key = ui::Keyboard::returnKeyFrame();
        if (key.isNull())
            return;
        if (twice)
            ui::doubleClickAt(key.center());
        else
            TestDriver::tapAt(key.center());
        return;
    }
    case Target::Kind::Return:
    case Target::Kind::Escape:
        for (int i = 0; i < (twice ? 2 : 1); ++i) {
            if (i > 0)
                platform::Clock::advance(0.1);
            if (t.kind == Target::Kind::Escape) {
                TestDriver::pressEscape();
            } else if (QWidget* editor = ui::PhoneWindow::shared().focusWidget()) {
                TestDriver::key(editor, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            }
        }
        return;
    }
}

//! The drawn buttons, rows and bar items of the phone screen as it stands,
//! top to bottom.
QList<Target> targets()
{
    QList<Target> out;
    QList<QPointF> seen;
    const QList<ui::View*> all = ui::PhoneWindow::shared().findChildren<ui::View*>();
    for (ui::View* v : all) {
        const bool button = qobject_cast<ui::Button*>(v) != nullptr; // bar items are buttons too
        const bool row = qobject_cast<ui::TableViewCell*>(v) != nullptr;
        if (!(button || row) || !clickable(v))
            continue;
        const QPointF at = TestDriver::screenFrame(v).center();
        if (seen.contains(at))
            continue;
        seen << at;
        out << Target{className(v) + QStringLiteral(" \"") + v->accessibleText().left(16) + QStringLiteral("\""), at};
    }
    std::stable_sort(out.begin(), out.end(), [](const Target& a, const Target& b) {
        return a.at.y() != b.at.y() ? a.at.y() < b.at.y() : a.at.x() < b.at.x();
    });
    return out;
}

//! The drawn views of the phone screen a long press acts on, top to bottom,
//! each held a little past its recognizer's time.
QList<Target> longPresses()
{
    QList<Target> out;
    for (ui::View* v : ui::PhoneWindow::shared().findChildren<ui::View*>()) {
        double hold = 0;
        for (ui::GestureRecognizer* g : v->gestureRecognizers())
            if (auto* press = qobject_cast<ui::LongPressGestureRecognizer*>(g); press && press->isEnabled())
                hold = std::max(hold, press->minimumPressDuration() + 0.1);
        if (hold <= 0 || !clickable(v))
            continue;
        const auto press = [&](ui::View* on) {
            out << Target{QStringLiteral("a long press on ") + className(on) + QStringLiteral(" \"")
                              + on->accessibleText().left(16) + QStringLiteral("\""),
                          TestDriver::screenFrame(on).center(), Target::Kind::LongPress, hold};
        };
        press(v);
        // A list's press acts on the row under the finger: its first rows too.
        int rows = 0;
        for (ui::TableViewCell* cell : v->findChildren<ui::TableViewCell*>())
            if (rows < 8 && clickable(cell) && TestDriver::screenFrame(cell).center() != TestDriver::screenFrame(v).center()) {
                press(cell);
                ++rows;
            }
    }
    std::stable_sort(out.begin(), out.end(), [](const Target& a, const Target& b) {
        return a.at.y() != b.at.y() ? a.at.y() < b.at.y() : a.at.x() < b.at.x();
    });
    return out;
}

//! The phone's windows that show, and the views laid straight on each.
QList<ui::View*> overlays()
{
    QList<ui::View*> out;
    for (ui::Window* w : ui::PhoneWindow::shared().windows()) {
        if (w->isHiddenView())
            continue;
        out << w;
        for (ui::View* v : w->subviews())
            if (!v->isHiddenView())
                out << v;
    }
    return out;
}

//! The views laid straight on a window other than its screen's own view.
QList<ui::View*> layers()
{
    QList<ui::View*> out;
    for (ui::Window* w : ui::PhoneWindow::shared().windows()) {
        ui::ViewController* root = w->rootViewController();
        for (ui::View* v : w->subviews())
            if (!root || v != root->view())
                out << v;
    }
    return out;
}

//! Whether a request of the demo server is one of its operations, not a
//! file (a page, a picture, an icon): the web engine, the page store and
//! the picture cache fetch files in their own time, and fetch each once.
bool isOperation(const QString& path) { return !path.section(u'/', -1).contains(u'.'); }

//! Controls of a screen one step beside that the walk leaves alone: they end
//! the person's session (the walk's logging in again costs a road each).
bool leavesTheApp(const Target& t) { return t.what.contains(QStringLiteral("注销登录")); }

//! The screen a person sees: the top of a presented navigation controller,
//! else the visible screen.
ui::ViewController* seenScreen(ui::NavigationController* n)
{
    ui::ViewController* top = n->visibleViewController();
    if (auto* presented = qobject_cast<ui::NavigationController*>(top))
        top = presented->topViewController();
    return top;
}

//! The walk's shards: registered names go round them in turn.
constexpr int kShards = 4;

//! What lies on the phone screen, as a click can change it: the screens
//! pushed and presented, and the alerts, sheets, menus and panels over them.
QString scene(ui::NavigationController* n)
{
    QStringList parts;
    const auto stack = [&](ui::ViewController* vc) {
        if (auto* nav = qobject_cast<ui::NavigationController*>(vc)) {
            for (ui::ViewController* s : nav->viewControllers())
                parts << className(s) + u'/' + s->title();
        } else if (vc) {
            parts << className(vc) + u'/' + vc->title();
        }
    };
    stack(n);
    ui::ViewController* over = n->presentedViewController() ? n->presentedViewController()
                                                             : n->topViewController()->presentedViewController();
    for (ui::ViewController* p = over; p; p = p->presentedViewController()) {
        parts << QStringLiteral("presents");
        stack(p);
    }
    if (ui::AlertView* a = TestDriver::currentAlert())
        parts << QStringLiteral("alert ") + a->title() + u' ' + a->message();
    if (!ui::ActionSheet::visibleSheets().isEmpty())
        parts << QStringLiteral("action sheet");
    if (ui::SharePanel::current())
        parts << QStringLiteral("share panel");
    if (ui::MenuController::shared().isMenuVisible()) // what a long press brings up
        parts << QStringLiteral("menu");
    if (!ui::BlurredModalView::visibleViews().isEmpty())
        parts << QStringLiteral("card");
    // Panels a screen lays over itself or over the window.
    ui::ViewController* top = n->visibleViewController();
    if (auto* presented = qobject_cast<ui::NavigationController*>(top))
        top = presented->topViewController();
    if (top)
        for (QObject* o : top->view()->children())
            if (auto* v = qobject_cast<ui::View*>(o); v && TestDriver::isOnScreen(v))
                parts << QStringLiteral("+") + className(v);
    for (QObject* o : ui::PhoneWindow::shared().children())
        if (auto* v = qobject_cast<ui::View*>(o); v && TestDriver::isOnScreen(v))
            parts << QStringLiteral("window ") + className(v);
    // Layers laid straight on a window (a list to choose from, a share sheet).
    for (ui::View* layer : layers())
        if (TestDriver::isOnScreen(layer))
            parts << QStringLiteral("layer ") + className(layer);
    if (ui::ResponderView* editing = ui::Keyboard::firstResponder())
        parts << QStringLiteral("editing ") + apptest::walk::describe(editing);
    return parts.join(QStringLiteral(" | "));
}

struct Outcome {
    QString road; //!< the scene the steps before the click led to
    QStringList requests;
    QString scene;
};

class WalkDoubleClickTest : public apptest::DemoServerTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override
    {
        platform::Device::setScreenSize(QSize(320, 568));
        DemoServerTest::SetUp();
    }

    ui::NavigationController* nav() const { return app_ ? app_->rootNavigationConroller() : nullptr; }

    //! What showed over the phone at the tabs: the windows and the views on them.
    QList<QPointer<ui::View>> atTabs_;

    //! What shows now that did not at the tabs.
    QList<QPointer<ui::View>> leftOver() const
    {
        QList<QPointer<ui::View>> out;
        for (ui::View* v : overlays())
            if (!atTabs_.contains(v))
                out << v;
        return out;
    }

    //! Back to the main tabs with nothing over them. The walk takes screens
    //! away from under what they laid over themselves (no person can: the
    //! layer covers the screen's way out), so what is left goes first: by
    //! Esc as a person does, then by the walk's own hand.
    void backToTabs()
    {
        for (int i = 0; i < 3 && !leftOver().isEmpty(); ++i) {
            TestDriver::pressEscape();
            TestDriver::settle();
        }
        testsupport::sideDoor("panels and layers of a screen the walk took away from under them", [&] {
            ui::AlertView::dismissAll();
            for (ui::ActionSheet* s : ui::ActionSheet::visibleSheets())
                s->dismissWithClickedButtonIndex(s->cancelButtonIndex(), false);
            ui::SharePanel::reset();
            ui::MenuController::reset();
            for (ui::BlurredModalView* card : ui::BlurredModalView::visibleViews())
                card->hide();
            BlockBackground& backdrop = BlockBackground::sharedInstance();
            for (QPointer<ui::View> panel : backdrop.subviews()) {
                backdrop.removeView(panel);
                if (panel)
                    panel->removeFromSuperviewAndDelete();
            }
            for (const QPointer<ui::View>& v : leftOver()) {
                if (!v)
                    continue;
                if (auto* window = qobject_cast<ui::Window*>(v.data()))
                    window->setHidden(true);
                else
                    v->removeFromSuperviewAndDelete();
            }
        });
        ui::NavigationController* n = nav();
        for (int i = 0; i < 4; ++i) {
            ui::ViewController* over = n->presentedViewController() ? n->presentedViewController()
                                                                     : n->topViewController()->presentedViewController();
            if (!over)
                break;
            while (over->presentedViewController())
                over = over->presentedViewController();
            if (ui::ViewController* under = over->presentingViewController())
                under->dismissViewController(false);
            else
                over->dismissViewController(false);
            letSettle();
        }
        n->popToRootViewController(false);
        ui::Keyboard::reset();
        letSettle();
        advance(3); // past every hint
        letSettle();
    }

    //! Lets the screen's requests, transitions and web pages finish: the
    //! pages load, and the scripts a click sent them answer, in the
    //! engine's own time.
    void settleAll()
    {
        letSettle();
        const auto busy = [] {
            for (ui::WebView* web : ui::PhoneWindow::shared().findChildren<ui::WebView*>())
                if (web->isLoading() || web->scriptsRunning() > 0)
                    return true;
            return false;
        };
        for (int round = 0; round < 3 && busy(); ++round) {
            EXPECT_TRUE(until([&] { return !busy(); }, kEngineWait)) << "a web page did not finish";
            letSettle();
        }
    }

    //! Opens `name` afresh (the tabs for an empty name), does what `before`
    //! says once each, then `t` once or twice: the requests `t` sent and the
    //! screen it left.
    Outcome clickOn(const QString& name, const QList<Target>& before, const Target& t, bool twice)
    {
        openAfresh(name, before);
        QString road = scene(nav());
        // What lies under the click as a reader names it: a banner that
        // turned on its own clock shows another poster at the same point.
        if (t.kind == Target::Kind::Click || t.kind == Target::Kind::LongPress)
            for (QWidget* w = ui::PhoneWindow::shared().childAt(t.at.toPoint()); w; w = w->parentWidget())
                if (auto* v = qobject_cast<ui::View*>(w); v && !v->accessibilityLabel().isEmpty()) {
                    road += QStringLiteral(" | under the click ") + v->accessibilityLabel();
                    break;
                }
        server().clearRequests();
        perform(t, twice);
        settleAll();
        advance(3);
        settleAll();
        Outcome out;
        out.road = road;
        for (const loopback::RecordedRequest& r : server().requests())
            if (isOperation(r.path))
                out.requests << r.path;
        out.requests.sort(); // sent side by side, they come in either order
        out.scene = scene(nav());
        if (!rootAs<shell::MainViewController>())
            logInAgain();
        return out;
    }

    //! The road logged out (the settings' "注销登录"): back in through the
    //! login page as a person does, for the next road.
    void logInAgain()
    {
        testsupport::sideDoor("alerts left over the login page by the road that logged out",
                              [] { ui::AlertView::dismissAll(); });
        letSettle();
        fillLogin(QStringLiteral("parent01"), QStringLiteral("abc12345"));
        tapLogin();
        ASSERT_TRUE(until([&] { return rootAs<shell::MainViewController>() != nullptr; }, 20000))
            << "the walk could not log in again";
        letSettle();
        nav()->popToRootViewController(false);
        letSettle();
        noteTabs();
    }

    //! What shows over the phone at the tabs, for backToTabs().
    void noteTabs()
    {
        atTabs_.clear();
        for (ui::View* v : overlays())
            atTabs_ << v;
    }

    //! Opens `name` afresh (the tabs for an empty name) and takes `steps`
    //! once each, a second apart, as a person finds the way there.
    void openAfresh(const QString& name, const QList<Target>& steps = {})
    {
        backToTabs();
        if (!name.isEmpty())
            (void)shell::ShellScreens::shared().open(name, nav()->topViewController(), false);
        settleAll();
        for (const Target& step : steps) {
            perform(step, false);
            settleAll();
            advance(1);
            settleAll();
        }
    }

    int tried_ = 0;
    QStringList pressed_; //!< of them, the views pressed long, by screen

    void notePresses(const QString& name, const QList<Target>& presses)
    {
        for (const Target& t : presses)
            pressed_ << (name.isEmpty() ? QStringLiteral("the tabs") : name) + QStringLiteral(": ") + t.what.mid(16);
    }
    int roads_ = 0; //!< of them, roads a first click opened (overlays, pushed screens, fields)
    QStringList caught_;

    //! One click against a double click (or one key press against two) of
    //! `t` on `name` after `before`; a difference fails naming both.
    void compare(const QString& name, const QList<Target>& before, const Target& t)
    {
        ++tried_;
        const Outcome once = clickOn(name, before, t, false);
        const Outcome twice = clickOn(name, before, t, true);
        if (once.road != twice.road) {
            // The steps before led elsewhere the second time (a banner that
            // turns on its own clock showed another poster): no comparison.
            unrepeatable_ << (name.isEmpty() ? QStringLiteral("the tabs") : name) + QStringLiteral(": ") + t.what;
            return;
        }
        if (once.requests == twice.requests && once.scene == twice.scene)
            return;
        caught_ << (name.isEmpty() ? QStringLiteral("the tabs") : name);
        QStringList road;
        for (const Target& step : before)
            road << step.what;
        road << t.what;
        ADD_FAILURE() << "screen " << (name.isEmpty() ? "the tabs" : name.toStdString()) << ": "
                      << road.join(QStringLiteral(", then ")).toStdString() << " at (" << t.at.x() << "," << t.at.y()
                      << "): once sent [" << once.requests.join(' ').toStdString() << "] and left "
                      << once.scene.toStdString() << "\n  twice sent [" << twice.requests.join(' ').toStdString()
                      << "] and left " << twice.scene.toStdString();
    }

    //! The roads the clicks of `steps` open, the last of them on what the
    //! ones before led to: the controls it brought up (an overlay's buttons,
    //! a tap beside them, a pushed screen's back item and Esc there). A
    //! screen one step beside is walked whole, and so are the overlays a
    //! click of its own brings up; the screens it pushes are left for a
    //! later round.
    void walkRoadsFrom(const QString& name, const QString& before, const QList<Target>& shownBefore,
                       const QList<Target>& steps)
    {
        const Target& first = steps.last();
        const QList<Target> stepsBefore = steps.mid(0, steps.size() - 1);
        openAfresh(name, steps);
        // What the click laid over the screen (its screens the same), or the
        // screens it added over them; a click that took a screen away (back
        // to the tabs) or replaced it opens no road.
        const QStringList was = before.split(QStringLiteral(" | "));
        const QStringList now = scene(nav()).split(QStringLiteral(" | "));
        const auto screens = [](const QStringList& parts) {
            QStringList out;
            for (const QString& p : parts)
                if (p == QStringLiteral("presents") || (p.contains(u'/') && !p.startsWith(u'+') && !p.contains(u' ')))
                    out << p;
            return out;
        };
        const QStringList screensWas = screens(was), screensNow = screens(now);
        const bool pushed = screensNow.size() > screensWas.size() && screensNow.mid(0, screensWas.size()) == screensWas;
        bool overlay = false;
        for (const QString& part : now)
            overlay = overlay
                      || (screensNow == screensWas && !was.contains(part) && !part.startsWith(QStringLiteral("editing ")));
        // A pushed screen of a class the walk has not met is walked whole
        // here; of one it has, only the back item (its own controls are
        // walked where it was met).
        ui::ViewController* beside = pushed && stepsBefore.isEmpty() ? seenScreen(nav()) : nullptr;
        const bool whole = beside && !walked_.contains(className(beside));
        if (pushed && !stepsBefore.isEmpty())
            return;
        // The screens of the registry the tabs push are walked with their
        // back item on their own (the tabs reload on their own clock).
        if ((!overlay && !pushed) || (pushed && name.isEmpty() && !whole))
            return;
        QList<Target> brought;
        for (const Target& t : targets()) {
            bool old = false;
            for (const Target& o : shownBefore)
                old = old || (o.at == t.at && o.what == t.what);
            if (old && !whole)
                continue;
            if (pushed && !whole && !(t.at.y() < 70 && t.at.x() < 110))
                continue;
            if (whole && leavesTheApp(t)) {
                skipped_ << className(beside) + u' ' + t.what;
                continue;
            }
            brought << t;
        }
        // Found on the screen as it opened, before the rules below turn its wheel.
        const QList<Target> presses = whole ? longPresses() : QList<Target>();
        if (whole) {
            walked_ << className(beside);
            besides_ << ((name.isEmpty() ? QStringLiteral("the tabs") : name) + QStringLiteral(" > ") + className(beside));
            besideControls_ += int(brought.size());
            checkReaderAndKeyboard(name + QStringLiteral(" > ") + first.what, beside);
        }
        const QString besideScene = whole ? scene(nav()) : QString();
        const QList<Target> besideShown = brought;
        if (whole)
            notePresses(name + QStringLiteral(" > ") + className(beside), presses);
        brought << presses;
        if (overlay) {
            brought << Target{QStringLiteral("a tap beside the overlay"), ui::Point(8, 120)};
        }
        if (pushed)
            brought << Target{QStringLiteral("Esc"), ui::Point(), Target::Kind::Escape};
        const int most = whole ? int(brought.size()) : 6; // enough to reach every button of an alert or a sheet
        for (qsizetype i = 0; i < brought.size() && i < most; ++i) {
            SCOPED_TRACE(("after " + first.what + ": " + brought[i].what).toStdString());
            ++roads_;
            compare(name, steps, brought[i]);
        }
        if (!whole)
            return;
        walkReturnKeys(name, {first});
        // The alerts, sheets, menus and panels its own controls bring up.
        const int roadsBefore = roads_;
        for (const Target& t : besideShown) {
            SCOPED_TRACE(("after " + first.what + ": " + t.what).toStdString());
            walkRoadsFrom(name, besideScene, besideShown, {first, t});
        }
        besideOverlayRoads_ += roads_ - roadsBefore;
    }

    //! What a reader hears, and the keyboard's and the wheel's rules, on
    //! `screen`, as they run on a screen of the registry (the screen as it
    //! stands, left as they leave it).
    void checkReaderAndKeyboard(const QString& road, ui::ViewController* screen)
    {
        SCOPED_TRACE(("one step beside: " + road).toStdString());
        const QStringList reading = apptest::walk::readingFaults();
        EXPECT_TRUE(reading.isEmpty()) << "what a reader hears: " << reading.join(QStringLiteral("; ")).toStdString();
        ui::NavigationController* shownNav = screen->navigationController() ? screen->navigationController() : nav();
        const QPointer<ui::ViewController> alive(screen);
        const QStringList keyboard = apptest::walk::keyboardFaults(screen, shownNav, [this] { letSettle(); });
        EXPECT_TRUE(keyboard.isEmpty()) << "the keyboard: " << keyboard.join(QStringLiteral("; ")).toStdString();
        if (!alive)
            return; // a Return took the screen away
        const QStringList wheel = apptest::walk::wheelFaults(screen, shownNav, [this] { letSettle(); });
        EXPECT_TRUE(wheel.isEmpty()) << "the wheel: " << wheel.join(QStringLiteral("; ")).toStdString();
    }

    //! With each field of the screen `before` leads to editing, its return
    //! key drawn and typed.
    void walkReturnKeys(const QString& name, const QList<Target>& before = {})
    {
        openAfresh(name, before);
        ui::ViewController* top = seenScreen(nav());
        if (!top)
            return;
        QList<Target> fields;
        for (ui::ResponderView* f : apptest::walk::editableFields(top))
            fields << Target{apptest::walk::describe(f), TestDriver::screenFrame(f).center()};
        if (!before.isEmpty())
            besideFields_ += int(fields.size());
        for (const Target& field : fields) {
            roads_ += 2;
            compare(name, before + QList<Target>{field},
                    Target{QStringLiteral("the drawn return key"), ui::Point(), Target::Kind::DrawnReturn});
            compare(name, before + QList<Target>{field}, Target{QStringLiteral("Return"), ui::Point(), Target::Kind::Return});
        }
    }

    //! Screen classes walked whole so far: the registry's, and those met one step beside.
    QSet<QString> walked_;
    QStringList besides_;    //!< the screens walked one step beside, by the road to each
    int besideControls_ = 0; //!< the controls tried on them
    int besideFields_ = 0;   //!< and their fields
    int besideOverlayRoads_ = 0; //!< roads through what their controls brought up
    QStringList skipped_;    //!< what the walk left alone there
    QStringList unrepeatable_; //!< roads whose steps before led elsewhere on the second try
};

TEST_P(WalkDoubleClickTest, ADoubleClickOnEveryControlDoesWhatOneClickDoes)
{
    storeLoggedInUser(QStringLiteral("abc12345"));
    launch();
    ASSERT_TRUE(until([&] { return rootAs<shell::MainViewController>() != nullptr; }, 20000))
        << "the main tabs did not appear";
    letSettle();
    nav()->popToRootViewController(false); // a parent without classes meets the join-class screen first
    letSettle();
    noteTabs();

    const QString tabs = scene(nav());
    QStringList all{QString()}; // the tabs themselves first
    for (const QString& registered : shell::ShellScreens::shared().screenNames())
        if (const QString name = apptest::openedName(registered); !name.isNull())
            all << name;
    QStringList names;
    for (qsizetype i = GetParam(); i < all.size(); i += kShards)
        names << all[i];
    for (const QString& name : names) {
        SCOPED_TRACE(("screen " + (name.isEmpty() ? QStringLiteral("the tabs") : name)).toStdString());
        backToTabs();
        if (scene(nav()) != tabs) {
            ADD_FAILURE() << "the walk could not get back to the tabs: " << scene(nav()).toStdString();
            continue;
        }
        if (!name.isEmpty() && !shell::ShellScreens::shared().open(name, nav()->topViewController(), false))
            continue;
        settleAll();
        const QString opened = scene(nav());
        if (ui::ViewController* top = seenScreen(nav()))
            walked_ << className(top);
        const QList<Target> controls = targets();
        const QList<Target> presses = longPresses();
        for (const Target& t : controls)
            compare(name, {}, t);
        notePresses(name, presses);
        for (const Target& t : presses)
            compare(name, {}, t);
        for (const Target& t : controls)
            walkRoadsFrom(name, opened, controls, {t});
        walkReturnKeys(name);
    }
    backToTabs();
    caught_.removeDuplicates();
    std::cout << "double clicks tried on " << tried_ << " controls and roads (" << roads_
              << " roads a first click opened, " << pressed_.size() << " views pressed long); screens caught: "
              << (caught_.isEmpty() ? QStringLiteral("none") : caught_.join(QStringLiteral(", "))).toStdString() << "\n";
    std::cout << "one step beside: " << besides_.size() << " screens, " << besideControls_ << " of their controls and "
              << besideFields_ << " fields, " << besideOverlayRoads_ << " roads through what they brought up ("
              << (besides_.isEmpty() ? QStringLiteral("none") : besides_.join(QStringLiteral(", "))).toStdString()
              << "); left alone: "
              << (skipped_.isEmpty() ? QStringLiteral("nothing") : skipped_.join(QStringLiteral(", "))).toStdString()
              << "; pressed long: "
              << (pressed_.isEmpty() ? QStringLiteral("nothing") : pressed_.join(QStringLiteral(", "))).toStdString()
              << "; roads that did not lead to the same place twice: "
              << (unrepeatable_.isEmpty() ? QStringLiteral("none") : unrepeatable_.join(QStringLiteral(", "))).toStdString()
              << "\n";
    EXPECT_GT(tried_, 100 / kShards) << "the walk found too few controls to try";
}

INSTANTIATE_TEST_SUITE_P(Shards, WalkDoubleClickTest, ::testing::Range(0, kShards),
                         [](const ::testing::TestParamInfo<int>& info) { return "shard" + std::to_string(info.param); });

} // namespace

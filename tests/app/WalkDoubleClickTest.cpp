// Opens every screen of the "--open" registry over the main tabs of a
// logged-in parent, against the recording demo server, at one phone size,
// and double-clicks every drawn button, row and bar item of it as the window
// system delivers a double click (press, release, then the second press as a
// double-click event 0.2 s after the first): each gives the same requests to
// the server's operations and the same screen (the screens, the overlays
// over them) as one click there.
// The screen is opened afresh for each click; the closing lines of the test
// name how many controls were tried and on which screens they differed.
#include "DemoServerTest.h"
#include "WalkScreens.h"

#include "foundation/alerts/BlockBackground.h"
#include "platform/core/Bundle.h"
#include "platform/testing/DoubleClick.h"
#include "platform/testing/TestDriver.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Keyboard.h"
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

struct Target {
    QString what;
    ui::Point at;
};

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
    return parts.join(QStringLiteral(" | "));
}

struct Outcome {
    QStringList requests;
    QString scene;
};

class WalkDoubleClickTest : public apptest::DemoServerTest {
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

    //! Opens `name` afresh and clicks (once or twice) at `at`: the requests
    //! the click sent and the screen it left.
    Outcome clickOn(const QString& name, const ui::Point& at, bool twice)
    {
        backToTabs();
        (void)shell::ShellScreens::shared().open(name, nav()->topViewController(), false);
        settleAll();
        server().clearRequests();
        if (twice)
            ui::doubleClickAt(at);
        else
            TestDriver::tapAt(at);
        settleAll();
        advance(3);
        settleAll();
        Outcome out;
        for (const loopback::RecordedRequest& r : server().requests())
            if (isOperation(r.path))
                out.requests << r.path;
        out.requests.sort(); // sent side by side, they come in either order
        out.scene = scene(nav());
        return out;
    }
};

TEST_F(WalkDoubleClickTest, ADoubleClickOnEveryControlDoesWhatOneClickDoes)
{
    storeLoggedInUser(QStringLiteral("abc12345"));
    launch();
    ASSERT_TRUE(until([&] { return rootAs<shell::MainViewController>() != nullptr; }, 20000))
        << "the main tabs did not appear";
    letSettle();
    nav()->popToRootViewController(false); // a parent without classes meets the join-class screen first
    letSettle();
    for (ui::View* v : overlays())
        atTabs_ << v;

    const QString tabs = scene(nav());
    int tried = 0;
    QStringList caught;
    for (const QString& registered : shell::ShellScreens::shared().screenNames()) {
        const QString name = apptest::openedName(registered);
        if (name.isNull())
            continue;
        SCOPED_TRACE(("screen " + name).toStdString());
        backToTabs();
        if (scene(nav()) != tabs) {
            ADD_FAILURE() << "the walk could not get back to the tabs: " << scene(nav()).toStdString();
            continue;
        }
        if (!shell::ShellScreens::shared().open(name, nav()->topViewController(), false))
            continue;
        settleAll();
        const QList<Target> controls = targets();
        for (const Target& t : controls) {
            ++tried;
            const Outcome once = clickOn(name, t.at, false);
            const Outcome twice = clickOn(name, t.at, true);
            if (once.requests == twice.requests && once.scene == twice.scene)
                continue;
            caught << name;
            ADD_FAILURE() << t.what.toStdString() << " at (" << t.at.x() << "," << t.at.y() << "): one click sent ["
                          << once.requests.join(' ').toStdString() << "] and left " << once.scene.toStdString()
                          << "\n  a double click sent [" << twice.requests.join(' ').toStdString() << "] and left "
                          << twice.scene.toStdString();
        }
    }
    backToTabs();
    caught.removeDuplicates();
    std::cout << "double clicks tried on " << tried << " controls; screens caught: "
              << (caught.isEmpty() ? QStringLiteral("none") : caught.join(QStringLiteral(", "))).toStdString() << "\n";
    EXPECT_GT(tried, 100) << "the walk found too few controls to try";
}

} // namespace

/*
 * Drives the phone user interface from code the way a person would, and reads back what it shows.
 * Touches are turned into mouse events on the shared phone window, so hit testing, covering views
 * and gestures take part, while a few calls act on a view or table directly. Time moves only where
 * a method advances the platform clock, and queued work runs when pump() is called, which most
 * actions do before they return. The reading methods walk the widget tree or the accessibility
 * tree and leave out what is hidden. All of it works on shared objects, so resetKit() is what
 * separates one run from the next.
 */
#include "platform/ui/TestDriver.h"

#include "platform/core/RunLoop.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Animator_p.h"
#include "platform/ui/Button.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/MenuController.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/NotificationBanner.h"
#include "platform/ui/PhoneWindow.h"
#include "platform/ui/PinchPanGesture.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextEditing_p.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Touches_p.h"
#include "platform/ui/Window.h"

#include <QAccessible>
#include <QApplication>
#include <QMetaEnum>
#include <QGraphicsEffect>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QWindow>

#include <algorithm>

namespace ui {

namespace {

// Posted Qt events go first, so blocks waiting on the main queue run after queued signals and
// layout requests have taken effect.
void pump()
{
    QCoreApplication::sendPostedEvents();
    platform::MainQueue::drain();
}

// The view has to be a descendant of the phone window, since mapTo() needs its target to be an
// ancestor. Fractions of a point are rounded here.
QPoint toPhone(const View* view, const Point& local)
{
    return view->mapTo(&PhoneWindow::shared(), local.toPoint());
}

//! The widget a finger at `p` (phone coordinates) lands on, as Qt's hit test does.
QWidget* hit(const QPoint& p)
{
    PhoneWindow& phone = PhoneWindow::shared();
    QWidget* w = phone.childAt(p);
    // childAt() gives null where no child lies under the point; the touch then belongs to the
    // phone window itself.
    return w ? w : &phone;
}

//! A mouse event on the phone window as the window system would deliver it:
//! Qt hit-tests, grabs the pressed widget and propagates ignored events.
void deliver(QEvent::Type type, const QPoint& phonePoint, Qt::MouseButtons buttons)
{
    PhoneWindow& phone = PhoneWindow::shared();
    // A widget that was never shown may have no native window yet, and windowHandle() would then
    // be null.
    if (!phone.isVisible())
        phone.show();
    QWindow* window = phone.windowHandle();
    if (!window)
        return;
    const QPointF local(phonePoint);
    const QPointF global(phone.mapToGlobal(phonePoint));
    // Qt names the button that changed apart from the buttons still held: a move changes none, and
    // a release names the left button while `buttons` is already empty.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent ev(type, local, local, global, button, buttons, Qt::NoModifier);
    // Sending to the QWindow rather than to a widget is what brings in Qt's own hit test and mouse
    // grab.
    QApplication::sendEvent(window, &ev);
}

} // namespace

// Touch state is dropped first, before the alerts, banners and phone window it may refer to go
// away. Animations are switched on again because the setting is global and would otherwise carry
// over, and the last pump() runs what the teardown itself queued.
void TestDriver::resetKit()
{
    TwoFingerTouch::cancel();
    TouchRouter::reset();
    AlertView::dismissAll();
    NotificationBanner::reset();
    Application::reset();
    PhoneWindow::destroyShared();
    Keyboard::reset();
    Animator::shared().reset();
    View::setAnimationsEnabled(true);
    pump();
}

Window* TestDriver::showInWindow(ViewController* root)
{
    PhoneWindow& phone = PhoneWindow::shared();
    auto* window = new Window();
    window->setBackgroundColor(Qt::white);
    window->makeKeyAndVisible();
    window->setRootViewController(root);
    phone.show();
    pump();
    return window;
}

// The first pump() lets work already queued start its timers or animations before the clock moves;
// the second runs what those queued as time passed.
void TestDriver::settle(double seconds)
{
    pump();
    platform::Clock::advance(seconds);
    pump();
}

// Climbs the parents until it meets the phone window; a hidden or nearly transparent widget on the
// way, or a chain that ends elsewhere, gives false. Position and covering are not looked at, so a
// view scrolled out of sight still counts.
bool TestDriver::isOnScreen(const View* view)
{
    if (!view || !PhoneWindow::exists())
        return false;
    for (const QWidget* w = view; w; w = w->parentWidget()) {
        if (w == &PhoneWindow::shared())
            return true;
        if (w->isHidden())
            return false;
        if (auto* v = qobject_cast<const View*>(w))
            if (v->alpha() < 0.01)
                return false;
    }
    return false;
}

// Null or no phone window gives an empty Rect. Otherwise the view must sit inside the phone
// window, as mapTo() requires.
Rect TestDriver::screenFrame(const View* view)
{
    if (!view || !PhoneWindow::exists())
        return Rect();
    const QPoint p = view->mapTo(&PhoneWindow::shared(), QPoint(0, 0));
    return Rect(QPointF(p), view->frame().size());
}

// Touches the centre of the view. The result tells whether the touch landed on the view or
// something inside it; when another widget lies on top, that one receives the tap and the result
// is false.
bool TestDriver::tap(View* view)
{
    if (!view)
        return false;
    if (!isOnScreen(view)) {
        // Not in the phone window (a screen under test on its own): touch it directly.
        if (view->window() == &PhoneWindow::shared())
            return false;
        const QPoint c = view->rect().center();
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(c), QPointF(view->mapToGlobal(c)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(c), QPointF(view->mapToGlobal(c)), Qt::LeftButton,
                            Qt::NoButton, Qt::NoModifier);
        // Handling the press may delete the view, so the release is sent only while the guarded
        // pointer still holds.
        QPointer<View> v(view);
        QApplication::sendEvent(view, &press);
        if (v)
            QApplication::sendEvent(view, &release);
        pump();
        return true;
    }
    const QPoint p = toPhone(view, view->bounds().center());
    QWidget* target = hit(p);
    bool onView = false;
    // Worked out before the touch is sent, because the tap may rebuild or delete the very widgets
    // being compared.
    for (QWidget* w = target; w; w = w->parentWidget())
        if (w == view)
            onView = true;
    tapAt(Point(p));
    return onView;
}

void TestDriver::tapAt(const Point& screenPoint)
{
    const QPoint p = screenPoint.toPoint();
    deliver(QEvent::MouseButtonPress, p, Qt::LeftButton);
    // Gives the press a short length, so that code timing the touch sees time pass between down
    // and up.
    platform::Clock::advance(0.05);
    deliver(QEvent::MouseButtonRelease, p, Qt::NoButton);
    pump();
}

// The finger stays down while the clock advances by `seconds`, so whatever is due in that time
// comes before the release. Unlike tap(), it does not report what was hit.
void TestDriver::longPress(View* view, double seconds)
{
    if (!view)
        return;
    const QPoint p = toPhone(view, view->bounds().center());
    deliver(QEvent::MouseButtonPress, p, Qt::LeftButton);
    platform::Clock::advance(seconds);
    deliver(QEvent::MouseButtonRelease, p, Qt::NoButton);
    pump();
}

void TestDriver::drag(const Point& from, const Point& to, int steps)
{
    deliver(QEvent::MouseButtonPress, from.toPoint(), Qt::LeftButton);
    // Counting from 1 to `steps` puts the last move exactly on `to`: from x 0 to 100 in 4 steps
    // gives 25, 50, 75 and 100. Each move takes 0.016 s, so more steps make a slower drag, and
    // zero steps leave just a press and a release.
    for (int i = 1; i <= steps; ++i) {
        platform::Clock::advance(0.016);
        const QPoint p = (from + (to - from) * (double(i) / steps)).toPoint();
        deliver(QEvent::MouseMove, p, Qt::LeftButton);
    }
    deliver(QEvent::MouseButtonRelease, to.toPoint(), Qt::NoButton);
    pump();
}

// Takes the first match in reading order. True means that the text was found and a tap was tried,
// not that the touch reached that view.
bool TestDriver::tapText(const QString& text, QWidget* within)
{
    for (QWidget* w : allVisible(within)) {
        auto* v = qobject_cast<View*>(w);
        if (!v)
            continue;
        // The button around such a label is in the list as well and is the one to be matched.
        if (qobject_cast<Label*>(v) && qobject_cast<Button*>(v->parentWidget()))
            continue;
        if (v->accessibleText() == text) {
            // A label inside a tappable row or button: tap where it stands.
            return tap(v) || true;
        }
    }
    return false;
}

// Activates the view through accessibility, without hit testing, so a covered or off-screen view
// responds too.
bool TestDriver::press(View* view)
{
    if (!view)
        return false;
    view->accessibilityActivate();
    pump();
    return true;
}

void TestDriver::pressEscape()
{
    QKeyEvent ev(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&PhoneWindow::shared(), &ev);
    pump();
}

namespace {
//! Focuses `input` and presses one key per character (code point).
template <typename Input>
bool typeInto(Input* input, const QString& text)
{
    if (!input)
        return false;
    if (!input->isFirstResponder() && !input->becomeFirstResponder())
        return false;
    bool all = true;
    for (int i = 0; i < text.size(); ++i) {
        QString ch = text.mid(i, 1);
        // A character outside the basic plane takes two QChars and must go in as one key. The
        // post-increment steps over the second half: "a😀b" has size 4 but makes three insertions.
        if (text[i].isHighSurrogate() && i + 1 < text.size())
            ch = text.mid(i++, 2);
        // insertText() stands before `&& all` so that it still runs after a refusal; one rejected
        // character does not stop the rest, it just makes the result false.
        all = input->insertText(ch) && all;
    }
    pump();
    return all;
}

//! The input method's road: preedit events to the input's editor, one per letter.
template <typename Input>
bool composeInto(Input* input, QWidget* editor, const QString& letters)
{
    if (!input || (!input->isFirstResponder() && !input->becomeFirstResponder()))
        return false;
    // Each preedit replaces the whole marked text, so what is already marked is put in front. With
    // "ni" marked, composing "hao" shows "nih", "niha" and "nihao", which lets successive calls
    // continue one composition.
    const QString start = input->markedText();
    for (int i = 1; i <= letters.size(); ++i)
        showPreedit(editor, start + letters.left(i));
    pump();
    return input->hasMarkedText();
}

// Ends a running composition. A null candidate commits the marked letters as they are, whereas an
// empty but non-null one commits nothing in their place. The event carries no preedit text, which
// clears the marking.
template <typename Input>
bool commitInto(Input* input, QWidget* editor, const QString& candidate)
{
    if (!input || !input->hasMarkedText())
        return false;
    QInputMethodEvent event;
    event.setCommitString(candidate.isNull() ? input->markedText() : candidate);
    QCoreApplication::sendEvent(editor, &event);
    pump();
    return !input->hasMarkedText();
}
} // namespace

bool TestDriver::compose(TextField* field, const QString& letters)
{
    // The editor is looked up only for a non-null field; composeInto() turns a null input away
    // before it uses the editor.
    return composeInto(field, field ? field->lineEdit() : nullptr, letters);
}

bool TestDriver::compose(TextView* view, const QString& letters)
{
    return composeInto(view, view ? view->textEdit() : nullptr, letters);
}

bool TestDriver::commitComposition(TextField* field, const QString& candidate)
{
    return commitInto(field, field ? field->lineEdit() : nullptr, candidate);
}

bool TestDriver::commitComposition(TextView* view, const QString& candidate)
{
    return commitInto(view, view ? view->textEdit() : nullptr, candidate);
}

bool TestDriver::type(TextField* field, const QString& text) { return typeInto(field, text); }

bool TestDriver::type(TextView* view, const QString& text) { return typeInto(view, text); }

void TestDriver::clear(TextField* field)
{
    if (field)
        field->pressClear();
    pump();
}

void TestDriver::pressReturn(TextField* field)
{
    if (field)
        field->pressReturn();
    pump();
}

// Selects by a real touch when the row's cell is in the phone window, and through tapRow()
// otherwise, for instance when the table is tested on its own. False means no such row, or that
// something covers it.
bool TestDriver::selectRow(TableView* table, int row, int section)
{
    if (!table)
        return false;
    const IndexPath ip{section, row};
    if (!table->hasRow(ip))
        return false;
    // A finger taps a row it sees: bring it on screen first (rows off screen have no cell).
    table->scrollToRow(ip, ScrollPosition::None, false);
    // The cell is looked up after this, once work queued by the scroll has run.
    pump();
    TableViewCell* cell = table->cellForRow(ip);
    if (cell && isOnScreen(cell)) {
        const bool ok = tap(cell);
        if (ok)
            return true;
        // Something lies on top of the row: the tap went there, as a finger's would.
        return false;
    }
    table->tapRow(ip);
    pump();
    return true;
}

// False when the table refuses the swipe or no delete button appears. The button gets a real tap
// if it is in the phone window; a table standing alone is confirmed directly.
bool TestDriver::swipeDelete(TableView* table, int row, int section)
{
    if (!table || !table->swipeToDelete(IndexPath{section, row}))
        return false;
    pump();
    Button* b = table->deleteConfirmationButton();
    if (!b)
        return false;
    if (isOnScreen(b))
        tap(b);
    else
        table->confirmDelete();
    pump();
    return true;
}

// One string per row, its texts joined with " | ". A negative `section` takes in every section.
QStringList TestDriver::rowTexts(TableView* table, int section)
{
    QStringList out;
    if (!table)
        return out;
    for (int s = 0; s < table->numberOfSections(); ++s) {
        if (section >= 0 && s != section)
            continue;
        // Rows off screen are read through the data source: the list does not move.
        for (int r = 0; r < table->numberOfRows(s); ++r)
            out << table->textsForRow({s, r}).join(QStringLiteral(" | "));
    }
    return out;
}

AlertView* TestDriver::currentAlert()
{
    for (AlertView* a : AlertView::visibleAlerts())
        if (a->isVisible())
            return a;
    return nullptr;
}

// The last sheet in the list is taken, whereas currentAlert() returns the first visible alert.
ActionSheet* TestDriver::currentActionSheet()
{
    const QList<ActionSheet*> s = ActionSheet::visibleSheets();
    return s.isEmpty() ? nullptr : s.last();
}

namespace {
template <typename Panel>
bool tapPanelButton(Panel* panel, int index)
{
    // Checked before the clock moves, so a refused index changes nothing.
    if (!panel || index < 0 || index >= panel->numberOfButtons())
        return false;
    const QString title = panel->buttonTitleAtIndex(index);
    // A person waits until the panel has come in.
    platform::Clock::advance(0.35);
    View* root = panel->panel();
    if (root)
        for (Button* b : root->template findChildren<Button*>())
            if (b->currentTitle() == title && TestDriver::isOnScreen(b)) {
                TestDriver::tap(b);
                return true;
            }
    // Reached when the panel has no on-screen button with that title; the button is then pressed
    // by index, without a touch.
    panel->pressButton(index);
    return true;
}
} // namespace

bool TestDriver::tapAlertButton(int index)
{
    const bool ok = tapPanelButton(currentAlert(), index);
    pump();
    return ok;
}

bool TestDriver::tapActionSheetButton(int index)
{
    const bool ok = tapPanelButton(currentActionSheet(), index);
    pump();
    return ok;
}

// Collects widgets below `root`, or below the phone window for null. A hidden or nearly
// transparent widget is left out with everything inside it; `root` itself is neither tested nor
// listed.
QList<QWidget*> TestDriver::allVisible(QWidget* root)
{
    if (!root)
        root = &PhoneWindow::shared();
    QList<QWidget*> out;
    std::function<void(QWidget*)> walk = [&](QWidget* w) {
        for (QObject* o : w->children()) {
            auto* c = qobject_cast<QWidget*>(o);
            if (!c || c->isHidden())
                continue;
            if (auto* v = qobject_cast<View*>(c); v && v->alpha() < 0.01)
                continue;
            out << c;
            walk(c);
        }
    };
    walk(root);
    // Top to bottom, then left to right, on the screen.
    QHash<QWidget*, QPoint> pos;
    // Positions are worked out once, since the sort compares each widget many times.
    for (QWidget* w : out)
        pos.insert(w, w->mapTo(w->window(), QPoint(0, 0)));
    // Tops at most 2 pixels apart count as one line: 100 and 102 are ordered by x, 100 and 103 by
    // y. Being stable, the sort keeps a parent before a child at the same spot, as the walk found
    // them.
    std::stable_sort(out.begin(), out.end(), [&](QWidget* a, QWidget* b) {
        const QPoint pa = pos.value(a), pb = pos.value(b);
        if (qAbs(pa.y() - pb.y()) > 2)
            return pa.y() < pb.y();
        return pa.x() < pb.x();
    });
    return out;
}

QStringList TestDriver::visibleTexts(QWidget* root)
{
    QStringList out;
    for (QWidget* w : allVisible(root)) {
        auto* v = qobject_cast<View*>(w);
        // A cell has no text of its own here; the labels inside it are listed separately.
        if (!v || qobject_cast<TableViewCell*>(v))
            continue;
        if (qobject_cast<Label*>(v) && qobject_cast<Button*>(v->parentWidget()))
            continue;
        QString t;
        if (auto* l = qobject_cast<Label*>(v))
            t = l->text();
        else if (auto* b = qobject_cast<Button*>(v))
            t = b->currentTitle();
        else if (auto* f = qobject_cast<TextField*>(v))
            t = f->text().isEmpty() ? f->placeholder() : f->text();
        else if (auto* tv = qobject_cast<TextView*>(v))
            t = tv->text();
        if (!t.isEmpty())
            out << t;
    }
    return out;
}

bool TestDriver::showsText(const QString& text, QWidget* root) { return visibleTexts(root).contains(text); }

ViewController* TestDriver::topScreen(NavigationController* nav) { return nav ? nav->topViewController() : nullptr; }

bool TestDriver::screenshot(const QString& path)
{
    // Queued changes run first, so the picture shows their result.
    pump();
    return PhoneWindow::shared().renderToPng(path);
}

// One line per node, role then name, such as "Button OK", with parents before their children. An
// invisible node is dropped along with its subtree.
QStringList TestDriver::accessibilityTree(QWidget* root)
{
    if (!root)
        root = &PhoneWindow::shared();
    const QMetaEnum roles = QMetaEnum::fromType<QAccessible::Role>();
    QStringList out;
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        if (!node || node->state().invisible)
            return;
        out << QString::fromLatin1(roles.valueToKey(node->role())) + u' ' + node->text(QAccessible::Name);
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(root));
    return out;
}

// Stops at each match, so a node of the same role nested in another is not listed. Unlike
// accessibilityTree(), it keeps invisible nodes, and a null root gives an empty list.
QList<QAccessibleInterface*> TestDriver::accessibleNodes(QWidget* root, QAccessible::Role role)
{
    QList<QAccessibleInterface*> out;
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        if (!node)
            return;
        if (node->role() == role) {
            out << node;
            return;
        }
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(root));
    return out;
}

// Looks only at item views the menu shows now. The result is that of tap(), so a covered item
// gives false.
bool TestDriver::tapMenuItem(const QString& title)
{
    View* menu = MenuController::shared().menuView();
    if (!menu || !MenuController::shared().isMenuVisible())
        return false;
    for (View* item : menu->subviews())
        if (!item->isHiddenView() && item->accessibleText() == title)
            return tap(item);
    return false;
}

// Lists the controller's items rather than the views on show, and only while the menu is visible.
QStringList TestDriver::menuItemTitles()
{
    QStringList titles;
    if (!MenuController::shared().isMenuVisible())
        return titles;
    for (const MenuItem& item : MenuController::shared().menuItems())
        titles << item.title;
    return titles;
}

} // namespace ui

#include "platform/testing/TestDriver.h"

#include "platform/testing/DoubleClick.h"

#include "platform/core/ResetRegistry.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/core/Application.h"
#include "platform/ui/core/Animator_p.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/core/Keyboard.h"
#include "platform/ui/core/Keyboard_p.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/overlays/MenuController.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/screens/NavigationItem.h"
#include "platform/ui/overlays/NotificationBanner.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/core/PinchPanGesture.h"
#include "platform/ui/lists/RefreshControl.h"
#include "platform/ui/core/ScrollView.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/text/TextEditing_p.h"
#include "platform/ui/text/TextField.h"
#include "platform/ui/text/TextView.h"
#include "platform/ui/core/Touches_p.h"
#include "platform/ui/screens/Transitions_p.h"
#include "platform/ui/core/Window.h"

#include <QAccessible>
#include <QClipboard>
#include <QGuiApplication>
#include <QApplication>
#include <QMetaEnum>
#include <QGraphicsEffect>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QStyleHints>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <optional>
#include <type_traits>

// Qt's own entry for a key from the window system (what QTest uses).
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow* w, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString& text = QString(), bool autorep = false, ushort count = 1);

namespace ui {

namespace {

void pump()
{
    QCoreApplication::sendPostedEvents();
    platform::MainQueue::drain();
}

QPoint toPhone(const View* view, const Point& local)
{
    return view->mapTo(&PhoneWindow::shared(), local.toPoint());
}

//! The widget a finger at `p` (phone coordinates) lands on, as Qt's hit test does.
QWidget* hit(const QPoint& p)
{
    PhoneWindow& phone = PhoneWindow::shared();
    QWidget* w = phone.childAt(p);
    return w ? w : &phone;
}

//! The time stamps of the driver's mouse events: the virtual clock, moved on
//! where needed so that a press never comes within the window system's
//! double-click interval of the last release, as a person's separate taps
//! do not; the second press of doubleClick() is the one that does.
struct MouseStamps {
    qint64 ahead = 0;
    std::optional<qint64> lastRelease;
};

MouseStamps& mouseStamps()
{
    static MouseStamps stamps;
    return stamps;
}

qint64 stampFor(QEvent::Type type, bool quickPress)
{
    MouseStamps& s = mouseStamps();
    qint64 now = platform::Clock::nowMs() + s.ahead;
    if (type == QEvent::MouseButtonPress && !quickPress && s.lastRelease) {
        const qint64 earliest = *s.lastRelease + QGuiApplication::styleHints()->mouseDoubleClickInterval() + 1;
        if (now < earliest) {
            s.ahead += earliest - now;
            now = earliest;
        }
    }
    if (type == QEvent::MouseButtonRelease)
        s.lastRelease = now;
    return now;
}

//! Whether the next tapAt() is the first click of a double click (doubleClick()).
bool& doubleClicking()
{
    static bool twice = false;
    return twice;
}

//! The press a window system sends before the double-click event of a
//! second quick press (Qt hands the widgets only the double-click event).
class DoubledPress : public QMouseEvent {
public:
    using QMouseEvent::QMouseEvent;
    void markDoubled() { m_doubleClick = true; }
};

//! A mouse event on the phone window as the window system would deliver it:
//! Qt hit-tests, grabs the pressed widget and propagates ignored events. The
//! second press of a double click (`quickPress`) comes as the window system
//! sends it: a press marked as making a double click, then the double-click event.
void deliver(QEvent::Type type, const QPoint& phonePoint, Qt::MouseButtons buttons, bool quickPress = false)
{
    PhoneWindow& phone = PhoneWindow::shared();
    if (!phone.isVisible())
        phone.show();
    QWindow* window = phone.windowHandle();
    if (!window)
        return;
    const QPointF local(phonePoint);
    const QPointF global(phone.mapToGlobal(phonePoint));
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const auto stamp = quint64(stampFor(type, quickPress));
    DoubledPress ev(type, local, local, global, button, buttons, Qt::NoModifier);
    ev.setTimestamp(stamp);
    if (quickPress)
        ev.markDoubled();
    QApplication::sendEvent(window, &ev);
    if (quickPress) {
        QMouseEvent twice(QEvent::MouseButtonDblClick, local, local, global, button, buttons, Qt::NoModifier);
        twice.setTimestamp(stamp);
        QApplication::sendEvent(window, &twice);
    }
}

TestDriver::MissHandler& missHandler()
{
    static TestDriver::MissHandler handler;
    return handler;
}

//! Where the finger held by touchDown stands (none: not held).
std::optional<QPoint>& heldFinger()
{
    static std::optional<QPoint> at;
    return at;
}

int& expectedMisses()
{
    static int depth = 0;
    return depth;
}

bool within(const QWidget* w, const QWidget* root)
{
    for (; w; w = w->parentWidget())
        if (w == root)
            return true;
    return false;
}

//! A view named for a message: its class and its text, if any.
QString named(const QWidget* w)
{
    if (!w)
        return QStringLiteral("nothing");
    QString out = QString::fromLatin1(w->metaObject()->className());
    if (auto* v = qobject_cast<const View*>(w); v && !v->accessibleText().isEmpty())
        out += QStringLiteral(" \"%1\"").arg(v->accessibleText());
    else if (!w->objectName().isEmpty())
        out += QStringLiteral(" (%1)").arg(w->objectName());
    return out;
}

//! Whether a finger at `p` lands on `view`: on it or a view inside it. A view
//! that takes no touches (disabled, interaction off) still stands there; the
//! finger lands on it when nothing else lies on top, and the touch goes to
//! what is under it, as on the phone.
QString landing(View* view, const QPoint& p)
{
    // A finger meets the window as shown: a phone window a test left hidden
    // is shown (as the touch itself would) before asking what lies where.
    if (!PhoneWindow::shared().isVisible()) {
        PhoneWindow::shared().show();
        pump();
    }
    QWidget* target = hit(p);
    if (within(target, view))
        return {};
    QList<QWidget*> passThrough;
    for (QWidget* w = view; w && w != &PhoneWindow::shared(); w = w->parentWidget())
        if (w->testAttribute(Qt::WA_TransparentForMouseEvents))
            passThrough << w;
    if (!passThrough.isEmpty()) {
        for (QWidget* w : passThrough)
            w->setAttribute(Qt::WA_TransparentForMouseEvents, false);
        QWidget* covering = hit(p);
        for (QWidget* w : passThrough)
            w->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        if (within(covering, view))
            return {};
        target = covering;
    }
    // A bare view says little: name what holds it as well.
    QString who = named(target);
    for (QWidget* w = target ? target->parentWidget() : nullptr; w && w != &PhoneWindow::shared() && who.count(QLatin1Char('<')) < 3;
         w = w->parentWidget())
        who += QStringLiteral(" < ") + named(w);
    return QStringLiteral("%1 lies on top of it at (%2, %3)").arg(who).arg(p.x()).arg(p.y());
}

//! Whether `view` and all its ancestors are shown in the phone window (not
//! hidden, not fully transparent), wherever they stand.
bool shownInTree(const QWidget* view)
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

//! The part of `view` a person can see, in phone coordinates: its rect cut
//! by every view around it (a view draws nothing outside its superview) and
//! by the screen's edges. Empty when none of it shows.
QRect sightRect(const QWidget* view)
{
    PhoneWindow& phone = PhoneWindow::shared();
    QRect r(view->mapTo(&phone, QPoint(0, 0)), view->size());
    for (const QWidget* w = view->parentWidget(); w && w != &phone; w = w->parentWidget())
        r &= QRect(w->mapTo(&phone, QPoint(0, 0)), w->size());
    return r & QRect(QPoint(0, 0), phone.screenSize().toSize());
}

//! Whether `w` paints over what lies under it so that a person cannot read
//! through: a widget of Qt's own, a view with a background that is not
//! mostly see-through (a dimming layer is), a picture.
bool hidesWhatIsUnder(const QWidget* w)
{
    auto* v = qobject_cast<const View*>(w);
    if (!v)
        return true;
    if (v->backgroundColor().alphaF() >= 0.5)
        return true;
    if (auto* image = qobject_cast<const ImageView*>(v))
        return !image->image().isNull();
    return false;
}

//! What a person sees at `p` (in `w`'s coordinates) inside `w`: the topmost
//! view that paints there, or `target` (or a view inside it) when that is
//! what shows; null when nothing inside `w` paints there.
const QWidget* seenAt(const QWidget* w, const QPoint& p, const QWidget* target)
{
    const QObjectList& children = w->children();
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        auto* c = qobject_cast<const QWidget*>(*it);
        if (!c || c->isHidden() || c->isWindow() || !c->geometry().contains(p))
            continue;
        if (auto* v = qobject_cast<const View*>(c); v && v->alpha() < 0.01)
            continue;
        if (c == target)
            return c;
        if (const QWidget* inside = seenAt(c, p - c->pos(), target))
            return inside;
        if (hidesWhatIsUnder(c))
            return c;
    }
    return nullptr;
}

//! Why a person cannot see `view` (empty when some of it shows): hidden,
//! outside the screen's edges or its scroll view, or covered at its middle
//! and its four quarters by a view that paints over it.
QString outOfSight(const View* view)
{
    if (!view)
        return QStringLiteral("no view given");
    if (!PhoneWindow::exists() || view->window() != &PhoneWindow::shared())
        return named(view) + QStringLiteral(" is not in the phone window");
    if (!shownInTree(view))
        return named(view) + QStringLiteral(" is not on screen (hidden or transparent)");
    const QRect seen = sightRect(view);
    if (seen.isEmpty())
        return named(view) + QStringLiteral(" is out of sight: it stands at (%1, %2) %3x%4, outside the screen or "
                                            "the view that holds it")
                                 .arg(view->mapTo(&PhoneWindow::shared(), QPoint(0, 0)).x())
                                 .arg(view->mapTo(&PhoneWindow::shared(), QPoint(0, 0)).y())
                                 .arg(view->width())
                                 .arg(view->height());
    const QPointF c = QRectF(seen).center();
    const double qx = seen.width() / 4.0, qy = seen.height() / 4.0;
    const QWidget* cover = nullptr;
    for (const QPointF& d : {QPointF(0, 0), QPointF(-qx, -qy), QPointF(qx, -qy), QPointF(-qx, qy), QPointF(qx, qy)}) {
        const QPoint p = (c + d).toPoint();
        const QWidget* top = seenAt(&PhoneWindow::shared(), p, view);
        if (top && within(top, view))
            return {};
        if (!cover)
            cover = top;
    }
    return named(view) + QStringLiteral(" is covered by ") + named(cover);
}

//! Why a finger cannot reach `view` at `p` (phone coordinates; empty when it
//! lands there): out of sight there, or something else takes the touch.
QString reach(View* view, const QPoint& p)
{
    if (!view)
        return QStringLiteral("no view given");
    if (!PhoneWindow::exists() || view->window() != &PhoneWindow::shared())
        return named(view) + QStringLiteral(" is not in the phone window");
    if (!shownInTree(view))
        return named(view) + QStringLiteral(" is not on screen (hidden or transparent)");
    if (!sightRect(view).contains(p))
        return named(view) + QStringLiteral(" is out of sight: (%1, %2) lies outside the screen or the view that holds it")
                                 .arg(p.x())
                                 .arg(p.y());
    const QString why = landing(view, p);
    return why.isEmpty() ? why : named(view) + QStringLiteral(" is covered: ") + why;
}

} // namespace

void TestDriver::setMissHandler(MissHandler handler) { missHandler() = std::move(handler); }

TestDriver::ExpectMiss::ExpectMiss() { ++expectedMisses(); }

TestDriver::ExpectMiss::~ExpectMiss() { --expectedMisses(); }

bool TestDriver::check(const Where& where, const QString& action, const QString& why)
{
    if (why.isEmpty())
        return true;
    if (expectedMisses() > 0)
        return false;
    const QString message = QStringLiteral("%1 hit nothing: %2\n  on screen: %3").arg(action, why, describeScreen());
    if (missHandler())
        missHandler()(where.file_name(), int(where.line()), message);
    else
        qWarning("%s:%d: %s", where.file_name(), int(where.line()), qPrintable(message));
    return false;
}

QString TestDriver::describeScreen()
{
    if (!PhoneWindow::exists() || !PhoneWindow::shared().isVisible())
        return QStringLiteral("no phone screen");
    QStringList parts;
    QStringList texts = visibleTexts();
    constexpr int kMostTexts = 60;
    if (texts.size() > kMostTexts) {
        const int more = int(texts.size()) - kMostTexts;
        texts = texts.mid(0, kMostTexts);
        texts << QStringLiteral("(%1 more)").arg(more);
    }
    for (QString& t : texts)
        if (t.size() > 60)
            t = t.left(57) + QStringLiteral("...");
    parts << (texts.isEmpty() ? QStringLiteral("no texts") : u'[' + texts.join(QStringLiteral("] [")) + u']');
    const auto buttonsOf = [](auto* panel) {
        QStringList titles;
        for (int i = 0; i < panel->numberOfButtons(); ++i)
            titles << QStringLiteral("%1 \"%2\"").arg(i).arg(panel->buttonTitleAtIndex(i));
        return titles.join(QStringLiteral(", "));
    };
    if (AlertView* a = currentAlert())
        parts << QStringLiteral("alert \"%1\" \"%2\" with buttons %3").arg(a->title(), a->message(), buttonsOf(a));
    if (ActionSheet* sheet = currentActionSheet())
        parts << QStringLiteral("action sheet \"%1\" with buttons %2").arg(sheet->title(), buttonsOf(sheet));
    if (!menuItemTitles().isEmpty())
        parts << QStringLiteral("edit menu: ") + menuItemTitles().join(QStringLiteral(", "));
    return parts.join(QStringLiteral("; "));
}

void TestDriver::resetKit()
{
    TwoFingerTouch::cancel();
    TouchRouter::reset();
    heldFinger().reset();
    mouseStamps() = MouseStamps();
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

void TestDriver::settle(double seconds)
{
    pump();
    platform::Clock::advance(seconds);
    pump();
}

bool TestDriver::isOnScreen(const View* view) { return outOfSight(view).isEmpty(); }

Rect TestDriver::screenFrame(const View* view)
{
    if (!view || !PhoneWindow::exists())
        return Rect();
    const QPoint p = view->mapTo(&PhoneWindow::shared(), QPoint(0, 0));
    return Rect(QPointF(p), view->frame().size());
}

Rect TestDriver::keyboardFrame()
{
    if (!PhoneWindow::exists())
        return Rect();
    PhoneWindow& phone = PhoneWindow::shared();
    pump();
    View* keyboard = phone.keyboardHost();
    if (!keyboard || !shownInTree(keyboard))
        return Rect();
    // Where the keyboard is painted now (mid-slide too), not where it is going.
    const QRectF drawn(QPointF(keyboard->mapTo(&phone, QPoint(0, 0))), QSizeF(keyboard->size()));
    const Rect shown = drawn.intersected(phone.screenBounds());
    return shown.isEmpty() ? Rect() : shown;
}

bool TestDriver::tapKeyboardKey(const QString& title, Where where)
{
    pump();
    const Rect key = keyboardKeyFrame(title);
    if (key.isNull())
        return check(where, QStringLiteral("tapKeyboardKey(%1)").arg(title),
                     QStringLiteral("no key \"%1\" shows on the keyboard").arg(title));
    tapAt(key.center());
    return true;
}

QString TestDriver::tapView(View* view)
{
    if (!view)
        return QStringLiteral("no view given");
    const QPoint p = toPhone(view, view->bounds().center());
    QString why = reach(view, p);
    if (!shownInTree(view) || view->window() != &PhoneWindow::shared())
        return why;
    if (why.isEmpty() && TransitionHold::isRunning())
        why = named(view) + QStringLiteral(" was tapped while a screen slides: the touch is held back");
    tapAt(Point(p));
    return why;
}

bool TestDriver::tap(View* view, Where where)
{
    // Named before the tap: a view may go away with its own tap.
    const QString action = QStringLiteral("tap(%1)").arg(named(view));
    return check(where, action, tapView(view));
}

bool TestDriver::tryTap(View* view) { return tapView(view).isEmpty(); }

void TestDriver::tapAt(const Point& screenPoint)
{
    if (doubleClicking()) {
        doubleClicking() = false;
        doubleClickAt(screenPoint);
        return;
    }
    const QPoint p = screenPoint.toPoint();
    deliver(QEvent::MouseButtonPress, p, Qt::LeftButton);
    platform::Clock::advance(0.05);
    deliver(QEvent::MouseButtonRelease, p, Qt::NoButton);
    pump();
}

bool doubleClick(View* view, TestDriver::Where where)
{
    doubleClicking() = true;
    const bool hit = TestDriver::tap(view, where);
    doubleClicking() = false;
    return hit;
}

void doubleClickAt(const Point& screenPoint)
{
    TestDriver::tapAt(screenPoint);
    platform::Clock::advance(0.15); // the second press 0.2 s after the first
    secondClickAt(screenPoint);
}

void secondClickAt(const Point& screenPoint)
{
    const QPoint p = screenPoint.toPoint();
    deliver(QEvent::MouseButtonPress, p, Qt::LeftButton, true);
    platform::Clock::advance(0.05);
    deliver(QEvent::MouseButtonRelease, p, Qt::NoButton);
    pump();
}

void TestDriver::scrollWheel(const Point& screenPoint, int notches, Qt::Orientation orientation)
{
    const QPoint turn = orientation == Qt::Vertical ? QPoint(0, notches > 0 ? 120 : -120) : QPoint(notches > 0 ? 120 : -120, 0);
    PhoneWindow& phone = PhoneWindow::shared();
    const QPoint p = screenPoint.toPoint();
    for (int i = 0; i < qAbs(notches); ++i) {
        // As Qt delivers the window system's wheel: to the widget under the
        // pointer, then to its parents while they ignore it.
        for (QWidget* w = hit(p); w; w = w->parentWidget()) {
            QWheelEvent wheel(QPointF(w->mapFrom(&phone, p)), QPointF(phone.mapToGlobal(p)), QPoint(),
                              turn, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                              false);
            QApplication::sendEvent(w, &wheel);
            if (wheel.isAccepted() || w == &phone)
                break;
        }
        pump();
    }
}

namespace {
void wheelClear(View* view);
} // namespace

bool TestDriver::scrollTo(View* view, Where where)
{
    const QString action = QStringLiteral("scrollTo(%1)").arg(named(view));
    if (!view)
        return check(where, action, QStringLiteral("no view given"));
    // The nearest list first; one that stops (a list laid out whole inside a
    // scrolling screen) hands on to the list around it, as the wheel does.
    QList<ScrollView*> lists;
    for (QWidget* w = view->parentWidget(); w; w = w->parentWidget())
        if (auto* list = qobject_cast<ScrollView*>(w); list && shownInTree(list))
            lists << list;
    if (lists.isEmpty())
        return check(where, action, QStringLiteral("no scroll view on screen holds it"));
    const QRect screen(QPoint(0, 0), PhoneWindow::shared().screenSize().toSize());
    QString why;
    // A turn may take the view away (a footer that loads the last page frees itself).
    const QPointer<View> target(view);
    for (ScrollView* list : lists) {
        const QRect shown = QRect(list->mapTo(&PhoneWindow::shared(), QPoint(0, 0)), list->size()).intersected(screen);
        if (shown.isEmpty()) {
            why = QStringLiteral("the scroll view shows nothing");
            continue;
        }
        why = QStringLiteral("the list never brings it on screen");
        for (int turn = 0; turn < 200; ++turn) {
            if (!target)
                return check(where, action, QStringLiteral("it went away while the list turned"));
            const int y = view->mapTo(&PhoneWindow::shared(), view->rect().center()).y();
            if (y >= shown.top() && y <= shown.bottom()) {
                // In the part the list shows, yet maybe under a bar that lies
                // over the list: on until it is clear, where the list goes.
                wheelClear(view);
                return true;
            }
            const Point before = list->contentOffset();
            // An inner list at its end hands the turn on to this one.
            scrollWheel(Point(QPointF(shown.center())), y > shown.bottom() ? -1 : 1);
            if (list->contentOffset() == before) {
                why = QStringLiteral("the list stops before it comes on screen");
                break;
            }
        }
    }
    return check(where, action, why);
}

namespace {
//! Puts a finger down on the middle of `view`, when it is on screen, and
//! holds it there; why that misses the view (empty: it lands on it).
QString fingerDown(View* view)
{
    if (!view)
        return QStringLiteral("no view given");
    if (!shownInTree(view))
        return named(view) + QStringLiteral(" is not on screen");
    const QPoint p = toPhone(view, view->bounds().center());
    const QString why = reach(view, p);
    deliver(QEvent::MouseButtonPress, p, Qt::LeftButton);
    heldFinger() = p;
    return why;
}
} // namespace

bool TestDriver::longPress(View* view, double seconds, Where where)
{
    const QString action = QStringLiteral("longPress(%1)").arg(named(view));
    const QString why = fingerDown(view);
    if (heldFinger()) {
        platform::Clock::advance(seconds);
        touchUp();
    }
    return check(where, action, why);
}

void TestDriver::longPressAt(const Point& screenPoint, double seconds)
{
    const QPoint p = screenPoint.toPoint();
    deliver(QEvent::MouseButtonPress, p, Qt::LeftButton);
    platform::Clock::advance(seconds);
    deliver(QEvent::MouseButtonRelease, p, Qt::NoButton);
    pump();
}

void TestDriver::drag(const Point& from, const Point& to, int steps)
{
    deliver(QEvent::MouseButtonPress, from.toPoint(), Qt::LeftButton);
    for (int i = 1; i <= steps; ++i) {
        platform::Clock::advance(0.016);
        const QPoint p = (from + (to - from) * (double(i) / steps)).toPoint();
        deliver(QEvent::MouseMove, p, Qt::LeftButton);
    }
    deliver(QEvent::MouseButtonRelease, to.toPoint(), Qt::NoButton);
    pump();
}

bool TestDriver::touchDown(View* view, Where where)
{
    const QString action = QStringLiteral("touchDown(%1)").arg(named(view));
    const QString why = fingerDown(view);
    pump();
    return check(where, action, why);
}

void TestDriver::touchMove(const Point& screenPoint)
{
    if (!heldFinger())
        return;
    const QPoint from = *heldFinger(), to = screenPoint.toPoint();
    const int steps = 8;
    for (int i = 1; i <= steps; ++i) {
        platform::Clock::advance(0.016);
        deliver(QEvent::MouseMove, from + (to - from) * i / steps, Qt::LeftButton);
    }
    heldFinger() = to;
    pump();
}

void TestDriver::touchUp()
{
    if (!heldFinger())
        return;
    deliver(QEvent::MouseButtonRelease, *heldFinger(), Qt::NoButton);
    heldFinger().reset();
    pump();
}

bool TestDriver::pullToRefresh(ScrollView* list, Where where)
{
    const QString action = QStringLiteral("pullToRefresh(%1)").arg(named(list));
    if (!list || !shownInTree(list))
        return check(where, action, QStringLiteral("the list is not on screen"));
    auto* header = list->findChild<RefreshHeader*>();
    if (!header)
        return check(where, action, QStringLiteral("the list has no refresh header"));
    const QRect screen(QPoint(0, 0), PhoneWindow::shared().screenSize().toSize());
    const QRect shown = QRect(list->mapTo(&PhoneWindow::shared(), QPoint(0, 0)), list->size()).intersected(screen);
    if (shown.isEmpty())
        return check(where, action, QStringLiteral("the list shows nothing"));
    // Up to the top first, then a pull down well past the header (the list
    // follows a pull beyond its edge by half).
    for (int turn = 0; turn < 1000; ++turn) {
        const Point before = list->contentOffset();
        scrollWheel(Point(QPointF(shown.center())), 1);
        if (list->contentOffset() == before)
            break;
    }
    // The finger goes down on the list where it shows: a list that runs under
    // a bar is grabbed below the bar.
    QPoint from(shown.center().x(), shown.top() + 20);
    while (from.y() < shown.center().y() && !landing(list, from).isEmpty())
        from.ry() += 4;
    if (from.y() >= shown.center().y())
        from.setY(shown.top() + 20);
    const QPoint to = from + QPoint(0, int(RefreshHeader::kHeight * 3));
    if (!landing(list, from).isEmpty())
        return check(where, action, QStringLiteral("the list is covered: ") + landing(list, from));
    deliver(QEvent::MouseButtonPress, from, Qt::LeftButton);
    const int steps = 12;
    for (int i = 1; i <= steps; ++i) {
        platform::Clock::advance(0.016);
        deliver(QEvent::MouseMove, from + (to - from) * i / steps, Qt::LeftButton);
    }
    // What the header says before the finger lifts: past it, it offers to refresh.
    const QString said = header->stateText();
    deliver(QEvent::MouseButtonRelease, to, Qt::NoButton);
    pump();
    return check(where, action,
                 said == QStringLiteral("松开刷新") ? QString()
                                                    : QStringLiteral("the header said \"%1\" at the end of the pull").arg(said));
}

bool TestDriver::tapText(const QString& text, QWidget* root, Where where)
{
    const QString action = QStringLiteral("tapText(\"%1\")").arg(text);
    for (QWidget* w : allVisible(root)) {
        auto* v = qobject_cast<View*>(w);
        if (!v)
            continue;
        if (qobject_cast<Label*>(v) && qobject_cast<Button*>(v->parentWidget()))
            continue;
        // A label inside a tappable row or button: the tap lands where it stands.
        if (v->accessibleText() == text && shownInTree(v))
            return check(where, action, tapView(v));
    }
    return check(where, action,
                 root ? QStringLiteral("no visible view inside %1 shows it").arg(named(root))
                      : QStringLiteral("no visible view shows it"));
}

bool TestDriver::press(View* view, Where where)
{
    const QString action = QStringLiteral("press(%1)").arg(named(view));
    if (!view)
        return check(where, action, QStringLiteral("no view given"));
    // A screen reader reaches what a person sees: not a view covered by
    // another (an alert, a cover) or out of sight.
    if (const QString why = reach(view, toPhone(view, view->bounds().center())); !why.isEmpty())
        return check(where, action, why);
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
//! The editor a person's keys reach in `input`'s window: its focus widget.
template <typename Input>
QWidget* editorOf(Input* input)
{
    if constexpr (std::is_same_v<Input, TextField>)
        return input->lineEdit();
    else
        return input->textEdit();
}

//! Where a person taps to write into `input`, in phone coordinates: on its
//! caret, so that the caret stays where it stands; the middle of the editor
//! when the caret is out of sight.
template <typename Input>
QPoint writingPoint(Input* input)
{
    PhoneWindow& phone = PhoneWindow::shared();
    QWidget* editor = editorOf(input);
    QWidget* viewport = editor;
    if constexpr (!std::is_same_v<Input, TextField>)
        viewport = input->textEdit()->viewport();
    const QRect editorSeen = sightRect(viewport);
    const QRect caret = editor->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const QPoint atCaret = editor->mapTo(&phone, caret.center());
    if (editorSeen.contains(atCaret))
        return atCaret;
    if (!editorSeen.isEmpty())
        return editorSeen.center();
    return toPhone(input, input->bounds().center());
}

//! Why `input` cannot be typed into (empty when it has the focus now). A
//! person writes into a field by tapping it where it is drawn: a field
//! covered or out of sight is a miss, even one that has the focus already.
template <typename Input>
QString focus(Input* input)
{
    if (!input)
        return QStringLiteral("no input given");
    const QPoint p = writingPoint(input);
    if (QString why = reach(input, p); !why.isEmpty())
        return why;
    if (input->isFirstResponder())
        return {};
    if (TransitionHold::isRunning())
        return named(input) + QStringLiteral(" was tapped while a screen slides: the touch is held back");
    TestDriver::tapAt(Point(p));
    if (!input->isFirstResponder())
        return named(input) + QStringLiteral(" does not take the focus from a tap");
    return {};
}

//! Why keys would not reach `input` (empty when its editor has the window's focus).
template <typename Input>
QString keysReach(Input* input)
{
    QWidget* editor = editorOf(input);
    if (editor->window()->focusWidget() != editor)
        return named(input) + QStringLiteral(" is first responder but its editor has not the keyboard focus (%1 has)")
            .arg(editor->window()->focusWidget() ? QString::fromLatin1(editor->window()->focusWidget()->metaObject()->className())
                                                 : QStringLiteral("nothing"));
    return {};
}

//! The key a keyboard sends for `ch` (printable ASCII), with Shift where a
//! person holds it.
std::pair<int, Qt::KeyboardModifiers> keyFor(QChar ch)
{
    const char16_t u = ch.unicode();
    if (u >= 'a' && u <= 'z')
        return {Qt::Key_A + (u - 'a'), Qt::NoModifier};
    if (u >= 'A' && u <= 'Z')
        return {Qt::Key_A + (u - 'A'), Qt::ShiftModifier};
    if (u == '\n')
        return {Qt::Key_Return, Qt::NoModifier};
    if (u == '\t')
        return {Qt::Key_Tab, Qt::NoModifier};
    return {int(u), Qt::NoModifier}; // digits, space and punctuation: Qt's keys are their Latin-1 codes
}

//! Whether a keyboard types `text` itself (else the input method commits it).
bool typedByKeys(const QString& text)
{
    return text.size() == 1 && (text[0] == u'\n' || text[0] == u'\t' || (text[0] >= u' ' && text[0] < u'\x7f'));
}
} // namespace

void TestDriver::key(QWidget* target, int key, Qt::KeyboardModifiers modifiers, const QString& text)
{
    QWidget* top = target ? target->window() : QApplication::activeWindow();
    QWindow* window = top ? top->windowHandle() : nullptr;
    if (window) {
        // The window system's road: shortcuts first, then the window's focus widget.
        qt_handleKeyEvent(window, QEvent::KeyPress, key, modifiers, text);
        qt_handleKeyEvent(window, QEvent::KeyRelease, key, modifiers, text);
    } else if (target) {
        QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QApplication::sendEvent(target, &release);
    }
    pump();
}

namespace {
//! Types `text` into the focused `input` as a person does: a key per printable
//! ASCII character, the input method's commit for every other one (Chinese,
//! emoji). False when the input refused one (its text did not change).
template <typename Input>
bool typeInto(Input* field, const QString& text)
{
    QPointer<Input> input(field);
    QWidget* editor = editorOf(field);
    bool all = true;
    for (int i = 0; i < text.size(); ++i) {
        QString ch = text.mid(i, 1);
        if (text[i].isHighSurrogate() && i + 1 < text.size())
            ch = text.mid(i++, 2);
        const QString before = input->text();
        if (typedByKeys(ch)) {
            const auto [key, modifiers] = keyFor(ch[0]);
            TestDriver::key(editor, key, modifiers, ch == QLatin1String("\n") ? QStringLiteral("\r") : ch);
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(ch);
            QObject* target = editor->window()->focusWidget();
            QCoreApplication::sendEvent(target ? target : editor, &commit);
            pump();
        }
        if (!input)
            return false;
        all = input->text() != before && all;
    }
    pump();
    return all;
}

//! The input method's road: preedit events to the input's editor, one per letter.
template <typename Input>
bool composeInto(Input* input, QWidget* editor, const QString& letters)
{
    const QString start = input->markedText();
    for (int i = 1; i <= letters.size(); ++i)
        showPreedit(editor, start + letters.left(i));
    pump();
    return input->hasMarkedText();
}

template <typename Input>
bool commitInto(Input* input, QWidget* editor, const QString& candidate)
{
    QInputMethodEvent event;
    event.setCommitString(candidate.isNull() ? input->markedText() : candidate);
    QCoreApplication::sendEvent(editor, &event);
    pump();
    return !input->hasMarkedText();
}
} // namespace

// Typing into an input that is not there or takes no focus is a miss; a
// character or composition the input refuses is its answer (false, no miss).

bool TestDriver::compose(TextField* field, const QString& letters, Where where)
{
    return check(where, QStringLiteral("compose(%1)").arg(named(field)), focus(field)) &&
           composeInto(field, field->lineEdit(), letters);
}

bool TestDriver::compose(TextView* view, const QString& letters, Where where)
{
    return check(where, QStringLiteral("compose(%1)").arg(named(view)), focus(view)) &&
           composeInto(view, view->textEdit(), letters);
}

namespace {
template <typename Input>
QString marked(Input* input)
{
    if (!input)
        return QStringLiteral("no input given");
    return input->hasMarkedText() ? QString() : named(input) + QStringLiteral(" has no composition to commit");
}
} // namespace

bool TestDriver::commitComposition(TextField* field, const QString& candidate, Where where)
{
    return check(where, QStringLiteral("commitComposition(%1)").arg(named(field)), marked(field)) &&
           commitInto(field, field->lineEdit(), candidate);
}

bool TestDriver::commitComposition(TextView* view, const QString& candidate, Where where)
{
    return check(where, QStringLiteral("commitComposition(%1)").arg(named(view)), marked(view)) &&
           commitInto(view, view->textEdit(), candidate);
}

bool TestDriver::type(TextField* field, const QString& text, Where where)
{
    const QString action = QStringLiteral("type(%1)").arg(named(field));
    return check(where, action, focus(field)) && check(where, action, keysReach(field)) && typeInto(field, text);
}

bool TestDriver::type(TextView* view, const QString& text, Where where)
{
    const QString action = QStringLiteral("type(%1)").arg(named(view));
    return check(where, action, focus(view)) && check(where, action, keysReach(view)) && typeInto(view, text);
}

bool TestDriver::paste(TextField* field, const QString& text, Where where)
{
    const QString action = QStringLiteral("paste(%1)").arg(named(field));
    if (!check(where, action, focus(field)) || !check(where, action, keysReach(field)))
        return false;
    QGuiApplication::clipboard()->setText(text);
    const QString before = field->text();
    key(field->lineEdit(), Qt::Key_V, Qt::ControlModifier);
    return field->text() != before;
}

bool TestDriver::clear(TextField* field, Where where)
{
    if (!check(where, QStringLiteral("clear"), field ? QString() : QStringLiteral("no field given")))
        return false;
    const QString action = QStringLiteral("clear(%1)").arg(named(field));
    if (View* button = field->clearButton(); button && shownInTree(button))
        return check(where, action, tapView(button));
    // No clear button: into the field, select all and delete, as on a keyboard.
    if (!check(where, action, focus(field)) || !check(where, action, keysReach(field)))
        return false;
    key(field->lineEdit(), Qt::Key_A, Qt::ControlModifier);
    key(field->lineEdit(), Qt::Key_Backspace);
    return check(where, action, field->text().isEmpty() ? QString() : named(field) + QStringLiteral(" kept its text"));
}

bool TestDriver::pressReturn(TextField* field, Where where)
{
    const QString action = QStringLiteral("pressReturn(%1)").arg(named(field));
    if (!check(where, action, focus(field)) || !check(where, action, keysReach(field)))
        return false;
    key(field->lineEdit(), Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    return true;
}

namespace {
//! Turns the wheel over the lists holding `view`, nearest first, until
//! nothing lies over its middle or they all stop.
void wheelClear(View* view)
{
    PhoneWindow& phone = PhoneWindow::shared();
    const QRect screen(QPoint(0, 0), phone.screenSize().toSize());
    for (QWidget* w = view->parentWidget(); w; w = w->parentWidget()) {
        auto* list = qobject_cast<ScrollView*>(w);
        if (!list || !shownInTree(list))
            continue;
        const QRect shown = QRect(list->mapTo(&phone, QPoint(0, 0)), list->size()).intersected(screen);
        for (int turn = 0; turn < 50 && !shown.isEmpty(); ++turn) {
            const QPoint middle = toPhone(view, view->bounds().center());
            if (landing(view, middle).isEmpty())
                return;
            const Point before = list->contentOffset();
            TestDriver::scrollWheel(Point(QPointF(shown.center())), middle.y() > shown.center().y() ? -1 : 1);
            if (list->contentOffset() == before)
                break;
        }
    }
}
} // namespace

namespace {
//! Brings row `ip` of `table` on screen as a person does before touching it
//! and gives its cell; null with `why` when it cannot be.
TableViewCell* rowOnScreen(TableView* table, const IndexPath& ip, QString& why)
{
    if (!table) {
        why = QStringLiteral("no table given");
        return nullptr;
    }
    if (!table->hasRow(ip)) {
        why = QStringLiteral("the table has no such row (%1 sections%2)")
                  .arg(table->numberOfSections())
                  .arg(ip.section < table->numberOfSections()
                           ? QStringLiteral(", %1 rows in section %2").arg(table->numberOfRows(ip.section)).arg(ip.section)
                           : QString());
        return nullptr;
    }
    if (table->window() == &PhoneWindow::shared() && !shownInTree(table)) {
        why = QStringLiteral("the table is not on screen");
        return nullptr;
    }
    // A finger touches a row it sees: bring it on screen first (rows off screen have no cell).
    table->scrollToRow(ip, ScrollPosition::None, false);
    pump();
    TableViewCell* cell = table->cellForRow(ip);
    if (!cell || !shownInTree(cell)) {
        why = QStringLiteral("the row's cell is not on screen");
        return nullptr;
    }
    // A row half under a bar or panel is moved up to the middle first, as
    // a person would before touching it.
    if (!landing(cell, toPhone(cell, cell->bounds().center())).isEmpty()) {
        table->scrollToRow(ip, ScrollPosition::Middle, false);
        pump();
        cell = table->cellForRow(ip);
        if (!cell || !shownInTree(cell)) {
            why = QStringLiteral("the row's cell is not on screen");
            return nullptr;
        }
    }
    // Still under a bar that lies over the list (a screen's bottom
    // buttons): wheel the lists around it on until the row is clear.
    if (!landing(cell, toPhone(cell, cell->bounds().center())).isEmpty())
        wheelClear(cell);
    return cell;
}
} // namespace

bool TestDriver::selectRow(TableView* table, int row, int section, Where where)
{
    const QString action = QStringLiteral("selectRow(%1, section %2)").arg(row).arg(section);
    QString why;
    TableViewCell* cell = rowOnScreen(table, IndexPath{section, row}, why);
    if (!cell)
        return check(where, action, why);
    // Something lying on top of the row takes the tap, as it would a finger's.
    why = tapView(cell);
    return check(where, action, why.isEmpty() ? why : QStringLiteral("the row is covered: ") + why);
}

bool TestDriver::swipeDelete(TableView* table, int row, int section, Where where)
{
    const QString action = QStringLiteral("swipeDelete(%1, section %2)").arg(row).arg(section);
    QString why;
    TableViewCell* cell = rowOnScreen(table, IndexPath{section, row}, why);
    if (!cell)
        return check(where, action, why);
    // A finger drags across the row from right to left where it is drawn.
    const QPoint from = toPhone(cell, Point(cell->width() * 0.8, cell->height() / 2));
    if (why = reach(cell, from); !why.isEmpty())
        return check(where, action, QStringLiteral("the row is covered: ") + why);
    const QPoint to = from - QPoint(qMax(120, int(cell->width() * 0.5)), 0);
    drag(Point(from), Point(to));
    Button* b = table->deleteConfirmationButton();
    if (!b)
        return check(where, action, QStringLiteral("the row offers no delete"));
    why = shownInTree(b) ? tapView(b) : QStringLiteral("the delete button is not on screen");
    pump();
    return check(where, action, why);
}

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

ActionSheet* TestDriver::currentActionSheet()
{
    const QList<ActionSheet*> s = ActionSheet::visibleSheets();
    return s.isEmpty() ? nullptr : s.last();
}

namespace {
//! Taps button `index` of an alert or action sheet where it is drawn; why it missed, else empty.
template <typename Panel>
QString tapPanelButton(Panel* panel, int index)
{
    if (!panel)
        return QStringLiteral("none shows");
    if (index < 0 || index >= panel->numberOfButtons())
        return QStringLiteral("it has no button %1").arg(index);
    const QString title = panel->buttonTitleAtIndex(index);
    // A person waits until the panel has come in.
    platform::Clock::advance(0.35);
    View* root = panel->panel();
    if (root)
        for (Button* b : root->template findChildren<Button*>())
            if (b->currentTitle() == title && shownInTree(b))
                return TestDriver::tapView(b);
    return QStringLiteral("no button titled \"%1\" is drawn").arg(title);
}
} // namespace

bool TestDriver::tapAlertButton(int index, Where where)
{
    const QString why = tapPanelButton(currentAlert(), index);
    pump();
    return check(where, QStringLiteral("tapAlertButton(%1)").arg(index), why);
}

bool TestDriver::tapActionSheetButton(int index, Where where)
{
    const QString why = tapPanelButton(currentActionSheet(), index);
    pump();
    return check(where, QStringLiteral("tapActionSheetButton(%1)").arg(index), why);
}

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
    for (QWidget* w : out)
        pos.insert(w, w->mapTo(w->window(), QPoint(0, 0)));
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
        // Only what a person sees: not beyond the screen's edge, clipped, or covered.
        if (!t.isEmpty() && (v->window() != &PhoneWindow::shared() || outOfSight(v).isEmpty()))
            out << t;
    }
    return out;
}

bool TestDriver::showsText(const QString& text, QWidget* root) { return visibleTexts(root).contains(text); }

ViewController* TestDriver::topScreen(NavigationController* nav) { return nav ? nav->topViewController() : nullptr; }

bool TestDriver::screenshot(const QString& path)
{
    pump();
    return PhoneWindow::shared().renderToPng(path);
}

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

QStringList TestDriver::spokenTexts(QWidget* root)
{
    QStringList out;
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        if (!node || node->state().invisible)
            return;
        if (const QString name = node->text(QAccessible::Name); !name.isEmpty())
            out << name;
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i));
    };
    walk(QAccessible::queryAccessibleInterface(root ? root : &PhoneWindow::shared()));
    return out;
}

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

bool TestDriver::tapMenuItem(const QString& title, Where where)
{
    const QString action = QStringLiteral("tapMenuItem(\"%1\")").arg(title);
    View* menu = MenuController::shared().menuView();
    if (!menu || !MenuController::shared().isMenuVisible())
        return check(where, action, QStringLiteral("the edit menu is hidden"));
    for (View* item : menu->subviews())
        if (!item->isHiddenView() && item->accessibleText() == title)
            return check(where, action, tapView(item));
    return check(where, action, QStringLiteral("the edit menu has no such item"));
}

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

namespace {
// Tests put the kit back to its start state between cases.
const platform::RegisteredReset resetRegistration(platform::ResetStage::Screens, "ui kit",
                                                  [] { ui::TestDriver::resetKit(); });
} // namespace

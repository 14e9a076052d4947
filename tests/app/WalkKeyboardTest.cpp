// The keyboard's rules over every screen of the walk: the return key's title
// follows the field that edits by every road the focus takes, and the wheel
// moves a screen no further than its last control standing on the keyboard,
// the bars staying over every area it turns, the keyboard up or not.
#include "WalkKeyboard.h"
#include "WalkSupport.h"

#include "platform/testing/TestDriver.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/core/Keyboard.h"
#include "platform/ui/core/ScrollView.h"
#include "platform/ui/screens/ViewController.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/navigation/TabBarController.h"
#include "platform/ui/web/WebView.h"
#include "platform/ui/text/TextField.h"
#include "platform/ui/text/TextView.h"

#include <QPointer>

namespace apptest::walk {

namespace {

//! The title the phone gives the return key of each kind.
QString titleOfKind(ui::ReturnKeyType kind)
{
    switch (kind) {
    case ui::ReturnKeyType::Go:
        return QStringLiteral("前往");
    case ui::ReturnKeyType::Next:
        return QStringLiteral("下一项");
    case ui::ReturnKeyType::Done:
        return QStringLiteral("完成");
    case ui::ReturnKeyType::Search:
        return QStringLiteral("搜索");
    case ui::ReturnKeyType::Send:
        return QStringLiteral("发送");
    case ui::ReturnKeyType::Default:
        break;
    }
    return QStringLiteral("换行");
}

//! The bars that must stay while the wheel turns: the navigation bar when it
//! shows, else a bar the screen draws itself across its top.
QList<QPointer<ui::View>> barsOf(ui::ViewController* screen, ui::NavigationController* nav)
{
    QList<QPointer<ui::View>> bars;
    if (nav && !nav->isNavigationBarHidden()) {
        bars << nav->navigationBar();
        return bars;
    }
    for (ui::View* v : screen->view()->subviews())
        if (shown(v) && !qobject_cast<ui::ScrollView*>(v) && v->frame().top() <= 0.5 && v->frame().height() >= 44
            && v->frame().height() <= 70 && v->frame().width() >= screen->view()->width() - 1)
            bars << v;
    return bars;
}

QList<ui::Rect> framesOf(const QList<QPointer<ui::View>>& views)
{
    QList<ui::Rect> frames;
    for (const QPointer<ui::View>& v : views)
        frames << (v ? ui::TestDriver::screenFrame(v) : ui::Rect());
    return frames;
}

//! Where the screen's content ends as seen: the lowest bottom of its shown
//! buttons, fields, rows, labels with text and pictures.
double lastControlBottom(ui::ViewController* screen)
{
    double bottom = 0;
    for (QWidget* w : screen->view()->findChildren<QWidget*>()) {
        auto* label = qobject_cast<ui::Label*>(w);
        auto* picture = qobject_cast<ui::ImageView*>(w);
        if (!(qobject_cast<ui::Button*>(w) || qobject_cast<ui::ResponderView*>(w) || qobject_cast<ui::TableViewCell*>(w)
              || (label && !label->text().isEmpty()) || (picture && !picture->image().isNull()))
            || !shown(w))
            continue;
        const QRectF r = visibleRect(w);
        if (!r.isEmpty())
            bottom = qMax(bottom, r.bottom());
    }
    return bottom;
}

//! Where the bars that stay end: the top of the part of the screen the wheel moves.
double barBottom(const QList<QPointer<ui::View>>& bars)
{
    double bottom = 0;
    for (const ui::Rect& r : framesOf(bars))
        bottom = qMax(bottom, r.bottom());
    return bottom;
}

//! Turns the wheel over `over` as a person does to bring back the field they
//! wheeled away: until its middle stands between the bars and the keyboard,
//! or the screen stops moving.
void wheelIntoSight(ui::View* field, const ui::Point& over, double top)
{
    for (int notch = 0; notch < 40; ++notch) {
        const double middle = ui::TestDriver::screenFrame(field).center().y();
        const int towards = middle >= ui::Keyboard::frame().top() ? -1 : middle < top ? 1 : 0;
        if (towards == 0)
            return;
        const ui::Rect before = ui::TestDriver::screenFrame(field);
        ui::TestDriver::scrollWheel(over, towards);
        if (ui::TestDriver::screenFrame(field) == before)
            return;
    }
}

//! The room between the last control and the keyboard (negative: the
//! content goes on under it).
double band(ui::ViewController* screen) { return ui::Keyboard::frame().top() - lastControlBottom(screen); }

} // namespace

QStringList keyboardFaults(ui::ViewController* screen, ui::NavigationController* nav, const std::function<void()>& settle)
{
    QStringList found;
    const QPointer<ui::ViewController> watched(screen);
    const QList<QPointer<ui::ResponderView>> fields = editableFields(screen);
    const QList<QPointer<ui::View>> bars = barsOf(screen, nav);
    const auto editingName = [] {
        ui::ResponderView* editing = ui::Keyboard::firstResponder();
        return editing ? describe(editing) : QStringLiteral("no field");
    };
    const auto stillThere = [&] {
        return watched && shown(watched->view()) && !ui::TestDriver::currentAlert();
    };
    // The drawn title against the kind of the field that edits now.
    const auto checkTitle = [&](const QString& when) {
        ui::ResponderView* editing = ui::Keyboard::firstResponder();
        if (!editing || !ui::Keyboard::isVisible() || ui::Keyboard::returnKeyFrame().isNull())
            return;
        const QString drawn = ui::Keyboard::returnKeyTitle();
        const QString kind = titleOfKind(editing->returnKeyKind());
        if (drawn != kind)
            found << QStringLiteral("%1 edits %2: the return key reads \"%3\", its kind \"%4\"")
                         .arg(describe(editing), when, drawn, kind);
    };
    for (qsizetype i = 0; i < fields.size() && stillThere(); ++i) {
        const QPointer<ui::ResponderView> field = fields[i];
        if (!field || !shown(field) || !ui::TestDriver::tryTap(field) || !field->isFirstResponder())
            continue;
        settle();
        checkTitle(QStringLiteral("after a tap"));
        // Focus by code, the keyboard already up, and by Tab from the field.
        if (field->resignFirstResponder() && field->becomeFirstResponder()) {
            settle();
            checkTitle(QStringLiteral("focused by code"));
        }
        if (field && field->becomeFirstResponder()) {
            checkTitle(QStringLiteral("focused by code, the keyboard up"));
            if (QWidget* editor = ui::PhoneWindow::shared().focusWidget()) {
                ui::TestDriver::key(editor, Qt::Key_Tab);
                settle();
                checkTitle(QStringLiteral("after Tab"));
            }
            if (!stillThere())
                break;
        }
        if (!field || !ui::TestDriver::tryTap(field) || !field->isFirstResponder())
            continue;
        // A kind set while the field edits (a screen may retitle its key).
        if (auto* text = qobject_cast<ui::TextField*>(field.data())) {
            const ui::ReturnKeyType kind = text->returnKeyType;
            text->returnKeyType = kind == ui::ReturnKeyType::Send ? ui::ReturnKeyType::Search : ui::ReturnKeyType::Send;
            checkTitle(QStringLiteral("its kind changed while editing"));
            text->returnKeyType = kind;
            checkTitle(QStringLiteral("its kind set back"));
        }
        // A click into another field, and back.
        const QPointer<ui::ResponderView> other = fields.value((i + 1) % fields.size());
        if (other && other != field && shown(other) && ui::TestDriver::tryTap(other)) {
            checkTitle(QStringLiteral("after a click from the one before"));
            if (field && ui::TestDriver::tryTap(field))
                checkTitle(QStringLiteral("after a click back"));
        }
        // The wheel: one notch, then ten down and ten back up over the part
        // of the screen above the keyboard.
        const QRectF area = visibleRect(screen->view());
        const ui::Point over(area.center().x(), (qMax(area.top(), 64.0) + ui::Keyboard::frame().top()) / 2);
        const QList<ui::Rect> barsBefore = framesOf(bars);
        const double bandBefore = band(screen);
        ui::TestDriver::scrollWheel(over, -1);
        checkTitle(QStringLiteral("after a wheel notch"));
        ui::TestDriver::scrollWheel(over, -9);
        settle();
        if (!stillThere())
            break;
        if (framesOf(bars) != barsBefore)
            found << QStringLiteral("the wheel down moved the bar while %1 edits").arg(editingName());
        if (const double after = band(screen); after > qMax(bandBefore, 0.0) + 1)
            found << QStringLiteral("the wheel down opened a %1 pt band over the keyboard while %2 edits")
                         .arg(after - qMax(bandBefore, 0.0))
                         .arg(editingName());
        ui::TestDriver::scrollWheel(over, 10);
        settle();
        if (!stillThere())
            break;
        if (framesOf(bars) != barsBefore)
            found << QStringLiteral("the wheel back up left the bar moved while %1 edits").arg(editingName());
        // Return, in a text field (a text view's Return is a line break):
        // where the wheel took the field out of sight, a person wheels it
        // back before pressing Return on it.
        if (auto* text = qobject_cast<ui::TextField*>(field.data()); text && text->isFirstResponder()) {
            wheelIntoSight(text, over, barBottom(bars));
            ui::TestDriver::pressReturn(text);
            settle();
            if (!stillThere())
                break;
            checkTitle(QStringLiteral("after Return"));
            // Return ("下一项") on the drawn key moves on the same way.
            if (ui::ResponderView* now = ui::Keyboard::firstResponder(); now && now != text
                && !ui::Keyboard::returnKeyFrame().isNull() && field && field->becomeFirstResponder()) {
                ui::TestDriver::tapAt(ui::Keyboard::returnKeyFrame().center());
                settle();
                if (!stillThere())
                    break;
                checkTitle(QStringLiteral("after the drawn return key"));
            }
        }
        // Back to the screen as it was (a test-only reset: the screen may have no way out of editing).
        if (ui::ResponderView* editing = ui::Keyboard::firstResponder())
            editing->resignFirstResponder();
        settle();
    }
    if (ui::ResponderView* editing = ui::Keyboard::firstResponder())
        editing->resignFirstResponder();
    if (ui::TestDriver::currentAlert())
        ui::TestDriver::tapAlertButton(0);
    settle();
    return found;
}

QStringList wheelFaults(ui::ViewController* screen, ui::NavigationController* nav, const std::function<void()>& settle)
{
    QStringList found;
    const QPointer<ui::ViewController> watched(screen);
    QList<QPointer<ui::View>> bars = barsOf(screen, nav);
    if (ui::TabBarController* tabs = screen->tabBarController(); tabs && shown(tabs->tabBar()))
        bars << tabs->tabBar();
    if (bars.isEmpty())
        return found;
    // Every area the wheel turns: lists, scroll and text views, web pages,
    // one inside another too.
    QList<QPointer<ui::View>> areas;
    for (ui::View* v : screen->view()->findChildren<ui::View*>())
        if ((qobject_cast<ui::ScrollView*>(v) || qobject_cast<ui::WebView*>(v)) && shown(v)
            && !visibleRect(v).isEmpty())
            areas << v;
    const QList<QPointer<ui::ResponderView>> fields = editableFields(screen);
    const auto wheelAll = [&](const QString& when) {
        for (const QPointer<ui::View>& area : areas) {
            if (!area || !watched || !shown(area) || ui::TestDriver::currentAlert())
                continue;
            QRectF seen = visibleRect(area);
            if (ui::Keyboard::isVisible())
                seen.setBottom(qMin(seen.bottom(), double(ui::Keyboard::frame().top())));
            if (seen.height() < 4)
                continue;
            const ui::Point over = seen.center();
            const QList<ui::Rect> before = framesOf(bars);
            for (int notches : {-1, -12, 12, 3, -2}) {
                ui::TestDriver::scrollWheel(over, notches);
                settle();
                if (framesOf(bars) != before) {
                    found << QStringLiteral("%1 notches over %2 %3 moved the bars").arg(notches).arg(describe(area), when);
                    break;
                }
            }
        }
    };
    wheelAll(QStringLiteral("with no keyboard"));
    for (const QPointer<ui::ResponderView>& field : fields)
        if (field && shown(field) && ui::TestDriver::tryTap(field) && field->isFirstResponder()) {
            settle();
            wheelAll(QStringLiteral("while %1 edits").arg(describe(field)));
            break;
        }
    if (ui::ResponderView* editing = ui::Keyboard::firstResponder())
        editing->resignFirstResponder();
    settle();
    return found;
}

} // namespace apptest::walk

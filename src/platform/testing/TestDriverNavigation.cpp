// The test driver's reading of the navigation bar: what the bar draws, never
// what a screen's navigation item asks for.
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/navigation/TabBarController.h"
#include "platform/testing/TestDriver.h"

#include <QCoreApplication>

#include <algorithm>

namespace ui {

namespace {

NavigationBar* drawnBar(NavigationController* nav)
{
    if (!nav || !nav->isViewLoaded())
        return nullptr;
    QCoreApplication::sendPostedEvents();
    NavigationBar* bar = nav->navigationBar();
    return TestDriver::isOnScreen(bar) ? bar : nullptr;
}

QString textOf(View* v)
{
    if (auto* b = qobject_cast<Button*>(v))
        return b->accessibleText();
    if (auto* l = qobject_cast<Label*>(v))
        return l->text();
    const QStringList texts = TestDriver::visibleTexts(v);
    if (!texts.isEmpty())
        return texts.join(QLatin1Char(' '));
    for (View* sub : v->subviews())
        if (auto* b = qobject_cast<Button*>(sub); b && TestDriver::isOnScreen(b))
            return b->accessibleText();
    return v->accessibleText();
}

} // namespace

Label* TestDriver::navigationTitleLabel(NavigationController* nav)
{
    NavigationBar* bar = drawnBar(nav);
    if (!bar)
        return nullptr;
    if (View* tv = bar->titleView())
        return isOnScreen(tv) ? qobject_cast<Label*>(tv) : nullptr;
    Label* title = bar->titleLabel();
    return isOnScreen(title) ? title : nullptr;
}

QString TestDriver::navigationTitle(NavigationController* nav)
{
    NavigationBar* bar = drawnBar(nav);
    if (!bar)
        return {};
    if (View* tv = bar->titleView()) {
        if (!isOnScreen(tv))
            return {};
        if (auto* l = qobject_cast<Label*>(tv))
            return l->text();
        return textOf(tv);
    }
    Label* title = bar->titleLabel();
    return isOnScreen(title) ? title->text() : QString();
}

QList<View*> TestDriver::navigationBarButtons(NavigationController* nav)
{
    NavigationBar* bar = drawnBar(nav);
    if (!bar)
        return {};
    QList<View*> out;
    if (Button* back = bar->backButton(); back && isOnScreen(back))
        out << back;
    for (View* v : bar->itemViews())
        if (v != bar->titleView() && isOnScreen(v))
            out << v;
    std::stable_sort(out.begin(), out.end(),
                     [](View* a, View* b) { return screenFrame(a).x() < screenFrame(b).x(); });
    return out;
}

QStringList TestDriver::navigationBarButtonTitles(NavigationController* nav)
{
    QStringList out;
    for (View* v : navigationBarButtons(nav))
        out << textOf(v);
    return out;
}

bool TestDriver::tapNavigationBarButton(NavigationController* nav, const QString& text, Where where)
{
    const QString action = QStringLiteral("tapNavigationBarButton(\"%1\")").arg(text);
    if (!drawnBar(nav))
        return check(where, action, QStringLiteral("the navigation bar is not on screen"));
    for (View* v : navigationBarButtons(nav))
        if (textOf(v) == text) {
            // A custom view that holds its button: the finger lands on the button.
            if (!qobject_cast<Control*>(v))
                for (View* sub : v->subviews())
                    if (auto* c = qobject_cast<Control*>(sub); c && isOnScreen(c))
                        return check(where, action, tapView(c));
            return check(where, action, tapView(v));
        }
    return check(where, action,
                 QStringLiteral("the bar shows \"%1\" with buttons [%2]")
                     .arg(navigationTitle(nav), navigationBarButtonTitles(nav).join(QStringLiteral("] ["))));
}

QString TestDriver::tabBadge(TabBarController* tabs, int index)
{
    if (!tabs || !tabs->isViewLoaded())
        return {};
    QCoreApplication::sendPostedEvents();
    View* button = tabs->tabBar()->itemView(index);
    ViewController* screen = tabs->viewControllers().value(index);
    if (!button || !screen || !isOnScreen(button))
        return {};
    // The tab's button reads its title, then the badge it paints in brackets.
    const QString text = button->accessibleText();
    const QString title = screen->tabBarItem()->title();
    if (!text.startsWith(title + QStringLiteral(" (")) || !text.endsWith(QLatin1Char(')')))
        return {};
    return text.mid(title.size() + 2).chopped(1);
}

} // namespace ui

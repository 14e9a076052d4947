// The test driver's reading of the navigation bar: what the bar draws, never
// what a screen's navigation item asks for.
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/navigation/TabBarController.h"
#include "platform/testing/TestDriver.h"

#include <QCoreApplication>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTextItem>
#include <QWidget>

#include <climits>

#include <algorithm>

namespace ui {

namespace {

// Posted events are delivered before the bar is read, so work still queued for the widgets, such
// as a layout request, counts as done. Null covers a null controller, a view not yet loaded and a
// bar off screen; the callers turn it into their own empty result.
NavigationBar* drawnBar(NavigationController* nav)
{
    if (!nav || !nav->isViewLoaded())
        return nullptr;
    QCoreApplication::sendPostedEvents();
    NavigationBar* bar = nav->navigationBar();
    return TestDriver::isOnScreen(bar) ? bar : nullptr;
}

// Goes from the most exact source to the vaguest: a button's or label's own text, then the texts
// visible inside the view, then a button within it, then the view's accessible text. `v` must not
// be null.
QString textOf(View* v)
{
    if (auto* b = qobject_cast<Button*>(v))
        return b->accessibleText();
    if (auto* l = qobject_cast<Label*>(v))
        return l->text();
    const QStringList texts = TestDriver::visibleTexts(v);
    if (!texts.isEmpty())
        return texts.join(QLatin1Char(' '));
    // Reached when nothing inside shows text, as with an icon button in a plain container. Direct
    // subviews alone are searched, and the first button on screen decides.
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
    // A title view takes the place of the title label even when it is off screen or no Label: the
    // result is then null, with no fall back to titleLabel().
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
        // A title view that is not a Label still has a readable title here, though
        // navigationTitleLabel() returns null for it.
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
    // The title view is left out because it may be among the item views and is not a button.
    for (View* v : bar->itemViews())
        if (v != bar->titleView() && isOnScreen(v))
            out << v;
    // Orders by screen position: a back button at x 8 and items at 300 and 260 come out as 8, 260,
    // 300. The sort is stable, so views at the same x keep the order in which they were added,
    // back button first.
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
    // Asked separately because navigationBarButtons() gives an empty list both for a bar off
    // screen and for a bar without buttons, and the two need different messages.
    if (!drawnBar(nav))
        return check(where, action, QStringLiteral("the navigation bar is not on screen"));
    // The match is exact, and of several buttons with the same text the leftmost is tapped.
    for (View* v : navigationBarButtons(nav))
        if (textOf(v) == text) {
            // A custom view that holds its button: the finger lands on the button.
            if (!qobject_cast<Control*>(v))
                for (View* sub : v->subviews())
                    if (auto* c = qobject_cast<Control*>(sub); c && isOnScreen(c))
                        return check(where, action, tapView(c));
            return check(where, action, tapView(v));
        }
    // The two-argument arg() fills both markers in one pass, so a title that itself contains "%2"
    // is reported unchanged.
    return check(where, action,
                 QStringLiteral("the bar shows \"%1\" with buttons [%2]")
                     .arg(navigationTitle(nav), navigationBarButtonTitles(nav).join(QStringLiteral("] ["))));
}

namespace {

//! A paint device that keeps the texts painted on it, with where and in what
//! colour, and paints nothing: what a view draws, read off its painting.
class TextRecorder : public QPaintDevice {
public:
    struct Text {
        QString text;
        QPointF at;
        QColor color;
    };
    explicit TextRecorder(const QSize& size) : size_(size), engine_(this) {}
    QPaintEngine* paintEngine() const override { return &engine_; }
    QList<Text> texts;

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return size_.width();
        case PdmHeight: return size_.height();
        // Millimetres at 96 dots per inch, in whole numbers: 25.4 / 96 equals 254 / 960, so 96
        // pixels give 25. This has to agree with the dpi values below.
        case PdmWidthMM: return size_.width() * 254 / 960;
        case PdmHeightMM: return size_.height() * 254 / 960;
        case PdmNumColors: return INT_MAX;
        case PdmDepth: return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        default: return QPaintDevice::metric(m);
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        // Claiming all features keeps the painter from emulating any of them itself.
        explicit Engine(TextRecorder* owner) : QPaintEngine(AllFeatures), owner_(owner) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawTextItem(const QPointF& p, const QTextItem& item) override
        {
            // The point is kept in transformed coordinates: text drawn at (2, 8) after a
            // translation by (10, 5) is stored as (12, 13). Pen and transform are read from the
            // painter at this moment, which is why updateState() can stay empty.
            const QTransform t = painter() ? painter()->transform() : QTransform();
            owner_->texts << Text{item.text(), t.map(p), painter() ? painter()->pen().color() : QColor()};
        }
        Type type() const override { return User; }

    private:
        TextRecorder* owner_;
    };
    QSize size_;
    // Mutable because paintEngine() is const but must hand out a non-const engine.
    mutable Engine engine_;
};

} // namespace

// Renders the tab's button into a TextRecorder and picks the badge out of the recorded texts. An
// empty result stands for no badge, a covered badge and a tab that can't be read alike.
QString TestDriver::tabBadge(TabBarController* tabs, int index)
{
    if (!tabs || !tabs->isViewLoaded())
        return {};
    QCoreApplication::sendPostedEvents();
    View* button = tabs->tabBar()->itemView(index);
    ViewController* screen = tabs->viewControllers().value(index);
    if (!button || !screen || !isOnScreen(button))
        return {};
    // The badge as the tab's button paints it: the white text at its top
    // right, above the title, on the red badge; and where it is painted,
    // nothing may lie over it.
    TextRecorder painted(button->size());
    button->render(&painted, QPoint(), QRegion(), QWidget::DrawChildren);
    const QString title = screen->tabBarItem()->title();
    for (const TextRecorder::Text& t : painted.texts) {
        // The height test uses the text's baseline: in a button 48 high, a baseline at 14 passes
        // and one at 40 is skipped.
        if (t.text.isEmpty() || t.text == title || t.color != QColor(Qt::white) || t.at.y() > button->height() / 2.0)
            continue;
        // The recorded point lies on the baseline, so the probe moves up 4 pixels to land within
        // the text rather than under it.
        const QPoint at = button->mapTo(button->window(), t.at.toPoint()) - QPoint(0, 4);
        QWidget* top = button->window()->childAt(at);
        // The topmost widget there may be a child of the button, so its parents are climbed until
        // the button turns up. If it never does, something else covers the badge and the answer is
        // empty, without trying later texts.
        for (QWidget* w = top; w; w = w->parentWidget())
            if (w == button)
                return t.text;
        return {};
    }
    return {};
}

} // namespace ui

// The reading rules over every screen of the walk: what a reader hears on
// the accessibility bus against what the phone draws. Where a view is drawn
// and uncovered is found here from the views as painted (the last view
// painted at a point is what a person sees there), not from the kit's own
// rules of what a reader hears.
#include "WalkReading.h"
#include "WalkSupport.h"

#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/images/Image.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/navigation/TabBarController.h"

#include <QAccessible>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

#include <functional>

namespace apptest::walk {

namespace {

//! The base names of every picture the app can name ("back" for "back@2x.png").
const QSet<QString>& pictureBaseNames()
{
    static const QSet<QString> names = [] {
        QSet<QString> out;
        for (const QString& root : ui::Image::searchPaths()) {
            QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext()) {
                QString base = QFileInfo(it.next()).completeBaseName();
                if (base.endsWith(QLatin1String("@2x")))
                    base.chop(3);
                if (!base.isEmpty())
                    out.insert(base);
            }
        }
        return out;
    }();
    return names;
}

QRectF onPhone(const QWidget* w)
{
    return QRectF(QPointF(w->mapTo(&ui::PhoneWindow::shared(), QPoint(0, 0))), QSizeF(w->size()));
}

//! Whether `w` paints anything of its own: a filled background, a text, a
//! picture, a button; a view that is no kit view (an editor, a page) does.
bool paints(const QWidget* w)
{
    auto* v = qobject_cast<const ui::View*>(w);
    if (!v)
        return true;
    if (v->backgroundColor().alpha() > 0)
        return true;
    if (auto* l = qobject_cast<const ui::Label*>(v))
        return !l->text().isEmpty();
    if (auto* image = qobject_cast<const ui::ImageView*>(v))
        return !image->image().isNull();
    if (auto* b = qobject_cast<const ui::Button*>(v))
        return !b->currentTitle().isEmpty() || !b->currentImage().isNull()
               || !b->backgroundImageForState(b->state()).isNull();
    // A view that draws by hand (the status bar's clock, a text view of a screen's own).
    return v->subviews().isEmpty() && v->metaObject() != &ui::View::staticMetaObject;
}

//! The drawn views of the phone in the order they are painted: each view
//! before its subviews, subviews bottom to top. Hidden and faded-out views
//! (and what they hold) are not drawn.
struct Painted {
    const QWidget* widget;
    QRectF seen; //!< cut by the views around it and the screen
};

QList<Painted> paintOrder()
{
    QList<Painted> out;
    const QRectF screen = onPhone(&ui::PhoneWindow::shared());
    std::function<void(const QWidget*, QRectF)> walk = [&](const QWidget* w, QRectF clip) {
        if (w->isHidden())
            return;
        if (auto* v = qobject_cast<const ui::View*>(w); v && v->alpha() < 0.01)
            return;
        const QRectF seen = onPhone(w) & clip;
        out.append({w, seen});
        for (const QObject* c : w->children())
            if (auto* child = qobject_cast<const QWidget*>(c); child && !child->isWindow())
                walk(child, seen);
    };
    for (const QObject* c : ui::PhoneWindow::shared().children())
        if (auto* child = qobject_cast<const QWidget*>(c))
            walk(child, screen);
    return out;
}

bool within(const QWidget* w, const QWidget* ancestor)
{
    for (const QWidget* p = w; p; p = p->parentWidget())
        if (p == ancestor)
            return true;
    return false;
}

//! The part of `w` a person sees: sample points of its seen rectangle where
//! nothing painted after it (and its subviews) covers it. Empty when none.
class Sight {
public:
    Sight() : painted_(paintOrder()) {}

    bool uncovered(const QWidget* w) const { return firstUncoveredRow(w) >= 0; }

    //! The top of the part of `w` a person sees: below what covers its top
    //! (a picture under a bar of its screen's own is seen from the bar down).
    double seenTop(const QWidget* w) const
    {
        const qsizetype row = firstUncoveredRow(w);
        const QRectF seen = seenRect(w);
        return row < 0 ? visibleRect(w).top() : seen.top() + seen.height() * row / kSteps;
    }

private:
    static constexpr int kSteps = 12;

    qsizetype painted(const QWidget* w) const
    {
        for (qsizetype i = 0; i < painted_.size(); ++i)
            if (painted_[i].widget == w)
                return i;
        return -1;
    }
    QRectF seenRect(const QWidget* w) const
    {
        const qsizetype i = painted(w);
        return i < 0 ? QRectF() : painted_[i].seen;
    }
    //! The first row of sample points, from the top, where some point of `w`
    //! shows; -1 when none does (or `w` is not drawn).
    qsizetype firstUncoveredRow(const QWidget* w) const
    {
        const qsizetype first = painted(w);
        if (first < 0)
            return -1; // not drawn
        const QRectF seen = painted_[first].seen;
        if (seen.width() < 0.5 || seen.height() < 0.5)
            return -1;
        qsizetype last = first;
        while (last + 1 < painted_.size() && within(painted_[last + 1].widget, w))
            ++last;
        for (int j = 0; j < kSteps; ++j)
            for (int i = 0; i < kSteps; ++i) {
                const QPointF p(seen.left() + seen.width() * (i + 0.5) / kSteps,
                                seen.top() + seen.height() * (j + 0.5) / kSteps);
                bool covered = false;
                for (qsizetype k = last + 1; k < painted_.size() && !covered; ++k)
                    covered = painted_[k].seen.contains(p) && paints(painted_[k].widget);
                if (!covered)
                    return j;
            }
        return -1;
    }

    QList<Painted> painted_;
};

//! Where a node is read: the status bar, the navigation bar, the content,
//! the tab bar, the keyboard.
int region(const QWidget* w)
{
    for (const QWidget* p = w; p; p = p->parentWidget()) {
        if (qobject_cast<const ui::StatusBar*>(p))
            return 0;
        if (qobject_cast<const ui::NavigationBar*>(p))
            return 1;
        if (qobject_cast<const ui::TabBar*>(p))
            return 3;
        if (p == ui::PhoneWindow::shared().keyboardHost())
            return 4;
    }
    return 2;
}

struct Heard {
    QString name;
    QAccessible::Role role;
    const QWidget* widget; //!< null for a node that is no widget
    int children;
};

QList<Heard> heard()
{
    QList<Heard> out;
    std::function<void(QAccessibleInterface*, int)> walk = [&](QAccessibleInterface* node, int depth) {
        if (!node || node->state().invisible || depth > 64)
            return;
        out.append({node->text(QAccessible::Name), node->role(), qobject_cast<const QWidget*>(node->object()),
                    node->childCount()});
        for (int i = 0; i < node->childCount(); ++i)
            walk(node->child(i), depth + 1);
    };
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&ui::PhoneWindow::shared());
    for (int i = 0; root && i < root->childCount(); ++i)
        walk(root->child(i), 0);
    return out;
}

QString quoted(const QString& text) { return u'"' + text.left(30) + u'"'; }

} // namespace

QStringList readingFaults()
{
    ui::PhoneWindow::shared().show(); // the bus lists what is on screen
    QStringList faults;
    const QList<Heard> nodes = heard();
    const Sight sight;
    QStringList names;
    const Heard* before = nullptr;
    for (const Heard& n : nodes) {
        names << n.name;
        if (!n.name.isEmpty() && pictureBaseNames().contains(n.name.trimmed()))
            faults << QStringLiteral("picture name: ") + quoted(n.name);
        // (A cell that holds its controls or fields may read only through them.)
        if ((n.role == QAccessible::Button || n.role == QAccessible::PushButton
             || (n.role == QAccessible::Cell && n.children == 0))
            && n.name.trimmed().isEmpty())
            faults << QStringLiteral("nameless button: ") + (n.widget ? describe(n.widget) : QStringLiteral("a node"));
        if (!n.widget)
            continue;
        if (!n.name.isEmpty() && !sight.uncovered(n.widget))
            faults << QStringLiteral("not in sight: ") + quoted(n.name) + u' ' + describe(n.widget);
        if (n.name.isEmpty())
            continue;
        // The drawn order: regions in turn; in the content, a node starts
        // no higher than the one before it, unless it stands to its right.
        if (before && !within(n.widget, before->widget)) {
            const int r = region(n.widget), rb = region(before->widget);
            const QRectF a = visibleRect(before->widget), b = visibleRect(n.widget);
            if (r < rb)
                faults << QStringLiteral("order: ") + quoted(n.name) + QStringLiteral(" of an earlier bar after ")
                              + quoted(before->name);
            else if (r == rb && r == 2 && sight.seenTop(n.widget) < sight.seenTop(before->widget) - 0.5
                     && b.left() < a.right() - 0.5)
                faults << QStringLiteral("order: ") + quoted(n.name) + QStringLiteral(" read after ") + quoted(before->name)
                              + QStringLiteral(", which is drawn below it");
        }
        before = &n;
    }
    // Every text a label draws in sight is heard.
    const QString all = names.join(u'\n');
    for (ui::Label* l : ui::PhoneWindow::shared().findChildren<ui::Label*>()) {
        const QString text = l->text().trimmed();
        if (text.isEmpty() || !shown(l) || !sight.uncovered(l))
            continue;
        if (!all.contains(text))
            faults << QStringLiteral("drawn, not heard: ") + describe(l);
    }
    return faults;
}

} // namespace apptest::walk

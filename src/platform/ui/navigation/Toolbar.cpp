/*
 * Lays out bar button items from left to right in a strip with a thin line on top. setItems()
 * keeps guarded pointers to the items, and rebuild() makes one entry in views_ for each entry in
 * items_, null for spaces and deleted items, so both lists share their indexes. layoutSubviews()
 * relies on that to place the views and share out the spare width. A changed or deleted item leads
 * back to rebuild().
 */
#include "platform/ui/navigation/Toolbar.h"

#include "platform/ui/navigation/BarItemView_p.h"
#include "platform/ui/navigation/BarItemLabel.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/screens/NavigationItem.h"

#include <QPainter>

namespace ui {

namespace {
constexpr const char* kBarItemLabel = "ui_barItemLabel";
} // namespace

// Stores the label as a property on the item; makeBarItemButton() reads it when it builds the
// button.
void setBarItemAccessibilityLabel(BarButtonItem* item, const QString& label)
{
    if (item)
        item->setProperty(kBarItemLabel, label);
}

Button* makeBarItemButton(BarButtonItem* item, View* parent, const QColor& tint, double height)
{
    auto* b = new Button(Rect(), parent, ButtonType::System);
    b->setTintColor(item->tintColor.isValid() ? item->tintColor : tint);
    b->titleLabel()->setFont(item->style == BarButtonStyle::Done ? Font::boldSystemFont(16) : Font::systemFont(16));
    if (!item->imageName().isEmpty())
        b->setImageNamed(item->imageName());
    b->setTitle(item->title());
    b->setAccessibilityLabel(item->property(kBarItemLabel).toString());
    b->setEnabled(item->isEnabled());
    b->setTag(item->tag);
    // The button does not own the item, so a tap after the item's deletion must find a null
    // pointer and do nothing.
    QPointer<BarButtonItem> it(item);
    b->addAction(ControlEvent::TouchUpInside, [it] {
        if (it)
            it->trigger();
    });
    const Size s = b->sizeThatFits({});
    // Adds 4 points to the fitting width and keeps at least 30 to tap on: 20 becomes 30, 50
    // becomes 54.
    b->setFrame(Rect(0, 0, qMax(s.width() + 4, 30.0), height));
    return b;
}

Toolbar::Toolbar(const Rect& frame, QWidget* parent) : View(frame, parent) {}

QList<BarButtonItem*> Toolbar::items() const
{
    QList<BarButtonItem*> out;
    for (const auto& i : items_)
        if (i)
            out << i.data();
    return out;
}

void Toolbar::setItems(const QList<BarButtonItem*>& items, bool)
{
    // Items dropped from the bar may live on, and their changes must no longer rebuild it.
    for (const auto& old : items_)
        if (old)
            disconnect(old, nullptr, this, nullptr);
    items_.clear();
    for (BarButtonItem* i : items) {
        if (!i)
            continue;
        items_ << i;
        // UniqueConnection keeps an item that is listed twice from causing two rebuilds per
        // change.
        connect(i, &BarButtonItem::changed, this, &Toolbar::rebuild, Qt::UniqueConnection);
        // Queued, so the rebuild runs after the item's destructor has finished, when its QPointer
        // is null.
        connect(i, &QObject::destroyed, this, &Toolbar::rebuild, Qt::QueuedConnection);
    }
    rebuild();
}

void Toolbar::setBarTintColor(const QColor& color)
{
    barTint_ = color;
    update();
}

void Toolbar::setItemTintColor(const QColor& color)
{
    itemTint_ = color;
    rebuild();
}

QColor Toolbar::itemTintColor() const { return itemTint_.isValid() ? itemTint_ : Colors::tint(); }

void Toolbar::rebuild()
{
    for (View* v : views_)
        if (v && !borrowed_.contains(v)) {
            v->setHidden(true);
            v->deleteLater();
        }
    // Custom views belong to their items, so they are taken out and not deleted. One that has
    // since moved to another parent is left there.
    for (const auto& v : borrowed_)
        if (v && v->parentWidget() == this)
            v->removeFromSuperview();
    views_.clear();
    borrowed_.clear();
    for (const auto& item : items_) {
        if (!item || item->isSpace()) {
            // The null entry keeps views_ in step with items_.
            views_ << nullptr;
            continue;
        }
        if (View* custom = item->customView()) {
            addSubview(custom);
            custom->setHidden(false);
            borrowed_ << custom;
            views_ << custom;
            continue;
        }
        views_ << makeBarItemButton(item, this, itemTintColor(), kHeight);
    }
    layoutSubviews();
    update();
}

void Toolbar::layoutSubviews()
{
    // Room left after the items and fixed spaces goes to the flexible spaces.
    double used = 0;
    int flexible = 0, gaps = 0;
    for (int i = 0; i < items_.size(); ++i) {
        BarButtonItem* item = items_[i];
        if (!item)
            continue;
        if (item->systemItem() == BarButtonSystemItem::FlexibleSpace && item->isSpace()) {
            ++flexible;
            continue;
        }
        used += item->isSpace() ? item->width : (views_.value(i) ? views_[i]->width() : 0);
        if (!item->isSpace())
            ++gaps;
    }
    // Two items 50 wide with a flexible space between them in 320 points: 320 - 24 - 100 - 8
    // leaves 188 for the space. The second item then starts at 12 + 50 + 188 + 8 = 258 and ends at
    // 308, the right margin.
    const double room = width() - 2 * kEdgeMargin - used - qMax(0, gaps - 1) * kItemSpacing;
    // When the items need more than the width, flexible spaces shrink to zero and never pull items
    // back over each other.
    const double flex = flexible ? qMax(0.0, room / flexible) : 0;
    double x = kEdgeMargin;
    bool first = true;
    for (int i = 0; i < items_.size(); ++i) {
        BarButtonItem* item = items_[i];
        if (!item)
            continue;
        if (item->isSpace()) {
            x += item->systemItem() == BarButtonSystemItem::FlexibleSpace ? flex : item->width;
            continue;
        }
        View* v = views_.value(i);
        if (!v)
            continue;
        // Spacing goes between views only, which matches the gaps - 1 counted above.
        if (!first)
            x += kItemSpacing;
        first = false;
        // Views taller than 44 are cut to that height; lower ones keep theirs and are centred.
        const double h = qMin(v->height(), kHeight);
        v->setFrame(Rect(x, (height() - h) / 2, v->width(), h));
        x += v->width();
    }
}

void Toolbar::paintContent(QPainter& p)
{
    p.fillRect(rect(), barTint_);
    p.fillRect(QRectF(0, 0, width(), 0.5), QColor(0, 0, 0, 76));
}

} // namespace ui

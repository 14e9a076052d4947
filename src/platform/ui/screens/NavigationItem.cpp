/*
 * Holds what navigation and tab bars display as plain objects that announce changes. Setters store
 * the value and emit changed(), even when the value is the same, so a listener can simply read
 * everything again. A navigation item adopts the bar buttons given to it and passes their
 * changed() on as its own, so listening to the navigation item is enough to hear about its
 * buttons.
 */
#include "platform/ui/screens/NavigationItem.h"

namespace ui {

BarButtonItem::BarButtonItem(const QString& title, std::function<void()> action, QObject* parent)
    : QObject(parent), title_(title), action_(std::move(action))
{
}

// Deletes the custom view only if it has no parent or sits directly in a navigation bar. Under any
// other parent the view is left to that parent.
BarButtonItem::~BarButtonItem()
{
    if (custom_ && (!custom_->parentWidget() || custom_->parentWidget()->inherits("ui::NavigationBar")))
        delete custom_.data();
}

BarButtonItem* BarButtonItem::withImage(const QString& imageName, std::function<void()> action)
{
    auto* item = new BarButtonItem(QString(), std::move(action));
    item->image_ = imageName;
    return item;
}

BarButtonItem* BarButtonItem::withCustomView(View* view)
{
    auto* item = new BarButtonItem();
    item->custom_ = view;
    return item;
}

BarButtonItem* BarButtonItem::withSystemItem(BarButtonSystemItem system, std::function<void()> action)
{
    // Indexed by the enum's numeric value, so the entries must stay in the enum's order and cover
    // each of its values; value 4, for example, gives "+". The two spaces have no title.
    static const char* titles[] = {"完成", "取消", "编辑", "存储", "+", "", "", "刷新", "分享"};
    auto* item = new BarButtonItem(QString::fromUtf8(titles[int(system)]), std::move(action));
    item->system_ = system;
    item->space_ = system == BarButtonSystemItem::FlexibleSpace || system == BarButtonSystemItem::FixedSpace;
    return item;
}

void BarButtonItem::setTitle(const QString& title)
{
    title_ = title;
    emit changed();
}

void BarButtonItem::setImageName(const QString& name)
{
    image_ = name;
    emit changed();
}

void BarButtonItem::setCustomView(View* view)
{
    custom_ = view;
    emit changed();
}

void BarButtonItem::setEnabled(bool enabled)
{
    enabled_ = enabled;
    emit changed();
}

void BarButtonItem::trigger()
{
    if (enabled_ && action_) {
        // Runs a copy, so the action may delete this item or cause its own replacement. A disabled
        // item, or one without an action, does nothing.
        auto action = action_;
        action();
    }
}

NavigationItem::NavigationItem(QObject* parent) : QObject(parent) {}

void NavigationItem::setTitle(const QString& title)
{
    title_ = title;
    emit changed();
}

void NavigationItem::setTitleView(View* view)
{
    titleView_ = view;
    emit changed();
}

// Takes ownership only of items without a parent; one owned elsewhere keeps its owner. The unique
// connection keeps an item that is set again from being announced twice per change. Null is
// ignored.
void NavigationItem::adopt(BarButtonItem* item)
{
    if (item && !item->parent())
        item->setParent(this);
    if (item)
        connect(item, &BarButtonItem::changed, this, &NavigationItem::changed, Qt::UniqueConnection);
}

void NavigationItem::setLeftBarButtonItem(BarButtonItem* item)
{
    // Null becomes an empty list, which clears this side.
    setLeftBarButtonItems(item ? QList<BarButtonItem*>{item} : QList<BarButtonItem*>{});
}

void NavigationItem::setRightBarButtonItem(BarButtonItem* item)
{
    setRightBarButtonItems(item ? QList<BarButtonItem*>{item} : QList<BarButtonItem*>{});
}

void NavigationItem::setLeftBarButtonItems(const QList<BarButtonItem*>& items)
{
    // Only the list is emptied: earlier items are not deleted, and adopted ones live on as
    // children of this object. The signal comes once at the end, so listeners see the complete new
    // list.
    left_.clear();
    for (auto* i : items) {
        adopt(i);
        left_ << i;
    }
    emit changed();
}

void NavigationItem::setRightBarButtonItems(const QList<BarButtonItem*>& items)
{
    right_.clear();
    for (auto* i : items) {
        adopt(i);
        right_ << i;
    }
    emit changed();
}

// Leaves out null entries, so the result can be shorter than the list that was set.
QList<BarButtonItem*> NavigationItem::leftBarButtonItems() const
{
    QList<BarButtonItem*> out;
    for (const auto& i : left_)
        if (i)
            out << i.data();
    return out;
}

QList<BarButtonItem*> NavigationItem::rightBarButtonItems() const
{
    QList<BarButtonItem*> out;
    for (const auto& i : right_)
        if (i)
            out << i.data();
    return out;
}

void NavigationItem::setBackBarButtonItem(BarButtonItem* item)
{
    // Adopting accepts null, so passing null simply clears the back item.
    adopt(item);
    back_ = item;
    emit changed();
}

void NavigationItem::setHidesBackButton(bool hides)
{
    hidesBack_ = hides;
    emit changed();
}

// Fills the fields directly and emits nothing, unlike the setters below, as nobody can be
// connected yet.
TabBarItem::TabBarItem(const QString& title, const QString& imageName, int tag, QObject* parent)
    : QObject(parent), title_(title), image_(imageName), tag_(tag)
{
}

void TabBarItem::setTitle(const QString& title)
{
    title_ = title;
    emit changed();
}
void TabBarItem::setImageName(const QString& name)
{
    image_ = name;
    emit changed();
}
void TabBarItem::setSelectedImageName(const QString& name)
{
    selectedImage_ = name;
    emit changed();
}
void TabBarItem::setBadgeValue(const QString& value)
{
    badge_ = value;
    emit changed();
}
void TabBarItem::setEnabled(bool enabled)
{
    enabled_ = enabled;
    emit changed();
}

} // namespace ui

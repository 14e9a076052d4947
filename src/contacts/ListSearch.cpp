/*
 * Ties a search bar, its results table and the realtime search together for a list screen. A
 * change of text passes the items from source and the typed text to the search; the results come
 * back through a callback, are stored on the display controller, and the table is reloaded from
 * that store. The screen supplies items, rows and the action for a pick through function members,
 * which searchGroups fills in for groups.
 */
#include "contacts/ListSearch.h"

#include "foundation/cells/BaseTableViewCell.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/screens/ViewController.h"

namespace contacts {

ListSearch::ListSearch(ui::ViewController* screen, const ui::Rect& barFrame, const QString& placeholder)
    : QObject(screen)
{
    bar_ = new TSSearchBar(barFrame);
    bar_->setPlaceholder(placeholder);
    bar_->setBackgroundColor(QColor::fromRgbF(0.747, 0.756, 0.751));
    controller_ = new TSSearchDisplayController(bar_, screen);
    // Owned by this object, because the row handlers set below live on the controller and capture
    // a bare this.
    controller_->setParent(this);
    controller_->searchResultsTableView()->setSeparatorStyle(ui::CellSeparatorStyle::None);
    controller_->heightForRowAtIndexPathCompletion = [](ui::TableView&, const ui::IndexPath&) { return 50.0; };
    controller_->cellForRowAtIndexPathCompletion = [this](ui::TableView& t, const ui::IndexPath& ip) {
        // QList::value gives an invalid QVariant for a row past the end, so cell must cope with
        // one.
        const QVariant item = controller_->resultsSource.value(ip.row);
        ui::TableViewCell* c = cell ? cell(t, item, ip.row) : nullptr;
        return c ? c : new ui::TableViewCell(ui::CellStyle::Default);
    };
    controller_->didSelectRowAtIndexPathCompletion = [this](ui::TableView& t, const ui::IndexPath& ip) {
        t.deselectRow(ip, true);
        const QVariant item = controller_->resultsSource.value(ip.row);
        if (bar_)
            bar_->endEditing(true);
        if (picked)
            picked(item);
    };
    bar_->textDidChange = [this](const QString& text) { search(text); };
    bar_->searchButtonClicked = [this] {
        if (bar_)
            bar_->endEditing(true);
    };
    // Assigning a new handler replaces the one already on the bar, so that one is copied first and
    // run last.
    auto hide = bar_->cancelButtonClicked;
    bar_->cancelButtonClicked = [this, hide] {
        if (bar_) {
            bar_->setText(QString());
            bar_->endEditing(true);
        }
        RealtimeSearchUtil::currentUtil().realtimeSearchStop();
        if (hide)
            hide();
    };
}

ListSearch::~ListSearch()
{
    RealtimeSearchUtil::currentUtil().realtimeSearchStop();
    // A bar with a parent is left for that parent to delete. One never placed in a view has no
    // other owner, and one already destroyed reads as null here.
    if (bar_ && !bar_->parent())
        delete bar_.data();
}

void ListSearch::search(const QString& text)
{
    const QVariantList items = source ? source() : QVariantList();
    // The results may arrive after this object is gone, so the callback holds a QPointer and not
    // this.
    QPointer<ListSearch> self(this);
    RealtimeSearchUtil::currentUtil().realtimeSearchOnMainQueue(items, text, selector,
                                                                [self](const QVariantList& results) {
                                                                    if (!self)
                                                                        return;
                                                                    // Stored before the reload, since the row handlers
                                                                    // read their items from resultsSource.
                                                                    self->controller_->resultsSource = results;
                                                                    self->controller_->searchResultsTableView()->reloadData();
                                                                });
}

void searchGroups(ListSearch& search, std::function<QList<platform::im::Group>()> groups,
                  std::function<QString(const platform::im::Group&)> image,
                  std::function<void(const platform::im::Group&)> picked)
{
    // Results hold the groups themselves, not their places in a list that
    // may change while they show.
    search.source = [groups] {
        QVariantList items;
        for (const platform::im::Group& g : groups())
            items << QVariant::fromValue(g);
        return items;
    };
    search.selector = [](const QVariant& item) { return item.value<platform::im::Group>().groupSubject; };
    search.cell = [image](ui::TableView& t, const QVariant& item, int) {
        auto* cell = static_cast<BaseTableViewCell*>(t.dequeueReusableCell(QStringLiteral("ContactListCell")));
        if (!cell)
            cell = new BaseTableViewCell(ui::CellStyle::Default, QStringLiteral("ContactListCell"));
        const auto g = item.value<platform::im::Group>();
        cell->imageView()->setImageNamed(image(g));
        cell->textLabel()->setText(g.groupSubject);
        return cell;
    };
    // groups, image and picked are called without a check, so the caller must set them; an empty
    // std::function throws when called.
    search.picked = [picked](const QVariant& item) { picked(item.value<platform::im::Group>()); };
}

} // namespace contacts

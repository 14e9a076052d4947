/*
 * Shows the chat client's blocked users in a table grouped by pinyin initial, and unblocks the
 * user whose row is deleted. Names are pulled by the refresh header or pushed through
 * didUpdateBlockedList; either way they pass through sortDataArray, which also sets the section
 * titles the table callbacks read. sectionTitles_ and dataSource_ therefore share their indexes. A
 * deleted row stays, greyed through unblocking_, until the client reports success or failure.
 */
#include "shell/BlackListViewController.h"

#include "foundation/ChineseToPinyin.h"
#include "foundation/IndexedCollation.h"
#include "foundation/cells/BaseTableViewCell.h"
#include "platform/core/Log.h"
#include "platform/core/Strings.h"
#include "platform/services/im/ImClient.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/lists/RefreshControl.h"
#include "shell/SessionBridge.h"

#include <algorithm>

namespace shell {

namespace {
// Reduces a name to one capital letter: a pinyin of "zhang" gives Z. An empty pinyin gives the
// null QChar, which sortDataArray tests for before it asks the collation.
QChar sortKey(const QString& name)
{
    const QString pinyin = ChineseToPinyin::pinyinFromChineseString(name);
    return pinyin.isEmpty() ? QChar() : pinyin.at(0).toUpper();
}
} // namespace

BlackListViewController::BlackListViewController() = default;

// Pairs with addDelegate in viewDidLoad: the shared client must not go on calling a controller
// that no longer exists.
BlackListViewController::~BlackListViewController() { platform::im::Client::shared().removeDelegate(this); }

void BlackListViewController::viewDidLoad()
{
    ViewController::viewDidLoad();
    setTitle(platform::Strings::localized(QStringLiteral("friend.black")));
    tableView_ = new ui::TableView(ui::Rect(0, 0, view()->width(), view()->height()), ui::TableViewStyle::Plain, view());
    tableView_->setSeparatorStyle(ui::CellSeparatorStyle::None);
    tableView_->setBackgroundColor(Qt::white);
    tableView_->setAutoresizesHeight(true);
    tableView_->setDataSource(this);
    tableView_->setDelegate(this);
    tableView_->setTableFooterView(new ui::View(ui::Rect(0, 0, 0, 0)));
    platform::im::Client::shared().addDelegate(this);
    refresh_ = new ui::RefreshHeader(tableView_);
    // The handler has to be in place before beginRefreshing below. reloadDataSource works
    // synchronously, so the header can be closed right after it.
    refresh_->onRefresh = [this] {
        reloadDataSource();
        refresh_->endRefreshing();
    };
    refresh_->beginRefreshing();
}

// Has a side effect: sectionTitles_ is replaced, so the result belongs in dataSource_, or titles
// and rows drift apart.
QList<QStringList> BlackListViewController::sortDataArray(const QStringList& names)
{
    const IndexedCollation collation = IndexedCollation::currentCollation();
    sectionTitles_ = collation.sectionTitles();
    QList<QStringList> sections(sectionTitles_.size() + 1);
    // -1 when the collation has no "#"; stray names then land in the extra last section, whose
    // index is sectionTitles_.size(). That slot keeps the append below within bounds.
    const int hash = int(sectionTitles_.indexOf(QStringLiteral("#")));
    for (const QString& name : names) {
        const QChar key = sortKey(name);
        int section = key.isNull() ? hash : collation.sectionForString(QString(key));
        // A name without pinyin, or a section the collation does not have, goes under "#".
        if (section < 0 || section >= sectionTitles_.size())
            section = hash >= 0 ? hash : int(sectionTitles_.size());
        sections[section].append(name);
    }
    // Only the initial is compared and the sort is stable, so names with the same initial keep the
    // order the client gave them.
    for (QStringList& section : sections)
        std::stable_sort(section.begin(), section.end(), [](const QString& a, const QString& b) {
            return QString(sortKey(a)).compare(QString(sortKey(b)), Qt::CaseInsensitive) < 0;
        });
    return sections;
}

void BlackListViewController::reloadDataSource()
{
    dataSource_.clear();
    dataSource_ = sortDataArray(platform::im::Client::shared().blockedList());
    if (tableView_)
        tableView_->reloadData();
}

// Walks backwards because removeAt shifts the later entries down. With a and b pending and a list
// that still holds b, a is dropped and b stays grey.
void BlackListViewController::didUpdateBlockedList(const QStringList& blockedList)
{
    // The service confirmed a change: the list shows what it keeps now.
    for (qsizetype i = unblocking_.size() - 1; i >= 0; --i)
        if (!blockedList.contains(unblocking_.at(i)))
            unblocking_.removeAt(i);
    dataSource_ = sortDataArray(blockedList);
    if (tableView_)
        tableView_->reloadData();
}

// removeAll returns how many entries went: 0 means this screen was not waiting for that name, and
// the failure is ignored without a message.
void BlackListViewController::didFailToUnblockBuddy(const QString& username, const platform::im::Error& error)
{
    // Still blocked: the row is the user's to try again.
    if (!unblocking_.removeAll(username))
        return;
    platform::log(QStringLiteral("unblocking %1 failed: %2").arg(username, error.description));
    bridge::showContent(QStringLiteral("操作失败"));
    if (tableView_)
        tableView_->reloadData();
}

int BlackListViewController::numberOfRows(ui::TableView&, int section)
{
    return section >= 0 && section < dataSource_.size() ? int(dataSource_.at(section).size()) : 0;
}

ui::TableViewCell* BlackListViewController::cellForRow(ui::TableView& table, const ui::IndexPath& ip)
{
    auto* cell = table.dequeueReusableCell(QStringLiteral("Cell"));
    if (!cell)
        cell = new BaseTableViewCell(ui::CellStyle::Default, QStringLiteral("Cell"));
    cell->imageView()->setImageNamed(QStringLiteral("chatListCellHead.png"));
    const QString name = dataSource_.value(ip.section).value(ip.row);
    cell->textLabel()->setText(name);
    // Set on each call, since a reused cell keeps the colour of the name it showed before.
    cell->textLabel()->setTextColor(unblocking_.contains(name) ? QColor(160, 160, 160) : QColor(20, 20, 20));
    return cell;
}

// Returns 0 in the same cases where viewForHeader returns null, so a letter without names takes no
// space.
double BlackListViewController::heightForHeader(ui::TableView&, int section)
{
    return dataSource_.value(section).isEmpty() ? 0 : 22;
}

ui::View* BlackListViewController::viewForHeader(ui::TableView& table, int section)
{
    if (dataSource_.value(section).isEmpty())
        return nullptr;
    auto* header = new ui::View(ui::Rect(0, 0, table.width(), 22));
    header->setBackgroundColor(QColor::fromRgbF(0.88f, 0.88f, 0.88f));
    auto* label = new ui::Label(sectionTitles_.value(section), ui::Rect(10, 0, 100, 22), header);
    label->setBackgroundColor(Qt::transparent);
    return header;
}

QStringList BlackListViewController::sectionIndexTitles(ui::TableView&)
{
    QStringList titles;
    for (int i = 0; i < sectionTitles_.size() && i < dataSource_.size(); ++i)
        if (!dataSource_.at(i).isEmpty())
            titles << sectionTitles_.at(i);
    return titles;
}

// With names only under B and M, tapping M passes index 1, while its section is 12 if the titles
// run from A.
int BlackListViewController::sectionForSectionIndexTitle(ui::TableView&, const QString& title, int index)
{
    // The index lists only the sections with names: map the title to its own section.
    const int section = int(sectionTitles_.indexOf(title));
    return section >= 0 ? section : index;
}

void BlackListViewController::commitEditingStyle(ui::TableView&, ui::CellEditingStyle style, const ui::IndexPath& ip)
{
    if (style != ui::CellEditingStyle::Delete)
        return;
    const QString name = dataSource_.value(ip.section).value(ip.row);
    if (name.isEmpty() || unblocking_.contains(name))
        return;
    // The row stays until the service confirms (didUpdateBlockedList).
    if (const auto error = platform::im::Client::shared().unblockBuddy(name)) {
        bridge::showContent(error->description.isEmpty() ? QStringLiteral("操作失败") : error->description);
        return;
    }
    // Added only after the client accepted the request, so a refused one leaves the row active.
    // While the name is here, a second delete of it returns early.
    unblocking_ << name;
    if (tableView_)
        tableView_->reloadData();
}

void BlackListViewController::viewWillLayoutSubviews()
{
    if (tableView_)
        tableView_->setFrame(view()->bounds());
}

} // namespace shell

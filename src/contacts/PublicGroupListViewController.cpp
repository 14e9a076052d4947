/*
 * Searches chat groups on the server by name and lists what it finds. The search button and a pull
 * on the table both end in getContactList, whose reply replaces dataSource and reloads the table;
 * a tapped row opens a detail screen that gets only the group's id and loads the rest itself.
 * Progress and server errors go through the shared LoadingClass, which outlives the screen, so the
 * reply handler clears it before checking that the screen still exists.
 */
#include "contacts/PublicGroupListViewController.h"

#include "contacts/ContactsSupport.h"
#include "contacts/PublicGroupDetailViewController.h"
#include "foundation/cells/BaseTableViewCell.h"
#include "foundation/hud/LoadingClass.h"
#include "foundation/hud/UIViewControllerHUD.h"
#include "platform/core/Format.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/screens/NavigationItem.h"
#include "platform/ui/lists/RefreshControl.h"
#include "platform/ui/text/TextField.h"
#include "serverclient/OAuthClient.h"

#include <QPointer>

namespace contacts {

PublicGroupListViewController::PublicGroupListViewController(const QList<platform::im::Group>& terms) : termArray(terms) {}

// Makes the field on the first call and returns the same one afterwards, so viewDidLoad and
// searchAction work on one field.
ui::TextField* PublicGroupListViewController::textField()
{
    if (!field_) {
        field_ = searchField(QStringLiteral("输入要查找的聊天组"), view()->bounds().width());
        // The return key only puts the keyboard away; the search starts from the bar button.
        field_->shouldReturn = [this] {
            field_->resignFirstResponder();
            return true;
        };
    }
    return field_;
}

void PublicGroupListViewController::viewDidLoad()
{
    setTitle(text(QStringLiteral("title.publicGroup")));
    view()->setBackgroundColor(Qt::white);
    QPointer<PublicGroupListViewController> self(this);
    navigationItem()->setRightBarButtonItem(textBarButton(QStringLiteral("搜索"), 60, [self] {
        if (self)
            self->searchAction();
    }));
    setBackButton(this, 44);
    table_ = new ui::TableView(view()->bounds(), ui::TableViewStyle::Plain, view());
    table_->setAutoresizesWidth(true);
    table_->setAutoresizesHeight(true);
    table_->setBackgroundColor(Qt::white);
    table_->setSeparatorStyle(ui::CellSeparatorStyle::None);
    table_->setDataSource(this);
    table_->setDelegate(this);
    table_->setTableHeaderView(searchHeader(textField(), view()->bounds().width()));
    table_->setTableFooterView(new ui::View());
    refresh_ = new ui::RefreshHeader(table_);
    refresh_->onRefresh = [self] {
        if (!self)
            return;
        // The pull searches with the hidden search bar's text: every group.
        self->getContactList(QStringLiteral(""));
        // Ends the pull's own indicator at once, without waiting for the reply; LoadingClass shows
        // the wait instead.
        self->refresh_->endRefreshing();
    };
    table_->reloadData();
}

void PublicGroupListViewController::searchAction()
{
    textField()->resignFirstResponder();
    const QString name = textField()->text();
    // An empty name is turned away here and not in getContactList, which the pull calls directly.
    if (name.isEmpty()) {
        UIViewControllerHUD::showHint(this, QStringLiteral("请输入要查找的聊天组"));
        return;
    }
    getContactList(name);
}

// Requests the groups matching groupname and shows them. A failed request or a reply code other
// than "0" leaves the rows already listed in place.
void PublicGroupListViewController::getContactList(const QString& groupname)
{
    LoadingClass::shared().showLoading(QStringLiteral("正在努力获取中，请稍候"));
    QPointer<PublicGroupListViewController> self(this);
    serverclient::OAuthClient::sharedClient().getchatgrouplist(
        groupname,
        [self](const ChatGroupList& reply) {
            // Comes before the check on self: the indicator is shared, and would stay up if the
            // user left before the reply.
            LoadingClass::shared().hideLoading();
            if (reply.code != QLatin1String("0")) {
                LoadingClass::shared().showContent(platform::stringWithFormat(QStringLiteral("%@"), {reply.msg}));
                return;
            }
            if (!self)
                return;
            self->dataSource.clear();
            // An empty result still replaces the old rows, so the table goes blank beneath the
            // hint.
            if (reply.chatgrouplist.isEmpty())
                UIViewControllerHUD::showHint(self, QStringLiteral("没有找到对应的聊天组"));
            self->dataSource = reply.chatgrouplist;
            self->table_->reloadData();
        },
        [](auto*, const auto&) { LoadingClass::shared().hideLoading(); });
}

ui::TableViewCell* PublicGroupListViewController::cellForRow(ui::TableView& t, const ui::IndexPath& ip)
{
    // The cast holds because cells with this identifier are created just below as
    // BaseTableViewCell; another cell type must use another identifier.
    auto* cell = static_cast<BaseTableViewCell*>(t.dequeueReusableCell(QStringLiteral("GroupCell")));
    if (!cell)
        cell = new BaseTableViewCell(ui::CellStyle::Default, QStringLiteral("GroupCell"));
    cell->imageView()->setImageNamed(QStringLiteral("groupHeader.png"));
    cell->imageView()->setCornerRadius(18);
    cell->imageView()->setClipsToBounds(true);
    // QList::value returns a default entry for a row past the end, where operator[] would be out
    // of range.
    const ChatGroupListInfo entry = dataSource.value(ip.row);
    cell->textLabel()->setText(entry.name.isEmpty() ? entry.xqgroupid : entry.name);
    return cell;
}

void PublicGroupListViewController::didSelectRow(ui::TableView& t, const ui::IndexPath& ip)
{
    t.deselectRow(ip, true);
    const ChatGroupListInfo entry = dataSource.value(ip.row);
    auto* detail = new PublicGroupDetailViewController(entry.xqgroupid);
    // Titled as its row reads: an entry without a name goes by its id.
    detail->setTitle(entry.name.isEmpty() ? entry.xqgroupid : entry.name);
    if (navigationController())
        navigationController()->pushViewController(detail, true);
}

} // namespace contacts

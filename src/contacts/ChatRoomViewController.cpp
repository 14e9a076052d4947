#include "contacts/ChatRoomViewController.h"

#include "contacts/ContactsSupport.h"
#include "contacts/CreateGroupViewController.h"
#include "contacts/ListSearch.h"
#include "contacts/PublicGroupListViewController.h"
#include "foundation/cells/BaseTableViewCell.h"
#include "foundation/cells/InterfaceCells.h"
#include "foundation/hud/LoadingClass.h"
#include "models/store/ContactCache.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/screens/NavigationItem.h"
#include "platform/ui/lists/RefreshControl.h"
#include "serverclient/OAuthClient.h"

#include <QPointer>

namespace contacts {


ChatRoomViewController::ChatRoomViewController() = default;

ChatRoomViewController::~ChatRoomViewController()
{
    if (listening_)
        platform::im::Client::shared().removeDelegate(this);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

bool ChatRoomViewController::showsNewGroupRow() const
{
    return platform::UserDefaults::standard().stringForKey(QStringLiteral("roleid")) != QLatin1String("P_USER");
}

void ChatRoomViewController::viewDidLoad()
{
    bt_flag = false;
    setTitle(QStringLiteral("聊天组"));
    im().removeDelegate(this);
    im().addDelegate(this);
    listening_ = true;
    platform::NotificationCenter::defaultCenter().addObserver(
        this, QStringLiteral("CreateGroupSuccess"),
        [this](const platform::Notification& n) { createGroupSuccess(n.object); });
    table_ = new ui::TableView(view()->bounds(), ui::TableViewStyle::Plain, view());
    table_->setAutoresizesWidth(true);
    table_->setAutoresizesHeight(true);
    table_->setSeparatorStyle(ui::CellSeparatorStyle::None);
    table_->setBackgroundColor(Qt::white);
    table_->setTableFooterView(new ui::View());
    table_->setDataSource(this);
    table_->setDelegate(this);
    QPointer<ChatRoomViewController> self(this);
    refresh_ = new ui::RefreshHeader(table_);
    refresh_->onRefresh = [self] {
        if (!self)
            return;
        self->reloadDataSource();
        self->refresh_->endRefreshing();
    };
    // The group search is built but, as the list is short, not placed on screen.
    search_ = new ListSearch(this, ui::Rect(0, 0, view()->bounds().width(), 0), QStringLiteral("搜索"));
    searchGroups(
        *search_, [this] { return dataSource; }, [](const auto&) { return QStringLiteral("groupHeader.png"); },
        [this](const platform::im::Group& g) { openChat(this, g.groupId, true, groupChatTitle(g)); });
    noDateLab_ = new ui::Label(QStringLiteral("您还没有加入聊天组"), ui::Rect(0, 180, 320, 40), table_);
    noDateLab_->setTextAlignment(ui::TextAlignment::Center);
    noDateLab_->setFont(ui::Font::boldSystemFont(14));
    noDateLab_->setTextColor(QColor(100, 100, 100));
    noDateLab_->setHidden(true);
    navigationItem()->setRightBarButtonItem(imageBarButton(QStringLiteral("add_contact.png"), QStringLiteral("查找聊天室"), 60, 44, [self] {
        if (self)
            self->seacherChatRoom();
    }));
    setBackButton(this, 26);
}

void ChatRoomViewController::viewWillAppear(bool animated)
{
    Screen::viewWillAppear(animated);
    reloadDataSource();
}

void ChatRoomViewController::reloadDataSource()
{
    dataSource.clear();
    for (const auto& g : im().groupList())
        if (!ContactCache::getGroupInfo(g.groupId).groupid.isEmpty())
            dataSource << g;
    LoadingClass::shared().hideLoading();
    if (table_) {
        table_->setHidden(false);
        table_->reloadData();
    }
}

int ChatRoomViewController::numberOfRows(ui::TableView&, int)
{
    const int n = int(dataSource.size());
    if (noDateLab_)
        noDateLab_->setHidden(n != 0);
    return showsNewGroupRow() ? n + 1 : n;
}

void ChatRoomViewController::paintMark(GroupInfoCell* cell, bool common)
{
    cell->set_bg->setBackgroundColor(common ? QColor(136, 136, 136) : QColor(63, 209, 67));
    cell->set_title->setText(common ? QStringLiteral("取消常用") : QStringLiteral("设置常用"));
}

ui::TableViewCell* ChatRoomViewController::cellForRow(ui::TableView& t, const ui::IndexPath& ip)
{
    auto* cell = static_cast<GroupInfoCell*>(t.dequeueReusableCell(QString::fromLatin1(GroupInfoCell::kReuseIdentifier)));
    if (!cell)
        cell = new GroupInfoCell;
    cell->del_bt->removeActions(ui::ControlEvent::TouchUpInside);
    // Group pictures are round; the new-group square keeps its corners (a
    // reused cell may come from a group row).
    const bool addRow = ip.row >= dataSource.size();
    cell->group_avator->setCornerRadius(addRow ? 0 : 18);
    cell->group_avator->setClipsToBounds(!addRow);
    if (addRow) {
        cell->group_avator->setImageNamed(QStringLiteral("app_add.png"));
        cell->group_name->setText(QStringLiteral("新增聊天组"));
        cell->set_bg->setHidden(true);
        cell->set_title->setHidden(true);
        cell->del_bt->setHidden(true);
        return cell;
    }
    const auto& g = dataSource.at(ip.row);
    cell->group_avator->setImageNamed(QStringLiteral("groupHeader.png"));
    cell->group_name->setText(g.groupSubject.isEmpty() ? g.groupId : g.groupSubject);
    cell->set_bg->setHidden(false);
    cell->set_title->setHidden(false);
    cell->del_bt->setHidden(false);
    cell->setTag(ip.row);
    cell->del_bt->setTag(ip.row);
    const GroupSetListInfo cached = ContactCache::getGroupInfo(g.groupId);
    // One test for the label and for the flag sent: the cached mark.
    paintMark(cell, cached.commonflag == QLatin1String("1"));
    QPointer<ChatRoomViewController> self(this);
    const int row = ip.row;
    cell->del_bt->addAction(ui::ControlEvent::TouchUpInside, [self, row] {
        if (self)
            self->del_info(row);
    });
    return cell;
}

void ChatRoomViewController::didSelectRow(ui::TableView& t, const ui::IndexPath& ip)
{
    t.deselectRow(ip, true);
    if (ip.row >= dataSource.size()) {
        createChatRoom();
        return;
    }
    const auto& g = dataSource.at(ip.row);
    openChat(this, g.groupId, true, groupChatTitle(g));
}

void ChatRoomViewController::del_info(int row)
{
    if (bt_flag || row < 0 || row >= dataSource.size())
        return;
    bt_flag = true;
    const auto g = dataSource.at(row);
    const GroupSetListInfo cached = ContactCache::getGroupInfo(g.groupId);
    const QString flag = cached.commonflag == QLatin1String("1") ? QStringLiteral("1") : QStringLiteral("0");
    setGroup(g.groupId, g.groupSubject.isEmpty() ? g.groupId : g.groupSubject, flag, row);
}

void ChatRoomViewController::setGroup(const QString& groupId, const QString& groupname, const QString& flag, int row)
{
    LoadingClass::shared().showLoading(QStringLiteral("正在获取.."));
    QPointer<ChatRoomViewController> self(this);
    serverclient::OAuthClient::sharedClient().setgroup(
        groupId, groupId, flag,
        [self, groupId, groupname, row](const serverclient::ResultMsg& reply) {
            LoadingClass::shared().hideLoading();
            if (self)
                self->bt_flag = false;
            if (reply.code != QLatin1String("0")) {
                LoadingClass::shared().showContent(reply.msg);
                return;
            }
            GroupSetListInfo record = ContactCache::getGroupInfo(groupId);
            if (!record.groupid.isEmpty()) {
                record.commonflag = record.commonflag == QLatin1String("1") ? QStringLiteral("0") : QStringLiteral("1");
                record.groupname = groupname;
            } else {
                record.groupid = groupId;
                record.groupname = groupname;
                record.commonflag = QStringLiteral("1");
            }
            ContactCache::uploadGroupInfo(record);
            if (self && self->table_)
                self->table_->reloadRows({ui::IndexPath::forRow(row, 0)}, ui::RowAnimation::None);
            LoadingClass::shared().showContent(QStringLiteral("设置成功!"));
            platform::NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("refreshpage"));
        },
        [self](auto*, const auto&) {
            if (self)
                self->bt_flag = false;
            LoadingClass::shared().hideLoading();
            LoadingClass::shared().showContent(QStringLiteral("通讯失败"));
        });
}

void ChatRoomViewController::seacherChatRoom()
{
    if (navigationController())
        navigationController()->pushViewController(new PublicGroupListViewController(dataSource), true);
}

void ChatRoomViewController::createChatRoom()
{
    if (navigationController())
        navigationController()->pushViewController(new CreateGroupViewController, true);
}

void ChatRoomViewController::createGroupSuccess(const QVariant& object)
{
    if (!object.canConvert<platform::im::Group>() || !table_)
        return;
    table_->beginUpdates();
    dataSource.prepend(object.value<platform::im::Group>());
    table_->insertRows({ui::IndexPath{0, 0}}, ui::RowAnimation::Top);
    table_->endUpdates();
}

} // namespace contacts

/*
 * Puts four screens on top of the shared IM client: they hold group data in their own members,
 * send changes through the client and redraw when it answers. Controls are made in viewDidLoad,
 * and most handlers use those pointers unchecked, so they count on the view being loaded. Replies
 * to asynchronous requests hold a QPointer to the screen and do nothing once it is gone. The list
 * screen is also a client delegate and reloads on the client's own events. The settings screen
 * compares its switches with its group to decide what to send, and the ban screen rebuilds its
 * tiles from the group's ban list.
 */
#include "contacts/GroupScreens.h"

#include "contacts/ContactSelectionViewController.h"
#include "contacts/ContactView.h"
#include "contacts/ContactsSupport.h"
#include "contacts/CreateGroupViewController.h"
#include "contacts/ListSearch.h"
#include "contacts/PublicGroupListViewController.h"
#include "foundation/cells/BaseTableViewCell.h"
#include "foundation/hud/UIViewControllerHUD.h"
#include "foundation/search/TSSearch.h"
#include "platform/core/Format.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/core/Gesture.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/screens/NavigationItem.h"
#include "platform/ui/lists/RefreshControl.h"
#include "platform/ui/core/ScrollView.h"
#include "platform/ui/controls/Switch.h"
#include "platform/ui/text/TextField.h"

#include <utility>

namespace contacts {

namespace {
QString groupImage(const platform::im::Group& g)
{
    return g.isPublic ? QStringLiteral("groupPublicHeader.png") : QStringLiteral("groupPrivateHeader.png");
}
// Falls back to the id so that a group without a subject still has a readable row: subject "" with
// id "g7" shows "g7".
QString groupName(const platform::im::Group& g) { return g.groupSubject.isEmpty() ? g.groupId : g.groupSubject; }
} // namespace

// --- my groups -----------------------------------------------------------------------------------

GroupListViewController::GroupListViewController() = default;

GroupListViewController::~GroupListViewController()
{
    // The client is shared and outlives this screen, so the registration made in viewDidLoad has
    // to end here; otherwise a later group event would call into a destroyed object.
    platform::im::Client::shared().removeDelegate(this);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void GroupListViewController::viewDidLoad()
{
    setTitle(text(QStringLiteral("title.group")));
    // Removing first keeps this screen registered once, so one client event leads to one reload.
    // From here on a delegate call may arrive before the table exists, which reloadDataSource
    // allows for.
    im().removeDelegate(this);
    im().addDelegate(this);
    table_ = new ui::TableView(view()->bounds(), ui::TableViewStyle::Plain, view());
    table_->setAutoresizesWidth(true);
    table_->setAutoresizesHeight(true);
    table_->setSeparatorStyle(ui::CellSeparatorStyle::None);
    table_->setBackgroundColor(Qt::white);
    table_->setTableFooterView(new ui::View());
    table_->setDataSource(this);
    table_->setDelegate(this);
    // The bar becomes the table's header below. The search reads dataSource through a callback
    // instead of being handed a list here, so a list replaced by a refresh or a client event is
    // the one it gets the next time it asks.
    search_ = new ListSearch(this, ui::Rect(0, 0, view()->bounds().width(), 44), text(QStringLiteral("search")));
    table_->setTableHeaderView(search_->bar());
    // A result opens its chat without a title of this screen's.
    searchGroups(
        *search_, [this] { return dataSource; }, groupImage,
        [this](const platform::im::Group& g) { openChat(this, g.groupId, true, QString()); });
    QPointer<GroupListViewController> self(this);
    refresh_ = new ui::RefreshHeader(table_);
    refresh_->onRefresh = [self] {
        if (!self)
            return;
        // On an error the rows shown so far stay as they are. The QPointer is tested again inside
        // the reply because the screen may have been popped between the request and its answer.
        im().asyncFetchMyGroupsList([self](const QList<platform::im::Group>& groups, const platform::im::OptionalError& e) {
            if (!self || e)
                return;
            self->dataSource = groups;
            self->table_->reloadData();
        });
        self->refresh_->endRefreshing();
    };
    navigationItem()->setRightBarButtonItems(
        {imageBarButton(QStringLiteral("add.png"), QStringLiteral("创建群组"), 50, 44,
                        [self] {
                            if (self)
                                self->createGroup();
                        }),
         imageBarButton(QStringLiteral("nav_createGroup.png"), QStringLiteral("公开群组"), 50, 44, [self] {
             if (self)
                 self->showPublicGroupList();
         })});
    setBackButton(this, 44);
    // Fills the table from the groups the client already holds, so rows can show without waiting
    // for the pull-to-refresh request.
    reloadDataSource();
}

// Takes the whole list from the client instead of merging the changed group, which is why the
// delegate methods can ignore the groups passed to them. The table is tested because this can run
// before viewDidLoad has made it; the data is then kept for the first load.
void GroupListViewController::reloadDataSource()
{
    dataSource = im().groupList();
    if (table_)
        table_->reloadData();
}

void GroupListViewController::createGroup()
{
    if (navigationController())
        navigationController()->pushViewController(new CreateGroupViewController, true);
}

void GroupListViewController::showPublicGroupList()
{
    if (navigationController())
        navigationController()->pushViewController(new PublicGroupListViewController(dataSource), true);
}

ui::TableViewCell* GroupListViewController::cellForRow(ui::TableView& t, const ui::IndexPath& ip)
{
    // The cast holds because cells stored under "GroupCell" are made as BaseTableViewCell just
    // below. Another cell class in this table needs its own identifier.
    auto* cell = static_cast<BaseTableViewCell*>(t.dequeueReusableCell(QStringLiteral("GroupCell")));
    if (!cell)
        cell = new BaseTableViewCell(ui::CellStyle::Default, QStringLiteral("GroupCell"));
    // value() gives a default Group for a row past the end, where at() would assert or read out of
    // range. The same holds in didSelectRow.
    const auto g = dataSource.value(ip.row);
    cell->imageView()->setImageNamed(groupImage(g));
    cell->textLabel()->setText(groupName(g));
    return cell;
}

void GroupListViewController::didSelectRow(ui::TableView& t, const ui::IndexPath& ip)
{
    t.deselectRow(ip, true);
    const auto g = dataSource.value(ip.row);
    // A row passes a title made from the group, while a search result passes an empty one; both
    // open the chat by group id.
    openChat(this, g.groupId, true, groupChatTitle(g));
}

// --- chat-room form ------------------------------------------------------------------------------

void CreateChatRoomViewController::viewDidLoad()
{
    setTitle(QStringLiteral("创建聊天组"));
    view()->setBackgroundColor(QColor::fromRgbF(0.88, 0.88, 0.88));
    QPointer<CreateChatRoomViewController> self(this);
    navigationItem()->setRightBarButtonItem(textBarButton(QStringLiteral("添加成员"), 60, [self] {
        if (self)
            self->addContacts();
    }));
    setBackButton(this, 26);
    const double w = view()->bounds().width();
    textField_ = new ui::TextField(ui::Rect(10, 10, w - 20, 40), view());
    textField_->setBackgroundColor(Qt::white);
    textField_->setBorder(0.5, QColor(Qt::lightGray));
    textField_->setCornerRadius(3);
    textField_->setFont(ui::Font::systemFont(15));
    // An empty view 5 wide on the left serves as padding, since the text would otherwise start at
    // the field's border.
    textField_->setLeftView(new ui::View(ui::Rect(0, 0, 5, 30)), ui::TextFieldViewMode::Always);
    textField_->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    textField_->setPlaceholder(QStringLiteral("请输入聊天组名称"));
    textField_->returnKeyType = ui::ReturnKeyType::Done;
    textField_->shouldReturn = [self] {
        if (self)
            self->textField_->resignFirstResponder();
        return true;
    };
    textView_ = new TSTextView(ui::Rect(10, 70, w - 20, 80), view());
    textView_->setBackgroundColor(Qt::white);
    textView_->setBorder(0.5, QColor(Qt::lightGray));
    textView_->setCornerRadius(3);
    textView_->setFont(ui::Font::systemFont(14));
    textView_->setPlaceholder(QStringLiteral("请输入聊天组简介"));
    // Return closes the keyboard instead of adding a line. The test is for a replacement that is
    // exactly one newline, so pasted text such as "a\nb" goes in whole, line break included.
    textView_->shouldChangeText = [self](int, int, const QString& replacement) {
        if (replacement == QLatin1String("\n")) {
            if (self)
                self->textView_->resignFirstResponder();
            return false;
        }
        return true;
    };
    // The bar takes the bottom 50 of the view, so a view 600 high puts it at y = 550. The flexible
    // top margin keeps it at the bottom edge when the height changes.
    auto* footer = new ui::View(ui::Rect(0, view()->bounds().height() - 50, w, 50), view());
    footer->setBackgroundColor(QColor(207, 210, 213, 178));
    footer->setAutoresizingMask(ui::Autoresizing::FlexibleTopMargin | ui::Autoresizing::FlexibleRightMargin);
    auto* done = new ui::Button(ui::Rect(w - 80, 8, 70, 34), footer);
    done->setBackgroundColor(QColor(10, 82, 104));
    done->setTitleColor(Qt::white);
    done->setTitle(QStringLiteral("确定"));
    done->setFont(ui::Font::systemFont(14));
    // "确定" does what "添加成员" does: the group is made once the members are picked.
    done->addAction(ui::ControlEvent::TouchUpInside, [self] {
        if (self)
            self->addContacts();
    });
}

// Only checks the name and opens the picker; nothing is sent from here. The group is made in
// viewControllerDidFinishSelectedSources, which the picker calls through its delegate, so the
// delegate is set before the picker is pushed.
void CreateChatRoomViewController::addContacts()
{
    if (textField_->text().isEmpty()) {
        (new ui::AlertView(QStringLiteral("提示"), QStringLiteral("请输入聊天组名称"), nullptr, QStringLiteral("确定")))->show();
        return;
    }
    view()->endEditing(true);
    auto* picker = new ContactSelectionViewController;
    picker->delegate = this;
    if (navigationController())
        navigationController()->pushViewController(picker, true);
}

// Second half of the form, run with the picker's result. Name and description are read from the
// fields now, not when the picker was opened. An empty choice still sends the request, with an
// empty invitee list.
void CreateChatRoomViewController::viewControllerDidFinishSelectedSources(TSChooseViewController&,
                                                                          const QVariantList& chosen)
{
    UIViewControllerHUD::showHudInView(this, view(), QStringLiteral("创建聊天组..."));
    QStringList invitees;
    for (const QVariant& v : chosen)
        invitees << v.toString();
    QPointer<CreateChatRoomViewController> self(this);
    im().asyncCreatePrivateGroup(textField_->text(), textView_->text(), invitees, QStringLiteral(""),
                                 [self](const platform::im::Group& g, const platform::im::OptionalError& e) {
                                     if (!self)
                                         return;
                                     UIViewControllerHUD::hideHud(self);
                                     // A reply without an error but with an empty group id also
                                     // counts as failure. The form then stays open with its text,
                                     // so the user can try again; only success pops it.
                                     if (e || g.groupId.isEmpty()) {
                                         UIViewControllerHUD::showHint(self, QStringLiteral("创建聊天组失败，请重新操作"));
                                         return;
                                     }
                                     UIViewControllerHUD::showHint(self, QStringLiteral("创建聊天组成功"));
                                     if (self->navigationController())
                                         self->navigationController()->popViewController(true);
                                 });
}

// --- group settings ------------------------------------------------------------------------------

GroupSettingViewController::GroupSettingViewController(const platform::im::Group& g) : group(g)
{
    // The empty test matters when neither the owner nor the user name is known: two empty strings
    // would compare equal and make the user an owner. The flag is set once and decides the rows,
    // the save button and when the push switch takes effect.
    isOwner = !group.owner.isEmpty() && group.owner == imUsername();
}

// False until viewDidLoad has made the switch. It reports the switch position, not the saved
// group.isBlocked, so the rows follow the user's choice before it is saved.
bool GroupSettingViewController::blocked() const { return block_ && block_->isOn(); }

void GroupSettingViewController::viewDidLoad()
{
    setTitle(text(QStringLiteral("title.groupSetting")));
    setBackButton(this, 44);
    QPointer<GroupSettingViewController> self(this);
    // An owner gets no save button because pushSwitchChanged sends the owner's change at once. For
    // a member the switches only change the display until saveAction runs.
    if (!isOwner)
        navigationItem()->setRightBarButtonItem(new ui::BarButtonItem(text(QStringLiteral("save")), [self] {
            if (self)
                self->saveAction();
        }));
    // Both switches are made before the table, since cellForRow reads the two of them whichever
    // row it builds. They belong to the screen and move between cells, so their positions survive
    // a reload.
    push_ = new ui::Switch;
    push_->addAction(ui::ControlEvent::ValueChanged, [self] {
        if (self)
            self->pushSwitchChanged();
    });
    push_->setOn(group.isPushNotificationEnabled, true);
    block_ = new ui::Switch;
    block_->addAction(ui::ControlEvent::ValueChanged, [self] {
        if (self)
            self->blockSwitchChanged();
    });
    block_->setOn(group.isBlocked, true);
    table_ = new ui::TableView(view()->bounds(), ui::TableViewStyle::Plain, view());
    table_->setAutoresizesWidth(true);
    table_->setAutoresizesHeight(true);
    table_->setDataSource(this);
    table_->setDelegate(this);
    table_->setTableFooterView(new ui::View());
    table_->reloadData();
}

// Leaving the screen takes down the overlays of requests still under way. The list is emptied
// before the loop, so nothing done while hiding can change the list being walked. The requests
// themselves go on, and finishSaving copes with an entry that is no longer there.
void GroupSettingViewController::viewWillDisappear(bool animated)
{
    Screen::viewWillDisappear(animated);
    for (const QPointer<ui::ProgressOverlay>& overlay : std::exchange(saving_, {}))
        if (overlay)
            overlay->hide(true);
}

// An owner has the push row alone. A member has the block row first and the push row second, and
// the second goes away while blocking is on.
int GroupSettingViewController::numberOfRows(ui::TableView&, int)
{
    if (isOwner)
        return 1;
    return blocked() ? 1 : 2;
}

ui::TableViewCell* GroupSettingViewController::cellForRow(ui::TableView& t, const ui::IndexPath& ip)
{
    ui::TableViewCell* cell = t.dequeueReusableCell(QStringLiteral("Cell"));
    if (!cell)
        cell = new ui::TableViewCell(ui::CellStyle::Default, QStringLiteral("Cell"));
    // Maps the row to its switch: row 0 is push for an owner and block for a member; row 1 is
    // push.
    const bool pushRow = isOwner || ip.row == 1;
    ui::Switch* sw = pushRow ? push_ : block_;
    // A reused cell may still carry the switch of its former row. Without removing it, both
    // switches would lie on top of each other after a reload that hands the cells out differently.
    ui::Switch* other = pushRow ? block_ : push_;
    if (other->superview() == cell->contentView())
        other->removeFromSuperview();
    cell->textLabel()->setText(pushRow ? text(push_->isOn() ? QStringLiteral("group.setting.receiveAndPrompt")
                                                            : QStringLiteral("group.setting.receiveAndUnprompt"))
                                       : text(QStringLiteral("group.setting.blockMessage")));
    const ui::Size size = sw->frame().size();
    cell->contentView()->addSubview(sw);
    // Puts the switch 10 from the right edge and centres it in the row height of 50 given by
    // heightForRow: a switch 30 high gets y = (50 - 30) / 2 = 10. A change of the row height has
    // to be made in both places.
    sw->setFrame(ui::Rect(t.bounds().width() - (size.width() + 10), (50 - size.height()) / 2, size.width(), size.height()));
    cell->contentView()->bringSubviewToFront(sw);
    return cell;
}

void GroupSettingViewController::pushSwitchChanged()
{
    if (isOwner)
        isIgnoreGroup(!push_->isOn());
    // The row's text depends on the switch position, so the reload is needed even when nothing is
    // sent.
    table_->reloadData();
}

// The reload asks numberOfRows again, which adds or drops the push row.
void GroupSettingViewController::blockSwitchChanged() { table_->reloadData(); }

QPointer<ui::ProgressOverlay> GroupSettingViewController::startSaving()
{
    QPointer<ui::ProgressOverlay> overlay(UIViewControllerHUD::showHudInView(this, view(), text(QStringLiteral("group.setting.save"))));
    if (overlay) {
        overlay->removeFromSuperViewOnHide = true;
        saving_ << overlay;
    }
    return overlay;
}

// Comparing by QPointer also works for an overlay already destroyed: it is null here and null in
// the list, so removeAll clears the dead entry. The hint is shown whether or not the overlay still
// exists.
void GroupSettingViewController::finishSaving(QPointer<ui::ProgressOverlay> overlay, bool failed)
{
    saving_.removeAll(overlay);
    if (overlay)
        overlay->hide(true);
    UIViewControllerHUD::showHint(this, text(failed ? QStringLiteral("group.setting.fail")
                                                    : QStringLiteral("group.setting.success")));
}

// The argument is the opposite of the stored flag: ignore = true means isPushNotificationEnabled =
// false. The stored flag changes only on success, so after a failure the switch and the group
// differ and the next save sends the request again.
void GroupSettingViewController::isIgnoreGroup(bool ignore)
{
    const QPointer<ui::ProgressOverlay> overlay = startSaving();
    const auto error = im().ignoreGroupPushNotification(group.groupId, ignore);
    QPointer<GroupSettingViewController> self(this);
    // The client answers at once; the result is shown on the next turn, as for the other calls.
    if (!error)
        group.isPushNotificationEnabled = !ignore; // what the next save compares with
    platform::MainQueue::async([self, overlay, error] {
        if (self)
            self->finishSaving(overlay, bool(error));
    });
}

// Sends only what differs from the stored group, so an unchanged form sends nothing and shows no
// hint. With both switches changed, two requests go out and each reports its own result. The push
// switch is compared even while its row is hidden by blocking.
void GroupSettingViewController::saveAction()
{
    if (block_->isOn() != group.isBlocked) {
        const QPointer<ui::ProgressOverlay> overlay = startSaving();
        QPointer<GroupSettingViewController> self(this);
        // Captured now because the user may flip the switch again before the answer; the group
        // must record what was sent, not what the switch shows by then.
        const bool blocking = block_->isOn();
        auto done = [self, overlay, blocking](const platform::im::Group&, const platform::im::OptionalError& e) {
            if (!self)
                return;
            if (!e)
                self->group.isBlocked = blocking; // what the next save compares with
            self->finishSaving(overlay, bool(e));
        };
        if (blocking)
            im().asyncBlockGroup(group.groupId, done);
        else
            im().asyncUnblockGroup(group.groupId, done);
    }
    if (push_->isOn() != group.isPushNotificationEnabled)
        isIgnoreGroup(!push_->isOn());
}

// --- ban list ------------------------------------------------------------------------------------

GroupBansViewController::GroupBansViewController(const platform::im::Group& g) : group(g) {}

void GroupBansViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    setTitle(text(QStringLiteral("title.groupBlackList")));
    QPointer<GroupBansViewController> self(this);
    // This button calls back() so that leaving also posts the notifications that go with a changed
    // ban list.
    navigationItem()->setLeftBarButtonItem(imageBarButton(QStringLiteral("back.png"), QStringLiteral("返回"), 44, 44, [self] {
        if (self)
            self->back();
    }));
    auto* tap = new ui::TapGestureRecognizer([self](ui::GestureRecognizer& r) {
        if (self && r.state() == ui::GestureState::Ended)
            self->tapView();
    });
    // The tap covers the whole view, tiles included. Touches must still reach the views beneath,
    // or a tap on a tile's delete button would end the delete mode without lifting the ban.
    tap->setCancelsTouchesInView(false);
    view()->addGestureRecognizer(tap);
    grid_ = new ui::ScrollView(ui::Rect(10, 10, view()->bounds().width() - 20, 60), view());
    grid_->setBackgroundColor(Qt::transparent);
    // Acts on Began, so the delete mode starts after half a second while the finger is still down;
    // waiting for Ended would start it only on release.
    auto* press = new ui::LongPressGestureRecognizer([self](ui::GestureRecognizer& r) {
        if (self && r.state() == ui::GestureState::Began)
            self->longPressAction();
    });
    press->setMinimumPressDuration(0.5);
    grid_->addGestureRecognizer(press);
    fetchGroupBans();
}

// Tiles are found among the grid's children instead of in a list of their own. A tile given to
// deleteLater stays a child until the event loop deletes it, so the "stale" mark keeps old tiles
// out when the grid is rebuilt.
QList<ContactView*> GroupBansViewController::tiles() const
{
    QList<ContactView*> out;
    for (QObject* child : grid_->contentView()->children())
        if (auto* tile = qobject_cast<ContactView*>(child))
            if (!tile->property("stale").toBool())
                out << tile;
    return out;
}

void GroupBansViewController::fetchGroupBans()
{
    // Bans that came with the group are shown without a request. An empty list may simply not have
    // been fetched, so that case asks the server.
    if (!group.bans.isEmpty()) {
        refreshScrollView();
        return;
    }
    UIViewControllerHUD::showHudInView(this, view(), text(QStringLiteral("group.ban.fetching")));
    QPointer<GroupBansViewController> self(this);
    im().asyncFetchGroupBans(group.groupId, [self](const QStringList& bans, const platform::im::OptionalError& e) {
        if (!self)
            return;
        UIViewControllerHUD::hideHud(self);
        if (e) {
            UIViewControllerHUD::showHint(self, platform::stringWithFormat(text(QStringLiteral("group.ban.fetchFail")),
                                                                           {e->description}));
            return;
        }
        self->group.bans = bans;
        self->refreshScrollView();
    });
}

// Replaces all tiles from group.bans, so it has to run after each change of that list; tile
// indexes are positions in it.
void GroupBansViewController::refreshScrollView()
{
    for (ContactView* tile : tiles()) {
        tile->setProperty("stale", true);
        tile->deleteLater();
    }
    const int n = int(group.bans.size());
    // Rounds up to full rows of five: 5 bans give (5 + 4) / 5 = 1 row and 6 give 2. No bans give 0
    // rows and a grid of height 0.
    const int rows = (n + 4) / 5;
    const double w = view()->bounds().width() - 20;
    grid_->setFrame(ui::Rect(10, 20, w, rows * 60));
    grid_->setContentSize(ui::Size(w, rows * 60));
    if (n == 0)
        return;
    const QString me = imUsername();
    QPointer<GroupBansViewController> self(this);
    for (int k = 0; k < n; ++k) {
        // Cells are 60 by 60, filled left to right: k = 7 lands in column 2 of row 1, at x = 120,
        // y = 60.
        auto* tile = new ContactView(ui::Rect((k % 5) * 60, (k / 5) * 60, 60, 60), grid_->contentView());
        tile->index = k;
        tile->image_arv()->setImageNamed(QStringLiteral("chatListCellHead.png"));
        tile->setRemark(group.bans.at(k));
        // New tiles take over the current mode, so lifting one ban does not end the delete mode
        // for the rest. The user's own tile is never given a delete button, here or in
        // setScrollViewEditing.
        if (group.bans.at(k) != me)
            tile->setEditing(isEditing);
        tile->deleteContact = [self](qint64 index) {
            if (self)
                self->unblock(int(index));
        };
        tile->show();
    }
}

void GroupBansViewController::setScrollViewEditing(bool editing)
{
    const QString me = imUsername();
    for (ContactView* tile : tiles())
        if (tile->remark() != me)
            tile->setEditing(editing);
}

void GroupBansViewController::longPressAction()
{
    if (isEditing)
        return;
    setScrollViewEditing(true);
    isEditing = true;
}

void GroupBansViewController::tapView()
{
    if (!isEditing)
        return;
    setScrollViewEditing(false);
    isEditing = false;
}

// Turns the tile's position into a name at once and uses the name from then on, because the list
// may have changed by the time the answer comes. An index outside the list is ignored.
void GroupBansViewController::unblock(int index)
{
    if (index < 0 || index >= group.bans.size())
        return;
    // Set when the request goes out, so back() posts GroupBansChanged even if the user leaves
    // before the answer.
    isUpdate = true;
    UIViewControllerHUD::showHudInView(this, view(), text(QStringLiteral("group.ban.removing")));
    QPointer<GroupBansViewController> self(this);
    const QString name = group.bans.at(index);
    im().asyncUnblockOccupants({name}, group.groupId,
                               [self, name](const platform::im::Group& g, const platform::im::OptionalError& e) {
                                   if (!self)
                                       return;
                                   UIViewControllerHUD::hideHud(self);
                                   if (e) {
                                       UIViewControllerHUD::showHint(self, e->description);
                                       return;
                                   }
                                   // A reply with an empty id keeps the group held here. The name
                                   // is removed after the assignment, since the assignment also
                                   // replaces the ban list and could bring the name back.
                                   if (!g.groupId.isEmpty())
                                       self->group = g;
                                   self->group.bans.removeAll(name);
                                   self->refreshScrollView();
                               });
}

// "refreshpage" is posted on every return, "GroupBansChanged" only after an unblock was requested.
// Both go out before the pop, while this screen is still on the navigation stack.
void GroupBansViewController::back()
{
    auto& center = platform::NotificationCenter::defaultCenter();
    if (isUpdate)
        center.postNotificationName(QStringLiteral("GroupBansChanged"));
    center.postNotificationName(QStringLiteral("refreshpage"));
    if (navigationController())
        navigationController()->popViewController(true);
}

} // namespace contacts

/*
 * Shows one chat group, with its members as a grid of tiles above rows of details, and carries out
 * adding, removing, renaming, dissolving and leaving. The group object is the source: the member
 * list and the tiles are rebuilt from it after a change, while names come from the local store and
 * from a server reply that redraws the grid later. Adding and removing go to the IM client first
 * and then to the platform server. Dissolving and leaving go the other way round, as chains of
 * asynchronous steps guarded by a flag that admits one chain at a time.
 */
#include "contacts/ChatGroupDetailViewController.h"

#include "contacts/ContactSelectionViewController.h"
#include "contacts/ContactView.h"
#include "contacts/ContactsSupport.h"
#include "foundation/alerts/BackdropAlertView.h"
#include "foundation/alerts/BlockTextPromptAlertView.h"
#include "foundation/hud/LoadingClass.h"
#include "models/store/ChatDB.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/overlays/BlurredModalView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/core/Gesture.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/core/ScrollView.h"
#include "platform/ui/text/TextField.h"
#include "serverclient/OAuthClient.h"

namespace contacts {

namespace {
// Five tiles of 60 pt take 300 pt, which is the grid's width in a 320 pt table with 10 pt on
// either side.
constexpr double kTile = 60;
constexpr int kPerRow = 5;
// These titles also tell the two alerts apart in alertViewClickedButtonAtIndex(), so they must
// stay different from one another.
const QString kDissolveTitle = QStringLiteral("解散聊天组");
const QString kLeaveTitle = QStringLiteral("退出聊天组");

// Opens the store and runs a query for a single member. The grid reads its members in one query
// instead, so this is meant for the odd look-up, not for a loop.
Chat_FriendInfo memberRow(const QString& member, const QString& groupId)
{
    ChatDB db;
    db.createDataBase();
    return db.findNameChatWithfriendid(member, owner(), groupId);
}

// A look-up without a result gives a blank row, recognised by its empty friendsuserid.
bool hasRow(const Chat_FriendInfo& row) { return !row.friendsuserid.isEmpty(); }

ui::Button* footerButton(const QString& title, const QColor& colour, double y, double width, ui::View* parent)
{
    auto* b = new ui::Button(ui::Rect(20, y, width - 40, 35), parent);
    b->setBackgroundColor(colour);
    b->setTitleColor(Qt::white);
    b->setTitle(title);
    return b;
}
} // namespace

// Takes the joined group with its details if the IM client knows it. Otherwise it starts from a
// group holding just the id, and fetchGroupInfo() brings the rest.
ChatGroupDetailViewController::ChatGroupDetailViewController(const QString& groupId)
    : ChatGroupDetailViewController(joinedGroup(groupId).value_or(platform::im::Group::withId(groupId)))
{
}

ChatGroupDetailViewController::ChatGroupDetailViewController(const platform::im::Group& group) : chatGroup(group)
{
    // 0 stands for the group's owner and 1 for anybody else. The screen starts without the owner's
    // powers until reloadDataSource() has compared the names.
    occupantType = 1;
    // Removed before it is added, so the screen is registered once and gets no event twice.
    im().removeDelegate(this);
    im().addDelegate(this);
}

ChatGroupDetailViewController::~ChatGroupDetailViewController()
{
    // The IM client and the notification centre must both forget the screen here, or a later event
    // would call into a destroyed object.
    platform::im::Client::shared().removeDelegate(this);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void ChatGroupDetailViewController::viewDidLoad()
{
    setTitle(QStringLiteral("群管理"));
    setBackButton(this, 44);
    table_ = new ui::TableView(view()->bounds(), ui::TableViewStyle::Plain, view());
    table_->setAutoresizesWidth(true);
    table_->setAutoresizesHeight(true);
    table_->setDataSource(this);
    table_->setDelegate(this);
    auto* tap = new ui::TapGestureRecognizer([this](ui::GestureRecognizer& r) {
        if (r.state() == ui::GestureState::Ended)
            tapView();
    });
    // Lets the touch through to the rows, tiles and buttons below; this recognizer covers the
    // whole view and would otherwise swallow their taps.
    tap->setCancelsTouchesInView(false);
    view()->addGestureRecognizer(tap);

    const double w = view()->bounds().width();
    // The clear button covers 40 to 75 and the lower one 105 to 140, which leaves 20 pt at the
    // bottom. Dissolve and leave share the lower place because a user sees one or the other.
    footer_ = new ui::View(ui::Rect(0, 0, w, 160));
    footer_->setBackgroundColor(Qt::transparent);
    clearButton_ = footerButton(text(QStringLiteral("group.removeAllMessages")), QColor(87, 186, 205), 40, w, footer_);
    dissolveButton_ = footerButton(text(QStringLiteral("group.destroy")), QColor(191, 48, 49), 105, w, footer_);
    exitButton_ = footerButton(text(QStringLiteral("group.leave")), QColor(191, 48, 49), 105, w, footer_);
    // Both stay hidden until the user's role is known; refreshFooterView() then shows one of them.
    dissolveButton_->setHidden(true);
    exitButton_->setHidden(true);
    QPointer<ChatGroupDetailViewController> self(this);
    clearButton_->addAction(ui::ControlEvent::TouchUpInside, [self] {
        if (self)
            self->clearAction();
    });
    dissolveButton_->addAction(ui::ControlEvent::TouchUpInside, [self] {
        if (self)
            self->dissolveAction();
    });
    exitButton_->addAction(ui::ControlEvent::TouchUpInside, [self] {
        if (self)
            self->exitAction();
    });
    table_->setTableFooterView(footer_);
    platform::NotificationCenter::defaultCenter().addObserver(
        this, QStringLiteral("GroupBansChanged"), [this](const platform::Notification&) { groupBansChanged(); });
    // Comes last because its reply leads to refreshFooterView(), which uses the footer buttons
    // without checking that they exist.
    fetchGroupInfo();
}

// Makes the grid, its add button and its long press together on first use. Code that has called
// this method may therefore use addButton_ and longPress_ without a null check.
ui::ScrollView* ChatGroupDetailViewController::scrollView()
{
    if (!grid_) {
        grid_ = new ui::ScrollView(ui::Rect(10, 10, view()->bounds().width() - 20, 60));
        grid_->setTag(0);
        // The button starts without a parent; refreshScrollView() puts it into the grid when the
        // user may add members.
        addButton_ = new ui::Button(ui::Rect(0, 0, 50, 50));
        addButton_->setImageNamed(QStringLiteral("group_participant_add.png"));
        addButton_->setImageNamed(QStringLiteral("group_participant_addHL.png"), ui::StateHighlighted);
        QPointer<ChatGroupDetailViewController> self(this);
        addButton_->addAction(ui::ControlEvent::TouchUpInside, [self] {
            if (self)
                self->addContact();
        });
        // The long press is told apart by its Began state, so holding on does not switch delete
        // mode back and forth.
        longPress_ = new ui::LongPressGestureRecognizer([self](ui::GestureRecognizer& r) {
            if (self && r.state() == ui::GestureState::Began)
                self->deleteContactBegin();
        });
        longPress_->setMinimumPressDuration(0.5);
        grid_->addGestureRecognizer(longPress_);
    }
    return grid_;
}

void ChatGroupDetailViewController::fetchGroupInfo()
{
    LoadingClass::shared().showContent(text(QStringLiteral("loadData")));
    QPointer<ChatGroupDetailViewController> self(this);
    // The id is copied, as chatGroup may be replaced before the replies come.
    const QString id = chatGroup.groupId;
    im().asyncFetchGroupInfo(id, [self, id](const platform::im::Group& g, const platform::im::OptionalError& error) {
        if (!self)
            return;
        LoadingClass::shared().hideLoading();
        // Error 1009 is let through: the screen goes on with the group it already has. Any other
        // error shows a message and leaves the screen as it was.
        if (error && error->errorCode != 1009) {
            LoadingClass::shared().showContent(text(QStringLiteral("group.fetchInfoFail")));
            return;
        }
        if (!g.groupId.isEmpty())
            self->chatGroup = g;
        // The members are shown at once, without waiting for the school's name; its reply triggers
        // a second reload.
        self->reloadDataSource();
        serverclient::OAuthClient::sharedClient().getchatgroupByGroupID(
            id,
            [self](const ChatGroupListInfo& entry) {
                if (!self)
                    return;
                self->schoolName = entry.schoolname;
                self->reloadDataSource();
            },
            {});
    });
}

void ChatGroupDetailViewController::applyGroup(const platform::im::Group& group)
{
    // A reply without a group id is ignored, so it cannot wipe out the group on screen, whose id
    // the later requests need.
    if (!group.groupId.isEmpty())
        chatGroup = group;
}

void ChatGroupDetailViewController::reloadDataSource()
{
    dataSource.clear();
    // The check for an empty owner matters: with no owner known and no IM user name, two empty
    // strings would match and the user would be taken for the owner.
    occupantType = chatGroup.owner == imUsername() && !chatGroup.owner.isEmpty() ? 0 : 1;
    dataSource = chatGroup.occupants;
    // Asks for the names while the grid is about to be drawn from the store; the reply draws it a
    // second time with the server's names.
    if (!dataSource.isEmpty())
        getContactList_byUser(dataSource.join(QLatin1Char(',')));
    QPointer<ChatGroupDetailViewController> self(this);
    // The redraw is put on the main queue, so it runs after the current callback has returned; by
    // then the screen may be gone, hence the check.
    platform::MainQueue::async([self] {
        if (!self)
            return;
        self->refreshScrollView();
        self->refreshFooterView();
        LoadingClass::shared().hideLoading();
    });
}

void ChatGroupDetailViewController::getContactList_byUser(const QString& ids)
{
    // Names of the former request go at once. Until the reply arrives, tiles and rows show what
    // the store holds.
    menmberNameDic.clear();
    QPointer<ChatGroupDetailViewController> self(this);
    // Copied now, so the rows are stored under the group that was asked about.
    const QString groupId = chatGroup.groupId;
    serverclient::OAuthClient::sharedClient().getchatgroupmembernames(
        ids, groupId,
        [self, groupId](const Chat_FriendList& reply) {
            if (reply.code != QLatin1String("0"))
                return;
            ChatDB db;
            db.createDataBase();
            for (const Chat_FriendInfo& entry : reply.chatgroupmembernames) {
                // The store is updated even if the screen has been closed; the check that follows
                // guards the screen's own dictionary.
                db.saveContactChatMember(entry, owner(), groupId);
                if (!self || entry.userid.isEmpty())
                    continue;
                // The nickname in the group goes before the account name. A member with neither
                // gets no entry, and the grid then falls back to the stored row.
                if (!entry.membername.isEmpty())
                    self->menmberNameDic.insert(entry.userid, entry.membername);
                else if (!entry.name.isEmpty())
                    self->menmberNameDic.insert(entry.userid, entry.name);
            }
            platform::MainQueue::async([self] {
                if (!self)
                    return;
                self->refreshScrollView();
                LoadingClass::shared().hideLoading();
            });
        },
        [](auto*, const auto&) { LoadingClass::shared().hideLoading(); });
}

void ChatGroupDetailViewController::refreshFooterView()
{
    // Exactly one of the two is visible: the owner can dissolve the group, any other member can
    // leave it.
    dissolveButton_->setHidden(occupantType != 0);
    exitButton_->setHidden(occupantType == 0);
}

QList<ContactView*> ChatGroupDetailViewController::tiles() const
{
    QList<ContactView*> out;
    if (!grid_)
        return out;
    // Tiles replaced by refreshScrollView() stay children of the grid until the event loop deletes
    // them, so those marked stale are passed over. Otherwise edits would reach tiles that are on
    // their way out.
    for (QObject* child : grid_->contentView()->children())
        if (auto* tile = qobject_cast<ContactView*>(child))
            if (!tile->property("stale").toBool())
                out << tile;
    return out;
}

// Delete mode has no field of its own: it is read from the add button being hidden while it
// belongs in the grid. Hiding that button for another reason would therefore switch the mode on.
bool ChatGroupDetailViewController::isDeleteMode() const { return addShown_ && addButton_ && addButton_->isHidden(); }

void ChatGroupDetailViewController::refreshScrollView()
{
    ui::ScrollView* grid = scrollView();
    // Read before addShown_ and the button are changed below, as the answer depends on both. This
    // is how a rebuilt grid stays in delete mode.
    const bool deleteMode = isDeleteMode();
    // The old tiles leave the grid now (hidden at once: they go with the next
    // turn of the loop, and must not be drawn under the new ones meanwhile).
    for (ContactView* tile : tiles()) {
        tile->setProperty("stale", true);
        tile->setHidden(true);
        tile->deleteLater();
    }
    // Taken out in any case and put back behind the last member if the user may add people, since
    // its place moves with the number of members.
    addButton_->removeFromSuperview();
    // The owner may add members, and so may a member of a private group whose style lets members
    // invite.
    addShown_ = occupantType == 0 || chatGroup.groupStyle == platform::im::GroupStyle::PrivateMemberCanInvite;
    longPress_->setEnabled(occupantType == 0);
    const int n = int(dataSource.size());
    // Rounds up with one extra place for the add button: 4 members give (4 + 1 + 4) / 5 = 1 row, 5
    // members give 10 / 5 = 2. An empty group still has one row.
    const int rows = (n + 1 + kPerRow - 1) / kPerRow;
    const double width = (table_ ? table_->bounds().width() : view()->bounds().width()) - 20;
    grid->setTag(rows);
    // heightForRow() takes the height of the first table row from this frame, so it has to be set
    // before the table is reloaded at the end.
    grid->setFrame(ui::Rect(10, 20, width, rows * kTile));
    grid->setContentSize(ui::Size(width, rows * kTile));
    const QString me = owner();
    const QString myIm = imUsername();
    // The cached member rows of the whole grid in one query.
    ChatDB db;
    db.createDataBase();
    const QHash<QString, Chat_FriendInfo> cached = db.findAllChatMembers(me, chatGroup.groupId);
    QPointer<ChatGroupDetailViewController> self(this);
    // Goes one step past the last member so that the add button gets the next free place. With 7
    // members that is k = 7, row 1 and column 2, so the button sits at x = 125 and y = 70.
    for (int k = 0;; ++k) {
        const int i = k / kPerRow;
        const int j = k % kPerRow;
        if (k >= n) {
            if (addShown_ && k == n) {
                grid->addSubview(addButton_);
                addButton_->setFrame(ui::Rect(j * kTile + 5, i * kTile + 10, 50, 50));
                addButton_->setHidden(deleteMode);
            }
            break;
        }
        const QString member = dataSource.at(k);
        auto* tile = new ContactView(ui::Rect(j * kTile, i * kTile, kTile, kTile), grid->contentView());
        tile->index = k;
        // The member's id stays with the tile, so setScrollViewEditing() can recognise the user's
        // own tile later.
        tile->setProperty("member", member);
        tile->image_arv()->setCornerRadius(25); // the tile's picture clips already
        tile->image_arv()->setImageNamed(QStringLiteral("chatListCellHead.png"));
        // A member without a stored row gives a blank one, and hasRow() then sends it to the
        // branches below.
        const Chat_FriendInfo row = cached.value(member);
        if (hasRow(row)) {
            // The name fetched during this visit goes before the stored one, which may be older.
            tile->setRemark(menmberNameDic.contains(row.friendsuserid) ? menmberNameDic.value(row.friendsuserid) : row.name);
            setAvatar(tile->image_arv(), row.headurl, QStringLiteral("chatListCellHead.png"));
        } else if (member == me) {
            tile->setRemark(QStringLiteral("我"));
            const QString ownPicture = platform::UserDefaults::standard().stringForKey(QStringLiteral("user_pic"));
            setAvatar(tile->image_arv(), ownPicture, QStringLiteral("chatListCellHead.png"));
        } else {
            tile->setRemark(QStringLiteral(""));
        }
        // The user's own tile never gets a delete button (told by id, not by label).
        if (member != myIm)
            tile->setEditing(deleteMode);
        // Holds the member's id and not the tile's index, because indexes shift as soon as another
        // member is removed.
        tile->deleteContact = [self, member](qint64) {
            if (self)
                self->removeMember(member);
        };
        tile->show();
    }
    // The table has to ask again for the height of the grid row, and the owner and nickname rows
    // pick up fresh names on the same occasion.
    if (table_)
        table_->reloadData();
}

void ChatGroupDetailViewController::groupBansChanged()
{
    // Rebuilds the grid from the group at hand without a new request to the server.
    dataSource = chatGroup.occupants;
    refreshScrollView();
}

void ChatGroupDetailViewController::deleteContactBegin()
{
    if (occupantType != 0 || !addShown_)
        return;
    // Works as a switch: a visible add button means delete mode is off, so it is turned on, and
    // the other way round. The check above keeps members who are not the owner out of it.
    setScrollViewEditing(!addButton_->isHidden());
}

void ChatGroupDetailViewController::tapView()
{
    // Outside delete mode a tap on the background has no effect here.
    if (isDeleteMode())
        setScrollViewEditing(false);
}

// Changes the existing tiles in place instead of rebuilding the grid. Hiding the add button is
// what records the mode, so it must go along with the tiles.
void ChatGroupDetailViewController::setScrollViewEditing(bool editing)
{
    const QString myIm = imUsername();
    for (ContactView* tile : tiles())
        if (tile->property("member").toString() != myIm)
            tile->setEditing(editing);
    if (addButton_)
        addButton_->setHidden(editing);
}

double ChatGroupDetailViewController::heightForRow(ui::TableView&, const ui::IndexPath& ip)
{
    // Adds 20 pt above the grid and 20 below. Twelve members take 3 rows of 60, so the table row
    // is 220 pt high; before the grid exists it is 100.
    if (ip.row == 0)
        return (grid_ ? grid_->frame().height() : 60) + 40;
    return 50;
}

QString ChatGroupDetailViewController::ownerLabel() const
{
    // The cached row holds the owner's group nickname, empty while the owner
    // has none; the server's name for the owner then stands in, as on the
    // owner's tile.
    const Chat_FriendInfo row = memberRow(chatGroup.owner, chatGroup.groupId);
    if (hasRow(row))
        return menmberNameDic.contains(row.friendsuserid) ? menmberNameDic.value(row.friendsuserid) : row.name;
    return chatGroup.owner == owner() ? QStringLiteral("我") : QStringLiteral("");
}

QString ChatGroupDetailViewController::ownNickname() const
{
    // Chooses the name in the same order as ownerLabel(), so the two rows agree when the user owns
    // the group.
    const Chat_FriendInfo row = memberRow(owner(), chatGroup.groupId);
    if (hasRow(row))
        return menmberNameDic.contains(row.friendsuserid) ? menmberNameDic.value(row.friendsuserid) : row.name;
    return chatGroup.owner == owner() ? QStringLiteral("我") : QStringLiteral("");
}

QString ChatGroupDetailViewController::description() const
{
    return chatGroup.groupDescription.isEmpty() ? QStringLiteral("无") : chatGroup.groupDescription;
}

ui::TableViewCell* ChatGroupDetailViewController::cellForRow(ui::TableView& t, const ui::IndexPath& ip)
{
    if (ip.row == 0) {
        // The grid row keeps its own cell (no reuse identifier) so the grid stays in it.
        if (!gridCell_) {
            gridCell_ = new ui::TableViewCell(ui::CellStyle::Default);
            gridCell_->setSelectionStyle(ui::CellSelectionStyle::None);
        }
        ui::TableViewCell* cell = gridCell_;
        // Makes the grid if there is none yet, so the row can be drawn before the first group data
        // has come.
        cell->contentView()->addSubview(scrollView());
        return cell;
    }
    ui::TableViewCell* cell = t.dequeueReusableCell(QStringLiteral("Cell"));
    if (!cell)
        cell = new ui::TableViewCell(ui::CellStyle::Value1, QStringLiteral("Cell"));
    // A reused cell may come from the nickname row and still have its arrow, so the arrow is
    // cleared before the row is told apart.
    cell->setAccessoryType(ui::CellAccessory::None);
    switch (ip.row) {
    case 1:
        cell->textLabel()->setText(text(QStringLiteral("group.id")));
        cell->detailTextLabel()->setText(chatGroup.groupId);
        break;
    case 2:
        cell->textLabel()->setText(QStringLiteral("聊天群主"));
        cell->detailTextLabel()->setText(ownerLabel());
        break;
    case 3:
        cell->textLabel()->setText(QStringLiteral("聊天组简介"));
        cell->detailTextLabel()->setText(description());
        break;
    case 4:
        cell->textLabel()->setText(QStringLiteral("学校"));
        cell->detailTextLabel()->setText(schoolName.isEmpty() ? QStringLiteral("无") : schoolName);
        break;
    // The nickname row arrives here; its arrow goes with didSelectRow(), which opens the editor
    // for row 5.
    default:
        cell->textLabel()->setText(QStringLiteral("聊天群名片"));
        cell->detailTextLabel()->setText(ownNickname());
        cell->setAccessoryType(ui::CellAccessory::DisclosureIndicator);
        break;
    }
    return cell;
}

void ChatGroupDetailViewController::didSelectRow(ui::TableView& t, const ui::IndexPath& ip)
{
    t.deselectRow(ip, true);
    if (ip.row == 3)
        (new ui::BlurredModalView(QStringLiteral("聊天组简介"), description()))->show();
    else if (ip.row == 5)
        editNickname();
}

// --- changes -----------------------------------------------------------------------------------

void ChatGroupDetailViewController::addContact()
{
    // The choice comes back through viewControllerDidFinishSelectedSources(), where the members
    // are actually added.
    auto* picker = new ContactSelectionViewController(chatGroup.occupants);
    picker->delegate = this;
    if (navigationController())
        navigationController()->pushViewController(picker, true);
}

void ChatGroupDetailViewController::viewControllerDidFinishSelectedSources(TSChooseViewController&,
                                                                           const QVariantList& chosen)
{
    // Finishing without a choice sends no request.
    if (chosen.isEmpty())
        return;
    LoadingClass::shared().showContent(text(QStringLiteral("group.addingOccupant")));
    // The cache lookups run here, on the UI thread; the IM call is asynchronous.
    QStringList names;
    QStringList ids;
    QStringList memberNames;
    ChatDB db;
    db.createDataBase();
    for (const QVariant& v : chosen) {
        const QString username = v.toString();
        const Chat_FriendInfo row = db.findNameWithfriendid(username, owner(), QStringLiteral("-1"));
        ids << username;
        // The ids and names are joined into two texts that belong together by position. Someone
        // without a cached real name gets a single blank, so "u1,u2" always comes with two names.
        memberNames << (row.realname.isEmpty() ? QStringLiteral(" ") : row.realname);
        names << username;
    }
    const QString welcome =
        platform::stringWithFormat(text(QStringLiteral("group.somebodyInvite")), {imUsername(), chatGroup.groupSubject});
    QPointer<ChatGroupDetailViewController> self(this);
    const QString groupId = chatGroup.groupId;
    const QString memberIds = ids.join(QLatin1Char(','));
    const QString memberNameText = memberNames.join(QLatin1Char(','));
    im().asyncAddOccupants(names, groupId, welcome,
                           [self, groupId, memberIds, memberNameText](const platform::im::Group& group,
                                                                      const platform::im::OptionalError& error) {
                               if (error) {
                                   LoadingClass::shared().showContent(
                                       error->description.isEmpty() ? QStringLiteral("添加成员失败") : error->description);
                                   return;
                               }
                               // The platform server is told once the IM client has accepted the
                               // members, and even if the screen has been closed in the meantime.
                               // The check for the screen therefore comes after this call.
                               serverclient::OAuthClient::sharedClient().chat_groupaddperson(
                                   groupId, memberIds, memberNameText,
                                   [](const serverclient::ResultMsg& reply) {
                                       if (reply.code != QLatin1String("0"))
                                           LoadingClass::shared().showContent(reply.msg);
                                   },
                                   [](auto*, const auto&) { LoadingClass::shared().showContent(QStringLiteral("通讯失败")); });
                               if (!self)
                                   return;
                               self->applyGroup(group);
                               // A full reload, not just a redraw, because the names of the new
                               // members have to be fetched too.
                               self->reloadDataSource();
                           });
}

void ChatGroupDetailViewController::removeMember(const QString& member)
{
    // A second tap on a tile whose member has already been removed ends here and sends nothing.
    if (!dataSource.contains(member))
        return;
    if (member == owner()) {
        LoadingClass::shared().showContent(QStringLiteral("不能删除自己"));
        return;
    }
    LoadingClass::shared().showContent(text(QStringLiteral("group.removingOccupant")));
    QPointer<ChatGroupDetailViewController> self(this);
    const QString groupId = chatGroup.groupId;
    im().asyncRemoveOccupants({member}, groupId,
                              [self, groupId, member](const platform::im::Group& group,
                                                      const platform::im::OptionalError& error) {
                                  // Hides the progress overlay first; hidden later, it would take
                                  // the error message below with it.
                                  LoadingClass::shared().hideLoading();
                                  if (error) {
                                      LoadingClass::shared().showContent(error->description);
                                      return;
                                  }
                                  // Runs after the IM client has removed the member and does not
                                  // depend on the screen still being open.
                                  serverclient::OAuthClient::sharedClient().chat_groupdelperson(
                                      groupId, member,
                                      [](const serverclient::ResultMsg& reply) {
                                          if (reply.code != QLatin1String("0"))
                                              LoadingClass::shared().showContent(reply.msg);
                                      },
                                      [](auto*, const auto&) {
                                          LoadingClass::shared().showContent(QStringLiteral("通讯失败"));
                                      });
                                  if (!self)
                                      return;
                                  self->applyGroup(group);
                                  // The tiles follow the group's occupants, so removals in
                                  // flight at once never take the wrong tile.
                                  QStringList occupants = self->chatGroup.occupants;
                                  // The member is taken out explicitly, as the group in the reply
                                  // may still list them, or may have been ignored by applyGroup()
                                  // for want of an id.
                                  occupants.removeAll(member);
                                  self->chatGroup.occupants = occupants;
                                  self->dataSource = occupants;
                                  // Redraws the grid without asking for names again: nobody new
                                  // has come in, and the user's role is unchanged.
                                  self->refreshScrollView();
                              });
}

void ChatGroupDetailViewController::editNickname()
{
    const Chat_FriendInfo row = memberRow(owner(), chatGroup.groupId);
    const QString defaultText = hasRow(row) ? row.name : QStringLiteral("我");
    ui::TextField* field = nullptr;
    auto* prompt = BlockTextPromptAlertView::promptWithTitle(QStringLiteral("聊天群名片"), QStringLiteral(""), &field,
                                                             defaultText, [](BlockTextPromptAlertView& p) {
                                                                 if (p.textField())
                                                                     p.textField()->resignFirstResponder();
                                                                 return true;
                                                             });
    prompt->setCancelButtonWithTitle(QStringLiteral("取消"), {});
    QPointer<ChatGroupDetailViewController> self(this);
    // The text is read from the prompt when the button is pressed, and this pointer tells whether
    // the prompt still exists by then.
    QPointer<BlockTextPromptAlertView> alert(prompt);
    prompt->addButtonWithTitle(QStringLiteral("确定"), [self, alert] {
        const QString nickname = alert && alert->textField() ? alert->textField()->text() : QString();
        // Ten characters pass and eleven are refused. size() counts UTF-16 units, so an emoji
        // outside the basic plane counts as two.
        if (nickname.isEmpty() || nickname.size() > 10) {
            LoadingClass::shared().showContent(QStringLiteral("聊天群名片不能为空或是超过10个字"));
            return;
        }
        if (self && !owner().isEmpty())
            self->groupsetmembernickname(owner(), nickname);
    });
    prompt->show();
}

void ChatGroupDetailViewController::groupsetmembernickname(const QString& memberId, const QString& nickname)
{
    QPointer<ChatGroupDetailViewController> self(this);
    const QString groupId = chatGroup.groupId;
    serverclient::OAuthClient::sharedClient().groupsetmembernickname(
        memberId, nickname, groupId,
        [self, memberId, nickname, groupId](const serverclient::ResultMsg& reply) {
            if (reply.code != QLatin1String("0")) {
                LoadingClass::shared().showContent(QStringLiteral("设置聊天群名片失败"));
                return;
            }
            ChatDB db;
            db.createDataBase();
            // Starts from the stored row, so its other values are saved back along with the new
            // nickname. The id is set again because a member without a stored row yields a blank
            // one.
            Chat_FriendInfo row = db.findNameChatWithfriendid(memberId, owner(), groupId);
            row.userid = memberId;
            row.membername = nickname;
            db.saveContactChatMember(row, owner(), groupId);
            LoadingClass::shared().showContent(QStringLiteral("设置聊天群名片成功"));
            // Fetches the names anew, which brings the nickname to the tile and to the detail
            // rows.
            if (self)
                self->reloadDataSource();
        },
        [](auto*, const auto&) { LoadingClass::shared().showContent(QStringLiteral("通讯失败")); });
}

void ChatGroupDetailViewController::clearAction()
{
    auto* alert = BackdropAlertView::alertWithTitle(text(QStringLiteral("prompt")), text(QStringLiteral("sureToDelete")));
    alert->setCancelButtonWithTitle(text(QStringLiteral("cancel")), {});
    // The id is copied into the button's action, which then does not need the screen. The messages
    // themselves are removed by whoever observes the notification.
    const QString groupId = chatGroup.groupId;
    alert->addButtonWithTitle(text(QStringLiteral("ok")), [groupId] {
        platform::NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("RemoveAllMessages"), groupId);
    });
    alert->show();
}

void ChatGroupDetailViewController::dissolveAction()
{
    // "解散" stays the first button, as a person knows it; the alert has no
    // cancel button, so Esc or closing the window never dissolves the group.
    auto* alert = new ui::AlertView(kDissolveTitle, QStringLiteral("您确定要解散当前聊天组吗?"), this);
    alert->addButton(QStringLiteral("解散"));
    alert->addButton(QStringLiteral("取消"));
    alert->show();
}

void ChatGroupDetailViewController::exitAction()
{
    auto* alert = new ui::AlertView(kLeaveTitle, QStringLiteral("您确定要退出当前聊天组吗?"), this);
    // The confirming button must come first, as in dissolveAction(): the shared handler takes
    // index 0 as consent for both alerts.
    alert->addButton(QStringLiteral("退出"));
    alert->addButton(QStringLiteral("取消"));
    alert->show();
}

void ChatGroupDetailViewController::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex)
{
    // Any button but the first means no. While a chain is running a new consent is ignored, so the
    // steps cannot be started twice.
    if (buttonIndex != 0 || leaving_)
        return;
    // Type 1 dissolves the group and type 2 leaves it; both begin with the same request.
    if (alert.title() == kDissolveTitle)
        setGroup(chatGroup.groupId, QStringLiteral("1"), 1);
    else if (alert.title() == kLeaveTitle)
        setGroup(chatGroup.groupId, QStringLiteral("1"), 2);
}

std::function<void(const QString&)> ChatGroupDetailViewController::chainStep(QPointer<ChatGroupDetailViewController> self)
{
    // One step of dissolving or leaving: the overlay while it runs; a refusal
    // or a failure ends the chain with its message.
    LoadingClass::shared().showLoading(QStringLiteral("正在获取..."));
    // Calling chainStep() puts up the overlay at once, so it belongs at the start of a step. The
    // function it returns ends the whole chain, since it also clears leaving_ and lets the user
    // try again.
    return [self](const QString& message) {
        LoadingClass::shared().hideLoading();
        LoadingClass::shared().showContent(message);
        if (self)
            self->leaving_ = false;
    };
}

void ChatGroupDetailViewController::setGroup(const QString& groupId, const QString& flag, int type)
{
    // Stays set across the steps and is cleared where the chain ends: by stop(), or by the last
    // step of dissolving or leaving.
    leaving_ = true;
    QPointer<ChatGroupDetailViewController> self(this);
    auto stop = chainStep(self);
    serverclient::OAuthClient::sharedClient().setgroup(
        groupId, groupId, flag,
        [self, groupId, type, stop](const serverclient::ResultMsg& reply) {
            if (reply.code != QLatin1String("0")) {
                // A refused dissolve may mean that an earlier attempt got halfway, which is looked
                // into before the refusal is shown. A refused leave ends the chain directly.
                if (type == 1 && self)
                    self->finishDissolveIfGone(groupId, reply.msg, stop);
                else
                    stop(reply.msg);
                return;
            }
            // Takes down this step's overlay; the next step puts up its own.
            LoadingClass::shared().hideLoading();
            if (!self) {
                return;
            }
            // Dissolving goes on with chat_groupdismiss() and then the chat server. Leaving goes
            // on with chat_groupdelperson(), which takes the user off the member list before
            // leaving at the IM client.
            if (type == 1)
                self->chat_groupdismiss(groupId);
            else
                self->chat_groupdelperson(groupId, owner());
        },
        [stop](auto*, const auto&) { stop(QStringLiteral("通讯失败")); });
}

void ChatGroupDetailViewController::chat_groupdismiss(const QString& groupId)
{
    QPointer<ChatGroupDetailViewController> self(this);
    auto stop = chainStep(self);
    serverclient::OAuthClient::sharedClient().chat_groupdismiss(
        groupId,
        [self, groupId, stop](const serverclient::ResultMsg& reply) {
            if (reply.code != QLatin1String("0")) {
                // The same look at a half-finished dissolve as in setGroup(), for a group that
                // disappeared between the two steps.
                if (self)
                    self->finishDissolveIfGone(groupId, reply.msg, stop);
                else
                    stop(reply.msg);
                return;
            }
            // Takes the pointer as an argument and uses no member directly, so the chat server's
            // part is completed even if the screen has been closed since.
            destroyAtChatServer(self, groupId);
        },
        [stop](auto*, const auto&) { stop(QStringLiteral("通讯失败")); });
}

void ChatGroupDetailViewController::finishDissolveIfGone(const QString& groupId, const QString& refusal,
                                                         const std::function<void(const QString&)>& stop)
{
    // A dissolve whose chat-server step failed leaves the group removed at
    // the platform only, which then refuses the steps before that one. When
    // the platform no longer has the group, the chat server's step is what is
    // left to do; a group the platform still has keeps the refusal.
    QPointer<ChatGroupDetailViewController> self(this);
    serverclient::OAuthClient::sharedClient().getchatgroupByGroupID(
        groupId,
        [self, groupId, refusal, stop](const ChatGroupListInfo& entry) {
            // A reply with either id means the platform still has the group, so the original
            // refusal is shown. Both ids empty means it is gone there.
            if (!entry.xqgroupid.isEmpty() || !entry.groupid.isEmpty()) {
                stop(refusal);
                return;
            }
            platform::log(QStringLiteral("contacts: %1 is gone at the platform; destroying it at the chat server").arg(groupId));
            destroyAtChatServer(self, groupId);
        },
        [stop](auto*, const auto&) { stop(QStringLiteral("通讯失败")); });
}

void ChatGroupDetailViewController::destroyAtChatServer(QPointer<ChatGroupDetailViewController> self,
                                                        const QString& groupId)
{
    LoadingClass::shared().showContent(text(QStringLiteral("group.destroy")));
    im().asyncDestroyGroup(groupId, [self, groupId](const platform::im::Group&, const platform::im::OptionalError& e) {
        LoadingClass::shared().hideLoading();
        // Cleared before the result is looked at, so a failed destroy can be started again from
        // the same screen.
        if (self)
            self->leaving_ = false;
        if (e) {
            LoadingClass::shared().showContent(text(QStringLiteral("group.destroyFail")));
            return;
        }
        auto& center = platform::NotificationCenter::defaultCenter();
        // Sent once the group is really gone at the chat server. The messages are cleared before
        // the screens are told to leave the group.
        center.postNotificationName(QStringLiteral("RemoveAllMessages"), groupId);
        center.postNotificationName(QStringLiteral("ExitGroup"));
    });
}

void ChatGroupDetailViewController::chat_groupdelperson(const QString& groupId, const QString& memberId)
{
    QPointer<ChatGroupDetailViewController> self(this);
    auto stop = chainStep(self);
    serverclient::OAuthClient::sharedClient().chat_groupdelperson(
        groupId, memberId,
        [self, groupId, stop](const serverclient::ResultMsg& reply) {
            if (reply.code != QLatin1String("0")) {
                stop(reply.msg);
                return;
            }
            LoadingClass::shared().hideLoading();
            // The chain counts as finished here, whatever the IM client answers below, so the user
            // can try again after a failure.
            if (self)
                self->leaving_ = false;
            // This call returns its result directly instead of through a callback. It is made
            // after the platform server has dropped the member, and it does not need the screen.
            const auto error = im().leaveGroup(groupId);
            if (error) {
                LoadingClass::shared().showContent(text(QStringLiteral("group.leaveFail")));
                return;
            }
            LoadingClass::shared().showContent(text(QStringLiteral("group.leave")));
            auto& center = platform::NotificationCenter::defaultCenter();
            // The same two notifications in the same order as after dissolving, so listeners need
            // not tell the two cases apart.
            center.postNotificationName(QStringLiteral("RemoveAllMessages"), groupId);
            center.postNotificationName(QStringLiteral("ExitGroup"));
        },
        [stop](auto*, const auto&) { stop(QStringLiteral("通讯失败")); });
}

} // namespace contacts

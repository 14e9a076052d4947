/*
 * Shows the user's friends in pinyin letter sections, below two fixed rows and the groups in
 * common use, with a search bar on top. reloadDataSource rebuilds the friend rows from the IM
 * buddy list and the names cached in ChatDB, then lets askForNames request names from the server;
 * the stored reply leads to another rebuild, and namesDue_ and namesAsked_ keep that circle from
 * going on. The common groups come separately through loadclassset. Selecting a row opens a chat
 * or pushes a screen, while deleting and renaming pass through a prompt first. Replies and delayed
 * work hold the screen weakly, as it may be gone by then.
 */
#include "contacts/ContactsViewController.h"

#include "contacts/AddFriendViewController.h"
#include "contacts/ApplyViewController.h"
#include "contacts/ChatRoomViewController.h"
#include "contacts/ContactsSupport.h"
#include "contacts/ListSearch.h"
#include "foundation/ChineseToPinyin.h"
#include "foundation/alerts/BlockTextPromptAlertView.h"
#include "foundation/cells/BaseTableViewCell.h"
#include "foundation/hud/LoadingClass.h"
#include "foundation/hud/UIViewControllerHUD.h"
#include "models/store/ContactCache.h"
#include "models/store/ChatDB.h"
#include "models/store/StoreOwner.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/core/Gesture.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/core/PhoneWindow.h"
#include "platform/ui/text/TextField.h"
#include "serverclient/OAuthClient.h"

#include <algorithm>

namespace contacts {

namespace {
const QString kShow = QStringLiteral("show");
// Table sections and dataSource differ by an offset of 2: table section 5 is dataSource[3]. Each
// access to dataSource or sectionTitles by table section must subtract kFirstLetterSection.
constexpr int kFixedSection = 0;
constexpr int kCommonSection = 1;
constexpr int kFirstLetterSection = 2;
} // namespace

// Sorts the friends into one list per collation title. A friend without pinyin, or whose first
// letter the collation maps outside the titles, is left out of the result.
QList<QList<FriendEntry>> sortFriendSections(const QList<FriendEntry>& friends, const IndexedCollation& collation)
{
    const QStringList titles = collation.sectionTitles();
    // Titles without friends keep an empty list, so that an index means the same letter in the
    // sections and in the titles.
    QList<QList<FriendEntry>> sections(titles.size());
    for (const FriendEntry& f : friends) {
        if (f.pinyin.isEmpty())
            continue;
        // Only the first letter decides the section: "zhang" is filed by "Z".
        const QString first = f.pinyin.left(1).toUpper();
        const int s = collation.sectionForString(first, first);
        if (s >= 0 && s < sections.size())
            sections[s].append(f);
    }
    // Newest-first ambiguity does not arise here: a strict order by pinyin,
    // then name, and a stable sort for equal keys.
    for (auto& list : sections)
        std::stable_sort(list.begin(), list.end(), [](const FriendEntry& a, const FriendEntry& b) {
            const int byPinyin = QString::compare(a.pinyin, b.pinyin, Qt::CaseInsensitive);
            return byPinyin != 0 ? byPinyin < 0 : QString::compare(a.displayName, b.displayName) < 0;
        });
    return sections;
}

ContactsViewController::ContactsViewController() = default;

ContactsViewController::~ContactsViewController()
{
    // The IM client and the notification centre are told to forget this object before it goes, so
    // that neither calls into it afterwards.
    platform::im::Client::shared().removeDelegate(this);
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // The group screen is made ahead and may never have been shown. It is deleted here only if no
    // parent and no navigation controller has it; the application screen is shared and is left
    // alone.
    if (groupController && !groupController->parent() && !groupController->navigationController())
        delete groupController.data();
}

void ContactsViewController::viewDidLoad()
{
    BaseViewController::viewDidLoad();
    auto& center = platform::NotificationCenter::defaultCenter();
    // Removing first keeps a repeated load from registering the observer twice, which would run
    // each refresh double.
    center.removeObserver(this, QStringLiteral("refreshpage"));
    center.addObserver(this, QStringLiteral("refreshpage"), [this](const platform::Notification&) { showpage(); });
    // Set while a push from one of the fixed rows is waiting; didSelectRow ignores those rows
    // meanwhile.
    flag = false;
    center.removeObserver(this, QStringLiteral("reloadApplyView"));
    center.addObserver(this, QStringLiteral("reloadApplyView"), [this](const platform::Notification&) { reloadApplyView(); });

    // Made at load so that reloadGroupView has a screen to refresh before it is first opened.
    // didSelectRow makes another if this one is gone.
    groupController = new ChatRoomViewController;
    // The rows follow the buddy list, also the roster that comes after the login.
    im().removeDelegate(this);
    im().addDelegate(this);

    // The search of the friends' user names sits above the list.
    const double w = view()->bounds().width();
    search_ = new ListSearch(this, ui::Rect(0, 0, w, 44), QStringLiteral("搜索"));
    view()->addSubview(search_->bar());
    // Reads contactsSource when it is called, so the search works on the current friends and not
    // on those at load time.
    search_->source = [this] {
        QVariantList items;
        for (const QString& name : contactsSource)
            items << name;
        return items;
    };
    search_->cell = [](ui::TableView& t, const QVariant& item, int) {
        auto* cell = static_cast<BaseTableViewCell*>(t.dequeueReusableCell(QStringLiteral("ContactListCell")));
        if (!cell)
            cell = new BaseTableViewCell(ui::CellStyle::Default, QStringLiteral("ContactListCell"));
        const QString username = item.toString();
        setAvatar(cell->imageView(), ContactCache::getUserHeadurl(username), QStringLiteral("chatListCellHead.png"));
        cell->imageView()->setCornerRadius(18);
        cell->imageView()->setClipsToBounds(true);
        cell->textLabel()->setText(ContactCache::getUserNickName(username));
        return cell;
    };
    search_->picked = [this](const QVariant& item) {
        const QString username = item.toString();
        // Without an IM login the own name is empty; the first test keeps that from matching an
        // empty item.
        if (!imUsername().isEmpty() && imUsername() == username) {
            (new ui::AlertView(QStringLiteral("提示"), QStringLiteral("不能跟自己聊天"), this, QStringLiteral("确定")))->show();
            return;
        }
        openChat(this, username, false, ContactCache::getUserNickName(username));
    };

    const double barH = search_->bar()->frame().height();
    // The list starts under the search bar and takes the rest of the height.
    table_ = new ui::TableView(ui::Rect(0, barH, w, view()->bounds().height() - barH), ui::TableViewStyle::Plain, view());
    table_->setAutoresizesHeight(true);
    table_->setAutoresizesWidth(true);
    table_->setSeparatorStyle(ui::CellSeparatorStyle::None);
    table_->setBackgroundColor(Qt::white);
    table_->setTableFooterView(new ui::View());
    table_->setDataSource(this);
    table_->setDelegate(this);
    auto* press = new ui::LongPressGestureRecognizer([this](ui::GestureRecognizer& r) { longPressToDo(r); });
    press->setMinimumPressDuration(1.0);
    table_->addGestureRecognizer(press);

    // The refresh of the pull-down control, which the list gets once at load.
    QPointer<ContactsViewController> self(this);
    platform::MainQueue::async([self] {
        if (self)
            self->reloadDataSource();
    });
    reloadApplyView();

    const ui::Size screen = ui::PhoneWindow::shared().screenSize();
    // Made after the list, in the same parent, and hidden until reloadDataSource finds no friends.
    // On a screen 480 high it sits at y = 140.
    warning_ = new ui::Label(QStringLiteral("您还没有添加好友"), ui::Rect(0, screen.height() / 2 - 100, screen.width(), 20), view());
    warning_->setFont(ui::Font::boldSystemFont(14));
    warning_->setTextColor(QColor(100, 100, 100));
    warning_->setTextAlignment(ui::TextAlignment::Center);
    warning_->setHidden(true);
}

void ContactsViewController::viewWillAppear(bool animated)
{
    BaseScreen::viewWillAppear(animated);
    refresh();
}

void ContactsViewController::showpage() { refresh(); }

void ContactsViewController::refresh()
{
    ChatDB db;
    db.createDataBase();
    loadclassset();
    // Each appearance names the friends anew, with the names the cache holds
    // until the server's come.
    namesAsked_.clear();
    // Makes the next askForNames send a request even when each friend already has a cached name,
    // so that changed names arrive too.
    namesDue_ = true;
    reloadDataSource();
}

void ContactsViewController::askForNames()
{
    // Collects the friends that have no cached name and have not been asked for since the last
    // refresh.
    QStringList missing;
    for (const QString& username : std::as_const(contactsSource))
        if (names_.value(username).isEmpty() && !namesAsked_.contains(username))
            missing << username;
    // Ends the circle of reply and rebuild. After a first request for a nameless friend b, the
    // reply's rebuild finds namesDue_ false and b in namesAsked_, so nothing is sent even if b is
    // still nameless.
    if (!namesDue_ && missing.isEmpty())
        return;
    namesDue_ = false;
    // The server's reply replaces every cached name it was not asked for but
    // those learnt from applications: the friends of both ways, the nameless
    // rows and the rows the server named before go in one request.
    QStringList ids = mutualFriendNames();
    ChatDB db;
    db.createDataBase();
    QSet<QString> named;
    // Scope "1" holds the names that came from the server. Those of scope "2" need no renewal
    // here, because storeFriendNames keeps them when a reply does not mention them.
    for (const Chat_FriendInfo& row : db.findAllFriends(owner(), QStringLiteral("1")))
        named.insert(row.friendsuserid);
    // The last test avoids doubles. With a a friend both ways, b one way and nameless, and c one
    // way with a server name, the request is for a, b and c.
    for (const QString& username : std::as_const(contactsSource))
        if ((missing.contains(username) || named.contains(username)) && !ids.contains(username))
            ids << username;
    for (const QString& id : std::as_const(ids))
        namesAsked_.insert(id); // once per appearance: a name the server does not know is not asked again
    if (!ids.isEmpty())
        getContactList_byUser(ids.join(QLatin1Char(',')));
}

void ContactsViewController::didUpdateBuddyList(const QList<platform::im::Buddy>&, bool, bool) { reloadDataSource(); }

// After a failed fetch the rows stay as they were.
void ContactsViewController::didFetchedBuddyList(const QList<platform::im::Buddy>&, const platform::im::OptionalError& error)
{
    if (!error)
        reloadDataSource();
}

void ContactsViewController::reloadDataSource()
{
    dataSource.clear();
    contactsSource.clear();
    names_.clear();
    heads_.clear();
    ChatDB db;
    db.createDataBase();
    for (const Chat_FriendInfo& row : db.findAllFriends(owner(), QStringLiteral("-1"))) {
        // A null name is stored as the empty text, so names_ still shows that the friend has a
        // row. If two rows carry the same id, the one read last wins.
        names_.insert(row.friendsuserid, row.name.isNull() ? QStringLiteral("") : row.name);
        heads_.insert(row.friendsuserid, row.headurl);
    }
    QList<FriendEntry> entries;
    for (const auto& b : im().buddyList()) {
        // State 0 is left out; the other states, friendships of one way included, are listed.
        if (b.followState == 0)
            continue;
        contactsSource << b.username;
        FriendEntry e;
        e.username = b.username;
        // A cached row is used even when its name is empty; the user name stands in only for a
        // friend without a row.
        e.displayName = names_.contains(b.username) ? names_.value(b.username) : b.username;
        // With an empty name the user name gives the pinyin, so the friend is still sorted by
        // something and can be found in a section.
        e.pinyin = ChineseToPinyin::pinyinFromChineseString(e.displayName.isEmpty() ? b.username : e.displayName);
        entries << e;
    }
    const IndexedCollation collation = IndexedCollation::currentCollation();
    // Titles and sections come from the same collation, as viewForHeader matches them by index.
    sectionTitles = collation.sectionTitles();
    dataSource = sortFriendSections(entries, collation);
    // Buddy updates and notifications can call this before the list exists, since viewDidLoad
    // registers for them first.
    if (table_)
        table_->reloadData();
    // Goes by contactsSource and not by the sections: a friend whom no section took still counts
    // as a friend.
    if (warning_)
        warning_->setHidden(!contactsSource.isEmpty());
    // Whenever the rows change, a friend shown without a name is asked for.
    askForNames();
}

void ContactsViewController::loadclassset()
{
    LoadingClass::shared().showLoading(QStringLiteral("正在努力获取中，请稍候"));
    QPointer<ContactsViewController> self(this);
    serverclient::OAuthClient::sharedClient().getuserchatgroupsetting(
        owner(),
        [self](const GroupSetList& reply) {
            // Hidden before any test, so the indicator also goes away when the screen is gone or
            // the server has refused.
            LoadingClass::shared().hideLoading();
            if (!self || reply.code != QLatin1String("0"))
                return;
            // Emptied only after a good reply; a refusal or a failure leaves the earlier groups on
            // show.
            self->group_dataSource.clear();
            QSet<QString> taken;
            const QList<platform::im::Group> joined = im().groupList();
            for (const GroupSetListInfo& setting : reply.userchatgroupsettinglist) {
                // Settings can name groups the user is no longer in; only those the IM client
                // lists as joined pass.
                const bool isJoined = std::any_of(joined.begin(), joined.end(),
                                                  [&](const auto& g) { return g.groupId == setting.xqgroupid; });
                if (!isJoined)
                    continue;
                // The row shown is the locally cached one. A group without a cached row is
                // skipped, and taken keeps a repeated setting from listing a group twice.
                GroupSetListInfo row = ContactCache::getGroupInfo(setting.xqgroupid);
                if (row.groupid.isEmpty() || taken.contains(row.groupid))
                    continue;
                // The server's flag is written to the cache for each group that gets this far,
                // also for those not listed. With G1 marked "1" and G2 marked "0", both flags are
                // stored and only G1 becomes a row.
                row.commonflag = setting.commonflag;
                ContactCache::uploadGroupInfo(row);
                taken.insert(row.groupid);
                // Only the groups marked for frequent use are common groups.
                if (row.commonflag == QLatin1String("1"))
                    self->group_dataSource << row;
            }
            if (self->table_)
                self->table_->reloadData();
        },
        [](auto*, const auto&) { LoadingClass::shared().hideLoading(); });
}

void ContactsViewController::getContactList_byUser(const QString& ids)
{
    QPointer<ContactsViewController> self(this);
    serverclient::OAuthClient::sharedClient().getfriendsnicknamebatch(
        ids,
        [self](const Chat_FriendList& reply) {
            // The names are stored even if the screen has closed meanwhile; only the rebuild needs
            // it.
            if (storeFriendNames(reply) && self)
                self->reloadDataSource();
        },
        [](auto*, const auto&) { LoadingClass::shared().hideLoading(); });
}

void ContactsViewController::addFriendAction()
{
    if (navigationController())
        navigationController()->pushViewController(new AddFriendViewController, true);
}

int ContactsViewController::numberOfRows(ui::TableView&, int section)
{
    if (section == kFixedSection)
        return 2;
    if (section == kCommonSection)
        return int(group_dataSource.size());
    const int i = section - kFirstLetterSection;
    // A section past the letters, or any section while dataSource is still empty, has no rows
    // instead of reading out of range.
    return i >= 0 && i < dataSource.size() ? int(dataSource[i].size()) : 0;
}

double ContactsViewController::heightForHeader(ui::TableView& t, int section)
{
    if (section == kFixedSection)
        return 0;
    // An empty section gets no header, so letters without friends take up no space. viewForHeader
    // relies on this height to decide whether to build one.
    return numberOfRows(t, section) > 0 ? 22 : 0;
}

ui::View* ContactsViewController::viewForHeader(ui::TableView& t, int section)
{
    if (heightForHeader(t, section) <= 0)
        return nullptr;
    auto* header = new ui::View(ui::Rect(0, 0, t.bounds().width(), 22));
    header->setBackgroundColor(QColor::fromRgbF(0.88, 0.88, 0.88));
    const QString title = section == kCommonSection ? QStringLiteral("常用组")
                                                    : sectionTitles.value(section - kFirstLetterSection);
    // The label is made with the header as its parent, which shows it and deletes it.
    new ui::Label(title, ui::Rect(10, 0, 100, 22), header);
    return header;
}

QString ContactsViewController::friendAt(const ui::IndexPath& ip) const
{
    // The index is negative for the fixed and common sections, so these give a null string like
    // any row out of range. Callers take an empty name as "no friend here".
    const int i = ip.section - kFirstLetterSection;
    if (i < 0 || i >= dataSource.size() || ip.row < 0 || ip.row >= dataSource[i].size())
        return QString();
    return dataSource[i][ip.row].username;
}

ui::TableViewCell* ContactsViewController::cellForRow(ui::TableView& t, const ui::IndexPath& ip)
{
    // The first fixed row has a reuse name of its own because the badge is added to its cell.
    // Under the common name that cell could come back as a friend's row with the badge still on
    // it.
    const QString reuse = ip.section == kFixedSection && ip.row == 0 ? QStringLiteral("FriendCell")
                                                                     : QStringLiteral("ContactListCell");
    auto* cell = static_cast<BaseTableViewCell*>(t.dequeueReusableCell(reuse));
    if (!cell)
        cell = new BaseTableViewCell(ui::CellStyle::Default, reuse);
    ui::ImageView* image = cell->imageView();
    image->setClipsToBounds(true);
    image->setCornerRadius(18);
    if (ip.section == kFixedSection) {
        if (ip.row == 0) {
            // The radius is set for each use of a cell: this picture is square, the others get 18
            // above.
            image->setCornerRadius(0);
            image->setImageNamed(QStringLiteral("newFriends.png"));
            cell->textLabel()->setText(QStringLiteral("申请与通知"));
            // There is one badge label for the screen, and adding it again moves it to the cell
            // now in use.
            cell->contentView()->addSubview(unapplyCountLabel());
        } else {
            image->setImageNamed(QStringLiteral("groupHeader.png"));
            cell->textLabel()->setText(QStringLiteral("聊天组"));
        }
    } else if (ip.section == kCommonSection) {
        const GroupSetListInfo entry = group_dataSource.value(ip.row);
        image->setImageNamed(QStringLiteral("groupHeader.png"));
        const QString name = ContactCache::getGroupInfo(entry.groupid).groupname;
        // Falls back to the group's id when the cache has no name for it.
        cell->textLabel()->setText(name.isEmpty() ? entry.chatgroupid : name);
    } else {
        const QString username = friendAt(ip);
        // Name and picture come from the maps filled by the last reload, so scrolling reads no
        // database. A friend without a cached name shows an empty label until the name arrives.
        setAvatar(image, heads_.value(username), QStringLiteral("chatListCellHead.png"));
        cell->textLabel()->setText(names_.value(username, QStringLiteral("")));
    }
    return cell;
}

void ContactsViewController::didSelectRow(ui::TableView& t, const ui::IndexPath& ip)
{
    t.deselectRow(ip, true);
    QPointer<ContactsViewController> self(this);
    if (ip.section == kFixedSection) {
        // A second tap during the 0.1 s wait would push another screen; it is dropped until the
        // delayed step clears the flag.
        if (flag)
            return;
        flag = true;
        if (ip.row == 0) {
            if (!applyController)
                applyController = ApplyViewController::shareController();
            // The unread count is zeroed and saved before the notifications below, so that an
            // observer reading it finds 0.
            platform::UserDefaults::standard().setInteger(0, models::applyUnreadKey(owner()));
            platform::UserDefaults::standard().synchronize();
            unapplyCountLabel()->setHidden(true);
            auto& center = platform::NotificationCenter::defaultCenter();
            center.postNotificationName(QStringLiteral("contacts_hide"), kShow);
            center.postNotificationName(QStringLiteral("contacts_unreadnum"), kShow);
            platform::MainQueue::after(0.1, [self] {
                if (!self)
                    return;
                // Cleared before the push and regardless of it, so the rows work again even if
                // there is no navigation controller.
                self->flag = false;
                if (self->applyController && self->navigationController())
                    self->navigationController()->pushViewController(self->applyController, true);
            });
        } else {
            if (!groupController)
                groupController = new ChatRoomViewController;
            platform::MainQueue::after(0.1, [self] {
                if (!self)
                    return;
                self->flag = false;
                if (self->groupController && self->navigationController())
                    self->navigationController()->pushViewController(self->groupController, false);
            });
        }
        return;
    }
    if (ip.section == kCommonSection) {
        // value() gives an empty entry if the groups have changed under the tap; joinedGroup then
        // has to find it before a chat opens.
        const GroupSetListInfo entry = group_dataSource.value(ip.row);
        // The common groups are groups the user is in: look among the joined ones.
        if (const auto g = joinedGroup(entry.groupid))
            openChat(this, entry.groupid, true, groupChatTitle(*g));
        return;
    }
    const QString username = friendAt(ip);
    if (username.isEmpty())
        return;
    if (!imUsername().isEmpty() && imUsername() == username) {
        (new ui::AlertView(text(QStringLiteral("prompt")), text(QStringLiteral("friend.notChatSelf")), nullptr,
                           text(QStringLiteral("ok"))))
            ->show();
        return;
    }
    // Both answers of cachedFriendName, null for no row and empty for no name, lead to the user
    // name as title.
    const QString name = cachedFriendName(username);
    openChat(this, username, false, name.isEmpty() ? username : name);
}

bool ContactsViewController::inFriendSection(const ui::IndexPath& ip) const
{
    return ip.section >= kFirstLetterSection;
}

bool ContactsViewController::canEditRow(ui::TableView&, const ui::IndexPath& ip)
{
    if (ip.section == kFixedSection)
        return false;
    // Common groups cannot be swiped away. An empty common section has no rows, so what is
    // answered for it does not matter.
    if (ip.section == kCommonSection && !group_dataSource.isEmpty())
        return false;
    return true;
}

// Only asks; the deletion starts in alertViewClickedButtonAtIndex once the user confirms.
void ContactsViewController::commitEditingStyle(ui::TableView&, ui::CellEditingStyle, const ui::IndexPath& ip)
{
    // The friend is kept by name: the list may be rebuilt before the answer.
    pendingDelete_ = friendAt(ip);
    if (pendingDelete_.isEmpty())
        return;
    (new ui::AlertView(QStringLiteral("提示"), QStringLiteral("确定解除好友关系"), this, QStringLiteral("取消"),
                       {QStringLiteral("确定")}))
        ->show();
}

void ContactsViewController::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex)
{
    // The notice about chatting with oneself has the same title and also reports here. Its single
    // button and the pending name keep it from being taken for a confirmed deletion.
    if (alert.title() != QStringLiteral("提示") || buttonIndex != 1 || pendingDelete_.isEmpty())
        return;
    // Copied and cleared before the work, so a later answer cannot delete the same friend again.
    // After a cancel the name stays until the next swipe overwrites it.
    const QString username = pendingDelete_;
    pendingDelete_.clear();
    deleteFriend(username);
}

void ContactsViewController::deleteFriend(const QString& username)
{
    // Find the friend again: gone since the swipe means nothing to do.
    ui::IndexPath at{-1, -1};
    for (int s = 0; s < dataSource.size() && at.section < 0; ++s)
        for (int r = 0; r < dataSource[s].size(); ++r)
            if (dataSource[s][r].username == username) {
                // The path is in table terms, offset by the two leading sections; the removal
                // below subtracts the offset again.
                at = ui::IndexPath::forRow(r, s + kFirstLetterSection);
                break;
            }
    if (at.section < 0)
        return;
    // The row leaves dataSource between beginUpdates and endUpdates, so that the row count the
    // list asks for agrees with the deletion it was told about.
    table_->beginUpdates();
    dataSource[at.section - kFirstLetterSection].removeAt(at.row);
    contactsSource.removeAll(username);
    table_->deleteRows({at}, ui::RowAnimation::Fade);
    table_->endUpdates();

    QPointer<ContactsViewController> self(this);
    // The row disappears first and the IM removal follows on a later turn of the main queue, so
    // the call does not hold up the list's update.
    platform::MainQueue::async([self, username] {
        const auto error = im().removeBuddy(username, true);
        if (error) {
            // The friend is still a friend: say so and show it again.
            if (self) {
                UIViewControllerHUD::showHint(self, QStringLiteral("解除好友关系失败，请重新操作"));
                // The buddy list still holds the friend, so a rebuild brings the row back.
                self->reloadDataSource();
            }
            return;
        }
        // The conversation is removed only after the friendship has ended; a failed removal leaves
        // it in place.
        im().removeConversationByChatter(username, true, true);
        // The platform server is told of the removal even if this screen has closed in the
        // meantime.
        if (self)
            self->chat_delfriend(username);
        else
            serverclient::OAuthClient::sharedClient().chat_delfriend(username, {}, {});
    });
}

void ContactsViewController::chat_delfriend(const QString& username)
{
    serverclient::OAuthClient::sharedClient().chat_delfriend(username, {}, {});
}

void ContactsViewController::longPressToDo(ui::GestureRecognizer& recognizer)
{
    // The recognizer reports several states during one press; acting on Began alone gives one
    // prompt per press.
    if (recognizer.state() != ui::GestureState::Began)
        return;
    // Taken in the list's own coordinates; a press where there is no row gives no path.
    const auto ip = table_->indexPathForRowAt(recognizer.locationInView(table_));
    if (!ip)
        return;
    remarkFriendAt(*ip);
}

void ContactsViewController::remarkFriendAt(const ui::IndexPath& ip)
{
    if (!inFriendSection(ip))
        return;
    const QString username = friendAt(ip);
    if (username.isEmpty())
        return;
    // The prompt starts with the cached name, or the user name when there is none, so the user
    // edits rather than types anew.
    QString defaultText = cachedFriendName(username);
    if (defaultText.isEmpty())
        defaultText = username;
    ui::TextField* field = nullptr;
    auto* prompt = BlockTextPromptAlertView::promptWithTitle(QStringLiteral("好友备注"), QStringLiteral(""), &field,
                                                             defaultText, [](BlockTextPromptAlertView& p) {
                                                                 if (p.textField())
                                                                     p.textField()->resignFirstResponder();
                                                                 return true;
                                                             });
    prompt->setCancelButtonWithTitle(QStringLiteral("取消"), {});
    QPointer<ContactsViewController> self(this);
    // The prompt's own button refers to it weakly, so the action does not keep the prompt alive.
    QPointer<BlockTextPromptAlertView> alert(prompt);
    prompt->addButtonWithTitle(QStringLiteral("确定"), [self, alert, username] {
        const QString remark = alert && alert->textField() ? alert->textField()->text() : QString();
        // Accepts 1 to 10 UTF-16 units; a Chinese character usually takes one, most emoji two or
        // more.
        if (remark.isEmpty() || remark.size() > 10) {
            LoadingClass::shared().showContent(QStringLiteral("备注不能为空或是超过10个字"));
            return;
        }
        if (self)
            self->addfriendsnickname(username, remark);
    });
    prompt->show();
}

void ContactsViewController::addfriendsnickname(const QString& username, const QString& nickname)
{
    QPointer<ContactsViewController> self(this);
    serverclient::OAuthClient::sharedClient().addfriendsnickname(
        username, nickname,
        [self, username, nickname](const serverclient::ResultMsg& reply) {
            // A refusal shows the server's message and leaves the cache as it was.
            if (reply.code != QLatin1String("0")) {
                LoadingClass::shared().showContent(reply.msg);
                return;
            }
            ChatDB db;
            db.createDataBase();
            const QString me = owner();
            Chat_FriendInfo row = db.findNameWithfriendid(username, me, QStringLiteral("-1"));
            // Only a friend who already has a cached row is updated; otherwise there is no row to
            // carry the other fields.
            if (!row.friendsuserid.isEmpty()) {
                row.userid = row.friendsuserid;
                // The remark replaces name only. realname keeps its value, which is why the member
                // picker goes on showing the real name.
                row.name = nickname;
                row.classname = QStringLiteral("");
                row.roleid = QStringLiteral("");
                row.mobile = QStringLiteral("");
                // The old server-scope row goes first, so that saving the new one does not leave
                // two for the same friend.
                db.deleteWithName(username, me, QStringLiteral("1"));
                db.saveContactFriend(row, me, QStringLiteral("1"));
            }
            LoadingClass::shared().showContent(QStringLiteral("设置备注成功"));
            if (self)
                self->reloadDataSource();
        },
        [](auto*, const auto&) { LoadingClass::shared().showContent(QStringLiteral("通讯失败")); });
}

ui::Label* ContactsViewController::unapplyCountLabel()
{
    // Made on first use, because reloadApplyView and cellForRow both need it and either may come
    // first. It has no parent until a cell takes it in.
    if (!badge_) {
        badge_ = new ui::Label(ui::Rect(36, 5, 20, 20));
        badge_->setTextAlignment(ui::TextAlignment::Center);
        badge_->setFont(ui::Font::systemFont(11));
        badge_->setTextColor(Qt::white);
        badge_->setBackgroundColor(Qt::red);
        badge_->setCornerRadius(10);
        badge_->setClipsToBounds(true);
        badge_->setHidden(true);
    }
    return badge_;
}

void ContactsViewController::reloadApplyView()
{
    const qint64 count = platform::UserDefaults::standard().integerForKey(models::applyUnreadKey(owner()));
    ui::Label* badge = unapplyCountLabel();
    if (count != 0) {
        const QString number = QString::number(count);
        const ui::Size size = ui::Text::sizeWithFont(number, badge->font(), ui::Size(50, 20));
        const ui::Rect f = badge->frame();
        // The width follows the number but stays between 20 and 50: a text 7 wide gives 20, which
        // with radius 10 is a circle, and one 34 wide gives 34.
        badge->setFrame(ui::Rect(f.x(), f.y(), std::max(20.0, std::min(50.0, size.width())), f.height()));
        badge->setText(number);
        badge->setHidden(false);
    } else {
        badge->setHidden(true);
        // With nothing unread the observers of "contacts_hide" are told too, not just the badge
        // here.
        platform::NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("contacts_hide"), kShow);
    }
    // The application screen is unknown here until its row is first tapped, and it may not have a
    // list yet.
    if (applyController && applyController->tableView())
        applyController->tableView()->reloadData();
}

void ContactsViewController::reloadGroupView()
{
    // Refreshes the badge and the application list first, then the group screen if there is one.
    reloadApplyView();
    if (groupController)
        groupController->reloadDataSource();
}

} // namespace contacts

/*
 * Lists the request notices kept in the local store and lets the user accept the pending ones. On
 * appearing, the list rereads its rows from the store, then asks the server for the senders' names
 * and pictures, which land in two dictionaries that the rows consult beside the contact cache.
 * Accepting is one path: the IM client has to agree first, and then the store and the server are
 * updated and the rows reread. One flag keeps a second acceptance from starting while the first is
 * under way, and replies check that the list still exists before touching it.
 */
#include "contacts/ApplyViewController.h"

#include "contacts/ContactsSupport.h"
#include "foundation/hud/UIViewControllerHUD.h"
#include "models/store/ChatDB.h"
#include "models/store/NoticeCommand.h"
#include "platform/core/Format.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/ResetRegistry.h"
#include "platform/ui/core/Font.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/screens/NavigationItem.h"
#include "serverclient/OAuthClient.h"

#include <QPointer>
#include <algorithm>
#include <QSet>

namespace contacts {

namespace {
// The pointer lives inside a function, so it is built on first use whatever the order in which
// static objects start up. Being a QPointer, it turns null by itself when the list is destroyed
// elsewhere.
QPointer<ApplyViewController>& sharedList()
{
    static QPointer<ApplyViewController> list;
    return list;
}
// On a reset the list is deleted here only while it has neither a parent nor a navigation
// controller; otherwise another object owns it and a delete here would free it twice. The pointer
// is dropped either way, so the next shareController() makes a new list.
const platform::RegisteredReset resetRegistration(platform::ResetStage::Features, "ApplyViewController", [] {
    if (sharedList() && !sharedList()->parent() && !sharedList()->navigationController())
        delete sharedList().data();
    sharedList() = nullptr;
});

const QColor kAcceptGreen(62, 208, 68);

bool isFriendNotice(const IMInfo& n) { return n.grouptype == NoticeCommand::kGroupTypeFriend; }
// The two tests exclude each other, and a notice can fail both: a group notice with a command type
// other than "9". acceptRow() and the accept handlers rely on that third case needing no request
// to the IM client.
bool isJoinApplication(const IMInfo& n) { return !isFriendNotice(n) && n.commandtype == QLatin1String("9"); }

ChatDB openStore()
{
    ChatDB db;
    db.createDataBase();
    return db;
}
} // namespace

// --- cells ------------------------------------------------------------------------------------

ApplyItemCell::ApplyItemCell(const QString& reuseIdentifier) : ui::TableViewCell(ui::CellStyle::Default, reuseIdentifier)
{
    ui::View* content = contentView();
    // A radius of half the 44 pt side makes the picture round. The positions that depend on the
    // cell's width are placeholders here, until layoutSubviews() knows the width.
    headerImageView = new ui::ImageView(ui::Rect(10, 8, 44, 44), content);
    headerImageView->setCornerRadius(22);
    headerImageView->setClipsToBounds(true);
    titleLabel = new ui::Label(ui::Rect(64, 8, 150, 20), content);
    titleLabel->setFont(ui::Font::boldSystemFont(15));
    contentLabel = new ui::Label(ui::Rect(64, 32, 150, 18), content);
    contentLabel->setFont(ui::Font::systemFont(13));
    contentLabel->setTextColor(QColor(120, 120, 120));
    timeLabel = new ui::Label(ui::Rect(0, 6, 100, 14), content);
    timeLabel->setFont(ui::Font::systemFont(11));
    timeLabel->setTextColor(QColor(150, 150, 150));
    timeLabel->setTextAlignment(ui::TextAlignment::Right);
    addButton = new ui::Button(ui::Rect(0, 26, 56, 26), content);
    addButton->setTitleColor(Qt::white);
    addButton->setFont(ui::Font::systemFont(13));
    addButton->setCornerRadius(3);
    lineImage = new ui::ImageView(ui::Rect(0, 59, 320, 1), content);
    lineImage->setBackgroundColor(QColor(207, 210, 213, 178));
}

void ApplyItemCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const double w = contentView()->bounds().width();
    const double h = contentView()->bounds().height();
    // Text starts at 64 and stops 76 short of the right edge, 10 pt before the button at w - 66.
    // In a 320 pt cell that is 180 pt, ending at 244 with the button at 254. The floor of 0 also
    // keeps the upper bound of the clamp below from dropping under its lower one, which std::clamp
    // does not allow.
    const double textW = std::max(0.0, w - 64 - 76);
    timeLabel->setFrame(ui::Rect(w - 110, 6, 100, 14));
    addButton->setFrame(ui::Rect(w - 66, 26, 56, 26));
    // The title shares its line with the date, drawn at the right: it ends
    // 6 pt before the date's first character.
    const double dateLeft = w - 10 - std::min(100.0, timeLabel->sizeThatFits(ui::Size(100, 14)).width());
    // In a 320 pt cell a 100 pt date starts at 210, which leaves the title 210 - 6 - 64 = 140 pt.
    // A 40 pt date would leave 200, so the title is held to the 180 pt of the text column.
    const double titleW = std::clamp(dateLeft - 6 - 64, 0.0, textW);
    // The group label exists on group rows and is null on friend rows, so this pointer chooses the
    // layout. Three lines fill 4 to 56 of the 60 pt row; two lines get more air.
    if (groupLabel) {
        titleLabel->setFrame(ui::Rect(64, 4, titleW, 18));
        groupLabel->setFrame(ui::Rect(64, 22, textW, 16));
        contentLabel->setFrame(ui::Rect(64, 38, textW, 18));
    } else {
        titleLabel->setFrame(ui::Rect(64, 8, titleW, 20));
        contentLabel->setFrame(ui::Rect(64, 32, textW, 18));
    }
    lineImage->setFrame(ui::Rect(0, h - 1, w, 1));
}

ApplyGroupItemCell::ApplyGroupItemCell() : ApplyItemCell(QString::fromLatin1(kReuseIdentifier))
{
    // Made after the base constructor has finished; once it is set, the inherited layoutSubviews()
    // switches to three lines.
    groupLabel = new ui::Label(ui::Rect(64, 22, 150, 16), contentView());
    groupLabel->setFont(ui::Font::systemFont(12));
    groupLabel->setTextColor(QColor(10, 82, 104));
}

ApplyFriendCell::ApplyFriendCell(ui::CellStyle style, const QString& reuseIdentifier)
    : ui::TableViewCell(style, reuseIdentifier)
{
    ui::View* content = contentView();
    // A cell may be built before it has a width; 320 then serves for the first button positions,
    // and layoutSubviews() replaces them.
    const double w = frame().width() > 0 ? frame().width() : 320;
    headerImageView = new ui::ImageView(ui::Rect(10, 10, 40, 40), content);
    headerImageView->setClipsToBounds(true);
    headerImageView->setCornerRadius(5);
    titleLabel = new ui::Label(content);
    titleLabel->setFont(ui::Font::boldSystemFont(15));
    contentLabel = new ui::Label(content);
    contentLabel->setNumberOfLines(0);
    contentLabel->setTextColor(Qt::gray);
    contentLabel->setFont(ui::Font::systemFont(14));
    addButton = new ui::Button(ui::Rect(w - 60, 0, 50, 30), content);
    addButton->setBackgroundColor(QColor(10, 82, 104));
    addButton->setTitle(QStringLiteral("接受"));
    addButton->setTitleColor(Qt::white);
    addButton->setFont(ui::Font::systemFont(14));
    addButton->setClipsToBounds(true);
    addButton->addAction(ui::ControlEvent::TouchUpInside, [this] { addFriend(); });
    refuseButton = new ui::Button(ui::Rect(w - 120, 0, 50, 30), content);
    refuseButton->setBackgroundColor(QColor(87, 186, 205));
    refuseButton->setTitle(QStringLiteral("拒绝"));
    refuseButton->setTitleColor(Qt::white);
    refuseButton->setFont(ui::Font::systemFont(14));
    refuseButton->setClipsToBounds(true);
    refuseButton->addAction(ui::ControlEvent::TouchUpInside, [this] { refuseFriend(); });
    bottomLineView = new ui::View(content);
    bottomLineView->setBackgroundColor(QColor(207, 210, 213, 178));
}

void ApplyFriendCell::layoutSubviews()
{
    ui::TableViewCell::layoutSubviews();
    const double w = contentView()->bounds().width();
    const double h = contentView()->bounds().height();
    addButton->setFrame(ui::Rect(w - 60, (h - 30) / 2, 50, 30));
    refuseButton->setFrame(ui::Rect(w - 120, (h - 30) / 2, 50, 30));
    bottomLineView->setFrame(ui::Rect(0, h - 1, w, 1));
    const double r = headerImageView->frame().right();
    // The text column runs from 10 pt right of the picture to the refuse button's left edge. With
    // the picture ending at 50 and a 320 pt cell it is 200 - 60 = 140 pt, the width
    // heightWithContent() measures with; change both together.
    const double titleW = (w - 120) - (r + 10);
    // With a text, the title takes 20 pt and the text gets the cell's height less 40. Without one,
    // the title is given the full height between the margins, and the empty label is shrunk to
    // nothing.
    if (!contentLabel->text().isEmpty()) {
        titleLabel->setFrame(ui::Rect(r + 10, 10, titleW, 20));
        contentLabel->setFrame(ui::Rect(r + 10, 30, titleW, (h - 20) - 20));
    } else {
        titleLabel->setFrame(ui::Rect(r + 10, 10, titleW, h - 20));
        contentLabel->setFrame(ui::Rect(0, 0, 0, 0));
    }
}

void ApplyFriendCell::addFriend()
{
    // The cell passes on the indexPath it was last given, so whoever fills the cell has to set it
    // again for the row it now shows. Without a delegate the tap does nothing.
    if (delegate)
        delegate->applyCellAddFriendAtIndexPath(indexPath);
}

void ApplyFriendCell::refuseFriend()
{
    if (delegate)
        delegate->applyCellRefuseFriendAtIndexPath(indexPath);
}

double ApplyFriendCell::heightWithContent(const QString& content)
{
    if (content.isEmpty())
        return 60;
    // Measured at 140 pt wide with the label's own font. A text 52 pt tall gives a 92 pt row, and
    // one of 20 pt or less gives 60, so the height grows from 60 without a jump. The added 40 is
    // what layoutSubviews() takes off again for the text.
    const double h = ui::Text::sizeWithFont(content, ui::Font::systemFont(14), ui::Size(140, 0)).height();
    return h > 20 ? h + 40 : 60;
}

// --- the list -----------------------------------------------------------------------------------

ApplyViewController::ApplyViewController() = default;
ApplyViewController::~ApplyViewController() = default;

// A list whose view has not loaded yet is handed out again even without a navigation controller,
// as it is still waiting to be pushed. Loaded and without a controller means it was popped.
ApplyViewController* ApplyViewController::shareController()
{
    // A list that was shown and popped belongs to its navigation controller,
    // which frees it: the next opening gets a new one.
    if (!sharedList() || (sharedList()->isViewLoaded() && !sharedList()->navigationController()))
        sharedList() = new ApplyViewController;
    return sharedList();
}

void ApplyViewController::addNewApply(const QVariantMap&) {}

void ApplyViewController::viewDidLoad()
{
    setTitle(text(QStringLiteral("title.apply")));
    table_ = new ui::TableView(view()->bounds(), ui::TableViewStyle::Plain, view());
    table_->setAutoresizesWidth(true);
    table_->setAutoresizesHeight(true);
    table_->setDataSource(this);
    table_->setDelegate(this);
    table_->setSeparatorStyle(ui::CellSeparatorStyle::None);
    table_->setBackgroundColor(QColor(243, 243, 243));
    table_->setTableFooterView(new ui::View());
    QPointer<ApplyViewController> self(this);
    navigationItem()->setLeftBarButtonItem(imageBarButton(QStringLiteral("back.png"), QStringLiteral("返回"), 44, 44, [self] {
        if (self)
            self->back();
    }));
    nameDic.clear();
    heaUrlDic.clear();
}

// The dictionaries are emptied before the rows are reread, so rows first draw from the contact
// cache and the notice itself, and draw again when the server's names arrive.
void ApplyViewController::viewWillAppear(bool animated)
{
    Screen::viewWillAppear(animated);
    nameDic.clear();
    heaUrlDic.clear();
    reloadRows();
    if (applyArray.isEmpty())
        return;
    namelist = QStringList();
    // One user can have sent several notices; notices from u1, u2 and u1 ask for "u1,u2". Notices
    // without a user id are left out.
    QStringList ids;
    for (const IMInfo& n : applyArray)
        if (!n.infouserid.isEmpty() && !ids.contains(n.infouserid))
            ids << n.infouserid;
    if (!ids.isEmpty())
        getContactList_byUser(ids.join(QLatin1Char(',')));
}

// Rereading can move notices to other rows, so a row number taken before this call may point to a
// different notice afterwards. The table is missing until viewDidLoad() has run.
void ApplyViewController::reloadRows()
{
    applyArray = openStore().findAllIMInfo(QStringLiteral(""));
    if (table_)
        table_->reloadData();
}

void ApplyViewController::getContactList_byUser(const QString& ids)
{
    QPointer<ApplyViewController> self(this);
    serverclient::OAuthClient::sharedClient().chat_getuserinfobyuserids(
        ids,
        [self](const Chat_FriendList& reply) {
            // An empty reply changes nothing. Below, empty names and pictures are skipped too, so
            // a missing dictionary entry means the server gave no value and the cell goes on to
            // its next source.
            if (!self || reply.userlist.isEmpty())
                return;
            for (const Chat_FriendInfo& u : reply.userlist) {
                if (!u.name.isEmpty())
                    self->nameDic.insert(u.userid, u.name);
                if (!u.headurl.isEmpty())
                    self->heaUrlDic.insert(u.userid, u.headurl);
            }
            if (self->table_)
                self->table_->reloadData();
        },
        {});
}

ui::TableViewCell* ApplyViewController::cellForRow(ui::TableView& t, const ui::IndexPath& ip)
{
    // value() gives a blank notice for a row past the end, where at() would assert.
    const IMInfo n = applyArray.value(ip.row);
    const bool friendRow = isFriendNotice(n);
    const QString reuse = QString::fromLatin1(friendRow ? ApplyItemCell::kReuseIdentifier
                                                        : ApplyGroupItemCell::kReuseIdentifier);
    // The cast holds because each identifier is used for one class, and the group cell derives
    // from the friend cell. A new kind of cell needs its own identifier.
    auto* cell = static_cast<ApplyItemCell*>(t.dequeueReusableCell(reuse));
    if (!cell)
        cell = friendRow ? new ApplyItemCell : new ApplyGroupItemCell;

    const QString flag = n.commandflag;
    ui::Button* b = cell->addButton;
    // A reused cell still carries the button state of its former row, so it is made visible and
    // tappable before the notice decides: pending is green and active, handled is grey and inert,
    // anything else hides the button.
    b->setHidden(false);
    b->setUserInteractionEnabled(true);
    if (NoticeCommand::isPending(n)) {
        b->setBackgroundColor(kAcceptGreen);
        b->setTitle(QStringLiteral("接受"));
    } else if (flag == NoticeCommand::kFlagHandled) {
        b->setBackgroundColor(QColor(Qt::gray));
        b->setTitle(QStringLiteral("已接受"));
        b->setUserInteractionEnabled(false);
    } else {
        b->setHidden(true);
    }
    b->setTag(ip.row);
    // Without this a reused button would keep the action of its former row, and one tap would ask
    // to accept two notices.
    b->removeActions(ui::ControlEvent::TouchUpInside);
    QPointer<ApplyViewController> self(this);
    const int row = ip.row;
    b->addAction(ui::ControlEvent::TouchUpInside, [self, row] {
        if (self)
            self->friend_apply(row);
    });

    ChatDB db = openStore();
    const Chat_FriendInfo cached = db.findNameWithfriendid(n.infouserid, owner(), QStringLiteral("-1"));
    // A look-up that finds nothing returns a row without friendsuserid, so this field tells a
    // cached contact from a miss.
    const bool hasEntry = !cached.friendsuserid.isEmpty();
    const QString placeholder = QStringLiteral("chatListCellHead.png");
    if (friendRow) {
        QString title;
        // The first name that is not empty wins: the contact cache, then the server's reply, then
        // the name in the notice. With an empty cache, "Ann" from the server and "Bob" in the
        // notice, the title is "Ann".
        for (const QString& candidate : {cached.name, nameDic.value(n.infouserid), n.groupname})
            if (!candidate.isEmpty()) {
                title = candidate;
                break;
            }
        cell->titleLabel->setText(title);
        QString url = cached.headurl;
        // The server's picture is used when the cache has neither name nor picture. A contact
        // cached with a name but no picture passes on an empty address together with the
        // placeholder image.
        if (cached.name.isEmpty() && cached.headurl.isEmpty())
            url = heaUrlDic.value(n.infouserid);
        setAvatar(cell->headerImageView, url, placeholder);
    } else {
        // A group notice is titled with its group; a join application shows the applicant instead,
        // from the cache or else from the server's reply. The group's name is on the line below in
        // either case.
        QString title = n.groupname;
        if (isJoinApplication(n)) {
            if (hasEntry)
                title = cached.name;
            else if (!nameDic.value(n.infouserid).isEmpty())
                title = nameDic.value(n.infouserid);
        }
        cell->titleLabel->setText(title);
        if (isJoinApplication(n) && hasEntry)
            setAvatar(cell->headerImageView, cached.headurl, placeholder);
        else
            cell->headerImageView->setImageNamed(QStringLiteral("groupHeader.png"));
        if (cell->groupLabel)
            cell->groupLabel->setText(platform::stringWithFormat(QStringLiteral("聊天组: %@"), {n.groupname}));
    }
    cell->contentLabel->setText(n.iminfo);
    // Cuts a long text at its beginning, so the end of the message stays readable.
    cell->contentLabel->setLineBreakMode(ui::LineBreakMode::TruncatingHead);
    cell->timeLabel->setText(n.createtime);
    cell->lineImage->setHidden(false);
    return cell;
}

void ApplyViewController::didSelectRow(ui::TableView& t, const ui::IndexPath& ip)
{
    t.deselectRow(ip, true);
    if (ip.row < 0 || ip.row >= applyArray.size())
        return;
    const IMInfo n = applyArray.at(ip.row);
    const QString flag = n.commandflag;
    // Tapping anywhere on a pending row accepts it, just as its button does. The other rows open a
    // chat or do nothing.
    if (NoticeCommand::isPending(n)) {
        friend_apply(ip.row);
        return;
    }
    if (isFriendNotice(n)) {
        const QString user = n.infouserid;
        // Worked out when the chat opens and not at the tap, so a name cached while the buddy list
        // was being fetched is picked up. A null name falls back to the user id.
        auto title = [user] {
            const QString name = cachedFriendName(user);
            return name.isNull() ? user : name;
        };
        if (flag == NoticeCommand::kFlagHandled) {
            QPointer<ApplyViewController> self(this);
            // The buddy list is fetched before looking the user up, because a friend accepted a
            // moment ago may not be in the local list yet. An error, or a user who is not in it,
            // opens nothing.
            im().asyncFetchBuddyList([self, user, title](const QList<platform::im::Buddy>&,
                                                        const platform::im::OptionalError& error) {
                if (!self || error || !buddy(user))
                    return;
                openChat(self, user, false, title());
            });
        } else if (flag == NoticeCommand::kFlagInformation) {
            // Here the buddy list at hand is enough; no request is made.
            const auto b = buddy(user);
            if (b && b->followState != 0)
                openChat(this, user, false, title());
        }
        return;
    }
    if (flag == NoticeCommand::kFlagHandled || flag == NoticeCommand::kFlagInformation) {
        // The chat opens while the user is still in the group; for a group since left,
        // joinedGroup() finds nothing and the tap has no effect.
        if (const auto g = joinedGroup(n.groupid))
            openChat(this, n.groupid, true, groupChatTitle(*g));
    }
}

// The caller must have checked that the row is in range and that accepting_ is false. `then` is
// not run when the IM client reports an error or when the list is gone by the time of the answer.
void ApplyViewController::acceptRow(int row, std::function<void(const IMInfo& accepted)> then)
{
    UIViewControllerHUD::showHudInView(this, view(), text(QStringLiteral("sendingApply")));
    // Set before any request, since for a notice that needs no IM call finish runs before this
    // method returns and clears the flag again.
    accepting_ = true;
    const IMInfo n = applyArray.at(row);
    QPointer<ApplyViewController> self(this);
    auto finish = [self, n, then](const platform::im::OptionalError& error) {
        if (!self)
            return;
        // Cleared before the error is looked at, so a failed acceptance can be tried again.
        self->accepting_ = false;
        UIViewControllerHUD::hideHud(self);
        if (error) {
            UIViewControllerHUD::showHint(self, text(QStringLiteral("acceptFail")));
            return;
        }
        // Marked handled only once the IM client (for a join, the chat
        // server) took the acceptance; the row is found again by its id, as
        // the list may have been read anew meanwhile.
        IMInfo accepted = n;
        if (isFriendNotice(n) || isJoinApplication(n))
            NoticeCommand::markHandled(accepted);
        for (IMInfo& r : self->applyArray)
            if (r.uid == n.uid)
                r = accepted;
        then(accepted);
    };
    // A notice that is neither a join application nor a friend request has nothing to ask of the
    // IM client; finish is then called directly without an error, and the notice is passed on
    // unmarked.
    if (isJoinApplication(n))
        im().asyncAcceptApplyJoinGroup(n.groupid, n.groupname, n.infouserid, finish);
    else if (isFriendNotice(n))
        im().asyncAcceptBuddyRequest(n.infouserid, finish);
    else
        finish(platform::im::OptionalError());
}

void ApplyViewController::keepFriendName(const IMInfo& n)
{
    // The friend list names its friends from the contact cache, and asks the
    // server only for friends of both ways: a requester who is offline stays
    // a friend of one way until their client answers. The name this list
    // showed stands until the server's.
    ChatDB db = openStore();
    const Chat_FriendInfo cached = db.findNameWithfriendid(n.infouserid, owner(), QStringLiteral("-1"));
    if (!cached.name.isEmpty())
        return;
    Chat_FriendInfo row;
    row.userid = n.infouserid;
    row.realname = nameDic.value(n.infouserid);
    // Falls back to the name in the notice when the server gave none. If both are empty nothing is
    // stored, so no nameless contact gets into the cache.
    row.name = row.realname.isEmpty() ? n.groupname : row.realname;
    row.headurl = heaUrlDic.value(n.infouserid);
    if (row.name.isEmpty())
        return;
    db.saveContactFriend(row, owner(), QStringLiteral("2"));
}

void ApplyViewController::friend_apply(int row)
{
    if (row < 0 || row >= applyArray.size() || accepting_)
        return;
    // Holding `this` is enough here: acceptRow() checks its own QPointer to the list before it
    // calls this function.
    acceptRow(row, [this](const IMInfo& n) {
        ChatDB db = openStore();
        if (isFriendNotice(n)) {
            // The name is stored before the rows are reread below, so the accepted row already
            // finds it in the contact cache.
            keepFriendName(n);
            chat_addfriend(n.infouserid);
            db.updateIMInfobyfriend(n);
        } else if (isJoinApplication(n)) {
            db.updateGroupIMInfobyfriend(n);
            const Chat_FriendInfo cached = db.findNameWithfriendid(n.infouserid, owner(), QStringLiteral("-1"));
            // The server is sent a name for the new member: the cached real name, else the name
            // fetched for this list, else the user id.
            QString name = cached.realname;
            if (name.isEmpty())
                name = nameDic.value(n.infouserid);
            if (name.isEmpty())
                name = n.infouserid;
            serverclient::OAuthClient::sharedClient().chat_groupaddperson(n.groupid, n.infouserid, name, {}, {});
        }
        // Comes after the store has been updated; read earlier, the row would still show as
        // pending.
        reloadRows();
    });
}

void ApplyViewController::chat_addfriend(const QString& userid)
{
    QPointer<ApplyViewController> self(this);
    serverclient::OAuthClient::sharedClient().chat_addfriend(
        userid, QStringLiteral(""),
        [self](const serverclient::ResultMsg& reply) {
            // When the server answers with a code other than "0", its friend list is read to fill
            // in names the contact cache lacks.
            if (self && reply.code != QLatin1String("0"))
                self->getContactList();
        },
        {});
}

void ApplyViewController::getContactList()
{
    serverclient::OAuthClient::sharedClient().chat_getfriendlistbyuserid(
        QStringLiteral(""),
        [](const Chat_FriendList& reply) {
            if (reply.code != QLatin1String("0"))
                return;
            // The reply touches the store and not the screen, so it needs no pointer to the list
            // and is carried out even after the list is closed. Friends with a cached name are
            // left as they are.
            ChatDB db = openStore();
            const QString me = owner();
            for (const Chat_FriendInfo& f : reply.friendlist)
                if (db.findNameWithfriendid(f.userid, me, QStringLiteral("-1")).name.isEmpty())
                    db.saveContactFriend(f, me, QStringLiteral("2"));
        },
        {});
}

void ApplyViewController::applyCellAddFriendAtIndexPath(const ui::IndexPath& ip)
{
    if (ip.row < 0 || ip.row >= applyArray.size() || accepting_)
        return;
    // Unlike friend_apply() this path updates the store and makes no call to the platform server.
    acceptRow(ip.row, [this](const IMInfo& n) {
        if (isFriendNotice(n) || isJoinApplication(n))
            openStore().updateIMInfobyfriend(n);
        reloadRows();
    });
}

void ApplyViewController::applyCellRefuseFriendAtIndexPath(const ui::IndexPath&)
{
    // The object-store applications this refused are never created in this
    // app (the shell deletes what is left of them); there is nothing to refuse.
}

// `count` is the position in namelist that the reply fills, so the list must already have an entry
// there when the answer comes.
void ApplyViewController::getnamebyuid(const QString& uid, int count)
{
    QPointer<ApplyViewController> self(this);
    serverclient::OAuthClient::sharedClient().getnamebyuid(
        uid,
        [self, count](const Chat_GetUserName& reply) {
            if (!self || reply.code != QLatin1String("0"))
                return;
            // Never past the list's end: the list is emptied on each appearance.
            if (count < 0 || count >= self->namelist.size())
                return;
            self->namelist[count] = reply.user_name;
            if (self->table_)
                self->table_->reloadData();
        },
        {});
}

void ApplyViewController::back()
{
    // Posted even when there is no navigation controller to pop from, so a count of open
    // applications can be brought up to date either way.
    platform::NotificationCenter::defaultCenter().postNotificationName(QStringLiteral("setupUntreatedApplyCount"));
    if (navigationController())
        navigationController()->popViewController(true);
}

} // namespace contacts

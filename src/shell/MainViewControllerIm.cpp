// The main tabs' share of the instant-messaging events: the friend and group
// lists copied into the local store, notices of friend and group matters,
// the new-message sound and the local notification of a message that came
// while the app was in the background.
#include "shell/MainViewController.h"

#include "foundation/hud/LoadingClass.h"
#include "foundation/voice/TSRWDeviceManager.h"
#include "models/reply/ChatContactModels.h"
#include "models/store/ChatDB.h"
#include "models/store/NoticeCommand.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"
#include "platform/services/im/ImClient.h"
#include "platform/services/push/RemoteNotifications.h"
#include "platform/ui/overlays/AlertView.h"
#include "serverclient/OAuthClient.h"
#include "shell/AppDelegate.h"

#include <QPointer>

namespace shell {

using NoticeCommand::Event;

namespace {
// Read afresh on each call, so rows are filed under the user id held in the defaults at that
// moment. The friend and group rows of this file use it as their owner key.
QString userId() { return platform::UserDefaults::standard().stringForKey(QStringLiteral("userid")); }

// Opens its own ChatDB for one notice and calls createDataBase() before writing, the order
// followed wherever this file uses ChatDB. A handler that must also read the store, such as
// didRemovedByBuddy, opens its own instead.
void save(IMInfo notice)
{
    ChatDB db;
    db.createDataBase();
    db.saveIMInfo(notice);
}

//! Replaces the cached groups of one list with what the service sent.
void storeGroups(const QList<platform::im::Group>& groups, const QString& flag)
{
    // An empty list ends here, before the delete, so the rows cached under this flag stay as they
    // are.
    if (groups.isEmpty())
        return;
    ChatDB db;
    db.createDataBase();
    // Read once, so the delete and the inserts below work on the same user's rows.
    const QString owner = userId();
    // The old rows of this flag go first, so a group missing from the new list also leaves the
    // cache. Rows under the other flags are kept, which lets the lists be stored independently.
    // The flags passed in are "0" for public groups, "1" for the user's groups and "2" for the
    // non-public ones among them.
    db.deleteWithReserve1(flag, owner);
    for (const platform::im::Group& g : groups) {
        GroupSetListInfo row;
        row.commonflag = QStringLiteral("0");
        row.groupid = g.groupId;
        // A group without a subject is shown by its id, so the row has a name unless both are
        // empty.
        row.groupname = g.groupSubject.isEmpty() ? g.groupId : g.groupSubject;
        db.seveContactGroup(row, owner, flag);
    }
}
} // namespace

void MainViewController::chatRegisterNotifications()
{
    auto& im = platform::im::Client::shared();
    // Removing before adding keeps a repeated call from registering this object twice, which would
    // handle an event, and store its notice, two times.
    im.removeDelegate(this);
    im.addDelegate(this);
    // The current options are read, changed in one field and sent back whole, so the remaining
    // push settings keep their values.
    platform::im::PushOptions options = im.pushOptions();
    options.displayStyle = 0;
    im.asyncUpdatePushOptions(options);
}

void MainViewController::chatUnregisterNotifications() { platform::im::Client::shared().removeDelegate(this); }

void MainViewController::chatGetFriendList()
{
    // The fetch may finish after this controller is gone. The weak pointer turns null then, and
    // the reply is dropped.
    QPointer<MainViewController> self(this);
    platform::im::Client::shared().asyncFetchBuddyList(
        [self](const QList<platform::im::Buddy>&, const platform::im::OptionalError& error) {
            if (error || !self)
                return;
            QString names;
            // Names are taken from the client's own buddy list, not from the list handed to the
            // callback. Buddies "a" and "b" give "a,b,", with the trailing comma left in. With no
            // buddies the text is empty and no details are requested.
            for (const platform::im::Buddy& b : platform::im::Client::shared().buddyList())
                names += b.username + QLatin1Char(',');
            if (!names.isEmpty())
                self->getContactList_byUser(names);
        });
}

void MainViewController::getContactList_byUser(const QString& userids)
{
    // Neither callback captures this controller, so the friends are still stored if it is
    // destroyed before the reply comes.
    serverclient::OAuthClient::sharedClient().chat_getuserinfobyuserids(
        userids,
        [](const Chat_FriendList& reply) {
            if (reply.code != QLatin1String("0"))
                return;
            // The reply is const, so a copy is taken to fill realname from name before saving.
            QList<Chat_FriendInfo> friends = reply.userlist;
            for (Chat_FriendInfo& f : friends)
                f.realname = f.name;
            ChatDB db;
            db.createDataBase();
            db.saveContactFriends(friends, userId(), QStringLiteral("1"));
        },
        [](serverclient::JSONReplyOperation*, const serverclient::ServerError&) { LoadingClass::shared().hideLoading(); });
}

void MainViewController::chatSyncGroupInfotoDb()
{
    // The two fetches are independent and may finish in either order: the first writes flag "0",
    // the second "1" and "2". A failed fetch leaves its rows untouched.
    auto& im = platform::im::Client::shared();
    im.asyncFetchAllPublicGroups([](const QList<platform::im::Group>& groups, const platform::im::OptionalError& error) {
        if (!error)
            storeGroups(groups, QStringLiteral("0"));
    });
    im.asyncFetchMyGroupsList([](const QList<platform::im::Group>& groups, const platform::im::OptionalError& error) {
        if (error)
            return;
        storeGroups(groups, QStringLiteral("1"));
        // The private groups are the user's groups that are not listed publicly.
        QList<platform::im::Group> privateGroups;
        for (const platform::im::Group& g : groups)
            if (!g.isPublic)
                privateGroups << g;
        // A group can be stored twice on purpose: with A public and B not, flag "1" receives A and
        // B while flag "2" receives B.
        storeGroups(privateGroups, QStringLiteral("2"));
    });
}

void MainViewController::playSoundAndVibration()
{
    const QDateTime now = platform::Clock::currentDateTime();
    platform::log(platform::stringWithFormat(QStringLiteral("now %@, last played %@"),
                                             {now.toString(Qt::ISODate), lastPlaySoundDate.toString(Qt::ISODate)}));
    // An invalid date means nothing has been played yet, so the first call goes through. The time
    // is updated only when a sound is played: after one at 0 s, a call at 2 s is silent and one at
    // 3 s plays, so a steady stream of messages still sounds about every 3 seconds.
    if (lastPlaySoundDate.isValid() && lastPlaySoundDate.msecsTo(now) < 3000)
        return;
    lastPlaySoundDate = now;
    TSRWDeviceManager::sharedInstance().playNewMessageSound();
    TSRWDeviceManager::sharedInstance().playVibration();
}

QString MainViewController::notificationBody(const platform::im::Message& message)
{
    // Stays empty for a message without bodies or of a type not listed below, which gives
    // "sender:" with nothing after the colon.
    QString text("");
    if (!message.messageBodies.isEmpty()) {
        // Only the first body is described. A text "hi" from "li" becomes "li:hi", and a picture
        // from the same sender "li:[图片]".
        const platform::im::MessageBody& body = message.messageBodies.first();
        switch (body.type) {
        case platform::im::MessageBodyType::Text: text = body.text; break;
        case platform::im::MessageBodyType::Image: text = QStringLiteral("[图片]"); break;
        case platform::im::MessageBodyType::Location: text = QStringLiteral("[位置]"); break;
        case platform::im::MessageBodyType::Voice: text = QStringLiteral("[音频]"); break;
        default: break;
        }
    }
    const QString sender = message.isGroup() ? message.groupSenderName : message.from;
    return platform::stringWithFormat(QStringLiteral("%@:%@"), {sender, text});
}

void MainViewController::showNotificationWithMessage(const platform::im::MessagePtr& message)
{
    if (!message)
        return;
    platform::push::LocalNotification n;
    // The fire date is the present moment, so the notification is due at once.
    n.fireDate = platform::Clock::currentDateTime();
    n.alertBody = notificationBody(*message);
    n.alertAction = QStringLiteral("打开");
    platform::push::RemoteNotifications::shared().scheduleLocalNotification(n);
}

void MainViewController::didReceiveMessage(const platform::im::MessagePtr& message)
{
    // The sound does not depend on whether the app is active, just on the 3-second limit. The
    // notification below is for an inactive app, and is skipped too when there is no app delegate.
    playSoundAndVibration();
    AppDelegate* app = AppDelegate::appDelegate();
    if (app && !app->isApplicationActive())
        showNotificationWithMessage(message);
}

void MainViewController::didReceiveBuddyRequest(const QString& username, const QString&)
{
    if (!username.isEmpty())
        playSoundAndVibration();
}

void MainViewController::didAcceptedByBuddy(const QString& username)
{
    IMInfo notice = NoticeCommand::make(Event::FriendAccepted);
    notice.infouserid = username;
    save(notice);
}

void MainViewController::didRejectedByBuddy(const QString& username)
{
    IMInfo notice = NoticeCommand::make(Event::FriendRefused);
    notice.infouserid = username;
    save(notice);
    // The alert has no delegate, so its button is not reported to alertViewClickedButtonAtIndex.
    // The notice has been stored before it appears.
    auto* alert = new ui::AlertView(QString(), platform::stringWithFormat(QStringLiteral("您被'%@'拒绝了"), {username}),
                                    nullptr, QStringLiteral("OK"));
    alert->show();
}

void MainViewController::didRemovedByBuddy(const QString& username)
{
    // The chat client runs on the UI thread: the removal goes to the next
    // turn of the main queue instead of a worker, and the notice does not wait for it.
    platform::MainQueue::async([username] {
        auto& im = platform::im::Client::shared();
        // If removing the buddy fails, the conversation is removed directly, so the chat does not
        // depend on the first call succeeding.
        if (!im.removeBuddy(username, true))
            im.removeConversationByChatter(username, true, true);
    });
    ChatDB db;
    db.createDataBase();
    // The friend's cached name is looked up for the notice. Without one, groupname keeps what
    // NoticeCommand::make put there and infouserid still identifies the friend.
    const Chat_FriendInfo cached = db.findNameWithfriendid(username, userId(), QStringLiteral("-1"));
    IMInfo notice = NoticeCommand::make(Event::FriendRemoved);
    notice.infouserid = username;
    if (!cached.name.isEmpty())
        notice.groupname = cached.name;
    db.saveIMInfo(notice);
}

void MainViewController::didReceiveGroupInvitationFrom(const QString& groupId, const QString& inviter, const QString&)
{
    if (groupId.isEmpty() || inviter.isEmpty())
        return;
    IMInfo notice = NoticeCommand::make(Event::GroupInvitation);
    // This event carries no group name, so the id takes its place in groupname.
    // didReceiveAcceptApplyToJoinGroup receives both and fills both fields.
    notice.groupname = groupId;
    notice.infouserid = inviter;
    save(notice);
    playSoundAndVibration();
}

void MainViewController::didReceiveGroupRejectFrom(const QString& groupId, const QString& invitee, const QString&)
{
    IMInfo notice = NoticeCommand::make(Event::GroupInvitationDeclined, groupId);
    notice.groupname = groupId;
    notice.infouserid = invitee;
    save(notice);
    auto* alert = new ui::AlertView(QString(), platform::stringWithFormat(QStringLiteral("你被'%@'拒绝了"), {invitee}),
                                    nullptr, QStringLiteral("OK"));
    alert->show();
}

void MainViewController::didReceiveAcceptApplyToJoinGroup(const QString& groupId, const QString& groupName)
{
    // Both values are needed for the group row below, so an event lacking either stores nothing
    // and makes no sound.
    if (groupId.isEmpty() || groupName.isEmpty())
        return;
    IMInfo notice = NoticeCommand::make(Event::GroupApplicationAccepted);
    notice.groupid = groupId;
    notice.groupname = groupName;
    save(notice);
    GroupSetListInfo row;
    row.groupid = groupId;
    row.groupname = groupName;
    row.commonflag = QStringLiteral("0");
    ChatDB db;
    db.createDataBase();
    // Adds one row under flag "0" without clearing that list, so the group is cached without
    // waiting for a sync. The next non-empty public list from chatSyncGroupInfotoDb replaces the
    // whole flag, this row included.
    db.seveContactGroup(row, userId(), QStringLiteral("0"));
    playSoundAndVibration();
}

void MainViewController::didLoginFromOtherDevice()
{
    // Logs off the chat client alone, passing false so that the device token is not unbound. The
    // empty callback means the outcome is ignored.
    platform::im::Client::shared().asyncLogoffWithUnbindDeviceToken(false, [](const platform::im::LoginInfo&,
                                                                              const platform::im::OptionalError&) {});
}

} // namespace shell

// The app delegate's share of the instant-messaging events: friend and group
// matters become request notices in the local store, applications go to the
// applications list.
#include "shell/AppDelegate.h"

#include "models/reply/ChatContactModels.h"
#include "models/store/ChatDB.h"
#include "models/store/NoticeCommand.h"
#include "platform/core/Format.h"
#include "platform/core/Strings.h"
#include "platform/core/UserDefaults.h"
#include "platform/services/im/ImClient.h"
#include "platform/ui/overlays/AlertView.h"
#include "shell/ShellScreens.h"

namespace shell {

using NoticeCommand::Event;

namespace {

// Read from the defaults at each call and not kept, so a row written after the recorded account
// changes carries the new id.
QString userId() { return platform::UserDefaults::standard().stringForKey(QStringLiteral("userid")); }

QString localized(const char* key) { return platform::Strings::localized(QString::fromLatin1(key)); }

//! A fresh store for each notice, as every handler of the events does.
void save(IMInfo notice)
{
    // The database is set up before the write, and each notice opens its own store, so no handler
    // relies on another having prepared it. The notice must be complete on entry, as nothing is
    // filled in here.
    ChatDB db;
    db.createDataBase();
    db.saveIMInfo(notice);
}

void addNewApply(const QVariantMap& entry)
{
    // The hook may be unset. The entry is then dropped without a message, while the stored notice
    // remains.
    if (auto& hand = ShellScreens::shared().addNewApply)
        hand(entry);
}

} // namespace

void AppDelegate::didRemovedByBuddy(const QString& username)
{
    if (username.isEmpty())
        return;
    platform::im::Client::shared().removeConversationByChatter(username, true, true);
}

void AppDelegate::didReceiveBuddyRequest(const QString& username, const QString& message)
{
    // The name becomes both the notice's user id and the entry's title, so a request without one
    // is ignored.
    if (username.isEmpty())
        return;
    // A request sent without words gets the localized sentence built from the sender's name, and
    // both the notice and the entry use it.
    QString text = message;
    if (text.isEmpty())
        text = platform::stringWithFormat(localized("friend.somebodyAddWithName"), {username});
    IMInfo notice = NoticeCommand::make(Event::FriendRequest);
    // The notice keeps just the part before the first comma: "Hello, add me" is stored as "Hello",
    // and a text without a comma is stored whole. The entry handed over below still carries the
    // full text.
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    notice.groupname = comma < 0 ? text : text.left(comma);
    notice.infouserid = username;
    // The store is opened here and not through save(), because the lookup has to come between
    // opening and writing. The lookup is given the notice itself, so its fields must be set before
    // this point.
    ChatDB db;
    db.createDataBase();
    // A user's repeated requests while one waits make one notice.
    if (!db.selectIMInfobyfriend(notice))
        db.saveIMInfo(notice);
    // This runs for a repeated request too: the check above limits the stored notices, not these
    // entries. applyStyle is 0 here and 2 for an application to a group.
    addNewApply({{QStringLiteral("title"), username},
                 {QStringLiteral("username"), username},
                 {QStringLiteral("applyMessage"), text},
                 {QStringLiteral("applyStyle"), 0}});
}

void AppDelegate::groupDidLeave(const platform::im::Group& group, platform::im::GroupLeaveReason reason,
                                const platform::im::OptionalError&)
{
    using platform::im::GroupLeaveReason;
    // Leaving for another reason makes no notice. Past this check just two reasons remain, so the
    // choice below can take "not BeRemoved" to mean Destroyed.
    if (reason != GroupLeaveReason::BeRemoved && reason != GroupLeaveReason::Destroyed)
        return;
    IMInfo notice = NoticeCommand::make(reason == GroupLeaveReason::BeRemoved ? Event::GroupRemoved : Event::GroupDissolved);
    notice.groupid = group.groupId;
    notice.groupname = group.groupSubject;
    notice.infouserid = QString("");
    save(notice);
}

void AppDelegate::didReceiveRejectApplyToJoinGroup(const QString& groupId, const QString& groupName,
                                                   const QString& reason)
{
    IMInfo notice = NoticeCommand::make(Event::GroupApplicationRefused);
    notice.groupname = groupName;
    notice.infouserid = QString("");
    save(notice);
    // A reason sent with the refusal replaces the standard sentence. It appears in the alert
    // alone, since the notice was saved before it is worked out.
    const QString message =
        reason.isEmpty() ? platform::stringWithFormat(localized("group.beRefusedToJoin"), {groupName}) : reason;
    auto* alert = new ui::AlertView(localized("prompt"), message, nullptr, localized("ok"));
    alert->show();
}

void AppDelegate::didReceiveApplyToJoinGroup(const QString& groupId, const QString& groupName,
                                             const QString& applicant, const QString& reason)
{
    // The notice and the entry identify an application by its group id and applicant, so both are
    // required. An empty group name is let through.
    if (groupId.isEmpty() || applicant.isEmpty())
        return;
    IMInfo notice = NoticeCommand::make(Event::GroupApplication, groupName);
    notice.groupid = groupId;
    notice.groupname = groupName;
    notice.infouserid = applicant;
    save(notice);
    const QString message =
        reason.isEmpty()
            ? platform::stringWithFormat(localized("group.applyJoin"), {applicant, groupName})
            : platform::stringWithFormat(localized("group.applyJoinWithName"), {applicant, groupName, reason});
    addNewApply({{QStringLiteral("title"), groupName},
                 {QStringLiteral("groupname"), groupName},
                 {QStringLiteral("groupId"), groupId},
                 {QStringLiteral("username"), applicant},
                 {QStringLiteral("applyMessage"), message},
                 {QStringLiteral("applyStyle"), 2}});
}

void AppDelegate::didAcceptInvitationFromGroup(const platform::im::Group& group, const platform::im::OptionalError& error)
{
    // With an error, neither the notice nor the group's row is written.
    if (error)
        return;
    IMInfo notice = NoticeCommand::make(Event::GroupJoinedByInvitation);
    notice.groupid = group.groupId;
    notice.groupname = group.groupSubject;
    notice.infouserid = QString("");
    save(notice);
    GroupSetListInfo row;
    row.groupid = group.groupId;
    // A group without a subject is listed under its id, so that its row has a name. The notice
    // above keeps the empty subject.
    row.groupname = group.groupSubject.isEmpty() ? group.groupId : group.groupSubject;
    row.commonflag = QStringLiteral("0");
    ChatDB db;
    db.createDataBase();
    db.seveContactGroup(row, userId(), QStringLiteral("0"));
}

} // namespace shell

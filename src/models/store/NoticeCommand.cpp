/*
 * Turns an event into the codes and text of a notice, and reads the state back from a stored one.
 * make looks the event up in the row table and fills four fields of a new IMInfo. isPending,
 * markHandled and buttonTitle then work on commandflag alone, so they also serve notices loaded
 * from the store.
 */
#include "models/store/NoticeCommand.h"

#include "platform/core/Format.h"

namespace NoticeCommand {

namespace {
// The references point at the header's namespace-scope constants, which outlive any Row; do not
// fill them from temporaries.
struct Row {
    const QString& grouptype;
    const char* commandtype;
    const QString& commandflag;
    const char* iminfo; //!< a "%@" pattern for the two that take an argument
};

// commandtype alone does not identify an event: "5", "6" and "9" each serve two. For "9", the flag
// tells an application ("1") from its acceptance ("2"); for "5", only the text differs.
Row row(Event event)
{
    switch (event) {
    case Event::FriendRequest: return {kGroupTypeFriend, "1", kFlagPending, "申请加您为好友"};
    case Event::FriendAccepted: return {kGroupTypeFriend, "2", kFlagInformation, "同意加您为好友"};
    case Event::FriendRefused: return {kGroupTypeFriend, "3", kFlagInformation, "拒绝加您为好友"};
    case Event::FriendRemoved: return {kGroupTypeFriend, "4", kFlagInformation, "解除了好友关系"};
    case Event::GroupInvitation: return {kGroupTypeGroup, "5", kFlagInformation, "邀请你加入群组"};
    case Event::GroupJoinedByInvitation: return {kGroupTypeGroup, "5", kFlagInformation, "管理员把您加入群组"};
    case Event::GroupApplicationRefused: return {kGroupTypeGroup, "6", kFlagInformation, "您被管理员拒绝加入"};
    case Event::GroupInvitationDeclined: return {kGroupTypeGroup, "6", kFlagPending, "你被拒绝加入聊天组%@"};
    case Event::GroupRemoved: return {kGroupTypeGroup, "7", kFlagInformation, "您被管理员移除该群组"};
    case Event::GroupDissolved: return {kGroupTypeGroup, "8", kFlagInformation, "聊天组已解散"};
    case Event::GroupApplication: return {kGroupTypeGroup, "9", kFlagPending, "申请加入群:%@"};
    case Event::GroupApplicationAccepted: return {kGroupTypeGroup, "9", kFlagInformation, "已同意您的加群申请"};
    }
    // Reached only by a value outside the enumerators, which is then treated as a friend request.
    return {kGroupTypeFriend, "1", kFlagPending, "申请加您为好友"};
}
} // namespace

IMInfo make(Event event, const QString& argument)
{
    const Row r = row(event);
    IMInfo notice;
    notice.grouptype = r.grouptype;
    notice.commandtype = QString::fromLatin1(r.commandtype);
    notice.commandflag = r.commandflag;
    const QString text = QString::fromUtf8(r.iminfo);
    // Only a text containing "%@" goes through formatting; for other events the argument is
    // ignored. GroupApplication with "Chess" gives "申请加入群:Chess".
    notice.iminfo = text.contains(QLatin1String("%@")) ? platform::stringWithFormat(text, {argument}) : text;
    return notice;
}

bool isPending(const IMInfo& notice)
{
    return notice.commandflag == kFlagPending || notice.commandflag == kFlagOldPending;
}

void markHandled(IMInfo& notice)
{
    notice.commandflag = kFlagHandled;
}

QString buttonTitle(const IMInfo& notice)
{
    if (isPending(notice))
        return QStringLiteral("接受");
    if (notice.commandflag == kFlagHandled)
        return QStringLiteral("已接受");
    return QString();
}

} // namespace NoticeCommand

#pragma once
// The code set of a request notice (an IMInfo row): which kind of event it
// is, whether it waits for the user's answer, and the text stored for the
// user. The instant-messaging event handlers write notices with these codes;
// the applications list reads them back.

#include "models/store/Records.h"

#include <QString>

namespace NoticeCommand {

// grouptype
inline const QString kGroupTypeFriend = QStringLiteral("1");
inline const QString kGroupTypeGroup = QStringLiteral("2");

// commandflag
inline const QString kFlagPending = QStringLiteral("1");     //!< waits for the user's answer
inline const QString kFlagInformation = QStringLiteral("2"); //!< information only
inline const QString kFlagHandled = QStringLiteral("3");     //!< accepted in the applications list
inline const QString kFlagOldPending = QStringLiteral("0");  //!< read like "1"; nothing writes it

//! The friend and group events a notice records.
enum class Event {
    FriendRequest,            //!< "1"/"1"/"1" 申请加您为好友
    FriendAccepted,           //!< "1"/"2"/"2" 同意加您为好友
    FriendRefused,            //!< "1"/"3"/"2" 拒绝加您为好友
    FriendRemoved,            //!< "1"/"4"/"2" 解除了好友关系
    GroupInvitation,          //!< "2"/"5"/"2" 邀请你加入群组
    GroupJoinedByInvitation,  //!< "2"/"5"/"2" 管理员把您加入群组
    GroupApplicationRefused,  //!< "2"/"6"/"2" 您被管理员拒绝加入
    GroupInvitationDeclined,  //!< "2"/"6"/"1" 你被拒绝加入聊天组<group id>
    GroupRemoved,             //!< "2"/"7"/"2" 您被管理员移除该群组
    GroupDissolved,           //!< "2"/"8"/"2" 聊天组已解散
    GroupApplication,         //!< "2"/"9"/"1" 申请加入群:<group name>
    GroupApplicationAccepted, //!< "2"/"9"/"2" 已同意您的加群申请
};

//! A notice of `event` with its group type, event type, state and text;
//! `argument` fills the text of the two events that name something (the
//! group id of a declined invitation, the group name of an application).
//! The parties, group and time are the caller's to fill.
IMInfo make(Event event, const QString& argument = QString());

//! Whether the notice waits for the user's answer ("1", or the old "0").
bool isPending(const IMInfo& notice);
//! Marks the notice accepted ("3"); the caller stores it.
void markHandled(IMInfo& notice);
//! The applications list's button for the notice's state: "接受" while it
//! is pending, "已接受" once handled, none (a null text) for information.
QString buttonTitle(const IMInfo& notice);

} // namespace NoticeCommand

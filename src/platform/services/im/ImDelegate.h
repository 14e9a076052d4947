#pragma once

#include "platform/services/im/ImMessage.h"
#include "platform/services/im/ImTypes.h"

#include <QList>
#include <QStringList>

namespace platform::im {
class Conversation;
using ConversationPtr = std::shared_ptr<Conversation>;
}

namespace platform::im {

//! A listener of the instant-messaging client's events. Every event arrives on
//! the UI thread through the main queue; a listener overrides what it needs.
class Delegate {
public:
    virtual ~Delegate() = default;

    // Account and connection.
    //! The automatic login of a launch is about to complete (error: it failed).
    virtual void willAutoLoginWithInfo(const LoginInfo& loginInfo, const OptionalError& error) {}
    //! The automatic login of a launch has completed (error: it failed).
    virtual void didAutoLoginWithInfo(const LoginInfo& loginInfo, const OptionalError& error) {}
    virtual void didConnectionStateChanged(ConnectionState state) {}
    //! The same account logged in on another device; this one is logged off.
    virtual void didLoginFromOtherDevice() {}
    //! Binding the device's push token to the account ended (error: it failed).
    virtual void didBindDeviceWithError(const OptionalError& error) {}
    //! A remote notification that the client was handed on.
    virtual void didReiveceRemoteNotificatison(const QVariantMap& userInfo) {}

    // Messages.
    //! A message the client took for sending reached its outcome.
    virtual void didSendMessage(const MessagePtr& message, const OptionalError& error) {}
    virtual void didReceiveMessage(const MessagePtr& message) {}
    //! A message with a command body (kept in no conversation).
    virtual void didReceiveCmdMessage(const MessagePtr& message) {}
    //! The messages kept for the account while it was away have all arrived.
    virtual void didFinishedReceiveOfflineMessages(const QList<MessagePtr>& offlineMessages) {}
    virtual void didMessageAttachmentsStatusChanged(const MessagePtr& message, const OptionalError& error) {}
    virtual void didFetchingMessageAttachments(const MessagePtr& message, float progress) {}
    //! The peer's client said it received / read one of the user's messages.
    virtual void didReceiveHasDeliveredResponse(const MessagePtr& message) {}
    virtual void didReceiveHasReadResponse(const MessagePtr& message) {}
    virtual void didUnreadMessagesCountChanged() {}
    virtual void didUpdateConversationList(const QList<ConversationPtr>& conversations) {}

    // Friends.
    virtual void didUpdateBuddyList(const QList<Buddy>& buddyList, bool changedBuddies, bool isAdd) {}
    virtual void didFetchedBuddyList(const QList<Buddy>& buddyList, const OptionalError& error) {}
    //! Another user asks to become the user's friend.
    virtual void didReceiveBuddyRequest(const QString& username, const QString& message) {}
    virtual void didAcceptedByBuddy(const QString& username) {}
    virtual void didRejectedByBuddy(const QString& username) {}
    virtual void didRemovedByBuddy(const QString& username) {}
    virtual void didAcceptBuddySucceed(const QString& username) {}
    virtual void didUpdateBlockedList(const QStringList& blockedList) {}
    //! The service refused to unblock `username` (or the connection went first):
    //! the user stays blocked.
    virtual void didFailToUnblockBuddy(const QString& username, const Error& error) {}

    // Groups.
    virtual void didUpdateGroupList(const QList<Group>& groups, const OptionalError& error) {}
    virtual void groupDidUpdateInfo(const Group& group, const OptionalError& error) {}
    virtual void didReceiveGroupInvitationFrom(const QString& groupId, const QString& inviter, const QString& message) {}
    virtual void didReceiveGroupRejectFrom(const QString& groupId, const QString& invitee, const QString& reason) {}
    virtual void didReceiveApplyToJoinGroup(const QString& groupId, const QString& groupName, const QString& applicant,
                                            const QString& reason) {}
    virtual void didReceiveAcceptApplyToJoinGroup(const QString& groupId, const QString& groupName) {}
    virtual void didReceiveRejectApplyToJoinGroup(const QString& groupId, const QString& groupName, const QString& reason) {}
    //! The user was added to a group (an invitation the service accepted for the user).
    virtual void didAcceptInvitationFromGroup(const Group& group, const OptionalError& error) {}
    //! The user is out of a group: removed (1), left (2) or the group was destroyed (3).
    virtual void groupDidLeave(const Group& group, GroupLeaveReason reason, const OptionalError& error) {}

    // Calls.
    virtual void callSessionStatusChanged(const CallSession& session, int status, int reason, const OptionalError& error) {}
};

} // namespace platform::im

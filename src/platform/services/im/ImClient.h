#pragma once

#include "platform/services/im/ImDelegate.h"
#include "platform/services/im/ImMessage.h"
#include "platform/services/im/ImTypes.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <vector>

namespace platform::im {

//! The client of the hosted instant-messaging service: registration with the
//! service, the account (login, registration, automatic login, log-off), push
//! options and the device token, and the application events it follows.
//!
//! Every completion and delegate event runs on the UI thread through the main
//! queue, never inside the call that started it.
class Client;

//! One conversation of the logged-in account: a handle on the client's local
//! store, keyed by the peer's user name or the group id.
class Conversation {
public:
    Conversation(Client* client, const QString& chatter, ConversationType type)
        : client_(client), chatter_(chatter), type_(type)
    {
    }
    QString chatter() const { return chatter_; }
    ConversationType conversationType() const { return type_; }
    bool isGroup() const { return type_ != ConversationType::Chat; }

    //! The newest message; null when the conversation holds none.
    MessagePtr latestMessage() const;
    int unreadMessagesCount() const;
    //! Marks every message read (or unread); the unread count changes.
    bool markAllMessagesAsRead(bool isRead);
    bool markMessageWithId(const QString& messageId, bool isRead);
    //! At most `count` of the newest messages older than `beforeMs`, oldest
    //! first. When the store runs out, an older page is fetched from the
    //! server's archive and announced by didFinishedReceiveOfflineMessages.
    QList<MessagePtr> loadNumbersOfMessages(int count, qint64 beforeMs) const;
    MessagePtr loadMessageWithId(const QString& messageId) const;
    bool removeMessage(const MessagePtr& message);
    bool removeMessageWithId(const QString& messageId);
    bool removeAllMessages();
    QVariantMap ext() const;
    void setExt(const QVariantMap& ext);

private:
    Client* client_;
    QString chatter_;
    ConversationType type_;
};
using ConversationPtr = std::shared_ptr<Conversation>;

using ProgressCallback = std::function<void(float progress)>;
using MessageCompletion = std::function<void(const MessagePtr& message, const OptionalError& error)>;
using GroupCompletion = std::function<void(const Group& group, const OptionalError& error)>;
using GroupListCompletion = std::function<void(const QList<Group>& groups, const OptionalError& error)>;
using NamesCompletion = std::function<void(const QStringList& names, const OptionalError& error)>;
using BuddyListCompletion = std::function<void(const QList<Buddy>& buddies, const OptionalError& error)>;

class Client {
public:
    virtual ~Client() = default;

    //! The one client of the app: the installed one, else a LocalClient of the
    //! current app home (made anew when the home changes).
    static Client& shared();
    //! Installs another client (tests, or a client of a real service).
    static void setShared(std::unique_ptr<Client> client);
    //! Drops the shared client; the next shared() makes a local one.
    static void resetShared();

    // Set-up.
    //! Registers the app with the service under its app key and the name of
    //! its push certificate. Error on an empty key.
    virtual OptionalError registerSDKWithAppKey(const QString& appKey, const QString& apnsCertName) = 0;
    virtual bool isRegistered() const = 0;
    //! The client's version text.
    virtual QString version() const = 0;
    //! Whether the friend list is fetched by itself after each login.
    virtual void setIsAutoFetchBuddyList(bool enabled) = 0;
    virtual bool isAutoFetchBuddyList() const = 0;

    // Listeners (non-owning; adding one twice keeps one).
    virtual void addDelegate(Delegate* delegate) = 0;
    virtual void removeDelegate(Delegate* delegate) = 0;

    // Account.
    //! Logs in; the completion gets the login information, or an error
    //! (ErrorCode) and empty information.
    virtual void asyncLoginWithUsername(const QString& username, const QString& password, LoginCompletion completion) = 0;
    //! Registers a new account; the completion gets no error on success.
    virtual void asyncRegisterNewAccount(const QString& username, const QString& password, ErrorCompletion completion) = 0;
    //! Logs off, optionally unbinding this device's push token from the account.
    //! Automatic login is off afterwards.
    virtual void asyncLogoffWithUnbindDeviceToken(bool unbindDeviceToken, LoginCompletion completion) = 0;
    virtual bool isLoggedIn() const = 0;
    //! The current login's information; empty when nobody is logged in.
    virtual LoginInfo loginInfo() const = 0;
    //! The account name of the current login; null when nobody is logged in.
    QString currentUsername() const;
    //! Turns automatic login on: the next launch logs the current account in again.
    virtual void setIsAutoLoginEnabled(bool enabled) = 0;
    virtual bool isAutoLoginEnabled() const = 0;
    //! Moves the local data of the account into the client's new database;
    //! no value when that went well.
    virtual OptionalError importDataToNewDatabase() = 0;
    virtual OptionalError loadDataFromDatabase() = 0;

    // Push options.
    //! Sets the name shown in the service's pushes; false when nobody is logged in.
    virtual bool setApnsNickname(const QString& nickname) = 0;
    virtual PushOptions pushOptions() const = 0;
    //! Hands changed options to the service; no completion.
    virtual void asyncUpdatePushOptions(const PushOptions& options) = 0;

    // Device and application.
    //! The device token from the platform; the outcome of binding it to the
    //! account arrives as didBindDeviceWithError.
    virtual void didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray& deviceToken) = 0;
    virtual void didFailToRegisterForRemoteNotificationsWithError(const QString& error) = 0;
    //! The application finished launching: runs the automatic login when it is due.
    virtual void applicationDidFinishLaunching(const QVariantMap& launchOptions) = 0;
    virtual void applicationEvent(ApplicationEvent event) = 0;
    //! A remote notification handed on by the app.
    virtual void didReceiveRemoteNotification(const QVariantMap& userInfo) = 0;

    // Connection.
    virtual bool isConnected() const { return isLoggedIn(); }

    // Conversations (the logged-in account's local store). Without a login
    // there are none.
    //! The conversation of `chatter`, made when missing; null without a login.
    virtual ConversationPtr conversationForChatter(const QString& chatter, ConversationType type);
    //! Every conversation of the store.
    virtual QList<ConversationPtr> conversations() const { return {}; }
    virtual bool removeConversationByChatter(const QString& chatter, bool deleteMessages, bool notifyChat)
    {
        return false;
    }
    virtual int loadTotalUnreadMessagesCount() const { return 0; }

    // Messages.
    //! Takes a new message for sending and returns it at once with delivery
    //! state 1; the outcome comes as didSendMessage. Without a login the
    //! message fails at once (state 3, 1011).
    virtual MessagePtr asyncSendMessage(const MessagePtr& message, ProgressCallback progress);
    //! Sends a failed message again; the outcome comes as didSendMessage.
    virtual MessagePtr asyncResendMessage(const MessagePtr& message, ProgressCallback progress);
    //! Fetches a received message's attachment; states come as
    //! didMessageAttachmentsStatusChanged.
    virtual void asyncFetchMessage(const MessagePtr& message, ProgressCallback progress, MessageCompletion completion);
    virtual void asyncFetchMessageThumbnail(const MessagePtr& message, ProgressCallback progress,
                                            MessageCompletion completion);
    //! Stores a message without sending it (a row of the user's own).
    virtual bool insertMessageToDB(const MessagePtr& message) { return false; }
    //! Saves a changed ext of a stored message.
    virtual bool updateMessageExtToDB(const MessagePtr& message) { return false; }

    // Friends.
    //! The buddy list as last fetched.
    virtual QList<Buddy> buddyList() const { return {}; }
    virtual void asyncFetchBuddyList(BuddyListCompletion completion);
    //! Sends a friend request with a message; the local error only
    //! (1011 without a login, 1001 for an empty name); a refusal comes later
    //! as didRejectedByBuddy.
    virtual OptionalError addBuddy(const QString& username, const QString& message) { return notLoggedIn(); }
    //! Accepts a friend request; `completion` tells the chat server's answer:
    //! none once the server has recorded the approval, an error when it took
    //! none (no request of that user to approve) or the connection ended first.
    virtual void asyncAcceptBuddyRequest(const QString& username, ErrorCompletion completion);
    virtual OptionalError rejectBuddyRequest(const QString& username, const QString& reason) { return notLoggedIn(); }
    virtual OptionalError removeBuddy(const QString& username, bool removeFromRemote) { return notLoggedIn(); }
    //! User names the account blocks.
    virtual QStringList blockedList() const { return {}; }
    virtual OptionalError blockBuddy(const QString& username) { return notLoggedIn(); }
    virtual OptionalError unblockBuddy(const QString& username) { return notLoggedIn(); }

    // Groups. Completions run on the main queue; a group the user is not in
    // answers 404, a repeated join 1009.
    //! The groups the user is in, as last heard.
    virtual QList<Group> groupList() const { return {}; }
    virtual void asyncCreateGroup(const QString& subject, const QString& description, const QStringList& invitees,
                                  const QString& welcomeMessage, GroupStyle style, GroupCompletion completion);
    //! A private group whose members may invite others.
    virtual void asyncCreatePrivateGroup(const QString& subject, const QString& description, const QStringList& invitees,
                                         const QString& welcomeMessage, GroupCompletion completion)
    {
        asyncCreateGroup(subject, description, invitees, welcomeMessage, GroupStyle::PrivateMemberCanInvite,
                         std::move(completion));
    }
    virtual void asyncFetchGroupInfo(const QString& groupId, GroupCompletion completion);
    virtual void asyncFetchAllPublicGroups(GroupListCompletion completion);
    virtual void asyncFetchMyGroupsList(GroupListCompletion completion);
    virtual void asyncAddOccupants(const QStringList& occupants, const QString& groupId, const QString& welcomeMessage,
                                   GroupCompletion completion);
    virtual void asyncRemoveOccupants(const QStringList& occupants, const QString& groupId, GroupCompletion completion);
    virtual void asyncDestroyGroup(const QString& groupId, GroupCompletion completion);
    //! Leaves a group; the local error only, then didLeave with reason 2.
    virtual OptionalError leaveGroup(const QString& groupId) { return notLoggedIn(); }
    //! Joins a public group open to anyone (style 3).
    virtual void asyncJoinPublicGroup(const QString& groupId, GroupCompletion completion);
    //! Asks the owner of a public group (style 2) to let the user in.
    virtual void asyncApplyJoinPublicGroup(const QString& groupId, const QString& groupName, const QString& message,
                                           GroupCompletion completion);
    //! Lets an applicant into a group; `completion` tells the chat server's
    //! answer (a refusal too, such as a user who may not accept).
    virtual void asyncAcceptApplyJoinGroup(const QString& groupId, const QString& groupName, const QString& applicant,
                                           ErrorCompletion completion);
    virtual OptionalError rejectApplyJoinGroup(const QString& groupId, const QString& groupName, const QString& applicant,
                                               const QString& reason)
    {
        return notLoggedIn();
    }
    virtual void asyncAcceptInvitationFromGroup(const QString& groupId, GroupCompletion completion);
    //! Whether an invitation into a group that made the user a member is
    //! accepted by the client itself (then didAcceptInvitationFromGroup
    //! follows, and no didReceiveGroupInvitationFrom).
    virtual void setIsAutoAcceptGroupInvitation(bool enabled) {}
    virtual bool isAutoAcceptGroupInvitation() const { return false; }
    virtual OptionalError rejectInvitationForGroup(const QString& groupId, const QString& inviter, const QString& reason)
    {
        return notLoggedIn();
    }
    virtual void asyncBlockOccupants(const QStringList& occupants, const QString& groupId, GroupCompletion completion);
    virtual void asyncUnblockOccupants(const QStringList& occupants, const QString& groupId, GroupCompletion completion);
    virtual void asyncFetchGroupBans(const QString& groupId, NamesCompletion completion);
    //! Blocks (or unblocks) a group's messages for the user: a blocked group's
    //! messages are not received, not even later, while the user stays a
    //! member. The owner cannot block the own group; asking for what is so
    //! already succeeds. The completion gets the group record.
    virtual void asyncBlockGroup(const QString& groupId, GroupCompletion completion);
    virtual void asyncUnblockGroup(const QString& groupId, GroupCompletion completion);
    //! Stops (or resumes) the pushes of a group's messages.
    virtual OptionalError ignoreGroupPushNotification(const QString& groupId, bool ignore) { return notLoggedIn(); }
    virtual QStringList ignoredGroupIds() const { return {}; }

    // Calls (voice, signalling only).
    //! Starts a call to a user; null without a login.
    virtual std::optional<CallSession> makeVoiceCall(const QString& username) { return std::nullopt; }
    virtual OptionalError acceptCallSession(const QString& sessionId) { return notLoggedIn(); }
    //! Ends a call: reason 3 hang-up, 4 reject.
    virtual OptionalError endCallSession(const QString& sessionId, int reason) { return notLoggedIn(); }

    // Store of the conversations: the calls Conversation forwards to.
    virtual MessagePtr latestMessageOf(const QString& chatter) const { return nullptr; }
    virtual int unreadCountOf(const QString& chatter) const { return 0; }
    virtual bool markAllRead(const QString& chatter, bool isRead) { return false; }
    virtual bool markRead(const QString& chatter, const QString& messageId, bool isRead) { return false; }
    virtual QList<MessagePtr> messagesOf(const QString& chatter, int count, qint64 beforeMs) { return {}; }
    virtual MessagePtr messageWithId(const QString& chatter, const QString& messageId) const { return nullptr; }
    virtual bool removeMessageOf(const QString& chatter, const QString& messageId) { return false; }
    virtual bool removeAllMessagesOf(const QString& chatter) { return false; }
    virtual QVariantMap extOf(const QString& chatter) const { return {}; }
    virtual void setExtOf(const QString& chatter, const QVariantMap& ext) {}

    //! The error of a call that needs a login when nobody is logged in.
    static OptionalError notLoggedIn() { return Error{ErrorCode::NotLoggedIn, QStringLiteral("nobody is logged in")}; }
};

//! What every client of the service holds the same way: the app key it is
//! registered under, its option flags, its listeners, the push options and
//! the login of the session (the logged-in account, the account automatic
//! login would use, and the flags of both). A client keeps only what is its
//! own: how it reaches the service and where it stores the session.
class ClientBase : public Client {
public:
    OptionalError registerSDKWithAppKey(const QString& appKey, const QString& apnsCertName) override;
    bool isRegistered() const override { return !appKey_.isEmpty(); }
    void setIsAutoFetchBuddyList(bool enabled) override { autoFetchBuddyList_ = enabled; }
    bool isAutoFetchBuddyList() const override { return autoFetchBuddyList_; }
    void addDelegate(Delegate* delegate) override;
    void removeDelegate(Delegate* delegate) override;

    bool isLoggedIn() const override { return !user_.isEmpty(); }
    //! Before the automatic login of a launch has run, the stored login is
    //! already known, as it is on the phone.
    LoginInfo loginInfo() const override;
    void setIsAutoLoginEnabled(bool enabled) override;
    bool isAutoLoginEnabled() const override { return autoLogin_; }
    PushOptions pushOptions() const override { return pushOptions_; }

    QString apnsCertName() const { return apnsCertName_; }

protected:
    //! Tells each listener now, in the order they were added; one removed by
    //! an earlier listener of the same event is skipped.
    void tellDelegates(const std::function<void(Delegate*)>& call) const;
    //! Writes where the session lives (its account and automatic login).
    virtual void saveSession() const = 0;
    //! The account is logged in now; another account than the session's
    //! becomes the session's, without automatic login and data not loaded.
    void startSession(const QString& username);
    //! Nobody is logged in any more (the session's account stays).
    void endSession();

    static QJsonObject pushOptionsJson(const PushOptions& options);
    static PushOptions pushOptionsFrom(const QJsonObject& json);

    QString appKey_;
    QString apnsCertName_;
    bool autoFetchBuddyList_ = false;
    std::vector<Delegate*> delegates_;
    PushOptions pushOptions_;
    QString user_;        //!< the logged-in account (also while reconnecting)
    qint64 loginTime_ = 0;
    QString sessionUser_; //!< the account automatic login would use
    bool autoLogin_ = false;
    bool autoLoginRan_ = false;
    bool dataLoaded_ = false;
};

} // namespace platform::im

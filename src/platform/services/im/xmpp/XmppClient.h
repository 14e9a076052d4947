#pragma once

#include "platform/services/Deferred.h"
#include "platform/services/im/ImClient.h"
#include "platform/services/im/MessageDocument.h"
#include "platform/services/im/xmpp/XmppAttachments.h"
#include "platform/services/im/xmpp/XmppConnection.h"
#include "platform/services/im/xmpp/XmppCore.h"
#include "platform/services/im/xmpp/XmppGroups.h"
#include "platform/services/im/xmpp/XmppMessaging.h"

#include <QHash>
#include <QSet>

namespace platform::net {
class Manager;
}

#include <deque>
#include <vector>

namespace platform::im::xmpp {

//! The instant-messaging client over XMPP. Everything runs on the UI thread;
//! completions and events go out through the main queue. The client keeps
//! the connection, the login, the friends and calls; the messages and the
//! archive (MessageManager), the groups (GroupManager) and the attachments
//! (AttachmentManager) are managers of their own, which reach the
//! connection through the client's ClientCore and to which the client's
//! requests forward.
class XmppClient : public ClientBase, private ClientCore {
public:
    explicit XmppClient(const ServerConfig& config = ServerConfig::fromSettings(), const QString& folder = QString());
    ~XmppClient() override;

    //! The fixed resource every device of an account binds: a second login
    //! of the account ends the first with the server's conflict.
    static constexpr const char* kResource = "schoolhome";

    //! The largest attachment fetched of each kind (see AttachmentLimits).
    AttachmentLimits attachmentLimits;

    OptionalError registerSDKWithAppKey(const QString& appKey, const QString& apnsCertName) override;
    QString version() const override;

    void asyncLoginWithUsername(const QString& username, const QString& password, LoginCompletion completion) override;
    void asyncRegisterNewAccount(const QString& username, const QString& password, ErrorCompletion completion) override;
    void asyncLogoffWithUnbindDeviceToken(bool unbindDeviceToken, LoginCompletion completion) override;
    OptionalError importDataToNewDatabase() override;
    OptionalError loadDataFromDatabase() override;

    bool setApnsNickname(const QString& nickname) override;
    void asyncUpdatePushOptions(const PushOptions& options) override;
    void didRegisterForRemoteNotificationsWithDeviceToken(const QByteArray& deviceToken) override;
    void didFailToRegisterForRemoteNotificationsWithError(const QString& error) override;
    void applicationDidFinishLaunching(const QVariantMap& launchOptions) override;
    void applicationEvent(ApplicationEvent event) override;
    void didReceiveRemoteNotification(const QVariantMap& userInfo) override;

    bool isConnected() const override { return connected_; }

    ConversationPtr conversationForChatter(const QString& chatter, ConversationType type) override
    {
        return messages_.conversationForChatter(chatter, type);
    }
    QList<ConversationPtr> conversations() const override { return messages_.conversations(); }
    bool removeConversationByChatter(const QString& chatter, bool deleteMessages, bool notifyChat) override
    {
        return messages_.removeConversationByChatter(chatter, deleteMessages, notifyChat);
    }
    int loadTotalUnreadMessagesCount() const override { return messages_.loadTotalUnreadMessagesCount(); }
    MessagePtr asyncSendMessage(const MessagePtr& message, ProgressCallback progress) override
    {
        return messages_.asyncSendMessage(message, std::move(progress));
    }
    MessagePtr asyncResendMessage(const MessagePtr& message, ProgressCallback progress) override
    {
        return messages_.asyncResendMessage(message, std::move(progress));
    }
    void asyncFetchMessage(const MessagePtr& message, ProgressCallback progress, MessageCompletion completion) override
    {
        attachments_.fetch(message, false, std::move(progress), std::move(completion));
    }
    void asyncFetchMessageThumbnail(const MessagePtr& message, ProgressCallback progress,
                                    MessageCompletion completion) override
    {
        attachments_.fetch(message, true, std::move(progress), std::move(completion));
    }
    bool insertMessageToDB(const MessagePtr& message) override { return messages_.insertMessageToDB(message); }
    bool updateMessageExtToDB(const MessagePtr& message) override { return messages_.updateMessageExtToDB(message); }

    QList<Buddy> buddyList() const override { return buddies_; }
    void asyncFetchBuddyList(BuddyListCompletion completion) override;
    OptionalError addBuddy(const QString& username, const QString& message) override;
    void asyncAcceptBuddyRequest(const QString& username, ErrorCompletion completion) override;
    OptionalError rejectBuddyRequest(const QString& username, const QString& reason) override;
    OptionalError removeBuddy(const QString& username, bool removeFromRemote) override;
    QStringList blockedList() const override { return blocked_; }
    OptionalError blockBuddy(const QString& username) override;
    OptionalError unblockBuddy(const QString& username) override;

    QList<Group> groupList() const override { return groups_.groupList(); }
    void asyncCreateGroup(const QString& subject, const QString& description, const QStringList& invitees,
                          const QString& welcomeMessage, GroupStyle style, GroupCompletion completion) override
    {
        groups_.asyncCreateGroup(subject, description, invitees, welcomeMessage, style, std::move(completion));
    }
    void asyncFetchGroupInfo(const QString& groupId, GroupCompletion completion) override
    {
        groups_.asyncFetchGroupInfo(groupId, std::move(completion));
    }
    void asyncFetchAllPublicGroups(GroupListCompletion completion) override
    {
        groups_.asyncFetchAllPublicGroups(std::move(completion));
    }
    void asyncFetchMyGroupsList(GroupListCompletion completion) override
    {
        groups_.asyncFetchMyGroupsList(std::move(completion));
    }
    void asyncAddOccupants(const QStringList& occupants, const QString& groupId, const QString& welcomeMessage,
                           GroupCompletion completion) override
    {
        groups_.asyncAddOccupants(occupants, groupId, welcomeMessage, std::move(completion));
    }
    void asyncRemoveOccupants(const QStringList& occupants, const QString& groupId, GroupCompletion completion) override
    {
        groups_.asyncRemoveOccupants(occupants, groupId, std::move(completion));
    }
    void asyncDestroyGroup(const QString& groupId, GroupCompletion completion) override
    {
        groups_.asyncDestroyGroup(groupId, std::move(completion));
    }
    OptionalError leaveGroup(const QString& groupId) override { return groups_.leaveGroup(groupId); }
    void asyncJoinPublicGroup(const QString& groupId, GroupCompletion completion) override
    {
        groups_.asyncJoinPublicGroup(groupId, std::move(completion));
    }
    void asyncApplyJoinPublicGroup(const QString& groupId, const QString& groupName, const QString& message,
                                   GroupCompletion completion) override
    {
        groups_.asyncApplyJoinPublicGroup(groupId, groupName, message, std::move(completion));
    }
    void asyncAcceptApplyJoinGroup(const QString& groupId, const QString& groupName, const QString& applicant,
                                   ErrorCompletion completion) override
    {
        groups_.asyncAcceptApplyJoinGroup(groupId, groupName, applicant, std::move(completion));
    }
    OptionalError rejectApplyJoinGroup(const QString& groupId, const QString& groupName, const QString& applicant,
                                       const QString& reason) override
    {
        return groups_.rejectApplyJoinGroup(groupId, groupName, applicant, reason);
    }
    void asyncAcceptInvitationFromGroup(const QString& groupId, GroupCompletion completion) override
    {
        groups_.asyncAcceptInvitationFromGroup(groupId, std::move(completion));
    }
    OptionalError rejectInvitationForGroup(const QString& groupId, const QString& inviter, const QString& reason) override
    {
        return groups_.rejectInvitationForGroup(groupId, inviter, reason);
    }
    void asyncBlockOccupants(const QStringList& occupants, const QString& groupId, GroupCompletion completion) override
    {
        groups_.asyncBlockOccupants(occupants, groupId, std::move(completion));
    }
    void asyncUnblockOccupants(const QStringList& occupants, const QString& groupId, GroupCompletion completion) override
    {
        groups_.asyncUnblockOccupants(occupants, groupId, std::move(completion));
    }
    void asyncFetchGroupBans(const QString& groupId, NamesCompletion completion) override
    {
        groups_.asyncFetchGroupBans(groupId, std::move(completion));
    }
    void asyncBlockGroup(const QString& groupId, GroupCompletion completion) override
    {
        groups_.asyncBlockGroup(groupId, std::move(completion));
    }
    void asyncUnblockGroup(const QString& groupId, GroupCompletion completion) override
    {
        groups_.asyncUnblockGroup(groupId, std::move(completion));
    }
    void setIsAutoAcceptGroupInvitation(bool enabled) override { groups_.setIsAutoAcceptGroupInvitation(enabled); }
    bool isAutoAcceptGroupInvitation() const override { return groups_.isAutoAcceptGroupInvitation(); }
    OptionalError ignoreGroupPushNotification(const QString& groupId, bool ignore) override
    {
        return groups_.ignoreGroupPushNotification(groupId, ignore);
    }
    QStringList ignoredGroupIds() const override { return groups_.ignoredGroupIds(); }

    std::optional<CallSession> makeVoiceCall(const QString& username) override;
    OptionalError acceptCallSession(const QString& sessionId) override;
    OptionalError endCallSession(const QString& sessionId, int reason) override;

    MessagePtr latestMessageOf(const QString& chatter) const override { return messages_.latestMessageOf(chatter); }
    int unreadCountOf(const QString& chatter) const override { return messages_.unreadCountOf(chatter); }
    bool markAllRead(const QString& chatter, bool isRead) override { return messages_.markAllRead(chatter, isRead); }
    bool markRead(const QString& chatter, const QString& messageId, bool isRead) override
    {
        return messages_.markRead(chatter, messageId, isRead);
    }
    QList<MessagePtr> messagesOf(const QString& chatter, int count, qint64 beforeMs) override
    {
        return messages_.messagesOf(chatter, count, beforeMs);
    }
    MessagePtr messageWithId(const QString& chatter, const QString& messageId) const override
    {
        return messages_.messageWithId(chatter, messageId);
    }
    bool removeMessageOf(const QString& chatter, const QString& messageId) override
    {
        return messages_.removeMessageOf(chatter, messageId);
    }
    bool removeAllMessagesOf(const QString& chatter) override { return messages_.removeAllMessagesOf(chatter); }
    QVariantMap extOf(const QString& chatter) const override { return messages_.extOf(chatter); }
    void setExtOf(const QString& chatter, const QVariantMap& ext) override { messages_.setExtOf(chatter, ext); }

    // Inspection.
    const Addressing& addressing() const { return addressing_; }
    const ServerConfig& config() const { return config_; }
    //! A new message id: the creation millisecond in hexadecimal and a
    //! counter, so two messages of one millisecond never share an id.
    static QString newMessageId(qint64 ms) { return MessageManager::newMessageId(ms); }
    //! Makes the ids of new groups; empty (the start state, restored between
    //! tests): the time and a random part. Tests set a fixed source, so that
    //! a group's number reads the same at every run.
    static void setGroupIdSource(std::function<QString()> source) { GroupManager::setGroupIdSource(std::move(source)); }
    //! The number of messages waiting in the send queue (the one on its way included).
    int pendingSends() const { return messages_.pendingSends(); }

private:
    enum class Phase { Idle, Connecting, Online, Reconnecting };
    struct PendingLogin {
        QString username;
        QString password;
        LoginCompletion completion;
        bool isAuto = false;
    };

    // Account and connection.
    OptionalError checkAccount(const QString& username, const QString& password) const;
    void startLogin(PendingLogin login);
    //! Ends the pending login; a successful one is told at once or, with
    //! `tellWhenAvailable`, later through loginTelling_ (by the answer to the
    //! ping after the initial presence, or by the login timer).
    void finishLogin(const OptionalError& error, bool tellWhenAvailable = false);
    void onConnectionEvent(Connection::Event event, const Connection::Failure& failure);
    void onOnline();
    void onConnectionLost(const Connection::Failure& failure);
    void scheduleReconnect();
    void setConnected(bool connected);
    void setLoggedOut(bool keepAutoLogin);
    void openStore();
    void saveSession() const override;
    void loadSession();
    QString passwordKey(const QString& username) const;
    void notify(std::function<void(Delegate*)> call) override;

    // Stanzas.
    void onStanza(const Stanza& stanza);
    void onPresence(const Stanza& stanza);
    void onIq(const Stanza& stanza);
    void sendIq(Stanza iq, std::function<void(const Stanza& reply)> onReply, double timeout = 0) override;
    //! Answers every request on its way with a null stanza (see sendIq).
    void failRequestsInFlight();
    Stanza newIq(const char* type, const QString& to = QString()) const override;

    // Friends and blocking.
    void requestRoster(std::function<void(const OptionalError&)> done);
    void applyRosterItem(const Stanza& item, bool push);
    void requestBlockList();
    void sendPresenceTo(const QString& username, const char* type, const QString& status = QString());

    // Friends' and groups' blocks.
    //! Takes the block list's items apart: users' addresses and groups' rooms.
    void applyBlockItems(const Stanza& parent, bool blocked);

    // Calls.
    bool onCallMessage(const Stanza& stanza);
    void setCallStatus(const QString& sessionId, int status, int reason);

    // Private storage.
    void loadPrivateStorage();
    void savePrivateStorage() override;

    // What the managers ask of the client (ClientCore).
    QString account() const override { return user_; }
    bool online() const override { return connected_; }
    const Addressing& addresses() const override { return addressing_; }
    const ServerConfig& server() const override { return config_; }
    Stanza newStanza(const char* name) const override { return connection_->newStanza(name); }
    QString newStanzaId() const override { return connection_->newId(); }
    void send(const Stanza& stanza) override { connection_->send(stanza); }
    void soon(Task task) override { deferred_.soon(std::move(task)); }
    int connectionEpoch() const override { return connectionEpoch_; }
    QString folder() const override { return folder_; }
    ImStore& store() override { return messages_.store(); }
    void flush() override { connection_->flush(); }
    bool hasConnection() const override { return connection_ != nullptr; }

    ServerConfig config_;
    QString folder_;
    Addressing addressing_;
    services::Deferred deferred_{0};

    std::unique_ptr<Connection> connection_;
    std::unique_ptr<Connection> registration_;
    Phase phase_ = Phase::Idle;
    bool connected_ = false;
    int connectionEpoch_ = 0;
    std::optional<PendingLogin> pendingLogin_;
    Task loginTelling_; // the completion of a login, told once the user is available
    std::uint64_t loginTimer_ = 0;
    std::uint64_t registrationTimer_ = 0;
    std::uint64_t reconnectTimer_ = 0;
    int reconnectAttempts_ = 0;
    QString password_;
    QByteArray deviceToken_;

    QHash<QString, std::function<void(const Stanza&)>> iqHandlers_;
    QHash<QString, std::uint64_t> iqTimers_; // the time-outs of requests sent with one, by id

    GroupManager groups_{*this};
    AttachmentManager attachments_{*this, attachmentLimits};
    MessageManager messages_{*this, *this, attachments_};
    QHash<QString, CallSession> calls_;

    QList<Buddy> buddies_;
    QHash<QString, QString> requestMessages_;
    //! Users whose request the user accepted, asked back in the same step:
    //! their client's approval of that is no acceptance of a request of the user's.
    QSet<QString> askedBack_;
    QStringList blocked_;
};

} // namespace platform::im::xmpp

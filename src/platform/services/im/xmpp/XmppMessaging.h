#pragma once

#include "platform/services/im/ImClient.h"
#include "platform/services/im/xmpp/XmppCore.h"

#include <memory>

namespace platform::im::xmpp {

class AttachmentManager;
class ImStore;
struct MessageState;
struct PendingSend;

//! The account's messages over the client's connection: the conversations
//! of its store, the send queue (one message on its way at a time, its
//! files uploaded first, resent once after a cut), the message stanzas the
//! client hands on, told apart by kind, and the archive catch-up at each
//! connection. Its state lives in MessageState (XmppMessaging_p.h); it
//! reaches the server only through ClientCore and the attachments through
//! their manager.
class MessageManager {
public:
    //! `client` is the one the conversations' handles forward to.
    MessageManager(ClientCore& core, Client& client, AttachmentManager& attachments);
    ~MessageManager();
    MessageManager(const MessageManager&) = delete;
    MessageManager& operator=(const MessageManager&) = delete;

    // The conversation and message calls of im::Client.
    ConversationPtr conversationForChatter(const QString& chatter, ConversationType type);
    QList<ConversationPtr> conversations() const;
    bool removeConversationByChatter(const QString& chatter, bool deleteMessages, bool notifyChat);
    int loadTotalUnreadMessagesCount() const;
    MessagePtr asyncSendMessage(const MessagePtr& message, ProgressCallback progress);
    MessagePtr asyncResendMessage(const MessagePtr& message, ProgressCallback progress);
    bool insertMessageToDB(const MessagePtr& message);
    bool updateMessageExtToDB(const MessagePtr& message);
    MessagePtr latestMessageOf(const QString& chatter) const;
    int unreadCountOf(const QString& chatter) const;
    bool markAllRead(const QString& chatter, bool isRead);
    bool markRead(const QString& chatter, const QString& messageId, bool isRead);
    QList<MessagePtr> messagesOf(const QString& chatter, int count, qint64 beforeMs);
    MessagePtr messageWithId(const QString& chatter, const QString& messageId) const;
    bool removeMessageOf(const QString& chatter, const QString& messageId);
    bool removeAllMessagesOf(const QString& chatter);
    QVariantMap extOf(const QString& chatter) const;
    void setExtOf(const QString& chatter, const QVariantMap& ext);

    //! See XmppClient::newMessageId.
    static QString newMessageId(qint64 ms);
    //! The number of messages waiting in the send queue (the one on its way included).
    int pendingSends() const;

    // What the client hands on.
    //! The logged-in account's store.
    ImStore& store();
    //! Opens the store of the logged-in account at `path`; false when it
    //! cannot be opened. Sends an earlier run left on their way end failed.
    bool openStore(const QString& path);
    //! A message stanza, handed to the handler of its kind.
    void onMessage(const Stanza& stanza, qint64 delayedMs, bool fromArchive);
    //! The connection is up: the archive catch-up starts, a message sent
    //! before a cut goes once more, and the queue moves on.
    void connected();
    //! The connection ended: what arrived of an archive page stays.
    void connectionEnded();
    //! The connection is to come back: a message on its way waits for it.
    void waitForConnection();
    //! Nobody is logged in any more: the queued messages fail.
    void failSends();
    //! Nothing of the session's messages is kept (the store is closed).
    void clear();

private:
    // Sending.
    //! Ends failed the user's messages that the store still has on their way
    //! from an earlier run (the process ended before their acknowledgement).
    void failUnfinishedSends();
    void pumpSendQueue();
    //! Uploads the next file of the front message still to go, then sends it.
    void uploadAttachments(const QString& messageId);
    void transmit(PendingSend& send);
    void finishSend(const QString& messageId, const OptionalError& error);
    //! Takes the message's send off the queue (null when it is not queued).
    MessagePtr takeSend(const QString& messageId);
    //! Ends a send taken off the queue: its state written, then told.
    void endSend(const MessagePtr& message, const OptionalError& error);
    void onAck(const QString& messageId);
    void onSendError(const Stanza& stanza);
    MessagePtr liveMessage(const Message& stored) const;
    void storeAndTrack(const MessagePtr& message);

    // Receiving: the handlers of onMessage(), one for each kind of message stanza.
    void onErrorAnswer(const Stanza& stanza, qint64 delayedMs, bool fromArchive);
    void onServerAck(const Stanza& stanza, qint64 delayedMs, bool fromArchive);
    void onPeerAcknowledgement(const Stanza& stanza, qint64 delayedMs, bool fromArchive);
    void onArchiveResult(const Stanza& stanza, qint64 delayedMs, bool fromArchive);
    void onChatMessage(const Stanza& stanza, qint64 delayedMs, bool fromArchive);
    bool isRepeat(const QString& id);
    //! Answers a received stanza with its receipt, on the main queue.
    void sendReceipt(const QString& to, const QString& id);
    void catchUpArchive();
    //! One page of the archive with `with`, before the archive id `beforeId`
    //! (the newest page when empty).
    void queryArchive(const QString& with, const QString& beforeId, int max,
                      std::function<void(bool complete, const QString& first)> done);

    ClientCore& core_;
    Client& client_;
    AttachmentManager& attachments_;
    std::unique_ptr<MessageState> d_;
};

} // namespace platform::im::xmpp

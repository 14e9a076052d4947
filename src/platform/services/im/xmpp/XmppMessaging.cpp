// Messages, conversations, friends and blocking of the XMPP client.
#include "platform/services/im/xmpp/XmppClient.h"
#include "platform/services/im/xmpp/XmppNames.h"

#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"

#include <QDateTime>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>

namespace platform::im::xmpp {

namespace {

//! The error of an attachment that could not be uploaded.
constexpr int kUploadError = 500;

constexpr int kRecentIds = 10;
constexpr int kArchivePage = 250;
constexpr const char* kArchiveMarker = "archive.last";


int sendErrorCodeOf(const QString& condition, const QString& legacyCode)
{
    if (condition == QLatin1String("service-unavailable") || condition == QLatin1String("item-not-found")
        || condition == QLatin1String("recipient-unavailable"))
        return ErrorCode::UserNotFound;
    if (condition == QLatin1String("forbidden") || condition == QLatin1String("not-allowed")
        || condition == QLatin1String("not-acceptable"))
        return 406;
    if (condition == QLatin1String("policy-violation"))
        return 408;
    const int legacy = legacyCode.toInt();
    return legacy > 0 ? legacy : 500;
}


Error sendError(int code)
{
    switch (code) {
    case ErrorCode::UserNotFound:
        return Error{code, QStringLiteral("the receiver was not found")};
    case 406:
        return Error{code, QStringLiteral("the sender lacks the privilege")};
    case 408:
        return Error{code, QStringLiteral("the text contains blocked words")};
    default:
        return Error{code, QStringLiteral("the message could not be sent (%1)").arg(code)};
    }
}

} // namespace

// ---- Conversations ------------------------------------------------------

MessagePtr XmppClient::liveMessage(const Message& stored) const
{
    if (auto existing = live_.value(stored.messageId).lock())
        return existing;
    auto m = std::make_shared<Message>(stored);
    live_.insert(stored.messageId, m);
    return m;
}

void XmppClient::storeAndTrack(const MessagePtr& message)
{
    live_.insert(message->messageId, message);
    store_.updateMessage(*message);
}

ConversationPtr XmppClient::conversationForChatter(const QString& chatter, ConversationType type)
{
    if (user_.isEmpty() || !store_.isOpen() || chatter.trimmed().isEmpty())
        return nullptr;
    const QString id = chatter.trimmed().toLower();
    if (auto row = store_.conversation(id))
        return std::make_shared<Conversation>(this, id, row->type);
    store_.ensureConversation(id, type);
    return std::make_shared<Conversation>(this, id, type);
}

QList<ConversationPtr> XmppClient::conversations() const
{
    QList<ConversationPtr> out;
    if (!store_.isOpen())
        return out;
    auto* self = const_cast<XmppClient*>(this);
    for (const auto& row : store_.conversations())
        out.append(std::make_shared<Conversation>(self, row.chatter, row.type));
    return out;
}

bool XmppClient::removeConversationByChatter(const QString& chatter, bool deleteMessages, bool notifyChat)
{
    if (!store_.isOpen())
        return false;
    const QString id = chatter.trimmed().toLower();
    if (deleteMessages)
        store_.removeAllMessages(id);
    const bool removed = store_.removeConversation(id);
    if (removed) {
        notify([list = conversations()](Delegate* d) { d->didUpdateConversationList(list); });
        notify([](Delegate* d) { d->didUnreadMessagesCountChanged(); });
    }
    return removed;
}

int XmppClient::loadTotalUnreadMessagesCount() const
{
    return store_.isOpen() ? store_.totalUnreadCount() : 0;
}

MessagePtr XmppClient::latestMessageOf(const QString& chatter) const
{
    auto m = store_.isOpen() ? store_.latestMessage(chatter) : std::nullopt;
    return m ? liveMessage(*m) : nullptr;
}

int XmppClient::unreadCountOf(const QString& chatter) const
{
    return store_.isOpen() ? store_.unreadCount(chatter) : 0;
}

bool XmppClient::markAllRead(const QString& chatter, bool isRead)
{
    if (!store_.isOpen())
        return false;
    const int before = store_.unreadCount(chatter);
    const bool ok = store_.markAllRead(chatter, isRead);
    for (auto it = live_.begin(); it != live_.end(); ++it)
        if (auto m = it->lock(); m && m->conversationChatter == chatter && !m->isOutgoing) {
            const auto guard = m->lock();
            m->isRead = isRead;
        }
    if (ok && before != store_.unreadCount(chatter))
        notify([](Delegate* d) { d->didUnreadMessagesCountChanged(); });
    return ok;
}

bool XmppClient::markRead(const QString& chatter, const QString& messageId, bool isRead)
{
    if (!store_.isOpen() || !store_.markRead(messageId, isRead))
        return false;
    if (auto m = live_.value(messageId).lock()) {
        const auto guard = m->lock();
        m->isRead = isRead;
    }
    notify([](Delegate* d) { d->didUnreadMessagesCountChanged(); });
    return true;
}

QList<MessagePtr> XmppClient::messagesOf(const QString& chatter, int count, qint64 beforeMs)
{
    QList<MessagePtr> out;
    if (!store_.isOpen())
        return out;
    // Messages already live are taken as they are: their rows are not parsed again
    // (a chat's pull-down reads its whole window again).
    const QList<ImStore::MessageRow> rows = store_.messageRows(
        chatter, count, beforeMs, [this](const QString& id) { return !live_.value(id).expired(); });
    out.reserve(rows.size());
    for (const ImStore::MessageRow& row : rows) {
        if (row.message) {
            out.append(liveMessage(*row.message));
        } else if (MessagePtr known = live_.value(row.messageId).lock()) {
            out.append(known);
        } else if (const auto stored = store_.message(row.messageId)) {
            out.append(liveMessage(*stored));
        }
    }
    // The store ran out: ask the archive for the page before the oldest one
    // fetched so far; it arrives as offline messages.
    if (rows.size() < count && connected_ && !catchingUp_) {
        const QString doneKey = QStringLiteral("archive.done.") + chatter;
        const QString firstKey = QStringLiteral("archive.first.") + chatter;
        const auto conversation = store_.conversation(chatter);
        const bool group = conversation && conversation->type != ConversationType::Chat;
        if (!group && store_.value(doneKey).isEmpty())
            queryArchive(addressing_.userJid(chatter), store_.value(firstKey), std::max(count, 20),
                         [this, doneKey, firstKey](bool complete, const QString& first) {
                             if (!first.isEmpty())
                                 store_.setValue(firstKey, first);
                             if (complete)
                                 store_.setValue(doneKey, QStringLiteral("1"));
                         });
    }
    return out;
}

MessagePtr XmppClient::messageWithId(const QString& chatter, const QString& messageId) const
{
    if (!store_.isOpen())
        return nullptr;
    auto m = store_.message(messageId);
    return m && m->conversationChatter == chatter ? liveMessage(*m) : nullptr;
}

bool XmppClient::removeMessageOf(const QString& chatter, const QString& messageId)
{
    if (!store_.isOpen())
        return false;
    auto m = store_.message(messageId);
    if (!m || m->conversationChatter != chatter)
        return false;
    const bool unread = !m->isRead && !m->isOutgoing;
    store_.removeMessage(messageId);
    live_.remove(messageId);
    if (unread)
        notify([](Delegate* d) { d->didUnreadMessagesCountChanged(); });
    return true;
}

bool XmppClient::removeAllMessagesOf(const QString& chatter)
{
    if (!store_.isOpen())
        return false;
    const bool hadUnread = store_.unreadCount(chatter) > 0;
    store_.removeAllMessages(chatter);
    if (hadUnread)
        notify([](Delegate* d) { d->didUnreadMessagesCountChanged(); });
    return true;
}

QVariantMap XmppClient::extOf(const QString& chatter) const
{
    return store_.isOpen() ? store_.conversationExt(chatter) : QVariantMap();
}

void XmppClient::setExtOf(const QString& chatter, const QVariantMap& ext)
{
    if (store_.isOpen())
        store_.setConversationExt(chatter, ext);
}

bool XmppClient::insertMessageToDB(const MessagePtr& message)
{
    if (!message)
        return false;
    const auto guard = message->lock();
    if (!store_.isOpen())
        return false;
    if (message->messageId.isEmpty())
        message->messageId = newMessageId(Clock::nowMs());
    if (message->conversationChatter.isEmpty())
        message->conversationChatter = (message->isOutgoing || message->from == user_ ? message->to : message->from).toLower();
    if (message->timestamp == 0)
        message->timestamp = Clock::currentMsSinceEpoch();
    store_.ensureConversation(message->conversationChatter, ConversationType(int(message->messageType)));
    const bool added = store_.insertMessage(*message);
    if (added)
        live_.insert(message->messageId, message);
    return added;
}

bool XmppClient::updateMessageExtToDB(const MessagePtr& message)
{
    if (!message)
        return false;
    const auto guard = message->lock();
    if (!store_.isOpen() || !store_.hasMessage(message->messageId))
        return false;
    auto stored = store_.message(message->messageId);
    stored->ext = message->ext;
    return store_.updateMessage(*stored);
}

// ---- Sending ------------------------------------------------------------

MessagePtr XmppClient::asyncSendMessage(const MessagePtr& message, ProgressCallback progress)
{
    if (!message)
        return message;
    const auto guard = message->lock();
    if (user_.isEmpty()) {
        message->deliveryState = MessageDeliveryState::Failed;
        message->errorCode = ErrorCode::NotLoggedIn;
        const OptionalError error = notLoggedIn();
        notify([message, error](Delegate* d) { d->didSendMessage(message, error); });
        return message;
    }
    message->from = user_;
    message->to = message->to.trimmed().toLower();
    message->conversationChatter = message->to;
    message->timestamp = Clock::currentMsSinceEpoch();
    message->messageId = newMessageId(message->timestamp);
    message->isOutgoing = true;
    message->isRead = true;
    message->errorCode = 0;
    if (message->isGroup())
        message->groupSenderName = user_;
    for (MessageBody& b : message->messageBodies) {
        b.attachmentDownloadStatus = AttachmentDownloadState::Successed;
        b.thumbnailDownloadStatus = AttachmentDownloadState::Successed;
    }
    message->deliveryState = MessageDeliveryState::Delivering;
    const bool command = std::any_of(message->messageBodies.begin(), message->messageBodies.end(),
                                     [](const MessageBody& b) { return b.type == MessageBodyType::Command; });
    // The send is queued before the message is written, so that its stanza
    // leaves before the write is committed: the commit waits for the end of
    // the turn (ImStore), and the server's archive gives the message back to
    // a store that a kill left without it (the marker never passes it).
    sendQueue_.push_back(Send{message, std::move(progress)});
    deferred_.soon([this] { pumpSendQueue(); });
    if (!command) {
        if (store_.ensureConversation(message->conversationChatter, ConversationType(int(message->messageType))))
            notify([list = conversations()](Delegate* d) { d->didUpdateConversationList(list); });
        storeAndTrack(message);
    }
    return message;
}

MessagePtr XmppClient::asyncResendMessage(const MessagePtr& message, ProgressCallback progress)
{
    if (!message)
        return message;
    const auto guard = message->lock();
    if (user_.isEmpty()) {
        message->deliveryState = MessageDeliveryState::Failed;
        const OptionalError error = notLoggedIn();
        notify([message, error](Delegate* d) { d->didSendMessage(message, error); });
        return message;
    }
    for (const Send& s : sendQueue_)
        if (s.message == message || s.message->messageId == message->messageId)
            return message; // already on its way
    message->deliveryState = MessageDeliveryState::Delivering;
    message->errorCode = 0;
    if (store_.hasMessage(message->messageId))
        storeAndTrack(message);
    sendQueue_.push_back(Send{message, std::move(progress)});
    deferred_.soon([this] { pumpSendQueue(); });
    return message;
}

void XmppClient::failUnfinishedSends()
{
    // Their sends went with the process that ended: nothing would ever
    // finish them. Sent again on their own they could reach the peer twice
    // (one may have been stored by the server just before the end) and late,
    // so they end as a send without acknowledgement does, and the chat
    // screen offers to send each again.
    if (store_.isReadOnly())
        return;
    const QList<Message> unfinished = store_.unsentMessages();
    int failed = 0;
    store_.begin();
    for (Message m : unfinished) {
        const bool queued = std::any_of(sendQueue_.begin(), sendQueue_.end(),
                                        [&](const Send& s) { return s.message->messageId == m.messageId; });
        if (queued)
            continue;
        m.deliveryState = MessageDeliveryState::Failed;
        m.errorCode = ErrorCode::ServerTimeout;
        if (store_.updateMessage(m))
            ++failed;
    }
    store_.commit();
    if (failed > 0)
        log(QStringLiteral("im: %1 message(s) still on their way when the app last ended are marked failed").arg(failed));
}

void XmppClient::uploadAttachments(const QString& messageId)
{
    if (sendQueue_.empty() || sendQueue_.front().message->messageId != messageId)
        return;
    Send& s = sendQueue_.front();
    // The next file still to go: a video's thumbnail first, then the attachment.
    MessagePtr m = s.message;
    const auto guard = m->lock();
    for (MessageBody& b : m->messageBodies) {
        if (!b.isAttachment())
            continue;
        if (b.localPath.isEmpty() && b.remotePath.isEmpty()) {
            // Its file could not be made (a full disk): the send fails as an upload would.
            log(QStringLiteral("im: the attachment of %1 has no file; not sent").arg(messageId));
            finishSend(messageId, Error{kUploadError, QStringLiteral("the attachment has no file")});
            return;
        }
        const bool thumbDue = b.type == MessageBodyType::Video && !b.thumbnailLocalPath.isEmpty()
                              && b.thumbnailRemotePath.isEmpty();
        const bool fileDue = !b.localPath.isEmpty() && b.remotePath.isEmpty();
        if (!thumbDue && !fileDue)
            continue;
        s.uploading = true;
        MessageBody* body = &b;
        const QString path = thumbDue ? b.thumbnailLocalPath : b.localPath;
        if (fileDue && !thumbDue) {
            QFileInfo info(path);
            if (info.exists())
                b.fileLength = info.size();
            if (b.displayName.isNull())
                b.displayName = info.fileName();
        }
        ProgressCallback progress = thumbDue ? ProgressCallback() : s.progress;
        attachments_.upload(path, [this, m, body, thumbDue, messageId](const QString& url, const OptionalError& error) {
            if (sendQueue_.empty() || sendQueue_.front().message != m)
                return;
            sendQueue_.front().uploading = false;
            if (error && !connected_ && error->errorCode == ErrorCode::ServerNotReachable) {
                pumpSendQueue(); // the message waits for the connection again
                return;
            }
            if (error) {
                log(QStringLiteral("im: upload of %1 failed: %2").arg(messageId, error->description));
                finishSend(messageId, error);
                return;
            }
            {
                const auto guard = m->lock();
                if (thumbDue)
                    body->thumbnailRemotePath = url;
                else
                    body->remotePath = url;
                if (store_.isOpen() && store_.hasMessage(messageId))
                    store_.updateMessage(*m);
            }
            uploadAttachments(messageId);
        }, progress);
        return;
    }
    s.uploaded = true;
    if (s.progress)
        s.progress(1.0f);
    if (connected_)
        transmit(s);
    else
        pumpSendQueue();
}

void XmppClient::pumpSendQueue()
{
    if (sendQueue_.empty())
        return;
    Send& s = sendQueue_.front();
    if (s.sent) {
        // Waiting for its acknowledgement, which may have come already: read
        // it now, so that the next message goes before this turn's writes
        // are committed rather than after them.
        if (connected_ && connection_)
            connection_->flush();
        return;
    }
    if (connected_) {
        MainQueue::cancel(s.timer);
        s.timer = 0;
        if (s.uploading)
            return;
        if (!s.uploaded) {
            uploadAttachments(s.message->messageId);
            return;
        }
        transmit(s);
        return;
    }
    if (s.timer || s.uploading)
        return; // waiting for the connection
    const QString id = s.message->messageId;
    s.timer = MainQueue::after(config_.connectWait, [this, id] {
        if (!sendQueue_.empty() && sendQueue_.front().message->messageId == id)
            sendQueue_.front().timer = 0;
        if (!connected_)
            finishSend(id, Error{ErrorCode::ServerNotReachable, QStringLiteral("no connection to the server")});
        else
            pumpSendQueue();
    });
}

void XmppClient::transmit(Send& s)
{
    if (s.timer) {
        MainQueue::cancel(s.timer);
        s.timer = 0;
    }
    const auto guard = s.message->lock();
    const Message& m = *s.message;
    Stanza stanza = connection_->newStanza("message");
    stanza.setAttr("type", m.isGroup() ? QStringLiteral("groupchat") : QStringLiteral("chat"));
    stanza.setAttr("to", m.isGroup() ? addressing_.groupJid(m.to) : addressing_.userJid(m.to));
    stanza.setAttr("id", m.messageId);
    if (m.isAnonymous && m.isGroup())
        stanza.setAttr("isAnonymous", QStringLiteral("true"));
    stanza.addChild("body").setText(QString::fromUtf8(document::write(m)));
    connection_->send(stanza);
    s.sent = true;
    s.connectionEpoch = connectionEpoch_;
    const QString id = m.messageId;
    s.timer = MainQueue::after(config_.ackWait, [this, id] {
        if (!sendQueue_.empty() && sendQueue_.front().message->messageId == id)
            sendQueue_.front().timer = 0;
        finishSend(id, Error{ErrorCode::ServerTimeout, QStringLiteral("the server did not acknowledge the message")});
    });
    // Out now, before the rest of the turn (the commit of the message's
    // write among it). Last: the step may hand on what came meanwhile.
    connection_->flush();
}

void XmppClient::finishSend(const QString& messageId, const OptionalError& error)
{
    if (MessagePtr message = takeSend(messageId))
        endSend(message, error);
}

MessagePtr XmppClient::takeSend(const QString& messageId)
{
    auto it = std::find_if(sendQueue_.begin(), sendQueue_.end(),
                           [&](const Send& s) { return s.message->messageId == messageId; });
    if (it == sendQueue_.end())
        return nullptr;
    MessagePtr message = it->message;
    MainQueue::cancel(it->timer);
    sendQueue_.erase(it);
    return message;
}

void XmppClient::endSend(const MessagePtr& message, const OptionalError& error)
{
    {
        const auto guard = message->lock();
        message->deliveryState = error ? MessageDeliveryState::Failed : MessageDeliveryState::Delivered;
        message->errorCode = error ? error->errorCode : 0;
        store_.rewriteMessage(*message);
    }
    notify([message, error](Delegate* d) { d->didSendMessage(message, error); });
    deferred_.soon([this] { pumpSendQueue(); });
}

void XmppClient::onAck(const QString& messageId)
{
    if (sendQueue_.empty() || sendQueue_.front().message->messageId != messageId)
        return;
    const MessagePtr message = takeSend(messageId);
    // The next message goes at once: posted to the main queue it would wait
    // behind every event of the stanzas that came with the acknowledgement
    // (a flood of incoming messages held the user's own sends back). It goes
    // before the acknowledged one is written: that write's commit comes
    // before the acknowledgement is told all the same.
    pumpSendQueue();
    endSend(message, std::nullopt);
}

void XmppClient::onSendError(const Stanza& stanza)
{
    // "<id>_<suffix>" answers name the message "<id>".
    const QString id = stanza.attr("id").section(QLatin1Char('_'), 0, 0);
    const Stanza error = stanza.child("error");
    const Error e = sendError(sendErrorCodeOf(ns::errorCondition(stanza), error.attr("code")));
    const bool queued = std::any_of(sendQueue_.begin(), sendQueue_.end(),
                                    [&](const Send& s) { return s.message->messageId == id; });
    if (queued) {
        finishSend(id, e);
        return;
    }
    // An error answer after the acknowledgement still fails the message.
    MessagePtr message = live_.value(id).lock();
    if (!message && store_.isOpen())
        if (auto stored = store_.message(id))
            message = liveMessage(*stored);
    if (!message || !message->isOutgoing)
        return;
    {
        const auto guard = message->lock();
        message->deliveryState = MessageDeliveryState::Failed;
        message->errorCode = e.errorCode;
        store_.updateMessage(*message);
    }
    const OptionalError oe = e;
    notify([message, oe](Delegate* d) { d->didSendMessage(message, oe); });
}

// ---- Receiving ----------------------------------------------------------

bool XmppClient::isRepeat(const QString& id)
{
    if (id.isEmpty())
        return false;
    if (std::find(recentIds_.begin(), recentIds_.end(), id) != recentIds_.end())
        return true;
    recentIds_.push_back(id);
    while (recentIds_.size() > size_t(kRecentIds))
        recentIds_.pop_front();
    return false;
}

void XmppClient::sendReceipt(const QString& to, const QString& id)
{
    if (id.isEmpty() || to.isEmpty() || !connection_)
        return;
    Stanza r = connection_->newStanza("message");
    r.setAttr("to", to).setAttr("id", id);
    r.addChild("received", ns::kReceipts).setAttr("id", id);
    // Receipts need no place in anybody's archive.
    r.addChild("no-store", ns::kHints);
    connection_->send(r);
}

void XmppClient::onMessage(const Stanza& stanza, qint64 delayedMs, bool fromArchive)
{
    // The kinds of message stanza, told apart in this order: the first whose
    // test the stanza passes is handled by its handler (none: nothing to do).
    struct Kind {
        bool (*is)(const Stanza&);
        void (XmppClient::*handle)(const Stanza&, qint64 delayedMs, bool fromArchive);
    };
    static const Kind kinds[] = {
        {[](const Stanza& s) { return s.attr("type") == QLatin1String("error"); }, &XmppClient::onErrorAnswer},
        // The server's acknowledgement of one of the user's messages.
        {[](const Stanza& s) {
             const Stanza received = s.child("received", ns::kReceipts);
             return !received.isNull() && !received.hasAttr("id");
         },
         &XmppClient::onServerAck},
        // A peer's receipt response: nothing to do on this side.
        {[](const Stanza& s) { return !s.child("received", ns::kReceipts).isNull(); }, nullptr},
        {[](const Stanza& s) { return !s.child("delivery").isNull() || !s.child("acked").isNull(); },
         &XmppClient::onPeerAcknowledgement},
        {[](const Stanza& s) { return !s.child("result", ns::kMam).isNull(); }, &XmppClient::onArchiveResult},
        {[](const Stanza&) { return true; }, &XmppClient::onChatMessage},
    };
    for (const Kind& kind : kinds) {
        if (!kind.is(stanza))
            continue;
        if (kind.handle)
            (this->*kind.handle)(stanza, delayedMs, fromArchive);
        return;
    }
}

void XmppClient::onErrorAnswer(const Stanza& stanza, qint64, bool fromArchive)
{
    if (!fromArchive)
        onSendError(stanza);
}

void XmppClient::onServerAck(const Stanza& stanza, qint64, bool fromArchive)
{
    if (!fromArchive && stanza.attr("from") == addressing_.chatDomain)
        onAck(stanza.child("received", ns::kReceipts).text().trimmed());
}

void XmppClient::onPeerAcknowledgement(const Stanza& stanza, qint64, bool)
{
    // A delivered acknowledgement, else a read one.
    const bool delivered = !stanza.child("delivery").isNull();
    const QString id = stanza.child(delivered ? "delivery" : "acked").attr("id");
    MessagePtr m = live_.value(id).lock();
    if (!m && store_.isOpen())
        if (auto stored = store_.message(id))
            m = liveMessage(*stored);
    // Only the message's receiver may say it arrived or was read.
    if (!m || !m->isOutgoing || addressing_.nameOf(stanza.attr("from")) != m->to)
        return;
    if (delivered)
        m->isDeliveredAcked = true;
    else
        m->isReadAcked = true;
    store_.updateMessage(*m);
    if (delivered)
        notify([m](Delegate* d) { d->didReceiveHasDeliveredResponse(m); });
    else
        notify([m](Delegate* d) { d->didReceiveHasReadResponse(m); });
}

void XmppClient::onArchiveResult(const Stanza& stanza, qint64, bool)
{
    // See onChatMessage: the marker moves in the transaction of the messages before it.
    const ImStore::Deferring deferring(store_);
    // Archive query results carry the archived stanza inside.
    const QString fromJid = stanza.attr("from");
    if (!fromJid.isEmpty() && fromJid != addressing_.userJid(user_))
        return;
    const Stanza result = stanza.child("result", ns::kMam);
    const Stanza forwarded = result.child("forwarded", ns::kForward);
    const qint64 when = ns::stampToMs(forwarded.child("delay", ns::kDelay).attr("stamp"));
    const Stanza inner = forwarded.child("message");
    if (!inner.isNull())
        onMessage(inner, when, true);
    if (!result.attr("id").isEmpty())
        store_.setValue(QLatin1String(kArchiveMarker), result.attr("id"));
}

void XmppClient::onChatMessage(const Stanza& stanza, qint64 delayedMs, bool fromArchive)
{
    // What is written from here on the server gives again after a kill: the
    // marker moves in the same transaction as the messages before it, so a
    // store that lost the transaction catches up from the marker before it.
    const ImStore::Deferring deferring(store_);
    const QString type = stanza.attr("type");
    const QString fromJid = stanza.attr("from");
    const QString ownBare = addressing_.userJid(user_);
    const Stanza body = stanza.child("body");
    const bool group = type == QLatin1String("groupchat");
    const bool answersReceipt = (type == QLatin1String("chat") && !body.isNull()) || group
                                || type == QLatin1String("normal") || type == QLatin1String("notify") || type.isEmpty();
    // The receipt goes at once, in the library step after the one that read
    // the stanza (before what the stanza tells, which waits for the main
    // queue): the server handles it while the sender waits for the
    // acknowledgement, not when the sender's next message comes in.
    const bool receipt = !fromArchive && answersReceipt && !fromJid.isEmpty() && fromJid != addressing_.chatDomain;
    const auto answer = qScopeGuard([&] {
        if (receipt)
            sendReceipt(fromJid, stanza.attr("id"));
    });
    if (body.isNull() || (type != QLatin1String("chat") && !group))
        return;
    if (!store_.isOpen())
        return;
    const QString id = stanza.attr("id");
    if (!fromArchive && isRepeat(id))
        return;
    // While the catch-up pages through the archive, the pages move the marker:
    // a live message's newer id would make a catch-up cut short by a dropped
    // connection start after the pages not fetched yet.
    if (Stanza sid = stanza.child("stanza-id", ns::kStanzaId);
        !sid.isNull() && sid.attr("by") == ownBare && !fromArchive && !catchingUp_)
        store_.setValue(QLatin1String(kArchiveMarker), sid.attr("id"));

    qint64 when = delayedMs;
    if (when == 0)
        if (Stanza delay = stanza.child("delay", ns::kDelay); !delay.isNull())
            when = ns::stampToMs(delay.attr("stamp"));
    const bool delayed = when != 0;
    if (when == 0)
        when = Clock::currentMsSinceEpoch();

    const auto parsed = document::read(body.text().toUtf8());
    if (!parsed) {
        log(QStringLiteral("im: a message from %1 cannot be read (no document, or no body to show); dropped").arg(fromJid));
        return;
    }
    auto m = std::make_shared<Message>();
    m->messageId = id.isEmpty() ? newMessageId(when) : id;
    m->timestamp = when;
    m->messageBodies = parsed->bodies;
    m->ext = parsed->ext;
    m->deliveryState = MessageDeliveryState::Delivered;
    if (group) {
        const bool chatRoom = stanza.child("roomtype").attr("type") == QLatin1String("chatroom");
        m->messageType = chatRoom ? MessageType::ChatRoom : MessageType::GroupChat;
        // The group is the one the server says it came from.
        const QString groupId = addressing_.nameOf(fromJid);
        if (groupId.isEmpty())
            return;
        m->conversationChatter = groupId;
        m->to = groupId;
        const QString member = Addressing::resourceOf(fromJid);
        m->groupSenderName = member.isEmpty() ? parsed->from : member;
        m->from = m->groupSenderName;
        if (m->groupSenderName.compare(user_, Qt::CaseInsensitive) == 0) {
            if (!fromArchive)
                return; // the server's echo of the user's own message
            m->isOutgoing = true;
        }
        m->isAnonymous = stanza.attr("isAnonymous") == QLatin1String("true");
    } else {
        m->messageType = MessageType::Chat;
        // The sender is who the server says it is; a document that claims
        // another sender is a forgery.
        const QString sender = addressing_.nameOf(fromJid);
        const QString receiver = addressing_.nameOf(stanza.attr("to"));
        if (sender.isEmpty())
            return;
        const bool outgoing = fromArchive && sender == user_;
        if (!parsed->from.isEmpty() && parsed->from.compare(sender, Qt::CaseInsensitive) != 0) {
            log(QStringLiteral("im: a message from %1 claims to come from %2; dropped").arg(sender, parsed->from));
            return;
        }
        m->from = sender;
        m->to = outgoing ? (receiver.isEmpty() ? parsed->to.toLower() : receiver) : user_;
        m->conversationChatter = outgoing ? m->to : sender;
        m->isOutgoing = outgoing;
        if (m->conversationChatter.isEmpty())
            return;
    }
    m->isRead = m->isOutgoing;
    const bool command = std::any_of(m->messageBodies.begin(), m->messageBodies.end(),
                                     [](const MessageBody& b) { return b.type == MessageBodyType::Command; });
    if (command) {
        if (!fromArchive)
            notify([m](Delegate* d) { d->didReceiveCmdMessage(m); });
        return;
    }
    if (store_.ensureConversation(m->conversationChatter, ConversationType(int(m->messageType))))
        notify([list = conversations()](Delegate* d) { d->didUpdateConversationList(list); });
    if (!store_.insertMessage(*m))
        return; // known already (an archive page, or the offline copy)
    live_.insert(m->messageId, m);
    // Pictures, videos and voice are fetched at once (a video's thumbnail
    // first, for its bubble); files on request.
    if (!m->isOutgoing && !m->messageBodies.isEmpty()) {
        const MessageBodyType kind = m->messageBodies[0].type;
        if (kind == MessageBodyType::Video)
            deferred_.soon([this, m] { attachments_.fetch(m, true, {}, {}); });
        if (kind == MessageBodyType::Image || kind == MessageBodyType::Video || kind == MessageBodyType::Voice)
            deferred_.soon([this, m] { attachments_.fetch(m, false, {}, {}); });
    }
    // A message that comes as it is sent is told at once, also while the
    // catch-up runs; what waited for the user comes with the catch-up's batch.
    const bool live = !fromArchive && !delayed;
    if (!live) {
        offlineBatch_.append(m);
        if (!catchingUp_ && !fromArchive)
            notify([m](Delegate* d) { d->didReceiveMessage(m); });
    } else {
        notify([m](Delegate* d) { d->didReceiveMessage(m); });
    }
    // During catch-up the count of what waited is told once, with the batch.
    if (!m->isOutgoing && (live || !catchingUp_))
        notify([](Delegate* d) { d->didUnreadMessagesCountChanged(); });
}

void XmppClient::queryArchive(const QString& with, const QString& beforeId, int max,
                              std::function<void(bool complete, const QString& first)> done)
{
    Stanza iq = newIq("set");
    Stanza query = iq.addChild("query", ns::kMam);
    Stanza x = query.addChild("x", ns::kData);
    x.setAttr("type", QStringLiteral("submit"));
    Stanza formType = x.addChild("field");
    formType.setAttr("var", QStringLiteral("FORM_TYPE")).setAttr("type", QStringLiteral("hidden"));
    formType.addChild("value").setText(QLatin1String(ns::kMam));
    Stanza w = x.addChild("field");
    w.setAttr("var", QStringLiteral("with"));
    w.addChild("value").setText(with);
    Stanza set = query.addChild("set", ns::kRsm);
    set.addChild("max").setText(QString::number(max));
    // An empty <before/> asks for the newest page.
    Stanza before = set.addChild("before");
    if (!beforeId.isEmpty())
        before.setText(beforeId);
    catchingUp_ = true;
    offlineBatch_.clear();
    sendIq(iq, [this, done](const Stanza& reply) {
        if (reply.isNull())
            return; // the connection ended: this page is asked for again later
        const Stanza fin = reply.child("fin", ns::kMam);
        const bool ok = reply.attr("type") == QLatin1String("result");
        const QString first = fin.child("set", ns::kRsm).child("first").text();
        done(!ok || fin.attr("complete") == QLatin1String("true") || first.isEmpty(), first);
        catchingUp_ = false;
        QList<MessagePtr> batch = std::move(offlineBatch_);
        offlineBatch_.clear();
        std::sort(batch.begin(), batch.end(),
                  [](const MessagePtr& a, const MessagePtr& b) { return a->timestamp < b->timestamp; });
        notify([batch](Delegate* d) { d->didFinishedReceiveOfflineMessages(batch); });
        if (!batch.isEmpty())
            notify([](Delegate* d) { d->didUnreadMessagesCountChanged(); });
    });
}

void XmppClient::catchUpArchive()
{
    if (!store_.isOpen())
        return;
    catchingUp_ = true;
    offlineBatch_.clear();
    // From the last archived message this store knows; everything for an
    // empty store.
    const QString after = store_.value(QLatin1String(kArchiveMarker));
    auto page = std::make_shared<std::function<void(const QString&)>>();
    // A page's messages are written in one transaction.
    store_.begin();
    // The answer awaited holds the next step; the step holds itself weakly, so
    // that a catch-up the connection ends (its answer never comes) goes too.
    std::weak_ptr<std::function<void(const QString&)>> weakPage = page;
    *page = [this, weakPage](const QString& from) {
        const auto page = weakPage.lock();
        if (!page)
            return;
        Stanza iq = newIq("set");
        Stanza query = iq.addChild("query", ns::kMam);
        Stanza set = query.addChild("set", ns::kRsm);
        set.addChild("max").setText(QString::number(kArchivePage));
        if (!from.isEmpty())
            set.addChild("after").setText(from);
        const int epoch = connectionEpoch_;
        sendIq(iq, [this, page, epoch](const Stanza& reply) {
            if (epoch != connectionEpoch_ || reply.isNull())
                return; // the next connection's catch-up goes on from the marker
            store_.commit();
            const Stanza fin = reply.child("fin", ns::kMam);
            const QString last = fin.child("set", ns::kRsm).child("last").text();
            if (reply.attr("type") == QLatin1String("result") && fin.attr("complete") != QLatin1String("true")
                && !last.isEmpty()) {
                store_.begin();
                (*page)(last);
                return;
            }
            if (reply.attr("type") == QLatin1String("error"))
                log(QStringLiteral("im: archive catch-up ended: %1").arg(ns::errorCondition(reply)));
            catchingUp_ = false;
            QList<MessagePtr> batch = std::move(offlineBatch_);
            offlineBatch_.clear();
            std::sort(batch.begin(), batch.end(),
                      [](const MessagePtr& a, const MessagePtr& b) { return a->timestamp < b->timestamp; });
            notify([batch](Delegate* d) { d->didFinishedReceiveOfflineMessages(batch); });
            if (!batch.isEmpty())
                notify([](Delegate* d) { d->didUnreadMessagesCountChanged(); });
        });
    };
    (*page)(after);
}

// ---- Friends --------------------------------------------------------------

void XmppClient::requestRoster(std::function<void(const OptionalError&)> done)
{
    Stanza iq = newIq("get");
    iq.addChild("query", ns::kRoster);
    sendIq(iq, [this, done](const Stanza& reply) {
        OptionalError error;
        if (reply.isNull()) {
            error = ns::connectionEnded();
        } else if (reply.attr("type") != QLatin1String("result")) {
            error = Error{ErrorCode::ServerTimeout, QStringLiteral("the buddy list could not be fetched")};
        } else {
            buddies_.clear();
            const Stanza query = reply.child("query", ns::kRoster);
            for (Stanza item = query.firstChild(); !item.isNull(); item = item.next())
                if (item.name() == QLatin1String("item"))
                    applyRosterItem(item, false);
        }
        if (done)
            done(error);
        if (!error && autoFetchBuddyList_)
            notify([list = buddies_](Delegate* d) { d->didFetchedBuddyList(list, std::nullopt); });
    });
}

void XmppClient::applyRosterItem(const Stanza& item, bool push)
{
    const QString name = addressing_.nameOf(item.attr("jid"));
    if (name.isEmpty())
        return;
    const QString subscription = item.attr("subscription");
    auto it = std::find_if(buddies_.begin(), buddies_.end(), [&](const Buddy& b) { return b.username == name; });
    if (subscription == QLatin1String("remove")) {
        if (it != buddies_.end())
            buddies_.erase(it);
        if (push)
            notify([list = buddies_](Delegate* d) { d->didUpdateBuddyList(list, true, false); });
        return;
    }
    Buddy b;
    b.username = name;
    b.followState = subscription == QLatin1String("both") ? 3
                    : subscription == QLatin1String("to") ? 1
                    : subscription == QLatin1String("from") ? 2
                                                           : 0;
    b.isPendingApproval = item.attr("ask") == QLatin1String("subscribe");
    const bool isAdd = it == buddies_.end();
    if (isAdd)
        buddies_.append(b);
    else
        *it = b;
    if (push)
        notify([list = buddies_, isAdd](Delegate* d) { d->didUpdateBuddyList(list, true, isAdd); });
}

void XmppClient::asyncFetchBuddyList(BuddyListCompletion completion)
{
    if (!connected_) {
        const OptionalError error = user_.isEmpty() ? notLoggedIn()
                                                    : OptionalError(Error{ErrorCode::ServerNotReachable, QStringLiteral("not connected")});
        deferred_.soon([completion, error] {
            if (completion)
                completion({}, error);
        });
        return;
    }
    requestRoster([this, completion](const OptionalError& error) {
        const QList<Buddy> list = buddies_;
        deferred_.soon([completion, list, error] {
            if (completion)
                completion(list, error);
        });
        notify([list, error](Delegate* d) { d->didFetchedBuddyList(list, error); });
    });
}

void XmppClient::sendPresenceTo(const QString& username, const char* type, const QString& status)
{
    Stanza p = connection_->newStanza("presence");
    p.setAttr("to", addressing_.userJid(username)).setAttr("type", QLatin1String(type));
    if (!status.isEmpty())
        p.addChild("status").setText(status);
    connection_->send(p);
}

OptionalError XmppClient::addBuddy(const QString& username, const QString& message)
{
    if (user_.isEmpty())
        return notLoggedIn();
    const QString name = username.trimmed().toLower();
    if (name.isEmpty() || name == user_)
        return Error{ErrorCode::InvalidArgument, QStringLiteral("no such buddy name")};
    if (!connected_)
        return Error{ErrorCode::ServerNotReachable, QStringLiteral("not connected")};
    sendPresenceTo(name, "subscribe", message);
    return std::nullopt;
}

void XmppClient::asyncAcceptBuddyRequest(const QString& username, ErrorCompletion completion)
{
    auto answer = [this, completion](const OptionalError& error) {
        if (completion)
            deferred_.soon([completion, error] { completion(error); });
    };
    if (user_.isEmpty()) {
        answer(notLoggedIn());
        return;
    }
    const QString name = username.trimmed().toLower();
    if (name.isEmpty()) {
        answer(Error{ErrorCode::InvalidArgument, QStringLiteral("no such buddy name")});
        return;
    }
    if (!connected_) {
        answer(Error{ErrorCode::ServerNotReachable, QStringLiteral("not connected")});
        return;
    }
    // Approve, and ask back: the requester's client approves that at once,
    // so both sides end as friends of each other.
    sendPresenceTo(name, "subscribed");
    sendPresenceTo(name, "subscribe");
    askedBack_.insert(name);
    // A presence has no answer of its own. The server handles the session's
    // stanzas in order, so by its answer to a ping sent after them, the roster
    // push of an approval it recorded (the requester subscribed to the user)
    // has come; without one there was no request to approve.
    Stanza ping = newIq("get", addressing_.chatDomain);
    ping.addChild("ping", ns::kPing);
    sendIq(ping, [this, name, answer](const Stanza& reply) {
        if (reply.isNull()) {
            answer(ns::connectionEnded());
            return;
        }
        const auto it = std::find_if(buddies_.begin(), buddies_.end(), [&](const Buddy& b) { return b.username == name; });
        if (it == buddies_.end() || (it->followState != 2 && it->followState != 3)) {
            log(QStringLiteral("im: the server took no approval of %1").arg(name));
            askedBack_.remove(name); // no request: an answer to that asking is an acceptance
            answer(Error{ErrorCode::UserNotFound, QStringLiteral("no request of that user to accept")});
            return;
        }
        requestMessages_.remove(name);
        notify([name](Delegate* d) { d->didAcceptBuddySucceed(name); });
        answer(std::nullopt);
    });
}

OptionalError XmppClient::rejectBuddyRequest(const QString& username, const QString& reason)
{
    if (user_.isEmpty())
        return notLoggedIn();
    const QString name = username.trimmed().toLower();
    if (name.isEmpty())
        return Error{ErrorCode::InvalidArgument, QStringLiteral("no such buddy name")};
    if (!connected_)
        return Error{ErrorCode::ServerNotReachable, QStringLiteral("not connected")};
    sendPresenceTo(name, "unsubscribed", reason);
    requestMessages_.remove(name);
    return std::nullopt;
}

OptionalError XmppClient::removeBuddy(const QString& username, bool removeFromRemote)
{
    if (user_.isEmpty())
        return notLoggedIn();
    const QString name = username.trimmed().toLower();
    auto it = std::find_if(buddies_.begin(), buddies_.end(), [&](const Buddy& b) { return b.username == name; });
    if (it == buddies_.end())
        return Error{ErrorCode::UserNotFound, QStringLiteral("not in the buddy list")};
    if (removeFromRemote) {
        if (!connected_)
            return Error{ErrorCode::ServerNotReachable, QStringLiteral("not connected")};
        Stanza iq = newIq("set");
        Stanza item = iq.addChild("query", ns::kRoster).addChild("item");
        item.setAttr("jid", addressing_.userJid(name)).setAttr("subscription", QStringLiteral("remove"));
        sendIq(iq, {});
    }
    buddies_.erase(it);
    return std::nullopt;
}

void XmppClient::onPresence(const Stanza& stanza)
{
    const QString type = stanza.attr("type");
    const QString name = addressing_.nameOf(stanza.attr("from"));
    if (name.isEmpty() || name == user_ || addressing_.isGroupJid(stanza.attr("from")))
        return;
    auto buddy = std::find_if(buddies_.begin(), buddies_.end(), [&](const Buddy& b) { return b.username == name; });
    if (type == QLatin1String("subscribe")) {
        // The other side's half of a request the user made: approve it.
        if (buddy != buddies_.end() && (buddy->followState == 1 || buddy->followState == 3 || buddy->isPendingApproval)) {
            sendPresenceTo(name, "subscribed");
            return;
        }
        const QString message = stanza.child("status").text();
        requestMessages_.insert(name, message);
        notify([name, message](Delegate* d) { d->didReceiveBuddyRequest(name, message); });
    } else if (type == QLatin1String("subscribed")) {
        // The requester's client approving the user's asking back ends the
        // acceptance the user made; it tells nothing new.
        if (askedBack_.remove(name))
            return;
        notify([name](Delegate* d) { d->didAcceptedByBuddy(name); });
    } else if (type == QLatin1String("unsubscribed")) {
        const bool wasPending = buddy != buddies_.end() && buddy->isPendingApproval && buddy->followState != 1
                                && buddy->followState != 3;
        if (wasPending)
            notify([name](Delegate* d) { d->didRejectedByBuddy(name); });
        else if (buddy != buddies_.end())
            notify([name](Delegate* d) { d->didRemovedByBuddy(name); });
    } else if (type == QLatin1String("unsubscribe")) {
        // The other ended the friendship: end this side too.
        sendPresenceTo(name, "unsubscribed");
    }
}

// ---- Blocking -------------------------------------------------------------

void XmppClient::requestBlockList()
{
    Stanza iq = newIq("get");
    iq.addChild("blocklist", ns::kBlocking);
    sendIq(iq, [this](const Stanza& reply) {
        if (reply.attr("type") != QLatin1String("result"))
            return;
        blocked_.clear();
        groups_.clearBlocks();
        applyBlockItems(reply.child("blocklist", ns::kBlocking), true);
        notify([list = blocked_](Delegate* d) { d->didUpdateBlockedList(list); });
    });
}

void XmppClient::applyBlockItems(const Stanza& parent, bool blocked)
{
    const bool everything = !blocked && parent.firstChild().isNull(); // everything unblocked
    bool usersChanged = false;
    if (everything) {
        usersChanged = !blocked_.isEmpty();
        blocked_.clear();
    }
    QStringList groupIds;
    for (Stanza item = parent.firstChild(); !item.isNull(); item = item.next()) {
        const QString jid = item.attr("jid");
        const QString name = addressing_.nameOf(jid);
        if (name.isEmpty())
            continue;
        if (addressing_.isGroupJid(jid)) {
            groupIds << name;
        } else {
            usersChanged = true;
            if (blocked && !blocked_.contains(name))
                blocked_ << name;
            else if (!blocked)
                blocked_.removeAll(name);
        }
    }
    const bool groupsChanged = groups_.applyBlocks(groupIds, blocked, everything);
    if (usersChanged)
        notify([list = blocked_](Delegate* d) { d->didUpdateBlockedList(list); });
    if (groupsChanged)
        groups_.tellGroupListIfAny();
}

OptionalError XmppClient::blockBuddy(const QString& username)
{
    if (user_.isEmpty())
        return notLoggedIn();
    const QString name = username.trimmed().toLower();
    if (name.isEmpty())
        return Error{ErrorCode::InvalidArgument, QStringLiteral("no such name")};
    if (blocked_.contains(name))
        return Error{ErrorCode::AlreadyDone, QStringLiteral("already blocked")};
    if (!connected_)
        return Error{ErrorCode::ServerNotReachable, QStringLiteral("not connected")};
    Stanza iq = newIq("set");
    iq.addChild("block", ns::kBlocking).addChild("item").setAttr("jid", addressing_.userJid(name));
    sendIq(iq, {});
    return std::nullopt;
}

OptionalError XmppClient::unblockBuddy(const QString& username)
{
    if (user_.isEmpty())
        return notLoggedIn();
    const QString name = username.trimmed().toLower();
    if (!blocked_.contains(name))
        return Error{ErrorCode::AlreadyDone, QStringLiteral("not blocked")};
    if (!connected_)
        return Error{ErrorCode::ServerNotReachable, QStringLiteral("not connected")};
    Stanza iq = newIq("set");
    iq.addChild("unblock", ns::kBlocking).addChild("item").setAttr("jid", addressing_.userJid(name));
    // The list changes with the server's push; a refusal is told on its own.
    sendIq(iq, [this, name](const Stanza& reply) {
        if (reply.attr("type") == QLatin1String("result"))
            return;
        const Error error = reply.isNull() ? ns::connectionEnded()
                                           : Error{500, QStringLiteral("unblocking was refused (%1)").arg(ns::errorCondition(reply))};
        notify([name, error](Delegate* d) { d->didFailToUnblockBuddy(name, error); });
    });
    return std::nullopt;
}

} // namespace platform::im::xmpp

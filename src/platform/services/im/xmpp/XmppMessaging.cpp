// The message manager of the XMPP client: conversations, the send queue,
// received messages and the archive.
#include "platform/services/im/xmpp/XmppMessaging.h"
#include "platform/services/im/xmpp/XmppAttachments.h"
#include "platform/services/im/xmpp/XmppMessaging_p.h"
#include "platform/services/im/xmpp/XmppNames.h"

#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"

#include <QDateTime>
#include <QFileInfo>
#include <QRandomGenerator>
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

using Send = PendingSend;

} // namespace

MessageManager::MessageManager(ClientCore& core, Client& client, AttachmentManager& attachments)
    : core_(core), client_(client), attachments_(attachments), d_(std::make_unique<MessageState>())
{
}

MessageManager::~MessageManager()
{
    for (const Send& s : d_->sendQueue)
        MainQueue::cancel(s.timer);
}

QString MessageManager::newMessageId(qint64 ms)
{
    // The counter starts anywhere, so that two devices rarely meet either.
    static quint32 counter = QRandomGenerator::global()->generate() & 0xffffff;
    counter = (counter + 1) & 0xffffff;
    return QString::number(quint64(ms), 16) + QLatin1Char('-') + QString::number(counter, 16);
}

int MessageManager::pendingSends() const
{
    return int(d_->sendQueue.size());
}

// ---- The session ----------------------------------------------------------

ImStore& MessageManager::store()
{
    return d_->store;
}

bool MessageManager::openStore(const QString& path)
{
    d_->store.close();
    d_->live.clear();
    if (!d_->store.open(path))
        return false;
    failUnfinishedSends();
    return true;
}

void MessageManager::connected()
{
    catchUpArchive();
    // What was sent before the connection dropped goes once more.
    for (Send& s : d_->sendQueue) {
        if (s.sent && s.connectionEpoch != core_.connectionEpoch() && !s.resentAfterReconnect) {
            s.resentAfterReconnect = true;
            MainQueue::cancel(s.timer);
            s.timer = 0;
            transmit(s);
        }
        break; // one message at a time
    }
    core_.soon([this] { pumpSendQueue(); });
}

void MessageManager::connectionEnded()
{
    if (d_->catchingUp)
        d_->store.commit(); // what arrived of an archive page stays
    d_->catchingUp = false;
}

void MessageManager::waitForConnection()
{
    if (d_->sendQueue.empty())
        return;
    Send& s = d_->sendQueue.front();
    if (s.sent && !s.resentAfterReconnect) {
        MainQueue::cancel(s.timer);
        const QString id = s.message->messageId;
        s.timer = MainQueue::after(core_.server().connectWait, [this, id] {
            if (!core_.online())
                finishSend(id, Error{ErrorCode::ServerNotReachable, QStringLiteral("no connection")});
        });
    }
}

void MessageManager::failSends()
{
    while (!d_->sendQueue.empty())
        finishSend(d_->sendQueue.front().message->messageId, Client::notLoggedIn());
}

void MessageManager::clear()
{
    d_->recentIds.clear();
    d_->catchingUp = false;
    d_->store.close();
    d_->live.clear();
}

// ---- Conversations ------------------------------------------------------

MessagePtr MessageManager::liveMessage(const Message& stored) const
{
    if (auto existing = d_->live.value(stored.messageId).lock())
        return existing;
    auto m = std::make_shared<Message>(stored);
    d_->live.insert(stored.messageId, m);
    return m;
}

void MessageManager::storeAndTrack(const MessagePtr& message)
{
    d_->live.insert(message->messageId, message);
    d_->store.updateMessage(*message);
}

ConversationPtr MessageManager::conversationForChatter(const QString& chatter, ConversationType type)
{
    if (core_.account().isEmpty() || !d_->store.isOpen() || chatter.trimmed().isEmpty())
        return nullptr;
    const QString id = chatter.trimmed().toLower();
    if (auto row = d_->store.conversation(id))
        return std::make_shared<Conversation>(&client_, id, row->type);
    d_->store.ensureConversation(id, type);
    return std::make_shared<Conversation>(&client_, id, type);
}

QList<ConversationPtr> MessageManager::conversations() const
{
    QList<ConversationPtr> out;
    if (!d_->store.isOpen())
        return out;
    Client* self = &client_;
    for (const auto& row : d_->store.conversations())
        out.append(std::make_shared<Conversation>(self, row.chatter, row.type));
    return out;
}

bool MessageManager::removeConversationByChatter(const QString& chatter, bool deleteMessages, bool notifyChat)
{
    if (!d_->store.isOpen())
        return false;
    const QString id = chatter.trimmed().toLower();
    if (deleteMessages)
        d_->store.removeAllMessages(id);
    const bool removed = d_->store.removeConversation(id);
    if (removed) {
        core_.notify([list = conversations()](Delegate* d) { d->didUpdateConversationList(list); });
        core_.notify([](Delegate* d) { d->didUnreadMessagesCountChanged(); });
    }
    return removed;
}

int MessageManager::loadTotalUnreadMessagesCount() const
{
    return d_->store.isOpen() ? d_->store.totalUnreadCount() : 0;
}

MessagePtr MessageManager::latestMessageOf(const QString& chatter) const
{
    auto m = d_->store.isOpen() ? d_->store.latestMessage(chatter) : std::nullopt;
    return m ? liveMessage(*m) : nullptr;
}

int MessageManager::unreadCountOf(const QString& chatter) const
{
    return d_->store.isOpen() ? d_->store.unreadCount(chatter) : 0;
}

bool MessageManager::markAllRead(const QString& chatter, bool isRead)
{
    if (!d_->store.isOpen())
        return false;
    const int before = d_->store.unreadCount(chatter);
    const bool ok = d_->store.markAllRead(chatter, isRead);
    for (auto it = d_->live.begin(); it != d_->live.end(); ++it)
        if (auto m = it->lock(); m && m->conversationChatter == chatter && !m->isOutgoing) {
            const auto guard = m->lock();
            m->isRead = isRead;
        }
    if (ok && before != d_->store.unreadCount(chatter))
        core_.notify([](Delegate* d) { d->didUnreadMessagesCountChanged(); });
    return ok;
}

bool MessageManager::markRead(const QString& chatter, const QString& messageId, bool isRead)
{
    if (!d_->store.isOpen() || !d_->store.markRead(messageId, isRead))
        return false;
    if (auto m = d_->live.value(messageId).lock()) {
        const auto guard = m->lock();
        m->isRead = isRead;
    }
    core_.notify([](Delegate* d) { d->didUnreadMessagesCountChanged(); });
    return true;
}

QList<MessagePtr> MessageManager::messagesOf(const QString& chatter, int count, qint64 beforeMs)
{
    QList<MessagePtr> out;
    if (!d_->store.isOpen())
        return out;
    // Messages already live are taken as they are: their rows are not parsed again
    // (a chat's pull-down reads its whole window again).
    const QList<ImStore::MessageRow> rows = d_->store.messageRows(
        chatter, count, beforeMs, [this](const QString& id) { return !d_->live.value(id).expired(); });
    out.reserve(rows.size());
    for (const ImStore::MessageRow& row : rows) {
        if (row.message) {
            out.append(liveMessage(*row.message));
        } else if (MessagePtr known = d_->live.value(row.messageId).lock()) {
            out.append(known);
        } else if (const auto stored = d_->store.message(row.messageId)) {
            out.append(liveMessage(*stored));
        }
    }
    // The store ran out: ask the archive for the page before the oldest one
    // fetched so far; it arrives as offline messages.
    if (rows.size() < count && core_.online() && !d_->catchingUp) {
        const QString doneKey = QStringLiteral("archive.done.") + chatter;
        const QString firstKey = QStringLiteral("archive.first.") + chatter;
        const auto conversation = d_->store.conversation(chatter);
        const bool group = conversation && conversation->type != ConversationType::Chat;
        if (!group && d_->store.value(doneKey).isEmpty())
            queryArchive(core_.addresses().userJid(chatter), d_->store.value(firstKey), std::max(count, 20),
                         [this, doneKey, firstKey](bool complete, const QString& first) {
                             if (!first.isEmpty())
                                 d_->store.setValue(firstKey, first);
                             if (complete)
                                 d_->store.setValue(doneKey, QStringLiteral("1"));
                         });
    }
    return out;
}

MessagePtr MessageManager::messageWithId(const QString& chatter, const QString& messageId) const
{
    if (!d_->store.isOpen())
        return nullptr;
    auto m = d_->store.message(messageId);
    return m && m->conversationChatter == chatter ? liveMessage(*m) : nullptr;
}

bool MessageManager::removeMessageOf(const QString& chatter, const QString& messageId)
{
    if (!d_->store.isOpen())
        return false;
    auto m = d_->store.message(messageId);
    if (!m || m->conversationChatter != chatter)
        return false;
    const bool unread = !m->isRead && !m->isOutgoing;
    d_->store.removeMessage(messageId);
    d_->live.remove(messageId);
    if (unread)
        core_.notify([](Delegate* d) { d->didUnreadMessagesCountChanged(); });
    return true;
}

bool MessageManager::removeAllMessagesOf(const QString& chatter)
{
    if (!d_->store.isOpen())
        return false;
    const bool hadUnread = d_->store.unreadCount(chatter) > 0;
    d_->store.removeAllMessages(chatter);
    if (hadUnread)
        core_.notify([](Delegate* d) { d->didUnreadMessagesCountChanged(); });
    return true;
}

QVariantMap MessageManager::extOf(const QString& chatter) const
{
    return d_->store.isOpen() ? d_->store.conversationExt(chatter) : QVariantMap();
}

void MessageManager::setExtOf(const QString& chatter, const QVariantMap& ext)
{
    if (d_->store.isOpen())
        d_->store.setConversationExt(chatter, ext);
}

bool MessageManager::insertMessageToDB(const MessagePtr& message)
{
    if (!message)
        return false;
    const auto guard = message->lock();
    if (!d_->store.isOpen())
        return false;
    if (message->messageId.isEmpty())
        message->messageId = newMessageId(Clock::nowMs());
    if (message->conversationChatter.isEmpty())
        message->conversationChatter = (message->isOutgoing || message->from == core_.account() ? message->to : message->from).toLower();
    if (message->timestamp == 0)
        message->timestamp = Clock::currentMsSinceEpoch();
    d_->store.ensureConversation(message->conversationChatter, ConversationType(int(message->messageType)));
    const bool added = d_->store.insertMessage(*message);
    if (added)
        d_->live.insert(message->messageId, message);
    return added;
}

bool MessageManager::updateMessageExtToDB(const MessagePtr& message)
{
    if (!message)
        return false;
    const auto guard = message->lock();
    if (!d_->store.isOpen() || !d_->store.hasMessage(message->messageId))
        return false;
    auto stored = d_->store.message(message->messageId);
    stored->ext = message->ext;
    return d_->store.updateMessage(*stored);
}

// ---- Sending ------------------------------------------------------------

MessagePtr MessageManager::asyncSendMessage(const MessagePtr& message, ProgressCallback progress)
{
    if (!message)
        return message;
    const auto guard = message->lock();
    if (core_.account().isEmpty()) {
        message->deliveryState = MessageDeliveryState::Failed;
        message->errorCode = ErrorCode::NotLoggedIn;
        const OptionalError error = Client::notLoggedIn();
        core_.notify([message, error](Delegate* d) { d->didSendMessage(message, error); });
        return message;
    }
    message->from = core_.account();
    message->to = message->to.trimmed().toLower();
    message->conversationChatter = message->to;
    message->timestamp = Clock::currentMsSinceEpoch();
    message->messageId = newMessageId(message->timestamp);
    message->isOutgoing = true;
    message->isRead = true;
    message->errorCode = 0;
    if (message->isGroup())
        message->groupSenderName = core_.account();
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
    d_->sendQueue.push_back(Send{message, std::move(progress)});
    core_.soon([this] { pumpSendQueue(); });
    if (!command) {
        if (d_->store.ensureConversation(message->conversationChatter, ConversationType(int(message->messageType))))
            core_.notify([list = conversations()](Delegate* d) { d->didUpdateConversationList(list); });
        storeAndTrack(message);
    }
    return message;
}

MessagePtr MessageManager::asyncResendMessage(const MessagePtr& message, ProgressCallback progress)
{
    if (!message)
        return message;
    const auto guard = message->lock();
    if (core_.account().isEmpty()) {
        message->deliveryState = MessageDeliveryState::Failed;
        const OptionalError error = Client::notLoggedIn();
        core_.notify([message, error](Delegate* d) { d->didSendMessage(message, error); });
        return message;
    }
    for (const Send& s : d_->sendQueue)
        if (s.message == message || s.message->messageId == message->messageId)
            return message; // already on its way
    message->deliveryState = MessageDeliveryState::Delivering;
    message->errorCode = 0;
    if (d_->store.hasMessage(message->messageId))
        storeAndTrack(message);
    d_->sendQueue.push_back(Send{message, std::move(progress)});
    core_.soon([this] { pumpSendQueue(); });
    return message;
}

void MessageManager::failUnfinishedSends()
{
    // Their sends went with the process that ended: nothing would ever
    // finish them. Sent again on their own they could reach the peer twice
    // (one may have been stored by the server just before the end) and late,
    // so they end as a send without acknowledgement does, and the chat
    // screen offers to send each again.
    if (d_->store.isReadOnly())
        return;
    const QList<Message> unfinished = d_->store.unsentMessages();
    int failed = 0;
    d_->store.begin();
    for (Message m : unfinished) {
        const bool queued = std::any_of(d_->sendQueue.begin(), d_->sendQueue.end(),
                                        [&](const Send& s) { return s.message->messageId == m.messageId; });
        if (queued)
            continue;
        m.deliveryState = MessageDeliveryState::Failed;
        m.errorCode = ErrorCode::ServerTimeout;
        if (d_->store.updateMessage(m))
            ++failed;
    }
    d_->store.commit();
    if (failed > 0)
        log(QStringLiteral("im: %1 message(s) still on their way when the app last ended are marked failed").arg(failed));
}

void MessageManager::uploadAttachments(const QString& messageId)
{
    if (d_->sendQueue.empty() || d_->sendQueue.front().message->messageId != messageId)
        return;
    Send& s = d_->sendQueue.front();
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
            if (d_->sendQueue.empty() || d_->sendQueue.front().message != m)
                return;
            d_->sendQueue.front().uploading = false;
            if (error && !core_.online() && error->errorCode == ErrorCode::ServerNotReachable) {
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
                if (d_->store.isOpen() && d_->store.hasMessage(messageId))
                    d_->store.updateMessage(*m);
            }
            uploadAttachments(messageId);
        }, progress);
        return;
    }
    s.uploaded = true;
    if (s.progress)
        s.progress(1.0f);
    if (core_.online())
        transmit(s);
    else
        pumpSendQueue();
}

void MessageManager::pumpSendQueue()
{
    if (d_->sendQueue.empty())
        return;
    Send& s = d_->sendQueue.front();
    if (s.sent) {
        // Waiting for its acknowledgement, which may have come already: read
        // it now, so that the next message goes before this turn's writes
        // are committed rather than after them.
        if (core_.online() && core_.hasConnection())
            core_.flush();
        return;
    }
    if (core_.online()) {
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
    s.timer = MainQueue::after(core_.server().connectWait, [this, id] {
        if (!d_->sendQueue.empty() && d_->sendQueue.front().message->messageId == id)
            d_->sendQueue.front().timer = 0;
        if (!core_.online())
            finishSend(id, Error{ErrorCode::ServerNotReachable, QStringLiteral("no connection to the server")});
        else
            pumpSendQueue();
    });
}

void MessageManager::transmit(Send& s)
{
    if (s.timer) {
        MainQueue::cancel(s.timer);
        s.timer = 0;
    }
    const auto guard = s.message->lock();
    const Message& m = *s.message;
    Stanza stanza = core_.newStanza("message");
    stanza.setAttr("type", m.isGroup() ? QStringLiteral("groupchat") : QStringLiteral("chat"));
    stanza.setAttr("to", m.isGroup() ? core_.addresses().groupJid(m.to) : core_.addresses().userJid(m.to));
    stanza.setAttr("id", m.messageId);
    if (m.isAnonymous && m.isGroup())
        stanza.setAttr("isAnonymous", QStringLiteral("true"));
    stanza.addChild("body").setText(QString::fromUtf8(document::write(m)));
    core_.send(stanza);
    s.sent = true;
    s.connectionEpoch = core_.connectionEpoch();
    const QString id = m.messageId;
    s.timer = MainQueue::after(core_.server().ackWait, [this, id] {
        if (!d_->sendQueue.empty() && d_->sendQueue.front().message->messageId == id)
            d_->sendQueue.front().timer = 0;
        finishSend(id, Error{ErrorCode::ServerTimeout, QStringLiteral("the server did not acknowledge the message")});
    });
    // Out now, before the rest of the turn (the commit of the message's
    // write among it). Last: the step may hand on what came meanwhile.
    core_.flush();
}

void MessageManager::finishSend(const QString& messageId, const OptionalError& error)
{
    if (MessagePtr message = takeSend(messageId))
        endSend(message, error);
}

MessagePtr MessageManager::takeSend(const QString& messageId)
{
    auto it = std::find_if(d_->sendQueue.begin(), d_->sendQueue.end(),
                           [&](const Send& s) { return s.message->messageId == messageId; });
    if (it == d_->sendQueue.end())
        return nullptr;
    MessagePtr message = it->message;
    MainQueue::cancel(it->timer);
    d_->sendQueue.erase(it);
    return message;
}

void MessageManager::endSend(const MessagePtr& message, const OptionalError& error)
{
    {
        const auto guard = message->lock();
        message->deliveryState = error ? MessageDeliveryState::Failed : MessageDeliveryState::Delivered;
        message->errorCode = error ? error->errorCode : 0;
        // Acknowledged, the message is as its last write left it but for its
        // state (an upload's end wrote the bodies): the state alone is written,
        // on the path to the receiver's event. A failure may leave a body's
        // length or name measured for an upload unwritten: all of it goes.
        if (error)
            d_->store.rewriteMessage(*message);
        else
            d_->store.setDeliveryState(message->messageId, message->deliveryState, message->errorCode);
    }
    core_.notify([message, error](Delegate* d) { d->didSendMessage(message, error); });
    core_.soon([this] { pumpSendQueue(); });
}

void MessageManager::onAck(const QString& messageId)
{
    if (d_->sendQueue.empty() || d_->sendQueue.front().message->messageId != messageId)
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

void MessageManager::onSendError(const Stanza& stanza)
{
    // "<id>_<suffix>" answers name the message "<id>".
    const QString id = stanza.attr("id").section(QLatin1Char('_'), 0, 0);
    const Stanza error = stanza.child("error");
    const Error e = sendError(sendErrorCodeOf(ns::errorCondition(stanza), error.attr("code")));
    const bool queued = std::any_of(d_->sendQueue.begin(), d_->sendQueue.end(),
                                    [&](const Send& s) { return s.message->messageId == id; });
    if (queued) {
        finishSend(id, e);
        return;
    }
    // An error answer after the acknowledgement still fails the message.
    MessagePtr message = d_->live.value(id).lock();
    if (!message && d_->store.isOpen())
        if (auto stored = d_->store.message(id))
            message = liveMessage(*stored);
    if (!message || !message->isOutgoing)
        return;
    {
        const auto guard = message->lock();
        message->deliveryState = MessageDeliveryState::Failed;
        message->errorCode = e.errorCode;
        d_->store.updateMessage(*message);
    }
    const OptionalError oe = e;
    core_.notify([message, oe](Delegate* d) { d->didSendMessage(message, oe); });
}

// ---- Receiving ----------------------------------------------------------

bool MessageManager::isRepeat(const QString& id)
{
    if (id.isEmpty())
        return false;
    if (std::find(d_->recentIds.begin(), d_->recentIds.end(), id) != d_->recentIds.end())
        return true;
    d_->recentIds.push_back(id);
    while (d_->recentIds.size() > size_t(kRecentIds))
        d_->recentIds.pop_front();
    return false;
}

void MessageManager::sendReceipt(const QString& to, const QString& id)
{
    if (id.isEmpty() || to.isEmpty() || !core_.hasConnection())
        return;
    Stanza r = core_.newStanza("message");
    r.setAttr("to", to).setAttr("id", id);
    r.addChild("received", ns::kReceipts).setAttr("id", id);
    // Receipts need no place in anybody's archive.
    r.addChild("no-store", ns::kHints);
    core_.send(r);
}

void MessageManager::onMessage(const Stanza& stanza, qint64 delayedMs, bool fromArchive)
{
    // The kinds of message stanza, told apart in this order: the first whose
    // test the stanza passes is handled by its handler (none: nothing to do).
    struct Kind {
        bool (*is)(const Stanza&);
        void (MessageManager::*handle)(const Stanza&, qint64 delayedMs, bool fromArchive);
    };
    static const Kind kinds[] = {
        {[](const Stanza& s) { return s.attr("type") == QLatin1String("error"); }, &MessageManager::onErrorAnswer},
        // The server's acknowledgement of one of the user's messages.
        {[](const Stanza& s) {
             const Stanza received = s.child("received", ns::kReceipts);
             return !received.isNull() && !received.hasAttr("id");
         },
         &MessageManager::onServerAck},
        // A peer's receipt response: nothing to do on this side.
        {[](const Stanza& s) { return !s.child("received", ns::kReceipts).isNull(); }, nullptr},
        {[](const Stanza& s) { return !s.child("delivery").isNull() || !s.child("acked").isNull(); },
         &MessageManager::onPeerAcknowledgement},
        {[](const Stanza& s) { return !s.child("result", ns::kMam).isNull(); }, &MessageManager::onArchiveResult},
        {[](const Stanza&) { return true; }, &MessageManager::onChatMessage},
    };
    for (const Kind& kind : kinds) {
        if (!kind.is(stanza))
            continue;
        if (kind.handle)
            (this->*kind.handle)(stanza, delayedMs, fromArchive);
        return;
    }
}

void MessageManager::onErrorAnswer(const Stanza& stanza, qint64, bool fromArchive)
{
    if (!fromArchive)
        onSendError(stanza);
}

void MessageManager::onServerAck(const Stanza& stanza, qint64, bool fromArchive)
{
    if (!fromArchive && stanza.attr("from") == core_.addresses().chatDomain)
        onAck(stanza.child("received", ns::kReceipts).text().trimmed());
}

void MessageManager::onPeerAcknowledgement(const Stanza& stanza, qint64, bool)
{
    // A delivered acknowledgement, else a read one.
    const bool delivered = !stanza.child("delivery").isNull();
    const QString id = stanza.child(delivered ? "delivery" : "acked").attr("id");
    MessagePtr m = d_->live.value(id).lock();
    if (!m && d_->store.isOpen())
        if (auto stored = d_->store.message(id))
            m = liveMessage(*stored);
    // Only the message's receiver may say it arrived or was read.
    if (!m || !m->isOutgoing || core_.addresses().nameOf(stanza.attr("from")) != m->to)
        return;
    if (delivered)
        m->isDeliveredAcked = true;
    else
        m->isReadAcked = true;
    d_->store.updateMessage(*m);
    if (delivered)
        core_.notify([m](Delegate* d) { d->didReceiveHasDeliveredResponse(m); });
    else
        core_.notify([m](Delegate* d) { d->didReceiveHasReadResponse(m); });
}

void MessageManager::onArchiveResult(const Stanza& stanza, qint64, bool)
{
    // See onChatMessage: the marker moves in the transaction of the messages before it.
    const ImStore::Deferring deferring(d_->store);
    // Archive query results carry the archived stanza inside.
    const QString fromJid = stanza.attr("from");
    if (!fromJid.isEmpty() && fromJid != core_.addresses().userJid(core_.account()))
        return;
    const Stanza result = stanza.child("result", ns::kMam);
    const Stanza forwarded = result.child("forwarded", ns::kForward);
    const qint64 when = ns::stampToMs(forwarded.child("delay", ns::kDelay).attr("stamp"));
    const Stanza inner = forwarded.child("message");
    if (!inner.isNull())
        onMessage(inner, when, true);
    if (!result.attr("id").isEmpty())
        d_->store.setValue(QLatin1String(kArchiveMarker), result.attr("id"));
}

void MessageManager::onChatMessage(const Stanza& stanza, qint64 delayedMs, bool fromArchive)
{
    // What is written from here on the server gives again after a kill: the
    // marker moves in the same transaction as the messages before it, so a
    // store that lost the transaction catches up from the marker before it.
    const ImStore::Deferring deferring(d_->store);
    const QString type = stanza.attr("type");
    const QString fromJid = stanza.attr("from");
    const QString ownBare = core_.addresses().userJid(core_.account());
    const Stanza body = stanza.child("body");
    const bool group = type == QLatin1String("groupchat");
    const bool answersReceipt = (type == QLatin1String("chat") && !body.isNull()) || group
                                || type == QLatin1String("normal") || type == QLatin1String("notify") || type.isEmpty();
    // The receipt goes at once, in the library step after the one that read
    // the stanza (before what the stanza tells, which waits for the main
    // queue): the server handles it while the sender waits for the
    // acknowledgement, not when the sender's next message comes in.
    const bool receipt = !fromArchive && answersReceipt && !fromJid.isEmpty() && fromJid != core_.addresses().chatDomain;
    const auto answer = qScopeGuard([&] {
        if (receipt)
            sendReceipt(fromJid, stanza.attr("id"));
    });
    if (body.isNull() || (type != QLatin1String("chat") && !group))
        return;
    if (!d_->store.isOpen())
        return;
    const QString id = stanza.attr("id");
    if (!fromArchive && isRepeat(id))
        return;
    // While the catch-up pages through the archive, the pages move the marker:
    // a live message's newer id would make a catch-up cut short by a dropped
    // connection start after the pages not fetched yet.
    if (Stanza sid = stanza.child("stanza-id", ns::kStanzaId);
        !sid.isNull() && sid.attr("by") == ownBare && !fromArchive && !d_->catchingUp)
        d_->store.setValue(QLatin1String(kArchiveMarker), sid.attr("id"));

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
        const QString groupId = core_.addresses().nameOf(fromJid);
        if (groupId.isEmpty())
            return;
        m->conversationChatter = groupId;
        m->to = groupId;
        const QString member = Addressing::resourceOf(fromJid);
        m->groupSenderName = member.isEmpty() ? parsed->from : member;
        m->from = m->groupSenderName;
        if (m->groupSenderName.compare(core_.account(), Qt::CaseInsensitive) == 0) {
            if (!fromArchive)
                return; // the server's echo of the user's own message
            m->isOutgoing = true;
        }
        m->isAnonymous = stanza.attr("isAnonymous") == QLatin1String("true");
    } else {
        m->messageType = MessageType::Chat;
        // The sender is who the server says it is; a document that claims
        // another sender is a forgery.
        const QString sender = core_.addresses().nameOf(fromJid);
        const QString receiver = core_.addresses().nameOf(stanza.attr("to"));
        if (sender.isEmpty())
            return;
        const bool outgoing = fromArchive && sender == core_.account();
        if (!parsed->from.isEmpty() && parsed->from.compare(sender, Qt::CaseInsensitive) != 0) {
            log(QStringLiteral("im: a message from %1 claims to come from %2; dropped").arg(sender, parsed->from));
            return;
        }
        m->from = sender;
        m->to = outgoing ? (receiver.isEmpty() ? parsed->to.toLower() : receiver) : core_.account();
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
            core_.notify([m](Delegate* d) { d->didReceiveCmdMessage(m); });
        return;
    }
    if (d_->store.ensureConversation(m->conversationChatter, ConversationType(int(m->messageType))))
        core_.notify([list = conversations()](Delegate* d) { d->didUpdateConversationList(list); });
    if (!d_->store.insertMessage(*m))
        return; // known already (an archive page, or the offline copy)
    d_->live.insert(m->messageId, m);
    // Pictures, videos and voice are fetched at once (a video's thumbnail
    // first, for its bubble); files on request.
    if (!m->isOutgoing && !m->messageBodies.isEmpty()) {
        const MessageBodyType kind = m->messageBodies[0].type;
        if (kind == MessageBodyType::Video)
            core_.soon([this, m] { attachments_.fetch(m, true, {}, {}); });
        if (kind == MessageBodyType::Image || kind == MessageBodyType::Video || kind == MessageBodyType::Voice)
            core_.soon([this, m] { attachments_.fetch(m, false, {}, {}); });
    }
    // A message that comes as it is sent is told at once, also while the
    // catch-up runs; what waited for the user comes with the catch-up's batch.
    const bool live = !fromArchive && !delayed;
    if (!live) {
        d_->offlineBatch.append(m);
        if (!d_->catchingUp && !fromArchive)
            core_.notify([m](Delegate* d) { d->didReceiveMessage(m); });
    } else {
        core_.notify([m](Delegate* d) { d->didReceiveMessage(m); });
    }
    // During catch-up the count of what waited is told once, with the batch.
    if (!m->isOutgoing && (live || !d_->catchingUp))
        core_.notify([](Delegate* d) { d->didUnreadMessagesCountChanged(); });
}

void MessageManager::queryArchive(const QString& with, const QString& beforeId, int max,
                              std::function<void(bool complete, const QString& first)> done)
{
    Stanza iq = core_.newIq("set");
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
    d_->catchingUp = true;
    d_->offlineBatch.clear();
    core_.sendIq(iq, [this, done](const Stanza& reply) {
        if (reply.isNull())
            return; // the connection ended: this page is asked for again later
        const Stanza fin = reply.child("fin", ns::kMam);
        const bool ok = reply.attr("type") == QLatin1String("result");
        const QString first = fin.child("set", ns::kRsm).child("first").text();
        done(!ok || fin.attr("complete") == QLatin1String("true") || first.isEmpty(), first);
        d_->catchingUp = false;
        QList<MessagePtr> batch = std::move(d_->offlineBatch);
        d_->offlineBatch.clear();
        std::sort(batch.begin(), batch.end(),
                  [](const MessagePtr& a, const MessagePtr& b) { return a->timestamp < b->timestamp; });
        core_.notify([batch](Delegate* d) { d->didFinishedReceiveOfflineMessages(batch); });
        if (!batch.isEmpty())
            core_.notify([](Delegate* d) { d->didUnreadMessagesCountChanged(); });
    });
}

void MessageManager::catchUpArchive()
{
    if (!d_->store.isOpen())
        return;
    d_->catchingUp = true;
    d_->offlineBatch.clear();
    // From the last archived message this store knows; everything for an
    // empty store.
    const QString after = d_->store.value(QLatin1String(kArchiveMarker));
    auto page = std::make_shared<std::function<void(const QString&)>>();
    // A page's messages are written in one transaction.
    d_->store.begin();
    // The answer awaited holds the next step; the step holds itself weakly, so
    // that a catch-up the connection ends (its answer never comes) goes too.
    std::weak_ptr<std::function<void(const QString&)>> weakPage = page;
    *page = [this, weakPage](const QString& from) {
        const auto page = weakPage.lock();
        if (!page)
            return;
        Stanza iq = core_.newIq("set");
        Stanza query = iq.addChild("query", ns::kMam);
        Stanza set = query.addChild("set", ns::kRsm);
        set.addChild("max").setText(QString::number(kArchivePage));
        if (!from.isEmpty())
            set.addChild("after").setText(from);
        const int epoch = core_.connectionEpoch();
        core_.sendIq(iq, [this, page, epoch](const Stanza& reply) {
            if (epoch != core_.connectionEpoch() || reply.isNull())
                return; // the next connection's catch-up goes on from the marker
            d_->store.commit();
            const Stanza fin = reply.child("fin", ns::kMam);
            const QString last = fin.child("set", ns::kRsm).child("last").text();
            if (reply.attr("type") == QLatin1String("result") && fin.attr("complete") != QLatin1String("true")
                && !last.isEmpty()) {
                d_->store.begin();
                (*page)(last);
                return;
            }
            if (reply.attr("type") == QLatin1String("error"))
                log(QStringLiteral("im: archive catch-up ended: %1").arg(ns::errorCondition(reply)));
            d_->catchingUp = false;
            QList<MessagePtr> batch = std::move(d_->offlineBatch);
            d_->offlineBatch.clear();
            std::sort(batch.begin(), batch.end(),
                      [](const MessagePtr& a, const MessagePtr& b) { return a->timestamp < b->timestamp; });
            core_.notify([batch](Delegate* d) { d->didFinishedReceiveOfflineMessages(batch); });
            if (!batch.isEmpty())
                core_.notify([](Delegate* d) { d->didUnreadMessagesCountChanged(); });
        });
    };
    (*page)(after);
}

} // namespace platform::im::xmpp

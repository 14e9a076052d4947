#pragma once

#include "platform/services/im/ImMessage.h"

#include <QList>
#include <QSet>
#include <QSqlQuery>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>

namespace platform::im::xmpp {

//! The local store of one account: its conversations and messages in an
//! SQLite file in the app home, and a few values of the account.
class ImStore {
public:
    ImStore() = default;
    ~ImStore();
    ImStore(const ImStore&) = delete;
    ImStore& operator=(const ImStore&) = delete;

    //! Opens (or makes) the store at `path`; false when it cannot. A damaged
    //! file is set aside and a fresh one started; one that cannot be written
    //! (a full disk, a read-only file) is read as it is (platform/core/StoreFile.h).
    bool open(const QString& path);
    void close();
    bool isOpen() const { return !connection_.isEmpty(); }
    //! Open, but only for reading: every write fails.
    bool isReadOnly() const { return readOnly_; }

    //! Adds the message unless one of the same id is stored; true when added.
    bool insertMessage(const Message& message);
    //! Writes the message over the stored one of the same id.
    bool updateMessage(const Message& message);
    //! Writes the message over the stored one of the same id; false, and
    //! nothing written, when none is stored.
    bool rewriteMessage(const Message& message);
    //! Writes only the delivery state and error code of the stored message
    //! of that id (the rest is as last written); false when none is stored.
    //! Touches no index, so it is the cheap write of a send's end.
    bool setDeliveryState(const QString& messageId, MessageDeliveryState state, int errorCode);
    bool changeMessageId(const QString& oldId, const QString& newId);
    std::optional<Message> message(const QString& messageId) const;
    bool hasMessage(const QString& messageId) const;
    //! At most `count` newest messages older than `beforeMs`, oldest first.
    QList<Message> messages(const QString& chatter, int count, qint64 beforeMs) const;
    //! One row of messageRows(): the message, or only its id when it was skipped.
    struct MessageRow {
        QString messageId;
        std::optional<Message> message;
    };
    //! The rows of messages(), but a row whose id `skip` answers true is not
    //! read further than its id (the caller holds that message already).
    QList<MessageRow> messageRows(const QString& chatter, int count, qint64 beforeMs,
                                  const std::function<bool(const QString& messageId)>& skip) const;
    std::optional<Message> latestMessage(const QString& chatter) const;
    qint64 oldestTimestamp(const QString& chatter) const;
    int unreadCount(const QString& chatter) const;
    int totalUnreadCount() const;
    bool markAllRead(const QString& chatter, bool isRead);
    bool markRead(const QString& messageId, bool isRead);
    bool removeMessage(const QString& messageId);
    bool removeAllMessages(const QString& chatter);
    //! Messages of the user's own still on their way (state 0 or 1).
    QList<Message> unsentMessages() const;
    int messageCount() const;

    struct ConversationRow {
        QString chatter;
        ConversationType type = ConversationType::Chat;
    };
    //! True when the conversation is new.
    bool ensureConversation(const QString& chatter, ConversationType type);
    std::optional<ConversationRow> conversation(const QString& chatter) const;
    QList<ConversationRow> conversations() const;
    bool removeConversation(const QString& chatter);
    QVariantMap conversationExt(const QString& chatter) const;
    void setConversationExt(const QString& chatter, const QVariantMap& ext);

    QString value(const QString& key) const;
    void setValue(const QString& key, const QString& value);

    //! Writes go in batches: the first write opens a transaction, and the
    //! writes that follow join it until it is committed at the end of the
    //! turn of the event loop (a task on the main queue), so that one turn's
    //! writes cost one commit. Reads see what the batch wrote. Tasks on the
    //! main queue posted after a write run after its commit.
    //!
    //! Opens a batch, if none is open, and leaves its commit to commit().
    void begin();
    //! Commits the open batch now.
    void commit();
    //! While one lives, the store's writes may wait for their commit up to
    //! kDeferredCommitSeconds, unless a write outside one asks for the end
    //! of the turn: for what the server gives again after a kill (received
    //! messages, the archive marker), so that their commits leave the path
    //! between a message's arrival and its telling and a flood of them is
    //! written in few transactions.
    class Deferring {
    public:
        explicit Deferring(ImStore& store) : store_(store), was_(store.deferring_) { store_.deferring_ = true; }
        ~Deferring() { store_.deferring_ = was_; }
        Deferring(const Deferring&) = delete;
        Deferring& operator=(const Deferring&) = delete;

    private:
        ImStore& store_;
        bool was_;
    };
    static constexpr double kDeferredCommitSeconds = 0.05;

private:
    //! The statement of `sql`, prepared once per open store.
    QSqlQuery& statement(const QString& sql) const;
    //! Called by every write: opens the batch and sees to its commit.
    void writing();


    QString connection_;
    mutable std::unordered_map<QString, QSqlQuery> statements_;
    QSet<QString> knownConversations_; // stored conversations, as far as this run knows
    bool inTransaction_ = false;
    bool readOnly_ = false;
    bool deferring_ = false;
    bool commitPosted_ = false;        // a commit at the end of the turn is on the main queue
    std::uint64_t deferredCommit_ = 0; // the timer of a deferred commit
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

} // namespace platform::im::xmpp

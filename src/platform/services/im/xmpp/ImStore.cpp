/*
 * Keeps messages, conversations and a few named values in one SQLite file, on a connection that
 * open() makes and close() takes away. A write first calls writing(), which opens a transaction if
 * need be and arranges its commit(), so writes that follow closely share one commit. Reads run on
 * the same connection and therefore see what is not committed yet. Reads and writes take a cached
 * query from statement(), bind its values in order and leave a Finish behind to reset it. A
 * message is one row, with its bodies and ext as JSON text that the helpers here write and read
 * back.
 */
#include "platform/services/im/xmpp/ImStore.h"

#include "platform/core/AppHome.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/StoreFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace platform::im::xmpp {

namespace {

// The bodies are written as JSON text by hand: built through QJsonObject they
// took most of a message's write (each is written again at every change of
// the message's state). bodyFrom() reads what this writes.
void appendJsonText(QString& out, const QString& text)
{
    // Escapes just what JSON demands: the quote, the backslash and the control characters. Other
    // characters go out as they are, since bodiesFrom() parses the text as UTF-8. A null text is
    // written as "" like an empty one, which is why appendBodyJson() adds "nulls".
    out += u'"';
    for (const QChar c : text) {
        if (c == u'"' || c == u'\\') {
            out += u'\\';
            out += c;
        } else if (c.unicode() < 0x20) {
            out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    out += u'"';
}

// The shortest form is the fewest digits that read back as the same double, so a latitude survives
// being stored and read again.
void appendJsonNumber(QString& out, double value)
{
    // JSON has no infinities and no NaN; a value from a peer may be either.
    out += std::isfinite(value) ? QString::number(value, 'g', QLocale::FloatingPointShortest) : QStringLiteral("0");
}

// The key names and the numbers of the enums are the stored format: bodyFrom() looks up the same
// keys, and rows written earlier hold them, so a change here has to keep those rows readable.
void appendBodyJson(QString& out, const MessageBody& b)
{
    // Whether a comma is needed is told by the last character written. Just after the opening
    // brace there is none; a finished value ends in a quote, a digit or a bracket, so it cannot be
    // taken for that brace.
    const auto key = [&out](const char* name) {
        out += out.endsWith(u'{') ? QLatin1String("\"") : QLatin1String(",\"");
        out += QLatin1String(name);
        out += QLatin1String("\":");
    };
    const auto text = [&](const char* name, const QString& value) {
        key(name);
        appendJsonText(out, value);
    };
    const auto number = [&](const char* name, double value) {
        key(name);
        appendJsonNumber(out, value);
    };
    out += u'{';
    number("type", int(b.type));
    text("text", b.text);
    text("url", b.remotePath);
    text("name", b.displayName);
    text("secret", b.secretKey);
    text("thumb", b.thumbnailRemotePath);
    text("thumbSecret", b.thumbnailSecretKey);
    text("local", b.localPath);
    text("thumbLocal", b.thumbnailLocalPath);
    number("w", b.width);
    number("h", b.height);
    // The two integers are printed directly. bodyFrom() takes them through a double, which is
    // exact up to 2 to the power of 53.
    key("len");
    out += QString::number(b.fileLength);
    key("dur");
    out += QString::number(b.duration);
    number("dl", int(b.attachmentDownloadStatus));
    number("tdl", int(b.thumbnailDownloadStatus));
    text("addr", b.address);
    number("lat", b.latitude);
    number("lng", b.longitude);
    text("action", b.action);
    key("params");
    out += b.params.isEmpty()
               ? QStringLiteral("[]")
               : QString::fromUtf8(QJsonDocument(QJsonArray::fromVariantList(b.params)).toJson(QJsonDocument::Compact));
    // Keep null texts apart from empty ones.
    key("nulls");
    // For a body whose address is null and whose other three listed texts are set or empty, this
    // gives "nulls":["addr"]. Texts outside the table, such as the secrets and local paths, do not
    // keep the difference.
    out += u'[';
    const std::pair<const char*, const QString*> texts[] = {{"text", &b.text}, {"url", &b.remotePath},
                                                            {"name", &b.displayName}, {"addr", &b.address}};
    bool first = true;
    for (const auto& [name, value] : texts)
        if (value->isNull()) {
            if (!first)
                out += u',';
            first = false;
            out += u'"';
            out += QLatin1String(name);
            out += u'"';
        }
    out += QLatin1String("]}");
}

// Reads by key, so the order of the keys does not matter and a missing one gives a default: type
// 1, download states 1, other numbers 0.
MessageBody bodyFrom(const QJsonObject& o)
{
    MessageBody b;
    // The clamp keeps a number from outside 1 to 7 from being cast as it is: 0 becomes 1 and 9
    // becomes 7.
    b.type = MessageBodyType(std::clamp(o.value("type").toInt(1), 1, 7));
    b.text = o.value("text").toString();
    b.remotePath = o.value("url").toString();
    b.displayName = o.value("name").toString();
    b.secretKey = o.value("secret").toString();
    b.thumbnailRemotePath = o.value("thumb").toString();
    b.thumbnailSecretKey = o.value("thumbSecret").toString();
    b.localPath = o.value("local").toString();
    b.thumbnailLocalPath = o.value("thumbLocal").toString();
    b.width = o.value("w").toDouble();
    b.height = o.value("h").toDouble();
    b.fileLength = qint64(o.value("len").toDouble());
    b.duration = qint64(o.value("dur").toDouble());
    b.attachmentDownloadStatus = AttachmentDownloadState(std::clamp(o.value("dl").toInt(1), 0, 3));
    b.thumbnailDownloadStatus = AttachmentDownloadState(std::clamp(o.value("tdl").toInt(1), 0, 3));
    b.address = o.value("addr").toString();
    b.latitude = o.value("lat").toDouble();
    b.longitude = o.value("lng").toDouble();
    b.action = o.value("action").toString();
    b.params = o.value("params").toArray().toVariantList();
    // Has to follow the assignments above, as it sets back to null the texts that were written as
    // "".
    for (const QJsonValue& n : o.value("nulls").toArray()) {
        const QString key = n.toString();
        if (key == "text")
            b.text = QString();
        else if (key == "url")
            b.remotePath = QString();
        else if (key == "name")
            b.displayName = QString();
        else if (key == "addr")
            b.address = QString();
    }
    return b;
}

// An empty list gives "[]", which bodiesFrom() reads back as an empty list.
QString bodiesText(const QList<MessageBody>& bodies)
{
    QString out;
    out.reserve(320);
    out += u'[';
    for (const MessageBody& b : bodies) {
        // The opening bracket is one character, so a greater size means that a body stands before
        // this one.
        if (out.size() > 1)
            out += u',';
        appendBodyJson(out, b);
    }
    out += u']';
    return out;
}

// Text that is no JSON array gives an empty list, and elements that are no objects are passed
// over, so a damaged column costs the bodies but not the message.
QList<MessageBody> bodiesFrom(const QString& text)
{
    QList<MessageBody> out;
    for (const QJsonValue& v : QJsonDocument::fromJson(text.toUtf8()).array())
        if (v.isObject())
            out.append(bodyFrom(v.toObject()));
    return out;
}

// An empty map is kept as a null text instead of "{}", and mapFrom() turns a null or empty text
// back into an empty map without parsing.
QString mapText(const QVariantMap& map)
{
    return map.isEmpty() ? QString() : QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact));
}

QVariantMap mapFrom(const QString& text)
{
    return text.isEmpty() ? QVariantMap() : QJsonDocument::fromJson(text.toUtf8()).object().toVariantMap();
}

// The order is a contract: messageFrom() reads by position, bindMessage() binds in this order and
// the INSERT statements have one placeholder for each of the 17 names. columnSets() splits at
// comma and space, so the separator matters too. A new column has to be added in all these places
// and in the schema of open().
constexpr const char* kColumns =
    "id, chatter, chat_type, sender, receiver, group_sender, ts, outgoing, is_read, state, error_code, "
    "anonymous, encrypted, delivered_acked, read_acked, bodies, ext";

// Expects a query that stands on a row and selects kColumns from its first column on. Enum numbers
// are clamped to the known range before the cast, so a state stored as 7 is read as 3.
Message messageFrom(const QSqlQuery& q)
{
    Message m;
    m.messageId = q.value(0).toString();
    m.conversationChatter = q.value(1).toString();
    m.messageType = MessageType(std::clamp(q.value(2).toInt(), 0, 2));
    m.from = q.value(3).toString();
    m.to = q.value(4).toString();
    m.groupSenderName = q.value(5).toString();
    m.timestamp = q.value(6).toLongLong();
    m.isOutgoing = q.value(7).toBool();
    m.isRead = q.value(8).toBool();
    m.deliveryState = MessageDeliveryState(std::clamp(q.value(9).toInt(), 0, 3));
    m.errorCode = q.value(10).toInt();
    m.isAnonymous = q.value(11).toBool();
    m.requireEncryption = q.value(12).toBool();
    m.isDeliveredAcked = q.value(13).toBool();
    m.isReadAcked = q.value(14).toBool();
    m.messageBodies = bodiesFrom(q.value(15).toString());
    m.ext = mapFrom(q.value(16).toString());
    return m;
}

//! "column = value, …" for every column of kColumns but the id.
QString columnSets(const std::function<QString(const QString& column)>& value)
{
    // With "excluded." put before the name the result starts "chatter = excluded.chatter,
    // chat_type = excluded.chat_type"; with "?" it starts "chatter = ?, chat_type = ?". The id is
    // left out because it is what finds the row.
    QStringList sets;
    for (const QString& column : QString::fromLatin1(kColumns).split(QStringLiteral(", ")))
        if (column != QLatin1String("id"))
            sets << column + QStringLiteral(" = ") + value(column);
    return sets.join(QStringLiteral(", "));
}

//! The values of kColumns in their order; with `idLast`, the id after the others.
void bindMessage(QSqlQuery& q, const Message& m, bool idLast = false)
{
    // Values are bound by position. An INSERT names the id first, while "UPDATE … WHERE id = ?"
    // has it as the last placeholder.
    if (!idLast)
        q.addBindValue(m.messageId);
    q.addBindValue(m.conversationChatter);
    q.addBindValue(int(m.messageType));
    q.addBindValue(m.from);
    q.addBindValue(m.to);
    q.addBindValue(m.groupSenderName);
    q.addBindValue(m.timestamp);
    q.addBindValue(m.isOutgoing);
    q.addBindValue(m.isRead);
    q.addBindValue(int(m.deliveryState));
    q.addBindValue(m.errorCode);
    q.addBindValue(m.isAnonymous);
    q.addBindValue(m.requireEncryption);
    q.addBindValue(m.isDeliveredAcked);
    q.addBindValue(m.isReadAcked);
    q.addBindValue(bodiesText(m.messageBodies));
    q.addBindValue(mapText(m.ext));
    if (idLast)
        q.addBindValue(m.messageId);
}

} // namespace

// Closing commits the open batch. A commit task still on the main queue afterwards finds alive_
// gone and does not touch the store.
ImStore::~ImStore()
{
    close();
}

bool ImStore::open(const QString& path)
{
    close();
    AppHome::ensureDir(QFileInfo(path).absolutePath());
    // Qt keeps connections in a table shared by the whole process, so each opening takes a name of
    // its own and two stores do not replace each other's connection.
    const QString name = QStringLiteral("im-store-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Brings a database to the expected schema. The CREATE statements do nothing where the table
    // or index exists, so it can run at every opening; the first statement that fails ends it and
    // hands its error back.
    const auto prepare = [](QSqlDatabase db, QSqlError* error) {
        QSqlQuery q(db);
        // In WAL mode with synchronous NORMAL a commit does not wait for the disk each time: a
        // power cut may lose the last commits but leaves the database consistent. The index on
        // chatter and ts serves messageRows(). As the primary keys are TEXT, the tables keep
        // SQLite's own rowid, which the queries use as an order of arrival.
        const char* schema[] = {
            "PRAGMA journal_mode=WAL",
            "PRAGMA synchronous=NORMAL",
            "CREATE TABLE IF NOT EXISTS messages (id TEXT PRIMARY KEY, chatter TEXT NOT NULL, chat_type INTEGER, "
            "sender TEXT, receiver TEXT, group_sender TEXT, ts INTEGER, outgoing INTEGER, is_read INTEGER, "
            "state INTEGER, error_code INTEGER, anonymous INTEGER, encrypted INTEGER, delivered_acked INTEGER, "
            "read_acked INTEGER, bodies TEXT, ext TEXT)",
            "CREATE INDEX IF NOT EXISTS messages_by_time ON messages (chatter, ts)",
            "CREATE TABLE IF NOT EXISTS conversations (chatter TEXT PRIMARY KEY, chat_type INTEGER, ext TEXT)",
            "CREATE TABLE IF NOT EXISTS vals (key TEXT PRIMARY KEY, value TEXT)",
        };
        for (const char* s : schema)
            if (!q.exec(QLatin1String(s))) {
                *error = q.lastError();
                return false;
            }
        return true;
    };
    const SqliteStoreOpened opened = openSqliteStore({QStringLiteral("im: store"), path, name, QString(), prepare});
    if (opened.access == StoreAccess::Closed)
        return false;
    // The members are set after the opening has succeeded, so after a failure connection_ is still
    // empty and isOpen() answers false.
    readOnly_ = opened.access == StoreAccess::ReadOnly;
    connection_ = name;
    return true;
}

// Queries are found by their SQL text, so that text must not carry values; those are bound. An
// unordered_map does not move its elements when it grows, so the reference holds until close()
// clears the map. Callers with the same text share one query, so a statement must not be run again
// while its rows are still being read.
QSqlQuery& ImStore::statement(const QString& sql) const
{
    auto it = statements_.find(sql);
    if (it == statements_.end()) {
        // The false keeps Qt from opening the connection as a side effect of looking it up.
        it = statements_.emplace(sql, QSqlQuery(QSqlDatabase::database(connection_, false))).first;
        it->second.prepare(sql);
    }
    return it->second;
}

void ImStore::close()
{
    if (connection_.isEmpty())
        return;
    // First of all, while connection_ is still set: commit() does nothing on a store that is not
    // open, and the batch would be lost.
    commit();
    // The queries belong to the connection and have to go before it is removed; Qt warns of a
    // connection still in use otherwise and the queries stop working.
    statements_.clear();
    knownConversations_.clear();
    {
        // The inner block ends this handle before removeDatabase(), for the same reason.
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connection_);
    connection_.clear();
    readOnly_ = false;
}

namespace {
//! Ends a statement's use: a statement left open would keep its read
//! transaction, and with it the writes made meanwhile, from ending.
struct Finish {
    // Declared after the query is fetched, it runs when the method returns, after the return value
    // has been worked out, so row counts and column values are still there to be read. finish()
    // keeps the statement prepared for the next call.
    QSqlQuery& q;
    ~Finish() { q.finish(); }
};
// A failure is logged here and reported as false, which the callers give on as "no row" or "not
// written".
bool run(QSqlQuery& q)
{
    if (q.exec())
        return true;
    log(QStringLiteral("im: store: %1").arg(q.lastError().text()));
    return false;
}
} // namespace

// A row with this id makes the INSERT change nothing, and the count of 0 rows gives false. A
// failed write gives false as well.
bool ImStore::insertMessage(const Message& m)
{
    if (!isOpen())
        return false;
    writing();
    // Built once, at the first call; the text is also the key under which statement() finds the
    // query.
    static const QString sql = QStringLiteral("INSERT OR IGNORE INTO messages (%1) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
                                   .arg(QLatin1String(kColumns));
    QSqlQuery& q = statement(sql);
    const Finish finish{q};
    bindMessage(q, m);
    return run(q) && q.numRowsAffected() > 0;
}

// Also adds the message when no row has its id, which rewriteMessage() does not. A caller that
// must not bring back a removed message has to check first.
bool ImStore::updateMessage(const Message& m)
{
    if (!isOpen())
        return false;
    writing();
    // The row is changed in place: a replaced row would get a new row id and
    // move behind the messages stored after it, and of equal times the row
    // id keeps the order in which the messages came.
    static const QString sql = QStringLiteral("INSERT INTO messages (%1) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?) "
                                              "ON CONFLICT(id) DO UPDATE SET %2")
                                   .arg(QLatin1String(kColumns), columnSets([](const QString& c) { return QStringLiteral("excluded.") + c; }));
    // "excluded" is SQLite's name for the row the INSERT would have made, so one set of bound
    // values serves both cases.
    QSqlQuery& q = statement(sql);
    const Finish finish{q};
    bindMessage(q, m);
    return run(q);
}

// SQLite counts the rows that matched, even if their values stay the same, so true means that the
// message is stored and not that it differed.
bool ImStore::rewriteMessage(const Message& m)
{
    if (!isOpen())
        return false;
    writing();
    static const QString sql = QStringLiteral("UPDATE messages SET %1 WHERE id = ?")
                                   .arg(columnSets([](const QString&) { return QStringLiteral("?"); }));
    QSqlQuery& q = statement(sql);
    const Finish finish{q};
    bindMessage(q, m, true);
    return run(q) && q.numRowsAffected() > 0;
}

// States 0 and 1 are what unsentMessages() looks for, so writing another state here takes an
// outgoing message off that list.
bool ImStore::setDeliveryState(const QString& messageId, MessageDeliveryState state, int errorCode)
{
    if (!isOpen())
        return false;
    writing();
    QSqlQuery& q = statement(QStringLiteral("UPDATE messages SET state = ?, error_code = ? WHERE id = ?"));
    const Finish finish{q};
    q.addBindValue(int(state));
    q.addBindValue(errorCode);
    q.addBindValue(messageId);
    return run(q) && q.numRowsAffected() > 0;
}

// When newId is taken already, OR IGNORE leaves both rows as they are and the result is false. The
// row keeps its row id, and so its place among messages of the same time.
bool ImStore::changeMessageId(const QString& oldId, const QString& newId)
{
    writing();
    QSqlQuery& q = statement(QStringLiteral("UPDATE OR IGNORE messages SET id = ? WHERE id = ?"));
    const Finish finish{q};
    q.addBindValue(newId);
    q.addBindValue(oldId);
    return run(q) && q.numRowsAffected() > 0;
}

std::optional<Message> ImStore::message(const QString& messageId) const
{
    QSqlQuery& q = statement(QStringLiteral("SELECT %1 FROM messages WHERE id = ?").arg(QLatin1String(kColumns)));
    const Finish finish{q};
    q.addBindValue(messageId);
    if (run(q) && q.next())
        return messageFrom(q);
    return std::nullopt;
}

// Asks for a constant instead of the columns, so no bodies are read or parsed.
bool ImStore::hasMessage(const QString& messageId) const
{
    QSqlQuery& q = statement(QStringLiteral("SELECT 1 FROM messages WHERE id = ?"));
    const Finish finish{q};
    q.addBindValue(messageId);
    return run(q) && q.next();
}

QList<Message> ImStore::messages(const QString& chatter, int count, qint64 beforeMs) const
{
    QList<Message> out;
    // With no skip function each row carries its message, so the optional can be dereferenced
    // below.
    const QList<MessageRow> rows = messageRows(chatter, count, beforeMs, {});
    out.reserve(rows.size());
    for (const MessageRow& row : rows)
        out.append(*row.message);
    return out;
}

// The newest rows are taken first so that LIMIT keeps the right end, then turned round. With times
// 10, 20, 30 and 40, a count of 2 and beforeMs 40, the query gives 30 and 20 and the caller gets
// 20 and 30. A message at exactly beforeMs is not included.
QList<ImStore::MessageRow> ImStore::messageRows(const QString& chatter, int count, qint64 beforeMs,
                                                const std::function<bool(const QString&)>& skip) const
{
    QList<MessageRow> out;
    if (!isOpen() || count <= 0)
        return out;
    QSqlQuery& q = statement(QStringLiteral("SELECT %1 FROM messages WHERE chatter = ? AND ts < ? "
                                                    "ORDER BY ts DESC, rowid DESC LIMIT ?")
                                         .arg(QLatin1String(kColumns)));
    const Finish finish{q};
    q.addBindValue(chatter);
    q.addBindValue(beforeMs);
    q.addBindValue(count);
    if (!run(q))
        return out;
    while (q.next()) {
        MessageRow row;
        row.messageId = q.value(0).toString();
        // The id is tested before the rest is read, as parsing the bodies is the costly part. The
        // statement is still open here, so skip must not ask for message rows itself.
        if (!skip || !skip(row.messageId))
            row.message = messageFrom(q);
        out.append(std::move(row));
    }
    std::reverse(out.begin(), out.end());
    return out;
}

std::optional<Message> ImStore::latestMessage(const QString& chatter) const
{
    // The greatest qint64 as the bound lets through every earlier time.
    const QList<Message> last = messages(chatter, 1, std::numeric_limits<qint64>::max());
    if (last.isEmpty())
        return std::nullopt;
    return last.first();
}

qint64 ImStore::oldestTimestamp(const QString& chatter) const
{
    QSqlQuery& q = statement(QStringLiteral("SELECT MIN(ts) FROM messages WHERE chatter = ?"));
    const Finish finish{q};
    q.addBindValue(chatter);
    // MIN over no rows still gives one row, holding NULL. The null test tells that from a real
    // time, and 0 stands for no messages.
    if (run(q) && q.next() && !q.value(0).isNull())
        return q.value(0).toLongLong();
    return 0;
}

// Messages of the user's own are not counted, whatever their is_read says. A failed query counts
// as 0.
int ImStore::unreadCount(const QString& chatter) const
{
    QSqlQuery& q = statement(QStringLiteral("SELECT COUNT(*) FROM messages WHERE chatter = ? AND is_read = 0 AND outgoing = 0"));
    const Finish finish{q};
    q.addBindValue(chatter);
    return run(q) && q.next() ? q.value(0).toInt() : 0;
}

// Counts over the messages table alone, so messages whose conversation row has been removed count
// as well.
int ImStore::totalUnreadCount() const
{
    QSqlQuery& q = statement(QStringLiteral("SELECT COUNT(*) FROM messages WHERE is_read = 0 AND outgoing = 0"));
    const Finish finish{q};
    return run(q) && q.next() ? q.value(0).toInt() : 0;
}

// True means that the statement ran, even if no message matched; markRead() is true just when its
// message is stored.
bool ImStore::markAllRead(const QString& chatter, bool isRead)
{
    writing();
    QSqlQuery& q = statement(QStringLiteral("UPDATE messages SET is_read = ? WHERE chatter = ? AND outgoing = 0"));
    const Finish finish{q};
    q.addBindValue(isRead);
    q.addBindValue(chatter);
    return run(q);
}

bool ImStore::markRead(const QString& messageId, bool isRead)
{
    writing();
    QSqlQuery& q = statement(QStringLiteral("UPDATE messages SET is_read = ? WHERE id = ?"));
    const Finish finish{q};
    q.addBindValue(isRead);
    q.addBindValue(messageId);
    return run(q) && q.numRowsAffected() > 0;
}

bool ImStore::removeMessage(const QString& messageId)
{
    writing();
    QSqlQuery& q = statement(QStringLiteral("DELETE FROM messages WHERE id = ?"));
    const Finish finish{q};
    q.addBindValue(messageId);
    return run(q) && q.numRowsAffected() > 0;
}

// The conversation's own row stays; removeConversation() deletes that one and in turn leaves the
// messages.
bool ImStore::removeAllMessages(const QString& chatter)
{
    writing();
    QSqlQuery& q = statement(QStringLiteral("DELETE FROM messages WHERE chatter = ?"));
    const Finish finish{q};
    q.addBindValue(chatter);
    return run(q);
}

// The numbers in the query are those of MessageDeliveryState, so the two have to change together.
// Oldest come first, and equal times keep the order in which they were stored.
QList<Message> ImStore::unsentMessages() const
{
    QList<Message> out;
    QSqlQuery& q = statement(QStringLiteral("SELECT %1 FROM messages WHERE outgoing = 1 AND state IN (0, 1) ORDER BY ts, rowid")
                                         .arg(QLatin1String(kColumns)));
    const Finish finish{q};
    if (run(q))
        while (q.next())
            out.append(messageFrom(q));
    return out;
}

int ImStore::messageCount() const
{
    QSqlQuery& q = statement(QStringLiteral("SELECT COUNT(*) FROM messages"));
    const Finish finish{q};
    return run(q) && q.next() ? q.value(0).toInt() : 0;
}

// A conversation stored already keeps its type, whatever is passed here. False means known, stored
// already or not written.
bool ImStore::ensureConversation(const QString& chatter, ConversationType type)
{
    // Asked at every message sent and received: once known, not written again.
    if (knownConversations_.contains(chatter))
        return false;
    writing();
    QSqlQuery& q = statement(QStringLiteral("INSERT OR IGNORE INTO conversations (chatter, chat_type, ext) VALUES (?, ?, '')"));
    const Finish finish{q};
    q.addBindValue(chatter);
    q.addBindValue(int(type));
    if (!run(q))
        return false;
    // Reached whether the row was new or there before, but not after a failure, so the next
    // message tries again.
    knownConversations_.insert(chatter);
    return q.numRowsAffected() > 0;
}

std::optional<ImStore::ConversationRow> ImStore::conversation(const QString& chatter) const
{
    QSqlQuery& q = statement(QStringLiteral("SELECT chatter, chat_type FROM conversations WHERE chatter = ?"));
    const Finish finish{q};
    q.addBindValue(chatter);
    if (run(q) && q.next())
        return ConversationRow{q.value(0).toString(), ConversationType(std::clamp(q.value(1).toInt(), 0, 2))};
    return std::nullopt;
}

// A new row id is above those present, so the conversations come in the order in which they were
// made.
QList<ImStore::ConversationRow> ImStore::conversations() const
{
    QList<ConversationRow> out;
    QSqlQuery& q = statement(QStringLiteral("SELECT chatter, chat_type FROM conversations ORDER BY rowid"));
    const Finish finish{q};
    if (run(q))
        while (q.next())
            out.append({q.value(0).toString(), ConversationType(std::clamp(q.value(1).toInt(), 0, 2))});
    return out;
}

bool ImStore::removeConversation(const QString& chatter)
{
    // Without this ensureConversation() would still take the conversation for stored and not write
    // it again when the next message comes.
    knownConversations_.remove(chatter);
    writing();
    QSqlQuery& q = statement(QStringLiteral("DELETE FROM conversations WHERE chatter = ?"));
    const Finish finish{q};
    q.addBindValue(chatter);
    return run(q) && q.numRowsAffected() > 0;
}

QVariantMap ImStore::conversationExt(const QString& chatter) const
{
    QSqlQuery& q = statement(QStringLiteral("SELECT ext FROM conversations WHERE chatter = ?"));
    const Finish finish{q};
    q.addBindValue(chatter);
    return run(q) && q.next() ? mapFrom(q.value(0).toString()) : QVariantMap();
}

// Changes an existing row and makes none: for a chatter without a conversation nothing is kept, so
// ensureConversation() has to come first.
void ImStore::setConversationExt(const QString& chatter, const QVariantMap& ext)
{
    writing();
    QSqlQuery& q = statement(QStringLiteral("UPDATE conversations SET ext = ? WHERE chatter = ?"));
    const Finish finish{q};
    q.addBindValue(mapText(ext));
    q.addBindValue(chatter);
    run(q);
}

// A key that is not stored gives a null text.
QString ImStore::value(const QString& key) const
{
    QSqlQuery& q = statement(QStringLiteral("SELECT value FROM vals WHERE key = ?"));
    const Finish finish{q};
    q.addBindValue(key);
    return run(q) && q.next() ? q.value(0).toString() : QString();
}

void ImStore::setValue(const QString& key, const QString& value)
{
    writing();
    QSqlQuery& q = statement(QStringLiteral("INSERT OR REPLACE INTO vals (key, value) VALUES (?, ?)"));
    const Finish finish{q};
    q.addBindValue(key);
    q.addBindValue(value);
    run(q);
}

// Does nothing on a closed or read-only store or when a batch is open. If the transaction cannot
// be started, inTransaction_ stays false and SQLite commits each write by itself.
void ImStore::begin()
{
    if (isOpen() && !readOnly_ && !inTransaction_)
        inTransaction_ = QSqlDatabase::database(connection_, false).transaction();
}

void ImStore::commit()
{
    // The timer belongs to the batch that ends here; left running, it would cut the next one
    // short. Clearing commitPosted_ makes a commit task still in the queue do nothing, unless a
    // later write has posted anew.
    MainQueue::cancel(deferredCommit_);
    deferredCommit_ = 0;
    commitPosted_ = false;
    if (isOpen() && inTransaction_ && !QSqlDatabase::database(connection_, false).commit()) {
        knownConversations_.clear(); // what the batch made may be gone
        log(QStringLiteral("im: store: a batch of writes could not be committed: %1")
                .arg(QSqlDatabase::database(connection_, false).lastError().text()));
    }
    inTransaction_ = false;
}

// Called before the statement runs, so that the write falls into the batch. A commit already
// posted for the end of the turn covers this write too, deferred or not.
void ImStore::writing()
{
    if (readOnly_)
        return;
    begin();
    if (!inTransaction_ || commitPosted_)
        return;
    // The tasks hold a bare this and may run after the store is gone; the weak pointer tells them
    // so.
    std::weak_ptr<int> alive = alive_;
    if (!deferring_) {
        // Posted after the tasks already queued, before those the caller
        // posts next (its delegate events): what is told is written.
        commitPosted_ = true;
        // The flag is checked again when the task runs, since commit() or close() may have ended
        // the batch meanwhile.
        MainQueue::async([this, alive] {
            if (alive.lock() && commitPosted_)
                commit();
        });
    } else if (!deferredCommit_) {
        // One timer serves the batch and later writes do not push it back: with writes at 0, 20
        // and 40 ms the commit is due at 50 ms. A write outside Deferring posts the earlier
        // commit, which cancels the timer.
        deferredCommit_ = MainQueue::after(kDeferredCommitSeconds, [this, alive] {
            if (!alive.lock())
                return;
            // Cleared first, so that commit() does not cancel the timer that is just running.
            deferredCommit_ = 0;
            commit();
        });
    }
}

} // namespace platform::im::xmpp

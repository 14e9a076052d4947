/*
 * Translates chat messages to and from their JSON documents, and account or group names to and
 * from addresses of the form key_name@domain/resource. Writing turns each body into an object
 * tagged with its type, and reading picks the parser by that tag; both directions use one table of
 * tags. Reading trusts little: numbers are forced into ranges, unusable bodies are dropped one by
 * one, and a document left with none is rejected. Writing puts the values out as they are, without
 * those limits.
 */
#include "platform/services/im/MessageDocument.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace platform::im {

namespace {

QString prefix(const QString& appKey)
{
    return appKey + QLatin1Char('_');
}

} // namespace

// Trims and lowers the name, so " Anna " with the key "k" becomes "k_anna@" followed by the chat
// domain. nameOf() is the way back and yields "anna".
QString Addressing::userJid(const QString& username) const
{
    return prefix(appKey) + username.trimmed().toLower() + QLatin1Char('@') + chatDomain;
}

QString Addressing::groupJid(const QString& groupId) const
{
    return prefix(appKey) + groupId.trimmed().toLower() + QLatin1Char('@') + groupDomain;
}

// Cuts off the resource, then requires a known domain and this app's prefix, all compared without
// regard to case. With the key "k", "K_Anna" at the chat domain gives "anna"; a foreign key or
// domain gives a null string. Users and groups are not told apart here, which is what isGroupJid()
// is for.
QString Addressing::nameOf(const QString& jid) const
{
    const QString bare = jid.section(QLatin1Char('/'), 0, 0);
    const qsizetype at = bare.indexOf(QLatin1Char('@'));
    // Covers both a missing "@" (-1) and an empty part before it (0).
    if (at <= 0)
        return QString();
    const QString domain = bare.mid(at + 1);
    if (domain.compare(chatDomain, Qt::CaseInsensitive) != 0 && domain.compare(groupDomain, Qt::CaseInsensitive) != 0)
        return QString();
    QString node = bare.left(at);
    const QString p = prefix(appKey);
    if (!node.startsWith(p, Qt::CaseInsensitive))
        return QString();
    return node.mid(p.size()).toLower();
}

// Looks at the domain alone; the app key is not checked.
bool Addressing::isGroupJid(const QString& jid) const
{
    const QString bare = jid.section(QLatin1Char('/'), 0, 0);
    return bare.section(QLatin1Char('@'), 1).compare(groupDomain, Qt::CaseInsensitive) == 0;
}

// Splits at the first slash only, so "a@b/c/d" gives "c/d".
QString Addressing::resourceOf(const QString& jid)
{
    const qsizetype slash = jid.indexOf(QLatin1Char('/'));
    return slash < 0 ? QString() : jid.mid(slash + 1);
}

namespace document {

namespace {

struct TypeName {
    MessageBodyType type;
    const char* name;
};
// The tags are part of the document format and are looked up in both directions. A new body type
// needs a row here as well as its cases in bodyObject() and bodyFrom(): without the row its tag is
// written as a null string and is not recognised on reading.
constexpr TypeName kTypes[] = {
    {MessageBodyType::Text, "txt"},    {MessageBodyType::Image, "img"}, {MessageBodyType::Video, "video"},
    {MessageBodyType::Location, "loc"}, {MessageBodyType::Voice, "audio"}, {MessageBodyType::File, "file"},
    {MessageBodyType::Command, "cmd"},
};

// The comparison is case-sensitive, so "TXT" is an unknown type.
std::optional<MessageBodyType> typeNamed(const QString& name)
{
    for (const auto& t : kTypes)
        if (name == QLatin1String(t.name))
            return t.type;
    return std::nullopt;
}

// Leaves out only a null string; an empty one is written as "". putIfNotEmpty() leaves out both,
// which suits keys whose mere presence matters to the reader.
void putIfExists(QJsonObject& o, const char* key, const QString& value)
{
    if (!value.isNull())
        o.insert(QLatin1String(key), value);
}

void putIfNotEmpty(QJsonObject& o, const char* key, const QString& value)
{
    if (!value.isEmpty())
        o.insert(QLatin1String(key), value);
}

QJsonObject sizeObject(const MessageBody& b)
{
    return QJsonObject{{QStringLiteral("width"), b.width}, {QStringLiteral("height"), b.height}};
}

// The keys must stay in step with those bodyFrom() looks up. Strings may be left out, but sizes,
// lengths and coordinates are written even when they are 0.
QJsonObject bodyObject(const MessageBody& b)
{
    QJsonObject o;
    o.insert(QStringLiteral("type"), typeName(b.type));
    switch (b.type) {
    case MessageBodyType::Text:
        putIfExists(o, "msg", b.text);
        break;
    case MessageBodyType::Image:
        putIfExists(o, "url", b.remotePath);
        putIfExists(o, "filename", b.displayName);
        putIfNotEmpty(o, "secret", b.secretKey);
        putIfNotEmpty(o, "thumb_secret", b.thumbnailSecretKey);
        // An image sent in the clear has no thumbnail of its own.
        if (!b.thumbnailRemotePath.isEmpty())
            o.insert(QStringLiteral("thumb"), b.thumbnailRemotePath);
        o.insert(QStringLiteral("size"), sizeObject(b));
        o.insert(QStringLiteral("file_length"), b.fileLength);
        break;
    case MessageBodyType::Video:
        putIfExists(o, "url", b.remotePath);
        putIfExists(o, "filename", b.displayName);
        putIfNotEmpty(o, "secret", b.secretKey);
        putIfNotEmpty(o, "thumb_secret", b.thumbnailSecretKey);
        putIfNotEmpty(o, "thumb", b.thumbnailRemotePath);
        o.insert(QStringLiteral("length"), b.duration);
        o.insert(QStringLiteral("file_length"), b.fileLength);
        o.insert(QStringLiteral("size"), sizeObject(b));
        break;
    case MessageBodyType::Location:
        putIfExists(o, "addr", b.address);
        o.insert(QStringLiteral("lat"), b.latitude);
        o.insert(QStringLiteral("lng"), b.longitude);
        break;
    case MessageBodyType::Voice:
        putIfExists(o, "url", b.remotePath);
        putIfExists(o, "filename", b.displayName);
        putIfNotEmpty(o, "secret", b.secretKey);
        o.insert(QStringLiteral("length"), b.duration);
        o.insert(QStringLiteral("file_length"), b.fileLength);
        break;
    case MessageBodyType::File:
        putIfExists(o, "url", b.remotePath);
        putIfExists(o, "filename", b.displayName);
        putIfNotEmpty(o, "secret", b.secretKey);
        o.insert(QStringLiteral("file_length"), b.fileLength);
        break;
    case MessageBodyType::Command:
        o.insert(QStringLiteral("action"), b.action);
        if (!b.params.isEmpty())
            o.insert(QStringLiteral("param"), QJsonArray::fromVariantList(b.params));
        break;
    }
    return o;
}

// Gives a null string when the key is missing or holds something other than a string; numbers are
// not converted to text.
QString text(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : QString();
}

// What a peer writes is bounded before anything measures or draws it.
constexpr double kMaxPictureSide = 20000;       // points of "size"
// 4294967296, one more than 32 bits can hold, hence the qint64 result of boundedInteger().
constexpr double kMaxFileLength = 4.0 * 1024 * 1024 * 1024; // bytes
constexpr double kMaxDuration = 24 * 3600;      // seconds
constexpr qsizetype kMaxAddressLength = 500;

//! A number of the document (a JSON number or a decimal text); null when it is
//! neither or not finite.
std::optional<double> finiteNumber(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    double d = 0;
    // Some numbers arrive as text: " 12.5 " is read as 12.5, while "12abc" is refused as a whole.
    if (v.isString()) {
        bool ok = false;
        d = v.toString().trimmed().toDouble(&ok);
        if (!ok)
            return std::nullopt;
    } else if (v.isDouble()) {
        d = v.toDouble();
    } else {
        return std::nullopt;
    }
    if (!std::isfinite(d))
        return std::nullopt;
    return d;
}

//! A whole number of the document within [0, high]; 0 when it is missing,
//! unreadable or negative, `high` when it is larger.
qint64 boundedInteger(const QJsonObject& o, const char* key, double high)
{
    // The value is limited before the cast because converting a double beyond the range of qint64
    // is undefined. A file length of -5 gives 0, 3.9 gives 3, and 5000000000 gives 4294967296.
    const double d = std::clamp(finiteNumber(o, key).value_or(0), 0.0, high);
    return qint64(std::trunc(d));
}

// Same limits as boundedInteger(), but the fraction is kept: a width of 120.5 stays 120.5.
double boundedNumber(const QJsonObject& o, const char* key, double high)
{
    return std::clamp(finiteNumber(o, key).value_or(0), 0.0, high);
}

// Returns nothing for an unknown type, a text body without text or a location without valid
// coordinates; read() then skips that body alone.
std::optional<MessageBody> bodyFrom(const QJsonObject& o)
{
    const auto type = typeNamed(o.value(QStringLiteral("type")).toString());
    if (!type)
        return std::nullopt;
    MessageBody b;
    b.type = *type;
    switch (b.type) {
    case MessageBodyType::Text:
        b.text = text(o, "msg");
        if (b.text.isEmpty())
            return std::nullopt; // nothing to show
        break;
    case MessageBodyType::Location: {
        const auto lat = finiteNumber(o, "lat");
        const auto lng = finiteNumber(o, "lng");
        // Missing coordinates must not fall back to 0, which would be a real place, so
        // finiteNumber() is used without a default. The limits themselves are valid: a latitude of
        // 90 passes and 90.1 does not.
        if (!lat || !lng || std::abs(*lat) > 90 || std::abs(*lng) > 180)
            return std::nullopt; // no place on earth
        b.address = text(o, "addr").left(kMaxAddressLength);
        b.latitude = *lat;
        b.longitude = *lng;
        break;
    }
    // A command is kept even without an action, and a "param" that is not an array gives an empty
    // list.
    case MessageBodyType::Command:
        b.action = text(o, "action");
        b.params = o.value(QStringLiteral("param")).toArray().toVariantList();
        break;
    // Image, video, voice and file share this branch. Fields that a type does not carry come out
    // as 0, such as the duration of an image or the width of a voice message.
    default: {
        b.remotePath = text(o, "url");
        b.displayName = text(o, "filename");
        b.secretKey = o.contains(QStringLiteral("secret")) ? text(o, "secret") : QStringLiteral("");
        b.fileLength = boundedInteger(o, "file_length", kMaxFileLength);
        b.duration = boundedInteger(o, "length", kMaxDuration);
        const QJsonObject size = o.value(QStringLiteral("size")).toObject();
        b.width = boundedNumber(size, "width", kMaxPictureSide);
        b.height = boundedNumber(size, "height", kMaxPictureSide);
        // Without a thumbnail of its own the attachment stands for it.
        b.thumbnailRemotePath = o.contains(QStringLiteral("thumb")) ? text(o, "thumb") : b.remotePath;
        // The fallbacks go by the presence of the key, so an empty "thumb" stays empty. They copy
        // remotePath and secretKey, which therefore have to be read first.
        b.thumbnailSecretKey = o.contains(QStringLiteral("thumb_secret")) ? text(o, "thumb_secret") : b.secretKey;
        b.attachmentDownloadStatus = AttachmentDownloadState::Pending;
        b.thumbnailDownloadStatus = AttachmentDownloadState::Pending;
        break;
    }
    }
    return b;
}

} // namespace

// The reverse of typeNamed(); a type without a row in the table gives a null string.
QString typeName(MessageBodyType type)
{
    for (const auto& t : kTypes)
        if (t.type == type)
            return QLatin1String(t.name);
    return QString();
}

QByteArray write(const Message& message)
{
    QJsonObject doc;
    // In a group message the sender's name, when known, takes the place of "from".
    if (!message.from.isEmpty())
        doc.insert(QStringLiteral("from"), message.isGroup() && !message.groupSenderName.isEmpty()
                                               ? message.groupSenderName
                                               : message.from);
    if (!message.to.isEmpty())
        doc.insert(QStringLiteral("to"), message.to);
    QJsonArray bodies;
    for (const MessageBody& b : message.messageBodies)
        bodies.append(bodyObject(b));
    // Written even when the array is empty, although read() rejects such a document.
    doc.insert(QStringLiteral("bodies"), bodies);
    if (!message.ext.isEmpty())
        doc.insert(QStringLiteral("ext"), QJsonObject::fromVariantMap(message.ext));
    return QJsonDocument(doc).toJson(QJsonDocument::Compact);
}

// Returns nothing for malformed JSON, for a top level that is not an object and when no body is
// usable.
std::optional<Parsed> read(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument d = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !d.isObject())
        return std::nullopt;
    const QJsonObject o = d.object();
    Parsed p;
    p.from = text(o, "from").trimmed();
    p.to = text(o, "to").trimmed();
    // Usable bodies keep their order: of three bodies with an unknown type in the middle, the
    // first and third remain.
    for (const QJsonValue& v : o.value(QStringLiteral("bodies")).toArray())
        if (v.isObject())
            if (auto b = bodyFrom(v.toObject()))
                p.bodies.append(*b);
    // A document without one body that can be shown is no message.
    if (p.bodies.isEmpty())
        return std::nullopt;
    const QJsonValue ext = o.value(QStringLiteral("ext"));
    // hasExt tells an empty "ext" object from a missing one, which the map alone cannot. An "ext"
    // of another kind counts as missing.
    if (ext.isObject()) {
        p.ext = ext.toObject().toVariantMap();
        p.hasExt = true;
    }
    return p;
}

} // namespace document
} // namespace platform::im

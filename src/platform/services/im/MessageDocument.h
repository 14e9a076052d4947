#pragma once

#include "platform/services/im/ImMessage.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform::im {

//! The addresses of the service: a user is "<key>_<name>@<chat domain>", a
//! group "<key>_<id>@<group domain>", a group member "<group>/<nickname>".
//! Names and ids are lower-cased.
struct Addressing {
    QString appKey;
    QString chatDomain;
    QString groupDomain;

    QString userJid(const QString& username) const;
    QString groupJid(const QString& groupId) const;
    //! The user name or group id of an address (bare or full); null when the
    //! address is not one of this service's.
    QString nameOf(const QString& jid) const;
    bool isGroupJid(const QString& jid) const;
    //! The part after the slash of a full address; null when there is none.
    static QString resourceOf(const QString& jid);
};

//! The message document that travels in a chat stanza's body: a compact JSON
//! object with "from", "to", "bodies" and "ext".
namespace document {

QByteArray write(const Message& message);

//! What a received document holds.
struct Parsed {
    QString from;
    QString to;
    QList<MessageBody> bodies;
    QVariantMap ext;
    bool hasExt = false;
};
//! Null when the text is no JSON object or holds no body that can be read.
//! Bodies of unknown types, text bodies without a text and locations off the
//! globe are left out; numbers are bounded (sizes 0 to 20000, lengths and
//! durations 0 and up to a bound, anything unreadable 0).
std::optional<Parsed> read(const QByteArray& json);

QString typeName(MessageBodyType type);

} // namespace document
} // namespace platform::im

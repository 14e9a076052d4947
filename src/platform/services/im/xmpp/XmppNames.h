#pragma once

// Namespaces and small readers the XMPP client shares between its files.

#include "platform/services/im/ImTypes.h"
#include "platform/services/im/xmpp/XmppConnection.h"

#include <QDateTime>

namespace platform::im::xmpp::ns {

inline constexpr const char* kReceipts = "urn:xmpp:receipts";
inline constexpr const char* kDelay = "urn:xmpp:delay";
inline constexpr const char* kRoster = "jabber:iq:roster";
inline constexpr const char* kRegister = "jabber:iq:register";
inline constexpr const char* kPrivate = "jabber:iq:private";
inline constexpr const char* kBlocking = "urn:xmpp:blocking";
inline constexpr const char* kMam = "urn:xmpp:mam:2";
inline constexpr const char* kForward = "urn:xmpp:forward:0";
inline constexpr const char* kHints = "urn:xmpp:hints";
inline constexpr const char* kStanzaId = "urn:xmpp:sid:0";
inline constexpr const char* kData = "jabber:x:data";
inline constexpr const char* kRsm = "http://jabber.org/protocol/rsm";
inline constexpr const char* kStanzas = "urn:ietf:params:xml:ns:xmpp-stanzas";
inline constexpr const char* kPush = "urn:schoolhome:push";
inline constexpr const char* kPing = "urn:xmpp:ping";

//! The condition element of a stanza's error; null when there is none.
inline QString errorCondition(const Stanza& stanza)
{
    const Stanza error = stanza.child("error");
    for (Stanza c = error.firstChild(); !c.isNull(); c = c.next())
        if (c.ns() == QLatin1String(kStanzas) && c.name() != QLatin1String("text"))
            return c.name();
    return QString();
}

//! The error of a request that went with the connection (its answer is a
//! null stanza): the one of an unreachable server.
inline Error connectionEnded()
{
    return Error{ErrorCode::ServerNotReachable, QStringLiteral("the connection ended")};
}

//! Milliseconds since 1970 of a delay stamp; 0 when it is none.
inline qint64 stampToMs(const QString& stamp)
{
    QDateTime t = QDateTime::fromString(stamp, Qt::ISODateWithMs);
    if (!t.isValid())
        t = QDateTime::fromString(stamp, Qt::ISODate);
    return t.isValid() ? t.toMSecsSinceEpoch() : 0;
}

} // namespace platform::im::xmpp::ns

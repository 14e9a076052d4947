#pragma once

// What the managers of the XMPP client (messages, groups, attachments) ask of the
// client: the session, the connection, requests with their answers and the
// listeners. The client implements ClientCore and hands it to each manager,
// which holds it for its whole life.

#include "platform/core/RunLoop.h"
#include "platform/services/im/ImDelegate.h"
#include "platform/services/im/MessageDocument.h"
#include "platform/services/im/xmpp/XmppConnection.h"

#include <QString>

#include <functional>

namespace platform::im::xmpp {

class ImStore;

//! Where the service is: host and port of the XMPP server, the domains of
//! its addresses and the waits of sending. Read from the service settings
//! ("im.host", "im.port", "im.chatDomain", "im.groupDomain",
//! "im.connectWait", "im.ackWait", "im.loginTimeout", "im.requestTimeout").
struct ServerConfig {
    QString host = QStringLiteral("127.0.0.1");
    int port = 5222;
    QString chatDomain = QStringLiteral("im.schoolhome.test");
    QString groupDomain = QStringLiteral("groups.im.schoolhome.test");
    double connectWait = 60;   //!< how long a send waits for the connection
    double ackWait = 120;      //!< how long a send waits for the server's acknowledgement
    double loginTimeout = 30;  //!< how long a login or registration may take
    double requestTimeout = 30; //!< how long a request that waits for its answer may go unanswered
    QString uploadDomain;      //!< the HTTP upload service; "upload." and the chat domain when empty
    QString upload() const { return uploadDomain.isEmpty() ? QStringLiteral("upload.") + chatDomain : uploadDomain; }
    static ServerConfig fromSettings();
};

//! The client as its managers see it. Everything runs on the UI thread.
class ClientCore {
public:
    //! The logged-in account (also while reconnecting); empty when nobody is.
    virtual QString account() const = 0;
    //! Whether the connection is up and the user available on it.
    virtual bool online() const = 0;
    virtual const Addressing& addresses() const = 0;
    virtual const ServerConfig& server() const = 0;
    //! A new stanza of the current connection.
    virtual Stanza newStanza(const char* name) const = 0;
    //! A new stanza id of the current connection.
    virtual QString newStanzaId() const = 0;
    //! Sends on the current connection.
    virtual void send(const Stanza& stanza) = 0;
    //! Writes out now what waits on the current connection.
    virtual void flush() = 0;
    //! Whether there is a connection (up or not) to make stanzas of.
    virtual bool hasConnection() const = 0;
    //! A new request (an iq of `type`, to `to` or the own server).
    virtual Stanza newIq(const char* type, const QString& to = QString()) const = 0;
    //! Sends a request; `onReply` runs once with the server's answer, or with
    //! a null stanza, on the main queue, when the request goes with the
    //! connection (it ends, the user logs off, or there is none to send on).
    //! With a `timeout` (seconds), an answer that has not come by then is an
    //! error reply of the condition remote-server-timeout, and a later answer
    //! is dropped.
    virtual void sendIq(Stanza iq, std::function<void(const Stanza& reply)> onReply, double timeout = 0) = 0;
    //! Tells the listeners, from the main queue.
    virtual void notify(std::function<void(Delegate*)> call) = 0;
    //! Runs `task` at the next turn of the main queue (dropped with the client).
    virtual void soon(Task task) = 0;
    //! Saves the account's private storage (push options, remembered and
    //! ignored groups) on the server.
    virtual void savePrivateStorage() = 0;
    //! The number of the current connection: what an earlier one started
    //! finds another number when its answer comes.
    virtual int connectionEpoch() const = 0;
    //! The client's own folder (accounts' stores and files below it).
    virtual QString folder() const = 0;
    //! The logged-in account's store (open while somebody is logged in).
    virtual ImStore& store() = 0;

protected:
    ~ClientCore() = default;
};

} // namespace platform::im::xmpp

// Voice-call signalling of the XMPP client.
#include "platform/services/im/xmpp/XmppClient.h"
#include "platform/services/im/xmpp/XmppNames.h"

namespace platform::im::xmpp {

namespace {

// Every call signal sent or read here is a child of a message in this namespace. onCallMessage()
// recognises signals by it alone, whatever else the message carries.
constexpr const char* kNsJingleMessage = "urn:xmpp:jingle-message:0";

} // namespace

// Signalling only (Jingle message initiation): who calls whom, answer and
// end; no audio travels.

void XmppClient::setCallStatus(const QString& sessionId, int status, int reason)
{
    auto it = calls_.find(sessionId);
    // An id that is no longer in calls_ changes nothing, so a call that ended is not reported as
    // ended a second time.
    if (it == calls_.end())
        return;
    it->status = status;
    // The copy is taken after the status is set and before the entry may be erased. The listeners
    // run later, when the entry may be gone, and still see the new status in it.
    const CallSession session = *it;
    if (status == CallStatus::Disconnected)
        calls_.erase(it);
    notify([session, status, reason](Delegate* d) { d->callSessionStatusChanged(session, status, reason, std::nullopt); });
}

std::optional<CallSession> XmppClient::makeVoiceCall(const QString& username)
{
    // A user alone is not enough: during a reconnect user_ is still set while connected_ is false,
    // and the proposal could not go out.
    if (user_.isEmpty() || !connected_ || username.trimmed().isEmpty())
        return std::nullopt;
    CallSession call;
    call.sessionId = connection_->newId();
    // onCallMessage() compares this name with the sender's exactly, case included, so it is
    // brought to one form here.
    call.remoteUsername = username.trimmed().toLower();
    call.status = CallStatus::Connecting;
    calls_.insert(call.sessionId, call);
    Stanza m = connection_->newStanza("message");
    m.setAttr("to", addressing_.userJid(call.remoteUsername)).setAttr("type", QStringLiteral("chat"));
    Stanza propose = m.addChild("propose", kNsJingleMessage);
    propose.setAttr("id", call.sessionId);
    propose.addChild("description", "urn:xmpp:jingle:apps:rtp:1").setAttr("media", QStringLiteral("audio"));
    m.addChild("store", ns::kHints);
    connection_->send(m);
    notify([call](Delegate* d) { d->callSessionStatusChanged(call, CallStatus::Connecting, CallReason::Null, std::nullopt); });
    return call;
}

OptionalError XmppClient::acceptCallSession(const QString& sessionId)
{
    if (user_.isEmpty())
        return notLoggedIn();
    auto it = calls_.find(sessionId);
    // An outgoing call cannot be accepted from this side; it gets the same error as an unknown id.
    if (it == calls_.end() || !it->isIncoming)
        return Error{ErrorCode::UserNotFound, QStringLiteral("no such call")};
    Stanza m = connection_->newStanza("message");
    m.setAttr("to", addressing_.userJid(it->remoteUsername));
    m.addChild("proceed", kNsJingleMessage).setAttr("id", sessionId);
    connection_->send(m);
    setCallStatus(sessionId, CallStatus::Accepted, CallReason::Null);
    return std::nullopt;
}

OptionalError XmppClient::endCallSession(const QString& sessionId, int reason)
{
    if (user_.isEmpty())
        return notLoggedIn();
    auto it = calls_.find(sessionId);
    if (it == calls_.end())
        return Error{ErrorCode::UserNotFound, QStringLiteral("no such call")};
    // Before it connects the caller takes the call back and the callee refuses it.
    const char* kind = it->status == CallStatus::Accepted ? "finish" : it->isIncoming ? "reject" : "retract";
    Stanza m = connection_->newStanza("message");
    m.setAttr("to", addressing_.userJid(it->remoteUsername));
    Stanza end = m.addChild(kind, kNsJingleMessage);
    end.setAttr("id", sessionId);
    // The reason travels as a decimal number, the form onCallMessage() reads back on the other
    // side: 2 goes out as the text "2".
    end.addChild("reason").setText(QString::number(reason));
    connection_->send(m);
    // This comes last because it erases the entry `it` points to, whose name and status the stanza
    // above needed.
    setCallStatus(sessionId, CallStatus::Disconnected, reason);
    return std::nullopt;
}

// Returns true for any message with a call signal, even one it cannot use, so that onStanza() does
// not pass it on as a chat message.
bool XmppClient::onCallMessage(const Stanza& stanza)
{
    Stanza signal;
    for (Stanza c = stanza.firstChild(); !c.isNull(); c = c.next())
        if (c.ns() == QLatin1String(kNsJingleMessage)) {
            signal = c;
            break;
        }
    if (signal.isNull())
        return false;
    const QString peer = addressing_.nameOf(stanza.attr("from"));
    const QString id = signal.attr("id");
    const QString kind = signal.name();
    if (peer.isEmpty() || id.isEmpty())
        return true;
    if (kind == QLatin1String("propose")) {
        // A proposal repeated for a known id is dropped, or it would put a call already accepted
        // back to ringing.
        if (calls_.contains(id) || stanza.child("delay", ns::kDelay).hasAttr("stamp"))
            return true; // a call offered while the user was away is over
        CallSession call;
        call.sessionId = id;
        call.remoteUsername = peer;
        call.isIncoming = true;
        call.status = CallStatus::Ringing;
        calls_.insert(id, call);
        notify([call](Delegate* d) { d->callSessionStatusChanged(call, CallStatus::Ringing, CallReason::Null, std::nullopt); });
        return true;
    }
    auto it = calls_.find(id);
    if (it == calls_.end() || it->remoteUsername != peer)
        return true; // only the call's own partner may change it
    if (kind == QLatin1String("proceed") || kind == QLatin1String("accept")) {
        setCallStatus(id, CallStatus::Accepted, CallReason::Null);
    } else if (kind == QLatin1String("reject") || kind == QLatin1String("retract") || kind == QLatin1String("finish")) {
        bool ok = false;
        int reason = signal.child("reason").text().toInt(&ok);
        // A missing, empty or non-numeric reason falls back on the signal's kind: "reject" gives
        // Reject, while "retract" and "finish" give Hangup.
        if (!ok)
            reason = kind == QLatin1String("reject") ? CallReason::Reject : CallReason::Hangup;
        setCallStatus(id, CallStatus::Disconnected, reason);
    }
    return true;
}

} // namespace platform::im::xmpp

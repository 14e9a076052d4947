// Friends and blocking of the XMPP client.
#include "platform/services/im/xmpp/XmppClient.h"
#include "platform/services/im/xmpp/XmppNames.h"

#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"


#include <algorithm>

namespace platform::im::xmpp {

// ---- Friends --------------------------------------------------------------

void XmppClient::requestRoster(std::function<void(const OptionalError&)> done)
{
    // Fetches the whole roster and rebuilds buddies_ from it. No timeout is passed, so the reply
    // is the server's answer or a null stanza when the connection goes.
    Stanza iq = newIq("get");
    iq.addChild("query", ns::kRoster);
    sendIq(iq, [this, done](const Stanza& reply) {
        OptionalError error;
        if (reply.isNull()) {
            error = ns::connectionEnded();
        } else if (reply.attr("type") != QLatin1String("result")) {
            error = Error{ErrorCode::ServerTimeout, QStringLiteral("the buddy list could not be fetched")};
        } else {
            // Cleared only once a result is here, so a failed fetch leaves the earlier list in
            // place.
            buddies_.clear();
            const Stanza query = reply.child("query", ns::kRoster);
            // The items are applied with push false: listeners hear of the list as a whole, not
            // once per item.
            for (Stanza item = query.firstChild(); !item.isNull(); item = item.next())
                if (item.name() == QLatin1String("item"))
                    applyRosterItem(item, false);
        }
        if (done)
            done(error);
        // The list is copied into the call because notify runs it later, when buddies_ may have
        // changed.
        if (!error && autoFetchBuddyList_)
            notify([list = buddies_](Delegate* d) { d->didFetchedBuddyList(list, std::nullopt); });
    });
}

void XmppClient::applyRosterItem(const Stanza& item, bool push)
{
    // Applies one roster entry, from a full fetch or from a server push. An address that yields no
    // name is skipped.
    const QString name = addressing_.nameOf(item.attr("jid"));
    if (name.isEmpty())
        return;
    const QString subscription = item.attr("subscription");
    auto it = std::find_if(buddies_.begin(), buddies_.end(), [&](const Buddy& b) { return b.username == name; });
    if (subscription == QLatin1String("remove")) {
        if (it != buddies_.end())
            buddies_.erase(it);
        // Told for a push even if the name was already gone, as after removeBuddy, which erases
        // the entry before the server's push arrives.
        if (push)
            notify([list = buddies_](Delegate* d) { d->didUpdateBuddyList(list, true, false); });
        return;
    }
    Buddy b;
    b.username = name;
    // The value is a sum: 1 when the user is subscribed to the other, 2 when the other is
    // subscribed to the user. So "both" is 3, and "none" or a missing attribute is 0.
    b.followState = subscription == QLatin1String("both") ? 3
                    : subscription == QLatin1String("to") ? 1
                    : subscription == QLatin1String("from") ? 2
                                                           : 0;
    // Set while the user's own request is unanswered. After addBuddy the server's entry has
    // subscription "none" and ask "subscribe", giving state 0 and pending; an approval turns it
    // into "to", state 1 and not pending.
    b.isPendingApproval = item.attr("ask") == QLatin1String("subscribe");
    // Must be worked out before the append, which can invalidate the iterator.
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
    // When offline the completion gets an empty list and an error, and the listeners are not told.
    // The error separates nobody logged in from a session that is merely down.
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
        // After a failed fetch this is still the earlier list, handed out together with the error.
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
    // Goes straight to the connection, which drops stanzas while it is down, so the public methods
    // check connected_ before coming here.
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
    // Names are compared in this form throughout, so " Room12 " must become "room12" before it is
    // checked against user_ or the lists.
    const QString name = username.trimmed().toLower();
    if (name.isEmpty() || name == user_)
        return Error{ErrorCode::InvalidArgument, QStringLiteral("no such buddy name")};
    if (!connected_)
        return Error{ErrorCode::ServerNotReachable, QStringLiteral("not connected")};
    // Returning no error means only that the request was sent. The other side's answer arrives in
    // onPresence as "subscribed" or "unsubscribed".
    sendPresenceTo(name, "subscribe", message);
    return std::nullopt;
}

void XmppClient::asyncAcceptBuddyRequest(const QString& username, ErrorCompletion completion)
{
    // Each outcome goes through this helper, so the completion is handed to deferred_ and not
    // called from within this method; an empty completion is allowed.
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
    // Marks the "subscribed" that will answer the asking back, so that onPresence does not
    // announce it as a new acceptance.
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
        // States 2 and 3 mean the other is subscribed to the user, so the approval was recorded.
        // Without a request the entry is missing or, after the asking back, at state 0 with a
        // pending ask, and the call ends with UserNotFound.
        if (it == buddies_.end() || (it->followState != 2 && it->followState != 3)) {
            log(QStringLiteral("im: the server took no approval of %1").arg(name));
            askedBack_.remove(name); // no request: an answer to that asking is an acceptance
            answer(Error{ErrorCode::UserNotFound, QStringLiteral("no request of that user to accept")});
            return;
        }
        // The request is settled, so its message is no longer needed. Listeners and the caller's
        // completion are told separately.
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
    // In XMPP this same presence also cancels an approval given earlier, so calling this for
    // somebody already accepted takes that approval back. Nothing here checks that a request
    // exists.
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
    // Without removeFromRemote only the local entry goes; the server keeps the buddy, and the next
    // full fetch brings it back.
    if (removeFromRemote) {
        if (!connected_)
            return Error{ErrorCode::ServerNotReachable, QStringLiteral("not connected")};
        Stanza iq = newIq("set");
        Stanza item = iq.addChild("query", ns::kRoster).addChild("item");
        item.setAttr("jid", addressing_.userJid(name)).setAttr("subscription", QStringLiteral("remove"));
        // The answer is not looked at: the local entry is erased below without waiting for the
        // server.
        sendIq(iq, {});
    }
    // The iterator comes from the search above, so nothing in between may add or remove buddies.
    buddies_.erase(it);
    return std::nullopt;
}

void XmppClient::onPresence(const Stanza& stanza)
{
    // A plain presence has no type and matches none of the branches below, so it changes nothing;
    // only the subscription types are handled.
    const QString type = stanza.attr("type");
    const QString name = addressing_.nameOf(stanza.attr("from"));
    if (name.isEmpty() || name == user_ || addressing_.isGroupJid(stanza.attr("from")))
        return;
    auto buddy = std::find_if(buddies_.begin(), buddies_.end(), [&](const Buddy& b) { return b.username == name; });
    if (type == QLatin1String("subscribe")) {
        // The other side's half of a request the user made: approve it.
        if (buddy != buddies_.end() && (buddy->followState == 1 || buddy->followState == 3 || buddy->isPendingApproval)) {
            // Example: the user added somebody, whose entry is pending. When that side asks back,
            // the approval goes out here and the listeners see no new request.
            sendPresenceTo(name, "subscribed");
            return;
        }
        const QString message = stanza.child("status").text();
        // Kept by name until the request is accepted or rejected; a repeated request replaces the
        // message. It is empty when the stanza has no status.
        requestMessages_.insert(name, message);
        notify([name, message](Delegate* d) { d->didReceiveBuddyRequest(name, message); });
    } else if (type == QLatin1String("subscribed")) {
        // The requester's client approving the user's asking back ends the
        // acceptance the user made; it tells nothing new.
        if (askedBack_.remove(name))
            return;
        // Reached only when no mark from asyncAcceptBuddyRequest was found. The mark is removed
        // when it is used, so it silences one answer and not later ones.
        notify([name](Delegate* d) { d->didAcceptedByBuddy(name); });
    } else if (type == QLatin1String("unsubscribed")) {
        // Separates a refusal from the end of a friendship. Pending at state 0 or 2 means the
        // request was turned down; state 1 or 3 means an approval was withdrawn. For a name not in
        // the list nothing is told.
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
        // A null reply has an empty type, so an ended connection returns here as well, with the
        // lists unchanged.
        if (reply.attr("type") != QLatin1String("result"))
            return;
        blocked_.clear();
        groups_.clearBlocks();
        applyBlockItems(reply.child("blocklist", ns::kBlocking), true);
        // Needed even after applyBlockItems, which tells nothing about users when the server's
        // list holds none.
        notify([list = blocked_](Delegate* d) { d->didUpdateBlockedList(list); });
    });
}

void XmppClient::applyBlockItems(const Stanza& parent, bool blocked)
{
    // An unblock without items lifts each block. The test for blocked matters: an empty block list
    // from requestBlockList must not be read that way.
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
        // Users and groups share the server's one list. Group names are collected here and given
        // to groups_ in a single call after the loop.
        if (addressing_.isGroupJid(jid)) {
            groupIds << name;
        } else {
            // Set for each user item, even one that leaves blocked_ as it was, so listeners may be
            // told of an unchanged list.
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
    // Checked before the connection, so a name already blocked gives AlreadyDone while offline
    // too.
    if (blocked_.contains(name))
        return Error{ErrorCode::AlreadyDone, QStringLiteral("already blocked")};
    if (!connected_)
        return Error{ErrorCode::ServerNotReachable, QStringLiteral("not connected")};
    Stanza iq = newIq("set");
    iq.addChild("block", ns::kBlocking).addChild("item").setAttr("jid", addressing_.userJid(name));
    // blocked_ is not changed here and the answer is not looked at, so no error means only that
    // the request was sent.
    sendIq(iq, {});
    return std::nullopt;
}

OptionalError XmppClient::unblockBuddy(const QString& username)
{
    if (user_.isEmpty())
        return notLoggedIn();
    const QString name = username.trimmed().toLower();
    // An empty name ends here as well, because applyBlockItems does not put empty names in the
    // list.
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
        // A null reply means the connection went before the answer; otherwise the server's error
        // condition goes into the text.
        const Error error = reply.isNull() ? ns::connectionEnded()
                                           : Error{500, QStringLiteral("unblocking was refused (%1)").arg(ns::errorCondition(reply))};
        notify([name, error](Delegate* d) { d->didFailToUnblockBuddy(name, error); });
    });
    return std::nullopt;
}

} // namespace platform::im::xmpp

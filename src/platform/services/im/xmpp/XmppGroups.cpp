// Groups (multi-user chat rooms) and voice-call signalling of the XMPP client.
#include "platform/services/im/xmpp/XmppClient.h"
#include "platform/services/im/xmpp/XmppNames.h"

#include "platform/core/Log.h"
#include "platform/core/ResetRegistry.h"
#include "platform/core/RunLoop.h"

#include <QRandomGenerator>

namespace platform::im::xmpp {

namespace {

constexpr const char* kNsMuc = "http://jabber.org/protocol/muc";
constexpr const char* kNsMucUser = "http://jabber.org/protocol/muc#user";
constexpr const char* kNsMucAdmin = "http://jabber.org/protocol/muc#admin";
constexpr const char* kNsMucOwner = "http://jabber.org/protocol/muc#owner";
constexpr const char* kNsDiscoItems = "http://jabber.org/protocol/disco#items";
constexpr const char* kNsGroup = "urn:schoolhome:group";
constexpr const char* kNsJingleMessage = "urn:xmpp:jingle-message:0";
//! The error of a room that was destroyed (the server keeps its place).
constexpr int kGroupGone = 410;

Error groupError(const Stanza& reply)
{
    if (reply.isNull())
        return ns::connectionEnded();
    const QString condition = ns::errorCondition(reply);
    if (condition == QLatin1String("item-not-found"))
        return Error{ErrorCode::UserNotFound, QStringLiteral("no such group")};
    if (condition == QLatin1String("gone"))
        return Error{kGroupGone, QStringLiteral("the group was dissolved")};
    if (condition == QLatin1String("remote-server-timeout"))
        return Error{ErrorCode::ServerTimeout, QStringLiteral("the chat server did not answer")};
    if (condition == QLatin1String("forbidden") || condition == QLatin1String("registration-required")
        || condition == QLatin1String("not-allowed") || condition == QLatin1String("not-acceptable"))
        return Error{406, QStringLiteral("not allowed in the group (%1)").arg(condition)};
    if (condition == QLatin1String("conflict"))
        return Error{ErrorCode::AlreadyDone, QStringLiteral("already in place")};
    return Error{500, QStringLiteral("the group request failed (%1)").arg(condition)};
}

bool hasStatus(const Stanza& x, const char* code)
{
    for (Stanza c = x.firstChild(); !c.isNull(); c = c.next())
        if (c.name() == QLatin1String("status") && c.attr("code") == QLatin1String(code))
            return true;
    return false;
}

std::function<QString()>& groupIdSource()
{
    static std::function<QString()> source;
    return source;
}

const platform::RegisteredReset resetGroupIds(platform::ResetStage::Services, "XMPP group ids",
                                              [] { groupIdSource() = nullptr; });

QString newGroupId()
{
    if (groupIdSource())
        return groupIdSource()();
    return QStringLiteral("g%1%2")
        .arg(QString::number(quint64(Clock::nowMs()), 16))
        .arg(QRandomGenerator::global()->generate() & 0xffff, 4, 16, QLatin1Char('0'));
}

Stanza field(Stanza& form, const char* var, const QString& value)
{
    Stanza f = form.addChild("field");
    f.setAttr("var", QLatin1String(var));
    f.addChild("value").setText(value);
    return f;
}

} // namespace

QList<Group> XmppClient::groupList() const
{
    QList<Group> out;
    out.reserve(groupState_.groups.size());
    for (const Group& g : groupState_.groups)
        out << stamped(g);
    return out;
}

Group XmppClient::stamped(Group group) const
{
    group.isBlocked = groupState_.blocked.contains(group.groupId);
    group.isPushNotificationEnabled = !ignoredGroups_.contains(group.groupId);
    return group;
}

void XmppClient::answerGroup(GroupCompletion completion, const Group& group, const OptionalError& error)
{
    if (completion)
        deferred_.soon([completion, group = stamped(group), error] { completion(group, error); });
}

OptionalError XmppClient::groupCheck(const QString& groupId) const
{
    if (user_.isEmpty())
        return notLoggedIn();
    if (groupId.trimmed().isEmpty())
        return Error{ErrorCode::InvalidArgument, QStringLiteral("no group id")};
    if (!connected_)
        return Error{ErrorCode::ServerNotReachable, QStringLiteral("not connected")};
    return std::nullopt;
}

void XmppClient::rememberGroup(const Group& group)
{
    groupState_.groups.insert(group.groupId, group);
    if (!groupState_.remembered.contains(group.groupId)) {
        groupState_.remembered << group.groupId;
        savePrivateStorage();
    }
    notify([list = groupList()](Delegate* d) { d->didUpdateGroupList(list, std::nullopt); });
}

void XmppClient::forgetGroup(const QString& groupId, GroupLeaveReason reason, bool tell)
{
    Group group = groupState_.groups.take(groupId);
    group.groupId = groupId;
    if (groupState_.remembered.removeAll(groupId) > 0)
        savePrivateStorage();
    // A group the user is out of keeps no place on the block list.
    if (groupState_.blocked.remove(groupId) && connected_) {
        Stanza iq = newIq("set");
        iq.addChild("unblock", ns::kBlocking).addChild("item").setAttr("jid", addressing_.groupJid(groupId));
        sendIq(iq, {});
    }
    if (tell)
        notify([group, reason](Delegate* d) { d->groupDidLeave(group, reason, std::nullopt); });
    notify([list = groupList()](Delegate* d) { d->didUpdateGroupList(list, std::nullopt); });
}

void XmppClient::enterGroup(const QString& groupId, std::function<void(const OptionalError&)> done)
{
    const QString room = addressing_.groupJid(groupId);
    Stanza p = connection_->newStanza("presence");
    p.setAttr("to", room + QLatin1Char('/') + user_);
    // The store keeps the history: the room sends none on entry.
    p.addChild("x", kNsMuc).addChild("history").setAttr("maxstanzas", QStringLiteral("0"));
    if (done)
        groupState_.pendingEnter.insert(groupId, std::move(done));
    connection_->send(p);
}

void XmppClient::enterRememberedGroups()
{
    // The block list came before the remembered groups (the server answers
    // in order): a blocked room is not entered, only asked whether the user
    // is still in it.
    const auto outOfGroup = [](const OptionalError& error) {
        return error && (error->errorCode == ErrorCode::UserNotFound || error->errorCode == 406);
    };
    for (const QString& id : groupState_.remembered) {
        if (groupState_.blocked.contains(id)) {
            if (!groupState_.groups.contains(id))
                groupState_.groups.insert(id, Group::withId(id));
            asyncFetchGroupInfo(id, [this, id, outOfGroup](const Group&, const OptionalError& error) {
                if (outOfGroup(error))
                    forgetGroup(id, GroupLeaveReason::BeRemoved, true);
                else
                    notify([list = groupList()](Delegate* d) { d->didUpdateGroupList(list, std::nullopt); });
            });
            continue;
        }
        enterGroup(id, [this, id](const OptionalError& error) {
            // Dissolved while the user was away: the room's destroy was not heard.
            if (error && error->errorCode == kGroupGone) {
                forgetGroup(id, GroupLeaveReason::Destroyed, true);
                return;
            }
            if (error && (error->errorCode == ErrorCode::UserNotFound || error->errorCode == 406)) {
                forgetGroup(id, GroupLeaveReason::BeRemoved, true);
                return;
            }
            if (error)
                return;
            if (!groupState_.groups.contains(id))
                groupState_.groups.insert(id, Group::withId(id));
            asyncFetchGroupInfo(id, [this](const Group&, const OptionalError&) {
                notify([list = groupList()](Delegate* d) { d->didUpdateGroupList(list, std::nullopt); });
            });
        });
    }
}

void XmppClient::onGroupPresence(const Stanza& stanza)
{
    const QString from = stanza.attr("from");
    const QString groupId = addressing_.nameOf(from);
    const QString nick = Addressing::resourceOf(from);
    const QString type = stanza.attr("type");
    const Stanza x = stanza.child("x", kNsMucUser);
    if (groupId.isEmpty())
        return;
    if (type == QLatin1String("error")) {
        if (auto done = groupState_.pendingEnter.take(groupId))
            done(groupError(stanza));
        return;
    }
    const bool self = nick.compare(user_, Qt::CaseInsensitive) == 0 || hasStatus(x, "110");
    if (!self) {
        // Another member came or went: keep the occupant list fresh.
        auto it = groupState_.groups.find(groupId);
        if (it != groupState_.groups.end() && !nick.isEmpty()) {
            if (type == QLatin1String("unavailable") && !x.child("item").attr("affiliation").startsWith(QLatin1String("member"))
                && x.child("item").attr("affiliation") != QLatin1String("owner")
                && x.child("item").attr("affiliation") != QLatin1String("admin"))
                it->occupants.removeAll(nick.toLower());
            else if (type != QLatin1String("unavailable") && !it->occupants.contains(nick.toLower()))
                it->occupants << nick.toLower();
        }
        return;
    }
    if (type == QLatin1String("unavailable")) {
        if (groupState_.leaving.remove(groupId))
            return;
        if (!x.child("destroy").isNull())
            forgetGroup(groupId, GroupLeaveReason::Destroyed, true);
        else if (hasStatus(x, "307") || hasStatus(x, "321") || hasStatus(x, "301"))
            forgetGroup(groupId, GroupLeaveReason::BeRemoved, true);
        return;
    }
    if (auto done = groupState_.pendingEnter.take(groupId))
        done(std::nullopt);
}

void XmppClient::asyncCreateGroup(const QString& subject, const QString& description, const QStringList& invitees,
                                  const QString& welcomeMessage, GroupStyle style, GroupCompletion completion)
{
    if (OptionalError error = groupCheck(QStringLiteral("new"))) {
        answerGroup(completion, Group(), error);
        return;
    }
    Group group;
    group.groupId = newGroupId();
    group.groupSubject = subject;
    group.groupDescription = description;
    group.owner = user_;
    group.groupStyle = style;
    group.isPublic = style == GroupStyle::PublicJoinNeedApproval || style == GroupStyle::PublicOpenJoin;
    enterGroup(group.groupId, [this, group, invitees, welcomeMessage, completion](const OptionalError& error) mutable {
        if (error) {
            answerGroup(completion, group, error);
            return;
        }
        // The room's rules follow the style: the server enforces who joins.
        Stanza iq = newIq("set", addressing_.groupJid(group.groupId));
        Stanza form = iq.addChild("query", kNsMucOwner).addChild("x", ns::kData);
        form.setAttr("type", QStringLiteral("submit"));
        Stanza type = field(form, "FORM_TYPE", QStringLiteral("http://jabber.org/protocol/muc#roomconfig"));
        type.setAttr("type", QStringLiteral("hidden"));
        field(form, "muc#roomconfig_roomname", group.groupSubject);
        field(form, "muc#roomconfig_roomdesc", group.groupDescription);
        field(form, "muc#roomconfig_persistentroom", QStringLiteral("1"));
        field(form, "muc#roomconfig_publicroom", group.isPublic ? QStringLiteral("1") : QStringLiteral("0"));
        field(form, "muc#roomconfig_membersonly",
              group.groupStyle == GroupStyle::PublicOpenJoin ? QStringLiteral("0") : QStringLiteral("1"));
        field(form, "muc#roomconfig_allowinvites",
              group.groupStyle == GroupStyle::PrivateMemberCanInvite ? QStringLiteral("1") : QStringLiteral("0"));
        field(form, "muc#roomconfig_whois", QStringLiteral("anyone"));
        field(form, "muc#roomconfig_changesubject", QStringLiteral("0"));
        sendIq(iq, [this, group, invitees, welcomeMessage, completion](const Stanza& reply) mutable {
            if (reply.attr("type") != QLatin1String("result")) {
                answerGroup(completion, group, groupError(reply));
                return;
            }
            group.occupants = {user_};
            rememberGroup(group);
            QStringList names;
            for (const QString& n : invitees)
                if (!n.trimmed().isEmpty() && n.trimmed().toLower() != user_)
                    names << n.trimmed().toLower();
            if (names.isEmpty()) {
                answerGroup(completion, group, std::nullopt);
                return;
            }
            setAffiliations(group.groupId, names, "member", [this, group, names, welcomeMessage, completion](const OptionalError& e) mutable {
                if (!e) {
                    for (const QString& n : names)
                        invite(group.groupId, n, welcomeMessage);
                    group.members = names;
                    group.occupants << names;
                    groupState_.groups.insert(group.groupId, group);
                }
                answerGroup(completion, group, e);
            });
        });
    });
}

void XmppClient::setAffiliations(const QString& groupId, const QStringList& users, const char* affiliation,
                                 std::function<void(const OptionalError&)> done)
{
    Stanza iq = newIq("set", addressing_.groupJid(groupId));
    Stanza query = iq.addChild("query", kNsMucAdmin);
    for (const QString& u : users)
        query.addChild("item").setAttr("jid", addressing_.userJid(u)).setAttr("affiliation", QLatin1String(affiliation));
    sendIq(iq, [done](const Stanza& reply) {
        if (done)
            done(reply.attr("type") == QLatin1String("result") ? OptionalError() : OptionalError(groupError(reply)));
    });
}

void XmppClient::invite(const QString& groupId, const QString& user, const QString& reason)
{
    Stanza m = connection_->newStanza("message");
    m.setAttr("to", addressing_.groupJid(groupId));
    Stanza inv = m.addChild("x", kNsMucUser).addChild("invite");
    inv.setAttr("to", addressing_.userJid(user));
    if (!reason.isEmpty())
        inv.addChild("reason").setText(reason);
    connection_->send(m);
}

void XmppClient::asyncFetchGroupInfo(const QString& groupId, GroupCompletion completion)
{
    const QString id = groupId.trimmed().toLower();
    if (OptionalError error = groupCheck(id)) {
        answerGroup(completion, Group::withId(id), error);
        return;
    }
    // Asked of the group service rather than the room: a room on the user's
    // block list answers nothing.
    Stanza iq = newIq("get", config_.groupDomain);
    iq.addChild("query", kNsGroup).setAttr("room", addressing_.groupJid(id).section(QLatin1Char('@'), 0, 0));
    sendIq(iq, [this, id, completion](const Stanza& reply) {
        Group g = groupState_.groups.value(id);
        g.groupId = id;
        if (reply.attr("type") != QLatin1String("result")) {
            const Error e = groupError(reply);
            answerGroup(completion, g, e);
            notify([g, e](Delegate* d) { d->groupDidUpdateInfo(g, e); });
            return;
        }
        const Stanza q = reply.child("query", kNsGroup);
        g.groupSubject = q.attr("name");
        g.groupDescription = q.attr("description");
        g.isPublic = q.attr("public") == QLatin1String("true");
        const bool membersOnly = q.attr("membersonly") == QLatin1String("true");
        const bool invites = q.attr("invites") == QLatin1String("true");
        g.groupStyle = g.isPublic ? (membersOnly ? GroupStyle::PublicJoinNeedApproval : GroupStyle::PublicOpenJoin)
                                  : (invites ? GroupStyle::PrivateMemberCanInvite : GroupStyle::PrivateOnlyOwnerInvite);
        g.members.clear();
        g.bans.clear();
        g.occupants.clear();
        for (Stanza item = q.firstChild(); !item.isNull(); item = item.next()) {
            const QString name = addressing_.nameOf(item.attr("jid"));
            const QString a = item.attr("affiliation");
            if (name.isEmpty())
                continue;
            if (a == QLatin1String("owner"))
                g.owner = name;
            else if (a == QLatin1String("outcast"))
                g.bans << name;
            else
                g.members << name;
        }
        // The chat server lists affiliations in no fixed order: sorted, the
        // member tiles stand in the same places each time the group is opened.
        g.members.sort(Qt::CaseInsensitive);
        g.bans.sort(Qt::CaseInsensitive);
        if (!g.owner.isEmpty())
            g.occupants << g.owner;
        g.occupants << g.members;
        g = stamped(g);
        if (groupState_.groups.contains(id))
            groupState_.groups.insert(id, g);
        answerGroup(completion, g, std::nullopt);
        notify([g](Delegate* d) { d->groupDidUpdateInfo(g, std::nullopt); });
    });
}

void XmppClient::asyncFetchAllPublicGroups(GroupListCompletion completion)
{
    if (OptionalError error = groupCheck(QStringLiteral("all"))) {
        deferred_.soon([completion, error] {
            if (completion)
                completion({}, error);
        });
        return;
    }
    Stanza iq = newIq("get", config_.groupDomain);
    iq.addChild("query", kNsDiscoItems);
    sendIq(iq, [this, completion](const Stanza& reply) {
        QList<Group> groups;
        OptionalError error;
        if (reply.attr("type") != QLatin1String("result"))
            error = groupError(reply);
        const Stanza q = reply.child("query", kNsDiscoItems);
        for (Stanza item = q.firstChild(); !item.isNull(); item = item.next()) {
            const QString id = addressing_.nameOf(item.attr("jid"));
            if (id.isEmpty())
                continue;
            Group g;
            g.groupId = id;
            g.groupSubject = item.attr("name");
            g.isPublic = true;
            groups << g;
        }
        deferred_.soon([completion, groups, error] {
            if (completion)
                completion(groups, error);
        });
    });
}

void XmppClient::asyncFetchMyGroupsList(GroupListCompletion completion)
{
    const OptionalError error = user_.isEmpty() ? notLoggedIn() : OptionalError();
    const QList<Group> groups = groupList();
    deferred_.soon([completion, groups, error] {
        if (completion)
            completion(groups, error);
    });
    if (!error)
        notify([groups](Delegate* d) { d->didUpdateGroupList(groups, std::nullopt); });
}

void XmppClient::asyncAddOccupants(const QStringList& occupants, const QString& groupId, const QString& welcomeMessage,
                                   GroupCompletion completion)
{
    const QString id = groupId.trimmed().toLower();
    if (OptionalError error = groupCheck(id)) {
        answerGroup(completion, Group::withId(id), error);
        return;
    }
    QStringList names;
    for (const QString& n : occupants)
        if (!n.trimmed().isEmpty())
            names << n.trimmed().toLower();
    const Group g = groupState_.groups.value(id, Group::withId(id));
    // Members may invite in a style-1 group: the server makes the invitee a member.
    if (g.groupStyle == GroupStyle::PrivateMemberCanInvite && g.owner != user_) {
        for (const QString& n : names)
            invite(id, n, welcomeMessage);
        answerGroup(completion, g, std::nullopt);
        return;
    }
    setAffiliations(id, names, "member", [this, id, names, welcomeMessage, completion](const OptionalError& e) {
        if (!e)
            for (const QString& n : names)
                invite(id, n, welcomeMessage);
        asyncFetchGroupInfo(id, [this, completion, e](const Group& g, const OptionalError&) { answerGroup(completion, g, e); });
    });
}

void XmppClient::changeAffiliation(const QStringList& occupants, const QString& groupId, const char* affiliation,
                                   GroupCompletion completion)
{
    const QString id = groupId.trimmed().toLower();
    if (OptionalError error = groupCheck(id)) {
        answerGroup(completion, Group::withId(id), error);
        return;
    }
    setAffiliations(id, occupants, affiliation, [this, id, completion](const OptionalError& e) {
        asyncFetchGroupInfo(id, [this, completion, e](const Group& g, const OptionalError&) { answerGroup(completion, g, e); });
    });
}

void XmppClient::asyncRemoveOccupants(const QStringList& occupants, const QString& groupId, GroupCompletion completion)
{
    changeAffiliation(occupants, groupId, "none", std::move(completion));
}

void XmppClient::asyncBlockOccupants(const QStringList& occupants, const QString& groupId, GroupCompletion completion)
{
    changeAffiliation(occupants, groupId, "outcast", std::move(completion));
}

void XmppClient::asyncUnblockOccupants(const QStringList& occupants, const QString& groupId, GroupCompletion completion)
{
    asyncRemoveOccupants(occupants, groupId, std::move(completion));
}

void XmppClient::asyncFetchGroupBans(const QString& groupId, NamesCompletion completion)
{
    asyncFetchGroupInfo(groupId, [completion](const Group& g, const OptionalError& e) {
        if (completion)
            completion(g.bans, e);
    });
}

void XmppClient::asyncDestroyGroup(const QString& groupId, GroupCompletion completion)
{
    const QString id = groupId.trimmed().toLower();
    if (OptionalError error = groupCheck(id)) {
        answerGroup(completion, Group::withId(id), error);
        return;
    }
    Stanza iq = newIq("set", addressing_.groupJid(id));
    iq.addChild("query", kNsMucOwner).addChild("destroy");
    // A room that is no longer there is dissolved: an earlier destroy whose
    // answer was lost did it. An answer that does not come is a time-out.
    sendIq(iq, [this, id, completion](const Stanza& reply) {
        const Group g = groupState_.groups.value(id, Group::withId(id));
        if (reply.attr("type") != QLatin1String("result")) {
            const Error error = groupError(reply);
            if (error.errorCode != kGroupGone && error.errorCode != ErrorCode::UserNotFound) {
                answerGroup(completion, g, error);
                return;
            }
            log(QStringLiteral("im: the group %1 was dissolved already").arg(id));
        }
        forgetGroup(id, GroupLeaveReason::Destroyed, false);
        answerGroup(completion, g, std::nullopt);
    }, config_.requestTimeout);
}

OptionalError XmppClient::leaveGroup(const QString& groupId)
{
    const QString id = groupId.trimmed().toLower();
    if (OptionalError error = groupCheck(id))
        return error;
    if (!groupState_.groups.contains(id))
        return Error{ErrorCode::UserNotFound, QStringLiteral("not in the group")};
    // A blocked room was left when it was blocked (and would refuse the presence).
    if (!groupState_.blocked.contains(id)) {
        groupState_.leaving.insert(id);
        Stanza p = connection_->newStanza("presence");
        p.setAttr("to", addressing_.groupJid(id) + QLatin1Char('/') + user_).setAttr("type", QStringLiteral("unavailable"));
        connection_->send(p);
    }
    forgetGroup(id, GroupLeaveReason::UserLeave, true);
    return std::nullopt;
}

void XmppClient::asyncJoinPublicGroup(const QString& groupId, GroupCompletion completion)
{
    const QString id = groupId.trimmed().toLower();
    if (OptionalError error = groupCheck(id)) {
        answerGroup(completion, Group::withId(id), error);
        return;
    }
    if (groupState_.groups.contains(id)) {
        answerGroup(completion, groupState_.groups.value(id), Error{ErrorCode::AlreadyDone, QStringLiteral("already in the group")});
        return;
    }
    enterGroup(id, [this, id, completion](const OptionalError& error) {
        if (error) {
            answerGroup(completion, Group::withId(id), error);
            return;
        }
        rememberGroup(Group::withId(id));
        asyncFetchGroupInfo(id, [this, completion](const Group& g, const OptionalError& e) { answerGroup(completion, g, e); });
    });
}

void XmppClient::asyncApplyJoinPublicGroup(const QString& groupId, const QString& groupName, const QString& message,
                                           GroupCompletion completion)
{
    const QString id = groupId.trimmed().toLower();
    if (OptionalError error = groupCheck(id)) {
        answerGroup(completion, Group::withId(id), error);
        return;
    }
    Stanza m = connection_->newStanza("message");
    m.setAttr("to", addressing_.groupJid(id)).setAttr("id", connection_->newId());
    Stanza apply = m.addChild("apply", kNsGroup);
    apply.setAttr("name", groupName);
    apply.setText(message);
    connection_->send(m);
    groupState_.applied.insert(id);
    Group g = Group::withId(id);
    g.groupSubject = groupName;
    answerGroup(completion, g, std::nullopt);
}

void XmppClient::asyncAcceptApplyJoinGroup(const QString& groupId, const QString& groupName, const QString& applicant,
                                           ErrorCompletion completion)
{
    auto answer = [this, completion](const OptionalError& error) {
        if (completion)
            deferred_.soon([completion, error] { completion(error); });
    };
    const QString id = groupId.trimmed().toLower();
    if (OptionalError error = groupCheck(id)) {
        answer(error);
        return;
    }
    const QString name = applicant.trimmed().toLower();
    if (name.isEmpty()) {
        answer(Error{ErrorCode::InvalidArgument, QStringLiteral("no applicant")});
        return;
    }
    // Done once the server has made the applicant a member.
    setAffiliations(id, {name}, "member", [this, id, name, answer](const OptionalError& e) {
        if (!e)
            invite(id, name, QString());
        else
            log(QStringLiteral("im: accepting %1 into %2 failed: %3").arg(name, id, e->description));
        answer(e);
    });
}

OptionalError XmppClient::rejectApplyJoinGroup(const QString& groupId, const QString& groupName, const QString& applicant,
                                               const QString& reason)
{
    const QString id = groupId.trimmed().toLower();
    if (OptionalError error = groupCheck(id))
        return error;
    Stanza m = connection_->newStanza("message");
    m.setAttr("to", addressing_.userJid(applicant));
    Stanza refused = m.addChild("refused", kNsGroup);
    refused.setAttr("group", id).setAttr("name", groupName);
    refused.setText(reason);
    connection_->send(m);
    return std::nullopt;
}

void XmppClient::asyncAcceptInvitationFromGroup(const QString& groupId, GroupCompletion completion)
{
    const QString id = groupId.trimmed().toLower();
    if (OptionalError error = groupCheck(id)) {
        answerGroup(completion, Group::withId(id), error);
        return;
    }
    enterGroup(id, [this, id, completion](const OptionalError& error) {
        if (error) {
            answerGroup(completion, Group::withId(id), error);
            return;
        }
        rememberGroup(Group::withId(id));
        asyncFetchGroupInfo(id, [this, completion](const Group& g, const OptionalError& e) { answerGroup(completion, g, e); });
    });
}

OptionalError XmppClient::rejectInvitationForGroup(const QString& groupId, const QString& inviter, const QString& reason)
{
    const QString id = groupId.trimmed().toLower();
    if (OptionalError error = groupCheck(id))
        return error;
    Stanza m = connection_->newStanza("message");
    m.setAttr("to", addressing_.groupJid(id));
    Stanza decline = m.addChild("x", kNsMucUser).addChild("decline");
    decline.setAttr("to", addressing_.userJid(inviter));
    if (!reason.isEmpty())
        decline.addChild("reason").setText(reason);
    connection_->send(m);
    return std::nullopt;
}

// ---- Blocking a group -------------------------------------------------------
// A blocked group's room is on the user's block list: the server drops what
// the room sends the user (messages, presences, invitations) until the room
// is unblocked. The user stays a member; the room's record is read through
// the group service. Before the block the user leaves the room, which would
// refuse the presence afterwards; after the unblock the user enters again.

void XmppClient::asyncBlockGroup(const QString& groupId, GroupCompletion completion)
{
    const QString id = groupId.trimmed().toLower();
    if (OptionalError error = groupCheck(id)) {
        answerGroup(completion, Group::withId(id), error);
        return;
    }
    const auto it = groupState_.groups.constFind(id);
    if (it == groupState_.groups.constEnd()) {
        answerGroup(completion, Group::withId(id), Error{ErrorCode::UserNotFound, QStringLiteral("not in the group")});
        return;
    }
    if (it->owner == user_) {
        answerGroup(completion, *it, Error{406, QStringLiteral("the owner cannot block the own group")});
        return;
    }
    if (groupState_.blockChanges.contains(id)) {
        answerGroup(completion, *it, Error{ErrorCode::AlreadyDone, QStringLiteral("a change of the block is on its way")});
        return;
    }
    if (groupState_.blocked.contains(id)) { // asked again: it is so
        answerGroup(completion, *it, std::nullopt);
        return;
    }
    groupState_.blockChanges.insert(id);
    groupState_.leaving.insert(id);
    Stanza p = connection_->newStanza("presence");
    p.setAttr("to", addressing_.groupJid(id) + QLatin1Char('/') + user_).setAttr("type", QStringLiteral("unavailable"));
    connection_->send(p);
    Stanza iq = newIq("set");
    iq.addChild("block", ns::kBlocking).addChild("item").setAttr("jid", addressing_.groupJid(id));
    sendIq(iq, [this, id, completion](const Stanza& reply) {
        groupState_.blockChanges.remove(id);
        groupState_.leaving.remove(id); // the room's answer to the leave may have been dropped
        if (reply.attr("type") != QLatin1String("result")) {
            if (groupState_.groups.contains(id))
                enterGroup(id, {});
            answerGroup(completion, groupState_.groups.value(id, Group::withId(id)),
                        reply.isNull() ? ns::connectionEnded()
                                       : Error{500, QStringLiteral("the group could not be blocked (%1)").arg(ns::errorCondition(reply))});
            return;
        }
        groupState_.blocked.insert(id);
        answerGroup(completion, groupState_.groups.value(id, Group::withId(id)), std::nullopt);
        notify([list = groupList()](Delegate* d) { d->didUpdateGroupList(list, std::nullopt); });
    });
}

void XmppClient::asyncUnblockGroup(const QString& groupId, GroupCompletion completion)
{
    const QString id = groupId.trimmed().toLower();
    if (OptionalError error = groupCheck(id)) {
        answerGroup(completion, Group::withId(id), error);
        return;
    }
    if (groupState_.blockChanges.contains(id)) {
        answerGroup(completion, groupState_.groups.value(id, Group::withId(id)),
                    Error{ErrorCode::AlreadyDone, QStringLiteral("a change of the block is on its way")});
        return;
    }
    if (!groupState_.blocked.contains(id)) { // asked again: it is so
        answerGroup(completion, groupState_.groups.value(id, Group::withId(id)), std::nullopt);
        return;
    }
    groupState_.blockChanges.insert(id);
    Stanza iq = newIq("set");
    iq.addChild("unblock", ns::kBlocking).addChild("item").setAttr("jid", addressing_.groupJid(id));
    sendIq(iq, [this, id, completion](const Stanza& reply) {
        groupState_.blockChanges.remove(id);
        if (reply.attr("type") != QLatin1String("result")) {
            answerGroup(completion, groupState_.groups.value(id, Group::withId(id)),
                        reply.isNull() ? ns::connectionEnded()
                                       : Error{500, QStringLiteral("the group could not be unblocked (%1)").arg(ns::errorCondition(reply))});
            return;
        }
        groupState_.blocked.remove(id);
        if (!groupState_.groups.contains(id)) {
            answerGroup(completion, Group::withId(id), std::nullopt);
            return;
        }
        // Done once the user is in the room again and its messages come.
        enterGroup(id, [this, id, completion](const OptionalError& error) {
            if (error) {
                if (error->errorCode == ErrorCode::UserNotFound || error->errorCode == 406)
                    forgetGroup(id, GroupLeaveReason::BeRemoved, true);
                answerGroup(completion, Group::withId(id), error);
                return;
            }
            notify([list = groupList()](Delegate* d) { d->didUpdateGroupList(list, std::nullopt); });
            asyncFetchGroupInfo(id, [this, id, completion](const Group& g, const OptionalError& e) {
                // The unblock stands even when the record could not be read again.
                answerGroup(completion, e ? groupState_.groups.value(id, Group::withId(id)) : g, std::nullopt);
            });
        });
    });
}

OptionalError XmppClient::ignoreGroupPushNotification(const QString& groupId, bool ignore)
{
    if (user_.isEmpty())
        return notLoggedIn();
    const QString id = groupId.trimmed().toLower();
    if (ignore && !ignoredGroups_.contains(id))
        ignoredGroups_ << id;
    if (!ignore)
        ignoredGroups_.removeAll(id);
    if (groupState_.groups.contains(id))
        groupState_.groups[id].isPushNotificationEnabled = !ignore;
    savePrivateStorage();
    return std::nullopt;
}

void XmppClient::onInvitation(const QString& groupId, const QString& inviter, const QString& reason)
{
    const auto tell = [this, groupId, inviter, reason] {
        notify([groupId, inviter, reason](Delegate* d) { d->didReceiveGroupInvitationFrom(groupId, inviter, reason); });
    };
    if (!groupState_.autoAcceptInvitation) {
        tell();
        return;
    }
    if (groupState_.groups.contains(groupId))
        return; // in the group already
    // Accepted for the user only where the server made the user a member
    // (the owner, or a member of a group whose members may invite, added
    // the user); any other invitation is the user's to answer.
    asyncFetchGroupInfo(groupId, [this, groupId, tell](const Group& g, const OptionalError& error) {
        if (error || groupState_.groups.contains(groupId) || (g.owner != user_ && !g.members.contains(user_))) {
            if (!groupState_.groups.contains(groupId))
                tell();
            return;
        }
        enterGroup(groupId, [this, g](const OptionalError& entered) {
            if (!entered)
                rememberGroup(g);
            notify([g = stamped(g), entered](Delegate* d) { d->didAcceptInvitationFromGroup(g, entered); });
        });
    });
}

bool XmppClient::onGroupMessage(const Stanza& stanza)
{
    const QString from = stanza.attr("from");
    if (Stanza apply = stanza.child("apply", kNsGroup); !apply.isNull()) {
        // Handed on by the server from the room: the applicant is the server's word.
        const QString groupId = addressing_.nameOf(from);
        const QString applicant = addressing_.nameOf(apply.attr("applicant"));
        if (addressing_.isGroupJid(from) && !groupId.isEmpty() && !applicant.isEmpty()) {
            const QString name = apply.attr("name");
            const QString reason = apply.text();
            notify([groupId, name, applicant, reason](Delegate* d) { d->didReceiveApplyToJoinGroup(groupId, name, applicant, reason); });
        }
        return true;
    }
    if (Stanza refused = stanza.child("refused", kNsGroup); !refused.isNull()) {
        const QString groupId = refused.attr("group").toLower();
        if (groupState_.applied.remove(groupId)) {
            const QString name = refused.attr("name");
            const QString reason = refused.text();
            notify([groupId, name, reason](Delegate* d) { d->didReceiveRejectApplyToJoinGroup(groupId, name, reason); });
        }
        return true;
    }
    const Stanza x = stanza.child("x", kNsMucUser);
    if (x.isNull() || !addressing_.isGroupJid(from) || stanza.attr("type") == QLatin1String("groupchat"))
        return false;
    const QString groupId = addressing_.nameOf(from);
    if (groupId.isEmpty())
        return true;
    if (Stanza inv = x.child("invite"); !inv.isNull()) {
        const QString inviter = addressing_.nameOf(inv.attr("from"));
        const QString reason = inv.child("reason").text();
        if (groupState_.applied.remove(groupId)) {
            // The owner let the user in after the application: enter at once.
            enterGroup(groupId, [this, groupId](const OptionalError& error) {
                if (error)
                    return;
                rememberGroup(Group::withId(groupId));
                asyncFetchGroupInfo(groupId, [this](const Group& g, const OptionalError&) {
                    notify([g](Delegate* d) { d->didReceiveAcceptApplyToJoinGroup(g.groupId, g.groupSubject); });
                });
            });
        } else {
            onInvitation(groupId, inviter, reason);
        }
        return true;
    }
    if (Stanza decline = x.child("decline"); !decline.isNull()) {
        const QString invitee = addressing_.nameOf(decline.attr("from"));
        const QString reason = decline.child("reason").text();
        notify([groupId, invitee, reason](Delegate* d) { d->didReceiveGroupRejectFrom(groupId, invitee, reason); });
        return true;
    }
    return false;
}

// ---- Calls ----------------------------------------------------------------
// Signalling only (Jingle message initiation): who calls whom, answer and
// end; no audio travels.

void XmppClient::setCallStatus(const QString& sessionId, int status, int reason)
{
    auto it = calls_.find(sessionId);
    if (it == calls_.end())
        return;
    it->status = status;
    const CallSession session = *it;
    if (status == CallStatus::Disconnected)
        calls_.erase(it);
    notify([session, status, reason](Delegate* d) { d->callSessionStatusChanged(session, status, reason, std::nullopt); });
}

std::optional<CallSession> XmppClient::makeVoiceCall(const QString& username)
{
    if (user_.isEmpty() || !connected_ || username.trimmed().isEmpty())
        return std::nullopt;
    CallSession call;
    call.sessionId = connection_->newId();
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
    end.addChild("reason").setText(QString::number(reason));
    connection_->send(m);
    setCallStatus(sessionId, CallStatus::Disconnected, reason);
    return std::nullopt;
}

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
        if (!ok)
            reason = kind == QLatin1String("reject") ? CallReason::Reject : CallReason::Hangup;
        setCallStatus(id, CallStatus::Disconnected, reason);
    }
    return true;
}

void XmppClient::setGroupIdSource(std::function<QString()> source)
{
    groupIdSource() = std::move(source);
}

} // namespace platform::im::xmpp

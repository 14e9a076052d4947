// The group manager of the XMPP client: multi-user chat rooms.
#include "platform/services/im/xmpp/XmppGroups.h"
#include "platform/services/im/xmpp/XmppGroups_p.h"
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
// Namespace of the exchanges that are not part of multi-user chat itself: the room record query,
// the "apply" message and the "refused" message. Sending and reading code share this constant, so
// both must change together.
constexpr const char* kNsGroup = "urn:schoolhome:group";
//! The error of a room that was destroyed (the server keeps its place).
constexpr int kGroupGone = 410;

// Turns a failed reply into the error callers branch on. Several of them compare the code:
// UserNotFound and 406 mean the user is out of the group, kGroupGone means it was dissolved.
// Moving a condition to another code therefore changes which groups are forgotten.
Error groupError(const Stanza& reply)
{
    // A null stanza stands for a request whose connection ended before a reply came. It is tested
    // first because there is no condition to read from it.
    if (reply.isNull())
        return ns::connectionEnded();
    const QString condition = ns::errorCondition(reply);
    if (condition == QLatin1String("item-not-found"))
        return Error{ErrorCode::UserNotFound, QStringLiteral("no such group")};
    if (condition == QLatin1String("gone"))
        return Error{kGroupGone, QStringLiteral("the group was dissolved")};
    if (condition == QLatin1String("remote-server-timeout"))
        return Error{ErrorCode::ServerTimeout, QStringLiteral("the chat server did not answer")};
    // Four refusals share the code 406, and the condition stays readable in the text. With
    // "forbidden" the description becomes "not allowed in the group (forbidden)".
    if (condition == QLatin1String("forbidden") || condition == QLatin1String("registration-required")
        || condition == QLatin1String("not-allowed") || condition == QLatin1String("not-acceptable"))
        return Error{406, QStringLiteral("not allowed in the group (%1)").arg(condition)};
    if (condition == QLatin1String("conflict"))
        return Error{ErrorCode::AlreadyDone, QStringLiteral("already in place")};
    // Any other condition, an empty one included, ends here as 500. The callers that forget a
    // group on UserNotFound, 406 or 410 keep it on this code.
    return Error{500, QStringLiteral("the group request failed (%1)").arg(condition)};
}

// Looks through the direct children of x for a status element with the given code. One presence
// can carry several status elements, so the scan goes on past those that do not match. An x
// without children gives false.
bool hasStatus(const Stanza& x, const char* code)
{
    for (Stanza c = x.firstChild(); !c.isNull(); c = c.next())
        if (c.name() == QLatin1String("status") && c.attr("code") == QLatin1String(code))
            return true;
    return false;
}

// The static lives inside the function, so it is built on first use and is ready whatever the
// order in which other file-level objects are initialised. An empty function means that newGroupId
// makes the id itself.
std::function<QString()>& groupIdSource()
{
    static std::function<QString()> source;
    return source;
}

// Puts the id source back to empty when the Services stage is reset, so a source set through
// setGroupIdSource does not outlive that reset.
const platform::RegisteredReset resetGroupIds(platform::ResetStage::Services, "XMPP group ids",
                                              [] { groupIdSource() = nullptr; });

// Gives the id of a new room: from the installed source if there is one, otherwise "g", the clock
// in hex and four random hex digits. At 1700000000000 ms with the random value 0xab the id is
// "g18bcfe5680000ab". The digits are lower case, which matters because the public methods
// lower-case an id before looking it up.
QString newGroupId()
{
    if (groupIdSource())
        return groupIdSource()();
    // The mask keeps the random part within 0 to ffff, and the width of 4 with '0' as fill pads
    // short values. The suffix separates ids made in the same millisecond.
    return QStringLiteral("g%1%2")
        .arg(QString::number(quint64(Clock::nowMs()), 16))
        .arg(QRandomGenerator::global()->generate() & 0xffff, 4, 16, QLatin1Char('0'));
}

// Appends one var/value pair to a data form and returns the new field, so that the caller can
// still set attributes on it, as asyncCreateGroup does for the hidden FORM_TYPE.
Stanza field(Stanza& form, const char* var, const QString& value)
{
    Stanza f = form.addChild("field");
    f.setAttr("var", QLatin1String(var));
    f.addChild("value").setText(value);
    return f;
}

} // namespace

GroupManager::GroupManager(ClientCore& core) : core_(core), d_(std::make_unique<GroupState>()) {}

GroupManager::~GroupManager() = default;

// Copies the known groups out with their flags freshly stamped. The result is a snapshot: later
// changes to the stored groups do not reach a list already handed to a delegate or completion.
QList<Group> GroupManager::groupList() const
{
    QList<Group> out;
    out.reserve(d_->groups.size());
    for (const Group& g : d_->groups)
        out << stamped(g);
    return out;
}

// Blocked and ignored ids are held in their own collections, which are the source for these two
// flags. A stored Group can carry outdated flags, so they are laid over the copy just before it is
// handed out.
Group GroupManager::stamped(Group group) const
{
    group.isBlocked = d_->blocked.contains(group.groupId);
    group.isPushNotificationEnabled = !d_->ignored.contains(group.groupId);
    return group;
}

// Common way to answer a GroupCompletion. The group is stamped now, while the completion runs
// later through core_.soon, so it sees the flags as they were at this call. An empty completion is
// skipped.
void GroupManager::answerGroup(GroupCompletion completion, const Group& group, const OptionalError& error)
{
    if (completion)
        core_.soon([completion, group = stamped(group), error] { completion(group, error); });
}

// Precondition of the requests to the server, tested in a fixed order: logged in, id not blank,
// connected. With no account and a blank id the caller gets the login error. Calls that have no id
// yet pass a placeholder word such as "new" to get past the second test.
OptionalError GroupManager::groupCheck(const QString& groupId) const
{
    if (core_.account().isEmpty())
        return Client::notLoggedIn();
    if (groupId.trimmed().isEmpty())
        return Error{ErrorCode::InvalidArgument, QStringLiteral("no group id")};
    if (!core_.online())
        return Error{ErrorCode::ServerNotReachable, QStringLiteral("not connected")};
    return std::nullopt;
}

// Records that the user is in the group, in two places: groups holds the full record for this
// session, remembered holds the id that is saved and used to enter the room again. An existing
// record is replaced.
void GroupManager::rememberGroup(const Group& group)
{
    d_->groups.insert(group.groupId, group);
    // Storage is written only when the id is new, so remembering a group again with a fuller
    // record costs no save and adds no duplicate id.
    if (!d_->remembered.contains(group.groupId)) {
        d_->remembered << group.groupId;
        core_.savePrivateStorage();
    }
    core_.notify([list = groupList()](Delegate* d) { d->didUpdateGroupList(list, std::nullopt); });
}

// Takes a group out of every place that marks the user as being in it: the records, the saved ids
// and the block list. With tell false the delegate gets no groupDidLeave, for callers that answer
// through their own completion. The updated list is sent in both cases.
void GroupManager::forgetGroup(const QString& groupId, GroupLeaveReason reason, bool tell)
{
    // take gives an empty Group when the id is not known, for example when a remembered room was
    // never entered in this session. The id is set again so that the delegate still learns which
    // group it was.
    Group group = d_->groups.take(groupId);
    group.groupId = groupId;
    // removeAll returns how many entries went, so an id that was not remembered causes no save.
    if (d_->remembered.removeAll(groupId) > 0)
        core_.savePrivateStorage();
    // A group the user is out of keeps no place on the block list.
    if (d_->blocked.remove(groupId) && core_.online()) {
        // The local mark is gone by now, whether or not there is a connection. The unblock is sent
        // with an empty callback, so nothing here waits for its answer.
        Stanza iq = core_.newIq("set");
        iq.addChild("unblock", ns::kBlocking).addChild("item").setAttr("jid", core_.addresses().groupJid(groupId));
        core_.sendIq(iq, {});
    }
    if (tell)
        core_.notify([group, reason](Delegate* d) { d->groupDidLeave(group, reason, std::nullopt); });
    core_.notify([list = groupList()](Delegate* d) { d->didUpdateGroupList(list, std::nullopt); });
}

// Sends the presence that enters a room, with the account name as nick; onPresence relies on that
// to recognise the user's own presence. The callback waits in pendingEnter under the group id
// until onPresence sees the room's answer or failEntries ends the wait.
void GroupManager::enterGroup(const QString& groupId, std::function<void(const OptionalError&)> done)
{
    const QString room = core_.addresses().groupJid(groupId);
    Stanza p = core_.newStanza("presence");
    p.setAttr("to", room + QLatin1Char('/') + core_.account());
    // The store keeps the history: the room sends none on entry.
    p.addChild("x", kNsMuc).addChild("history").setAttr("maxstanzas", QStringLiteral("0"));
    // Stored before the presence goes out, so the callback is in place when the answer is handled.
    // With an empty callback nothing is stored, and the answer then passes through onPresence
    // without further effect.
    if (done)
        d_->pendingEnter.insert(groupId, std::move(done));
    core_.send(p);
}

// Brings the saved groups back after restore. Each id is entered or, when blocked, only looked up.
// Answers that show the user is out lead to forgetGroup; other errors leave the id remembered, so
// the next restore can try it again.
void GroupManager::enterRememberedGroups()
{
    // The block list came before the remembered groups (the server answers
    // in order): a blocked room is not entered, only asked whether the user
    // is still in it.
    const auto outOfGroup = [](const OptionalError& error) {
        return error && (error->errorCode == ErrorCode::UserNotFound || error->errorCode == 406);
    };
    for (const QString& id : d_->remembered) {
        if (d_->blocked.contains(id)) {
            // The placeholder is needed before the fetch: asyncFetchGroupInfo stores a record only
            // for an id already in groups. Without it a blocked group would be missing from the
            // list.
            if (!d_->groups.contains(id))
                d_->groups.insert(id, Group::withId(id));
            asyncFetchGroupInfo(id, [this, id, outOfGroup](const Group&, const OptionalError& error) {
                if (outOfGroup(error))
                    forgetGroup(id, GroupLeaveReason::BeRemoved, true);
                else
                    core_.notify([list = groupList()](Delegate* d) { d->didUpdateGroupList(list, std::nullopt); });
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
            // Here the placeholder goes in only after the room has let the user in, so the list
            // grows as the rooms answer. The fetch that follows fills in the subject and members.
            if (!d_->groups.contains(id))
                d_->groups.insert(id, Group::withId(id));
            // The list is sent whatever the fetch gave. If the record could not be read, the group
            // still appears, with just its id if nothing else was known.
            asyncFetchGroupInfo(id, [this](const Group&, const OptionalError&) {
                core_.notify([list = groupList()](Delegate* d) { d->didUpdateGroupList(list, std::nullopt); });
            });
        });
    }
}

// Handles a room's presences: an error ends a waiting entry, another member's presence updates the
// occupants, the user's own "unavailable" may mean removal, and the user's own available presence
// completes the entry. The order matters, because an error must not be taken for an arrival.
void GroupManager::onPresence(const Stanza& stanza)
{
    const QString from = stanza.attr("from");
    const QString groupId = core_.addresses().nameOf(from);
    const QString nick = Addressing::resourceOf(from);
    const QString type = stanza.attr("type");
    const Stanza x = stanza.child("x", kNsMucUser);
    if (groupId.isEmpty())
        return;
    // An error without a waiting callback is dropped. This is the case after enterGroup was called
    // with an empty one.
    if (type == QLatin1String("error")) {
        if (auto done = d_->pendingEnter.take(groupId))
            done(groupError(stanza));
        return;
    }
    // The user's own presence is known by the nick, compared without case, or by status 110, with
    // which the room marks a presence as the receiver's own. The status covers a nick that differs
    // from the account name.
    const bool self = nick.compare(core_.account(), Qt::CaseInsensitive) == 0 || hasStatus(x, "110");
    if (!self) {
        // Another member came or went: keep the occupant list fresh.
        auto it = d_->groups.find(groupId);
        if (it != d_->groups.end() && !nick.isEmpty()) {
            // Someone who disconnects but is still a member, owner or admin stays in occupants, so
            // the list shows who belongs to the group and not who is online. With affiliation
            // "none" the nick is removed; with "member" it stays.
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
        // The user asked for this departure through leaveGroup or asyncBlockGroup. The mark is
        // used up here, so that the echo is not reported as a removal, while a later unavailable
        // presence is judged on its own.
        if (d_->leaving.remove(groupId))
            return;
        // A destroy element means the room was dissolved. Statuses 307, 321 and 301 stand for a
        // kick, a lost affiliation and a ban. An unavailable presence with none of these, such as
        // one from a broken connection, keeps the group.
        if (!x.child("destroy").isNull())
            forgetGroup(groupId, GroupLeaveReason::Destroyed, true);
        else if (hasStatus(x, "307") || hasStatus(x, "321") || hasStatus(x, "301"))
            forgetGroup(groupId, GroupLeaveReason::BeRemoved, true);
        return;
    }
    if (auto done = d_->pendingEnter.take(groupId))
        done(std::nullopt);
}

// Creates a room in steps that each wait for the one before: enter a fresh id, submit the room's
// settings, remember the group, make the invitees members, then invite them. Each step captures
// its own copy of the group, so the completion gets it as far as it was filled in.
void GroupManager::asyncCreateGroup(const QString& subject, const QString& description, const QStringList& invitees,
                                  const QString& welcomeMessage, GroupStyle style, GroupCompletion completion)
{
    // There is no id yet, so a fixed word stands in for it and only the login and connection tests
    // can fail.
    if (OptionalError error = groupCheck(QStringLiteral("new"))) {
        answerGroup(completion, Group(), error);
        return;
    }
    Group group;
    group.groupId = newGroupId();
    group.groupSubject = subject;
    group.groupDescription = description;
    group.owner = core_.account();
    group.groupStyle = style;
    group.isPublic = style == GroupStyle::PublicJoinNeedApproval || style == GroupStyle::PublicOpenJoin;
    enterGroup(group.groupId, [this, group, invitees, welcomeMessage, completion](const OptionalError& error) mutable {
        if (error) {
            answerGroup(completion, group, error);
            return;
        }
        // The room's rules follow the style: the server enforces who joins.
        Stanza iq = core_.newIq("set", core_.addresses().groupJid(group.groupId));
        Stanza form = iq.addChild("query", kNsMucOwner).addChild("x", ns::kData);
        form.setAttr("type", QStringLiteral("submit"));
        Stanza type = field(form, "FORM_TYPE", QStringLiteral("http://jabber.org/protocol/muc#roomconfig"));
        type.setAttr("type", QStringLiteral("hidden"));
        field(form, "muc#roomconfig_roomname", group.groupSubject);
        field(form, "muc#roomconfig_roomdesc", group.groupDescription);
        field(form, "muc#roomconfig_persistentroom", QStringLiteral("1"));
        // Style and form fit together as public, members-only, invites: PublicOpenJoin is 1,0,0,
        // PublicJoinNeedApproval 1,1,0, PrivateMemberCanInvite 0,1,1 and PrivateOnlyOwnerInvite
        // 0,1,0. asyncFetchGroupInfo derives the style back from these three flags, so a new style
        // needs a change in both places.
        field(form, "muc#roomconfig_publicroom", group.isPublic ? QStringLiteral("1") : QStringLiteral("0"));
        field(form, "muc#roomconfig_membersonly",
              group.groupStyle == GroupStyle::PublicOpenJoin ? QStringLiteral("0") : QStringLiteral("1"));
        field(form, "muc#roomconfig_allowinvites",
              group.groupStyle == GroupStyle::PrivateMemberCanInvite ? QStringLiteral("1") : QStringLiteral("0"));
        field(form, "muc#roomconfig_whois", QStringLiteral("anyone"));
        field(form, "muc#roomconfig_changesubject", QStringLiteral("0"));
        core_.sendIq(iq, [this, group, invitees, welcomeMessage, completion](const Stanza& reply) mutable {
            if (reply.attr("type") != QLatin1String("result")) {
                answerGroup(completion, group, groupError(reply));
                return;
            }
            group.occupants = {core_.account()};
            // Remembered before the invitees are handled: the room exists from here on, and a
            // failure to add members must not lose it.
            rememberGroup(group);
            QStringList names;
            // Blank names are skipped, and so is the creator, whose affiliation would otherwise be
            // set from owner to member.
            for (const QString& n : invitees)
                if (!n.trimmed().isEmpty() && n.trimmed().toLower() != core_.account())
                    names << n.trimmed().toLower();
            if (names.isEmpty()) {
                answerGroup(completion, group, std::nullopt);
                return;
            }
            setAffiliations(group.groupId, names, "member", [this, group, names, welcomeMessage, completion](const OptionalError& e) mutable {
                // If the server refuses the affiliations, nobody is invited and the completion
                // gets the error together with a group that exists and is remembered.
                if (!e) {
                    for (const QString& n : names)
                        invite(group.groupId, n, welcomeMessage);
                    // The invitees count as members and occupants at once, before they enter,
                    // because the server has already granted the membership. The record is written
                    // straight into groups, with no further list update.
                    group.members = names;
                    group.occupants << names;
                    d_->groups.insert(group.groupId, group);
                }
                answerGroup(completion, group, e);
            });
        });
    });
}

// Sets one affiliation for all users in a single request, so there is one answer for the whole
// list. Callers use "member" to admit, "none" to remove and "outcast" to ban. A null reply also
// reaches done, as the connection error from groupError.
void GroupManager::setAffiliations(const QString& groupId, const QStringList& users, const char* affiliation,
                                 std::function<void(const OptionalError&)> done)
{
    Stanza iq = core_.newIq("set", core_.addresses().groupJid(groupId));
    Stanza query = iq.addChild("query", kNsMucAdmin);
    for (const QString& u : users)
        query.addChild("item").setAttr("jid", core_.addresses().userJid(u)).setAttr("affiliation", QLatin1String(affiliation));
    core_.sendIq(iq, [done](const Stanza& reply) {
        if (done)
            done(reply.attr("type") == QLatin1String("result") ? OptionalError() : OptionalError(groupError(reply)));
    });
}

// Sends the invitation to the room, which passes it on to the user named inside. Nothing is
// reported back. Where the caller also sets the affiliation, it does that first, so that a
// members-only room lets the invitee in.
void GroupManager::invite(const QString& groupId, const QString& user, const QString& reason)
{
    Stanza m = core_.newStanza("message");
    m.setAttr("to", core_.addresses().groupJid(groupId));
    Stanza inv = m.addChild("x", kNsMucUser).addChild("invite");
    inv.setAttr("to", core_.addresses().userJid(user));
    if (!reason.isEmpty())
        inv.addChild("reason").setText(reason);
    core_.send(m);
}

// Reads a room's record and rebuilds style, members, bans and occupants from it. Both the
// completion and the delegate's groupDidUpdateInfo hear the result, on failure too. The other
// methods use it to refresh a group after a change.
void GroupManager::asyncFetchGroupInfo(const QString& groupId, GroupCompletion completion)
{
    const QString id = groupId.trimmed().toLower();
    if (OptionalError error = groupCheck(id)) {
        answerGroup(completion, Group::withId(id), error);
        return;
    }
    // Asked of the group service rather than the room: a room on the user's
    // block list answers nothing.
    Stanza iq = core_.newIq("get", core_.server().groupDomain);
    // The service wants only the room's local name, so the part before '@' is cut out: "g1@rooms"
    // becomes "g1".
    iq.addChild("query", kNsGroup).setAttr("room", core_.addresses().groupJid(id).section(QLatin1Char('@'), 0, 0));
    core_.sendIq(iq, [this, id, completion](const Stanza& reply) {
        // Starts from the stored record, so that an error answer still carries what is known. For
        // an unknown id this is an empty Group, which is why the id is set afterwards.
        Group g = d_->groups.value(id);
        g.groupId = id;
        if (reply.attr("type") != QLatin1String("result")) {
            const Error e = groupError(reply);
            answerGroup(completion, g, e);
            core_.notify([g, e](Delegate* d) { d->groupDidUpdateInfo(g, e); });
            return;
        }
        const Stanza q = reply.child("query", kNsGroup);
        g.groupSubject = q.attr("name");
        g.groupDescription = q.attr("description");
        g.isPublic = q.attr("public") == QLatin1String("true");
        const bool membersOnly = q.attr("membersonly") == QLatin1String("true");
        const bool invites = q.attr("invites") == QLatin1String("true");
        // Each style depends on one flag besides isPublic. A public room is told apart by
        // membersonly and its invites flag is ignored; a private room is told apart by invites and
        // its membersonly flag is ignored.
        g.groupStyle = g.isPublic ? (membersOnly ? GroupStyle::PublicJoinNeedApproval : GroupStyle::PublicOpenJoin)
                                  : (invites ? GroupStyle::PrivateMemberCanInvite : GroupStyle::PrivateOnlyOwnerInvite);
        // The copy still holds the previous lists. Without clearing them, members would pile up
        // twice and people who left would stay.
        g.members.clear();
        g.bans.clear();
        g.occupants.clear();
        for (Stanza item = q.firstChild(); !item.isNull(); item = item.next()) {
            const QString name = core_.addresses().nameOf(item.attr("jid"));
            const QString a = item.attr("affiliation");
            if (name.isEmpty())
                continue;
            // Owner and outcast are sorted out; every other affiliation, admin included, counts as
            // a member. The owner is not put in members, so code that asks whether someone belongs
            // to the group has to test both.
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
        // Occupants are the owner followed by the sorted members. With owner "ann" and members
        // "bob" and "cid" the list is ann, bob, cid. Banned users are left out.
        if (!g.owner.isEmpty())
            g.occupants << g.owner;
        g.occupants << g.members;
        g = stamped(g);
        // Only a group the user is in gets stored. Looking up a public room does not add it to the
        // list, and a reply that arrives after the user left does not bring the group back.
        if (d_->groups.contains(id))
            d_->groups.insert(id, g);
        answerGroup(completion, g, std::nullopt);
        core_.notify([g](Delegate* d) { d->groupDidUpdateInfo(g, std::nullopt); });
    });
}

// Asks the group service for its rooms. The entries carry only id, subject and the public flag;
// members and style need asyncFetchGroupInfo. Items whose address gives no group name are skipped.
void GroupManager::asyncFetchAllPublicGroups(GroupListCompletion completion)
{
    if (OptionalError error = groupCheck(QStringLiteral("all"))) {
        core_.soon([completion, error] {
            if (completion)
                completion({}, error);
        });
        return;
    }
    Stanza iq = core_.newIq("get", core_.server().groupDomain);
    iq.addChild("query", kNsDiscoItems);
    core_.sendIq(iq, [this, completion](const Stanza& reply) {
        QList<Group> groups;
        OptionalError error;
        if (reply.attr("type") != QLatin1String("result"))
            error = groupError(reply);
        const Stanza q = reply.child("query", kNsDiscoItems);
        for (Stanza item = q.firstChild(); !item.isNull(); item = item.next()) {
            const QString id = core_.addresses().nameOf(item.attr("jid"));
            if (id.isEmpty())
                continue;
            Group g;
            g.groupId = id;
            g.groupSubject = item.attr("name");
            g.isPublic = true;
            groups << g;
        }
        core_.soon([completion, groups, error] {
            if (completion)
                completion(groups, error);
        });
    });
}

// Answers from memory without asking the server, so it also works while disconnected. Without a
// login the completion gets the error and the delegate is not told.
void GroupManager::asyncFetchMyGroupsList(GroupListCompletion completion)
{
    const OptionalError error = core_.account().isEmpty() ? Client::notLoggedIn() : OptionalError();
    const QList<Group> groups = groupList();
    core_.soon([completion, groups, error] {
        if (completion)
            completion(groups, error);
    });
    if (!error)
        core_.notify([groups](Delegate* d) { d->didUpdateGroupList(groups, std::nullopt); });
}

// Adds people in one of two ways, depending on the stored group. An owner sets the affiliation
// first and then invites; an ordinary member of a group whose members may invite sends just the
// invitations.
void GroupManager::asyncAddOccupants(const QStringList& occupants, const QString& groupId, const QString& welcomeMessage,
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
    // For a group that is not stored this is a bare record without an owner, so the choice below
    // then rests on the default style.
    const Group g = d_->groups.value(id, Group::withId(id));
    // Members may invite in a style-1 group: the server makes the invitee a member.
    if (g.groupStyle == GroupStyle::PrivateMemberCanInvite && g.owner != core_.account()) {
        for (const QString& n : names)
            invite(id, n, welcomeMessage);
        // Answered without waiting for the server. The group is the stored one, so the new names
        // are not in it yet.
        answerGroup(completion, g, std::nullopt);
        return;
    }
    setAffiliations(id, names, "member", [this, id, names, welcomeMessage, completion](const OptionalError& e) {
        if (!e)
            for (const QString& n : names)
                invite(id, n, welcomeMessage);
        // The record is read again even when the change failed. The completion gets the error of
        // the change, not that of the read, so a failed refresh after a successful change still
        // counts as success.
        asyncFetchGroupInfo(id, [this, completion, e](const Group& g, const OptionalError&) { answerGroup(completion, g, e); });
    });
}

// Shared path for removing and banning: set the affiliation, read the record again, then answer
// with the fresh group and the error of the change itself.
void GroupManager::changeAffiliation(const QStringList& occupants, const QString& groupId, const char* affiliation,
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

void GroupManager::asyncRemoveOccupants(const QStringList& occupants, const QString& groupId, GroupCompletion completion)
{
    changeAffiliation(occupants, groupId, "none", std::move(completion));
}

void GroupManager::asyncBlockOccupants(const QStringList& occupants, const QString& groupId, GroupCompletion completion)
{
    changeAffiliation(occupants, groupId, "outcast", std::move(completion));
}

// Lifting a ban sets the affiliation to "none", the same request as a removal. The user is no
// longer banned but is not a member either, and has to be added again.
void GroupManager::asyncUnblockOccupants(const QStringList& occupants, const QString& groupId, GroupCompletion completion)
{
    asyncRemoveOccupants(occupants, groupId, std::move(completion));
}

// Bans arrive with the room record, so this is a full info fetch and the delegate hears
// groupDidUpdateInfo as well. On an error the list is the one from the stored record, empty if the
// group is unknown.
void GroupManager::asyncFetchGroupBans(const QString& groupId, NamesCompletion completion)
{
    asyncFetchGroupInfo(groupId, [completion](const Group& g, const OptionalError& e) {
        if (completion)
            completion(g.bans, e);
    });
}

void GroupManager::asyncDestroyGroup(const QString& groupId, GroupCompletion completion)
{
    const QString id = groupId.trimmed().toLower();
    if (OptionalError error = groupCheck(id)) {
        answerGroup(completion, Group::withId(id), error);
        return;
    }
    Stanza iq = core_.newIq("set", core_.addresses().groupJid(id));
    iq.addChild("query", kNsMucOwner).addChild("destroy");
    // A room that is no longer there is dissolved: an earlier destroy whose
    // answer was lost did it. An answer that does not come is a time-out.
    core_.sendIq(iq, [this, id, completion](const Stanza& reply) {
        // Copied before forgetGroup takes the record out, so the completion can still show the
        // subject and members of the dissolved group.
        const Group g = d_->groups.value(id, Group::withId(id));
        if (reply.attr("type") != QLatin1String("result")) {
            const Error error = groupError(reply);
            if (error.errorCode != kGroupGone && error.errorCode != ErrorCode::UserNotFound) {
                answerGroup(completion, g, error);
                return;
            }
            log(QStringLiteral("im: the group %1 was dissolved already").arg(id));
        }
        // The user dissolved the group and hears of it through the completion, so groupDidLeave is
        // not sent. The shortened list still goes to the delegate.
        forgetGroup(id, GroupLeaveReason::Destroyed, false);
        answerGroup(completion, g, std::nullopt);
    }, core_.server().requestTimeout);
}

// Leaves at once, without waiting for the room: the return value says only whether the request
// could be made. The group is forgotten here, and the room's echo is caught later by the leaving
// mark.
OptionalError GroupManager::leaveGroup(const QString& groupId)
{
    const QString id = groupId.trimmed().toLower();
    if (OptionalError error = groupCheck(id))
        return error;
    if (!d_->groups.contains(id))
        return Error{ErrorCode::UserNotFound, QStringLiteral("not in the group")};
    // A blocked room was left when it was blocked (and would refuse the presence).
    if (!d_->blocked.contains(id)) {
        // Set before the presence is sent. Without the mark, onPresence would examine the echo for
        // signs of a removal.
        d_->leaving.insert(id);
        Stanza p = core_.newStanza("presence");
        p.setAttr("to", core_.addresses().groupJid(id) + QLatin1Char('/') + core_.account()).setAttr("type", QStringLiteral("unavailable"));
        core_.send(p);
    }
    forgetGroup(id, GroupLeaveReason::UserLeave, true);
    return std::nullopt;
}

// Enters a room the user is not yet in. An id already in groups is answered with AlreadyDone and
// the stored record, with no presence sent.
void GroupManager::asyncJoinPublicGroup(const QString& groupId, GroupCompletion completion)
{
    const QString id = groupId.trimmed().toLower();
    if (OptionalError error = groupCheck(id)) {
        answerGroup(completion, Group::withId(id), error);
        return;
    }
    if (d_->groups.contains(id)) {
        answerGroup(completion, d_->groups.value(id), Error{ErrorCode::AlreadyDone, QStringLiteral("already in the group")});
        return;
    }
    enterGroup(id, [this, id, completion](const OptionalError& error) {
        if (error) {
            answerGroup(completion, Group::withId(id), error);
            return;
        }
        // Remembered with just the id before the fetch, because the fetch stores its result only
        // for a known group. If the fetch fails, the group stays remembered all the same, since
        // the user is in the room.
        rememberGroup(Group::withId(id));
        asyncFetchGroupInfo(id, [this, completion](const Group& g, const OptionalError& e) { answerGroup(completion, g, e); });
    });
}

// Success here means that the application was sent, not that it was accepted. The owner's decision
// arrives later in onMessage, as an invitation or a "refused" message.
void GroupManager::asyncApplyJoinPublicGroup(const QString& groupId, const QString& groupName, const QString& message,
                                           GroupCompletion completion)
{
    const QString id = groupId.trimmed().toLower();
    if (OptionalError error = groupCheck(id)) {
        answerGroup(completion, Group::withId(id), error);
        return;
    }
    Stanza m = core_.newStanza("message");
    m.setAttr("to", core_.addresses().groupJid(id)).setAttr("id", core_.newStanzaId());
    Stanza apply = m.addChild("apply", kNsGroup);
    apply.setAttr("name", groupName);
    apply.setText(message);
    core_.send(m);
    // The mark tells onMessage that an invitation from this room answers an application, and lets
    // a refusal through to the delegate. It is held in memory and dropped by clear.
    d_->applied.insert(id);
    Group g = Group::withId(id);
    g.groupSubject = groupName;
    answerGroup(completion, g, std::nullopt);
}

// Admits an applicant by making them a member and then inviting them. On the applicant's side that
// invitation meets the applied mark and leads straight into the room.
void GroupManager::asyncAcceptApplyJoinGroup(const QString& groupId, const QString& groupName, const QString& applicant,
                                           ErrorCompletion completion)
{
    auto answer = [this, completion](const OptionalError& error) {
        if (completion)
            core_.soon([completion, error] { completion(error); });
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

// Sent to the applicant directly and not through the room, so the group id travels as an
// attribute; onMessage reads it from there. Success means only that the message was sent.
OptionalError GroupManager::rejectApplyJoinGroup(const QString& groupId, const QString& groupName, const QString& applicant,
                                               const QString& reason)
{
    const QString id = groupId.trimmed().toLower();
    if (OptionalError error = groupCheck(id))
        return error;
    Stanza m = core_.newStanza("message");
    m.setAttr("to", core_.addresses().userJid(applicant));
    Stanza refused = m.addChild("refused", kNsGroup);
    refused.setAttr("group", id).setAttr("name", groupName);
    refused.setText(reason);
    core_.send(m);
    return std::nullopt;
}

// Enters the room, remembers it and fetches its record, in that order, as for a public room. There
// is no test for a group already known, so accepting again simply enters once more.
void GroupManager::asyncAcceptInvitationFromGroup(const QString& groupId, GroupCompletion completion)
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

// The refusal goes through the room, which passes it to the inviter named inside. There onMessage
// reports it through didReceiveGroupRejectFrom.
OptionalError GroupManager::rejectInvitationForGroup(const QString& groupId, const QString& inviter, const QString& reason)
{
    const QString id = groupId.trimmed().toLower();
    if (OptionalError error = groupCheck(id))
        return error;
    Stanza m = core_.newStanza("message");
    m.setAttr("to", core_.addresses().groupJid(id));
    Stanza decline = m.addChild("x", kNsMucUser).addChild("decline");
    decline.setAttr("to", core_.addresses().userJid(inviter));
    if (!reason.isEmpty())
        decline.addChild("reason").setText(reason);
    core_.send(m);
    return std::nullopt;
}

// ---- Blocking a group -------------------------------------------------------
// A blocked group's room is on the user's block list: the server drops what
// the room sends the user (messages, presences, invitations) until the room
// is unblocked. The user stays a member; the room's record is read through
// the group service. Before the block the user leaves the room, which would
// refuse the presence afterwards; after the unblock the user enters again.

void GroupManager::asyncBlockGroup(const QString& groupId, GroupCompletion completion)
{
    const QString id = groupId.trimmed().toLower();
    if (OptionalError error = groupCheck(id)) {
        answerGroup(completion, Group::withId(id), error);
        return;
    }
    // The iterator is used only for the immediate answers below. The reply handler looks the group
    // up again by id, because the stored groups may have changed by then.
    const auto it = d_->groups.constFind(id);
    if (it == d_->groups.constEnd()) {
        answerGroup(completion, Group::withId(id), Error{ErrorCode::UserNotFound, QStringLiteral("not in the group")});
        return;
    }
    if (it->owner == core_.account()) {
        answerGroup(completion, *it, Error{406, QStringLiteral("the owner cannot block the own group")});
        return;
    }
    // One change of the block at a time per group, shared with asyncUnblockGroup. Two requests
    // under way at once could leave the local mark different from the server's list.
    if (d_->blockChanges.contains(id)) {
        answerGroup(completion, *it, Error{ErrorCode::AlreadyDone, QStringLiteral("a change of the block is on its way")});
        return;
    }
    if (d_->blocked.contains(id)) { // asked again: it is so
        answerGroup(completion, *it, std::nullopt);
        return;
    }
    d_->blockChanges.insert(id);
    d_->leaving.insert(id);
    Stanza p = core_.newStanza("presence");
    p.setAttr("to", core_.addresses().groupJid(id) + QLatin1Char('/') + core_.account()).setAttr("type", QStringLiteral("unavailable"));
    core_.send(p);
    Stanza iq = core_.newIq("set");
    iq.addChild("block", ns::kBlocking).addChild("item").setAttr("jid", core_.addresses().groupJid(id));
    core_.sendIq(iq, [this, id, completion](const Stanza& reply) {
        d_->blockChanges.remove(id);
        // A mark left behind would make onPresence swallow a later, real removal from this room as
        // if the user had asked for it.
        d_->leaving.remove(id); // the room's answer to the leave may have been dropped
        if (reply.attr("type") != QLatin1String("result")) {
            // The user left the room before asking for the block, so a refused block has to be
            // undone by entering again. A group forgotten in the meantime is not entered.
            if (d_->groups.contains(id))
                enterGroup(id, {});
            answerGroup(completion, d_->groups.value(id, Group::withId(id)),
                        reply.isNull() ? ns::connectionEnded()
                                       : Error{500, QStringLiteral("the group could not be blocked (%1)").arg(ns::errorCondition(reply))});
            return;
        }
        // Set only after the server agreed, and before the answer, because answerGroup and
        // groupList read this set to stamp isBlocked.
        d_->blocked.insert(id);
        answerGroup(completion, d_->groups.value(id, Group::withId(id)), std::nullopt);
        core_.notify([list = groupList()](Delegate* d) { d->didUpdateGroupList(list, std::nullopt); });
    });
}

// Lifts the block, then enters the room again and reads its record. The completion reports success
// only after the entry; if that fails, it gets the entry's error although the block itself is
// already lifted.
void GroupManager::asyncUnblockGroup(const QString& groupId, GroupCompletion completion)
{
    const QString id = groupId.trimmed().toLower();
    if (OptionalError error = groupCheck(id)) {
        answerGroup(completion, Group::withId(id), error);
        return;
    }
    if (d_->blockChanges.contains(id)) {
        answerGroup(completion, d_->groups.value(id, Group::withId(id)),
                    Error{ErrorCode::AlreadyDone, QStringLiteral("a change of the block is on its way")});
        return;
    }
    if (!d_->blocked.contains(id)) { // asked again: it is so
        answerGroup(completion, d_->groups.value(id, Group::withId(id)), std::nullopt);
        return;
    }
    d_->blockChanges.insert(id);
    Stanza iq = core_.newIq("set");
    iq.addChild("unblock", ns::kBlocking).addChild("item").setAttr("jid", core_.addresses().groupJid(id));
    core_.sendIq(iq, [this, id, completion](const Stanza& reply) {
        d_->blockChanges.remove(id);
        if (reply.attr("type") != QLatin1String("result")) {
            answerGroup(completion, d_->groups.value(id, Group::withId(id)),
                        reply.isNull() ? ns::connectionEnded()
                                       : Error{500, QStringLiteral("the group could not be unblocked (%1)").arg(ns::errorCondition(reply))});
            return;
        }
        // Removed before the entry, so that forgetGroup, if the entry shows the user is out, finds
        // no block and does not send a second unblock.
        d_->blocked.remove(id);
        if (!d_->groups.contains(id)) {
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
            core_.notify([list = groupList()](Delegate* d) { d->didUpdateGroupList(list, std::nullopt); });
            asyncFetchGroupInfo(id, [this, id, completion](const Group& g, const OptionalError& e) {
                // The unblock stands even when the record could not be read again.
                answerGroup(completion, e ? d_->groups.value(id, Group::withId(id)) : g, std::nullopt);
            });
        });
    });
}

// Needs a login but no connection and no known group. The ignored list is the lasting record; the
// flag in the stored group is only brought into line with it.
OptionalError GroupManager::ignoreGroupPushNotification(const QString& groupId, bool ignore)
{
    if (core_.account().isEmpty())
        return Client::notLoggedIn();
    const QString id = groupId.trimmed().toLower();
    if (ignore && !d_->ignored.contains(id))
        d_->ignored << id;
    if (!ignore)
        d_->ignored.removeAll(id);
    // The test comes first because operator[] would create an empty entry for an id the user has
    // no group for.
    if (d_->groups.contains(id))
        d_->groups[id].isPushNotificationEnabled = !ignore;
    core_.savePrivateStorage();
    return std::nullopt;
}

// Decides whether an invitation is passed to the user or accepted for them. Without auto-accept
// the delegate is told at once. With it, the room record is read first, and any doubt, a failed
// read included, hands the invitation back to the user.
void GroupManager::onInvitation(const QString& groupId, const QString& inviter, const QString& reason)
{
    const auto tell = [this, groupId, inviter, reason] {
        core_.notify([groupId, inviter, reason](Delegate* d) { d->didReceiveGroupInvitationFrom(groupId, inviter, reason); });
    };
    if (!d_->autoAcceptInvitation) {
        tell();
        return;
    }
    if (d_->groups.contains(groupId))
        return; // in the group already
    // Accepted for the user only where the server made the user a member
    // (the owner, or a member of a group whose members may invite, added
    // the user); any other invitation is the user's to answer.
    asyncFetchGroupInfo(groupId, [this, groupId, tell](const Group& g, const OptionalError& error) {
        // Groups are tested again because the user may have joined while the record was being
        // read; then nothing is told. The owner is tested apart from the members, since the fetch
        // keeps the owner out of that list.
        if (error || d_->groups.contains(groupId) || (g.owner != core_.account() && !g.members.contains(core_.account()))) {
            if (!d_->groups.contains(groupId))
                tell();
            return;
        }
        enterGroup(groupId, [this, g](const OptionalError& entered) {
            if (!entered)
                rememberGroup(g);
            // The delegate hears of the attempt in both cases, with the error if the room refused.
            // Only a successful entry is remembered.
            core_.notify([g = stamped(g), entered](Delegate* d) { d->didAcceptInvitationFromGroup(g, entered); });
        });
    });
}

// Sorts out the messages that concern groups and returns true when one was dealt with here. True
// is also returned for messages that are recognised but ignored, so that they do not reach the
// code for ordinary messages.
bool GroupManager::onMessage(const Stanza& stanza)
{
    const QString from = stanza.attr("from");
    if (Stanza apply = stanza.child("apply", kNsGroup); !apply.isNull()) {
        // Handed on by the server from the room: the applicant is the server's word.
        const QString groupId = core_.addresses().nameOf(from);
        const QString applicant = core_.addresses().nameOf(apply.attr("applicant"));
        // The application counts only when it comes from a room's address, since the applicant
        // attribute is believed on the room's word. One from a user's own address is dropped.
        if (core_.addresses().isGroupJid(from) && !groupId.isEmpty() && !applicant.isEmpty()) {
            const QString name = apply.attr("name");
            const QString reason = apply.text();
            core_.notify([groupId, name, applicant, reason](Delegate* d) { d->didReceiveApplyToJoinGroup(groupId, name, applicant, reason); });
        }
        return true;
    }
    if (Stanza refused = stanza.child("refused", kNsGroup); !refused.isNull()) {
        const QString groupId = refused.attr("group").toLower();
        // Only a refusal of an application made in this session is reported. Removing the mark
        // also means that a second refusal for the same group is ignored.
        if (d_->applied.remove(groupId)) {
            const QString name = refused.attr("name");
            const QString reason = refused.text();
            core_.notify([groupId, name, reason](Delegate* d) { d->didReceiveRejectApplyToJoinGroup(groupId, name, reason); });
        }
        return true;
    }
    const Stanza x = stanza.child("x", kNsMucUser);
    // Group chat messages are left to the caller even when they carry the user namespace.
    // Invitations and declines come from the room itself without that type.
    if (x.isNull() || !core_.addresses().isGroupJid(from) || stanza.attr("type") == QLatin1String("groupchat"))
        return false;
    const QString groupId = core_.addresses().nameOf(from);
    if (groupId.isEmpty())
        return true;
    if (Stanza inv = x.child("invite"); !inv.isNull()) {
        const QString inviter = core_.addresses().nameOf(inv.attr("from"));
        const QString reason = inv.child("reason").text();
        // The mark is used up whether or not the entry succeeds. If the room refuses the entry,
        // the next invitation to it takes the ordinary way through onInvitation.
        if (d_->applied.remove(groupId)) {
            // The owner let the user in after the application: enter at once.
            enterGroup(groupId, [this, groupId](const OptionalError& error) {
                if (error)
                    return;
                rememberGroup(Group::withId(groupId));
                asyncFetchGroupInfo(groupId, [this](const Group& g, const OptionalError&) {
                    // Told even when the record could not be read; the subject may then be empty,
                    // but the user is in the room.
                    core_.notify([g](Delegate* d) { d->didReceiveAcceptApplyToJoinGroup(g.groupId, g.groupSubject); });
                });
            });
        } else {
            onInvitation(groupId, inviter, reason);
        }
        return true;
    }
    if (Stanza decline = x.child("decline"); !decline.isNull()) {
        const QString invitee = core_.addresses().nameOf(decline.attr("from"));
        const QString reason = decline.child("reason").text();
        core_.notify([groupId, invitee, reason](Delegate* d) { d->didReceiveGroupRejectFrom(groupId, invitee, reason); });
        return true;
    }
    return false;
}

void GroupManager::setIsAutoAcceptGroupInvitation(bool enabled)
{
    d_->autoAcceptInvitation = enabled;
}

bool GroupManager::isAutoAcceptGroupInvitation() const
{
    return d_->autoAcceptInvitation;
}

QStringList GroupManager::ignoredGroupIds() const
{
    return d_->ignored;
}

// ---- The session ------------------------------------------------------------

void GroupManager::restore(const QStringList& ignored, const QStringList& remembered)
{
    // Both lists are set before any room is entered: stamped reads ignored for each list sent to
    // the delegate, and the entry loop runs over remembered. The block list has to be in place
    // before this call.
    d_->ignored = ignored;
    d_->remembered = remembered;
    enterRememberedGroups();
}

QStringList GroupManager::rememberedGroupIds() const
{
    return d_->remembered;
}

// Forgets the marks without entering any room, unlike applyBlocks with everything set. It also
// leaves changes under way alone.
void GroupManager::clearBlocks()
{
    d_->blocked.clear();
}

// Takes over a change of the server's block list. With everything set, all present marks are
// dropped first. Example: "a" and "b" are blocked, only "a" is a known group, and everything comes
// with no ids: both marks go, "a" is entered again, and the result is true.
bool GroupManager::applyBlocks(const QStringList& groupIds, bool blocked, bool everything)
{
    QStringList unblocked;
    // Any id passed in counts as a change, even when its mark already had the wanted state.
    bool changed = !groupIds.isEmpty();
    if (everything) {
        unblocked = QStringList(d_->blocked.begin(), d_->blocked.end());
        changed = changed || !d_->blocked.isEmpty();
        d_->blocked.clear();
    }
    for (const QString& id : groupIds) {
        // Only an id that was blocked until now is collected for entering. Otherwise an unblock of
        // a room the user is already in would send another presence.
        if (blocked)
            d_->blocked.insert(id);
        else if (d_->blocked.remove(id))
            unblocked << id;
    }
    // Unblocked on another device: into the room again. The own unblock
    // enters once its answer came.
    for (const QString& id : unblocked)
        if (d_->groups.contains(id) && !d_->blockChanges.contains(id))
            enterGroup(id, {});
    return changed;
}

void GroupManager::tellGroupListIfAny()
{
    if (!d_->groups.isEmpty())
        core_.notify([list = groupList()](Delegate* d) { d->didUpdateGroupList(list, std::nullopt); });
}

// Empties what belongs to the session. Entries still waiting are not touched here; failEntries
// ends those. The ignored list and the auto-accept setting also stay, and restore replaces the
// ignored list.
void GroupManager::clear()
{
    d_->blocked.clear();
    d_->blockChanges.clear();
    d_->groups.clear();
    d_->remembered.clear();
    d_->applied.clear();
    d_->leaving.clear();
}

// Ends every waiting entry with the connection error, so that its caller gets an answer although
// the room can no longer send one.
void GroupManager::failEntries()
{
    // The map is moved out first, because a callback may reach enterGroup and insert into
    // pendingEnter while the loop runs. The clear afterwards drops whatever was added that way.
    for (auto pending = std::move(d_->pendingEnter); auto& done : pending)
        done(ns::connectionEnded());
    d_->pendingEnter.clear();
}

// Replaces the way new group ids are made; an empty function brings back the built-in one. The
// source is shared by all managers in the process, and its ids are used as they come, so they
// should be lower case to match later lookups.
void GroupManager::setGroupIdSource(std::function<QString()> source)
{
    groupIdSource() = std::move(source);
}

} // namespace platform::im::xmpp

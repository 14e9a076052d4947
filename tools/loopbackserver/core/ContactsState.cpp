/*
 * Answers the contact and chat group operations wholly from memory: users, schools, friendships,
 * nicknames and groups. load seeds the tables through the add methods, install routes the paths to
 * answer, and answer picks the operation by path, reads or changes the tables and builds the
 * reply. All of these tables are shared under mutex_, which each add and query method takes for
 * itself. Three tables describe a group together, groups_, groupOrder_ and chatGroupIds_, and code
 * that adds or removes a group has to keep the first two in step.
 */
#include "core/ContactsState.h"

#include <QJsonArray>
#include <QMutexLocker>

namespace loopback {

namespace {
// The paths handed to answer. A new operation needs both an entry here and a branch in answer:
// without the entry the branch is not reached through install, and without the branch the reply is
// "unknown operation".
const QStringList kPaths = {
    QStringLiteral("getfriendsnicknamebatch"), QStringLiteral("addfriendsnickname"),
    QStringLiteral("addfriends"),              QStringLiteral("delfriends"),
    QStringLiteral("getfriendlistbyuserid"),   QStringLiteral("getuserinfobyuserids"),
    QStringLiteral("getnamebyuid"),            QStringLiteral("searchcontact"),
    QStringLiteral("getteacherListbycoursename"), QStringLiteral("getchatgrouplist"),
    QStringLiteral("getchatgroupbyid"),        QStringLiteral("getchatgroupmembernames"),
    QStringLiteral("getuserchatgroupsetting"), QStringLiteral("setgroup"),
    QStringLiteral("checkgroup"),              QStringLiteral("creategroup"),
    QStringLiteral("groupaddperson"),          QStringLiteral("groupdelperson"),
    QStringLiteral("groupdismiss"),            QStringLiteral("groupsetmembernickname"),
};
} // namespace

void ContactsState::install(LoopbackServer& server)
{
    for (const QString& path : kPaths)
        server.setHandler(path, [this](const RecordedRequest& r) { return answer(r); });
}

// Adds to what is already there and clears nothing. No lock is taken here, because every add
// method locks mutex_ itself.
void ContactsState::load(const QJsonObject& seed)
{
    for (const QJsonValue& v : seed.value(QStringLiteral("users")).toArray()) {
        const QJsonObject o = v.toObject();
        User u;
        u.userid = o.value(QStringLiteral("userid")).toString();
        u.name = o.value(QStringLiteral("name")).toString();
        u.mobile = o.value(QStringLiteral("mobile")).toString();
        u.headurl = o.value(QStringLiteral("headurl")).toString();
        // A user without a role in the seed becomes a teacher, and so also turns up in
        // "getteacherListbycoursename", which looks for "TEACHER" in the role.
        u.roleid = o.value(QStringLiteral("roleid")).toString(QStringLiteral("P_TEACHER"));
        u.schoolid = o.value(QStringLiteral("schoolid")).toString();
        if (!u.userid.isEmpty())
            addUser(u);
    }
    const QJsonObject schools = seed.value(QStringLiteral("schools")).toObject();
    for (auto it = schools.begin(); it != schools.end(); ++it)
        addSchool(it.key(), it.value().toString());
    for (const QJsonValue& v : seed.value(QStringLiteral("friends")).toArray()) {
        const QJsonArray pair = v.toArray();
        // An entry that is not exactly a pair is skipped. The ids are not checked against the
        // users.
        if (pair.size() == 2)
            addFriends(pair.at(0).toString(), pair.at(1).toString());
    }
    for (const QJsonValue& v : seed.value(QStringLiteral("groups")).toArray()) {
        const QJsonObject o = v.toObject();
        Group g;
        g.xqgroupid = o.value(QStringLiteral("xqgroupid")).toString();
        g.name = o.value(QStringLiteral("name")).toString();
        g.schoolid = o.value(QStringLiteral("schoolid")).toString();
        g.owner = o.value(QStringLiteral("owner")).toString();
        for (const QJsonValue& m : o.value(QStringLiteral("members")).toArray())
            g.members << m.toString();
        if (!g.xqgroupid.isEmpty())
            addGroup(g);
    }
}

void ContactsState::addUser(const User& user)
{
    QMutexLocker lock(&mutex_);
    users_.insert(user.userid, user);
}

void ContactsState::addSchool(const QString& schoolid, const QString& name)
{
    QMutexLocker lock(&mutex_);
    schools_.insert(schoolid, name);
}

// Friendship is stored in both directions, so a lookup from either side needs just one set. Code
// that changes one side has to change the other.
void ContactsState::addFriends(const QString& a, const QString& b)
{
    QMutexLocker lock(&mutex_);
    friends_[a].insert(b);
    friends_[b].insert(a);
}

// Adding a group under a known id replaces its data and moves it to the end of groupOrder_, where
// it counts as the newest, but it keeps its chat group number.
void ContactsState::addGroup(const Group& group)
{
    QMutexLocker lock(&mutex_);
    Group g = group;
    // The owner is always a member; "getuserchatgroupsetting" goes by the member list alone and
    // would otherwise leave the group out for its owner.
    if (!g.owner.isEmpty() && !g.members.contains(g.owner))
        g.members.prepend(g.owner);
    groups_.insert(g.xqgroupid, g);
    groupOrder_.removeAll(g.xqgroupid);
    groupOrder_ << g.xqgroupid;
    if (!chatGroupIds_.contains(g.xqgroupid))
        chatGroupIds_.insert(g.xqgroupid, QString::number(nextChatGroupId_++));
}

bool ContactsState::areFriends(const QString& a, const QString& b) const
{
    QMutexLocker lock(&mutex_);
    return friends_.value(a).contains(b);
}

// A nickname belongs to the ordered pair: what one person calls a friend is separate from what the
// friend calls them. Empty when none was set.
QString ContactsState::nickname(const QString& owner, const QString& friendId) const
{
    QMutexLocker lock(&mutex_);
    return nicknames_.value({owner, friendId});
}

bool ContactsState::hasGroup(const QString& xqgroupid) const
{
    QMutexLocker lock(&mutex_);
    return groups_.contains(xqgroupid);
}

// Returns a copy, which stays usable after the lock is released. An unknown id gives an empty
// Group; hasGroup tells the two cases apart.
ContactsState::Group ContactsState::group(const QString& xqgroupid) const
{
    QMutexLocker lock(&mutex_);
    return groups_.value(xqgroupid);
}

// "0" stands for a group on which the user never used "setgroup".
QString ContactsState::commonflag(const QString& userid, const QString& xqgroupid) const
{
    QMutexLocker lock(&mutex_);
    return commonflags_.value({userid, xqgroupid}, QStringLiteral("0"));
}

QJsonObject ContactsState::ok()
{
    return {{QStringLiteral("code"), QStringLiteral("0")}, {QStringLiteral("msg"), QStringLiteral("")}};
}

// A refusal differs from success by code "1" and carries the text in msg.
QJsonObject ContactsState::refused(const QString& msg)
{
    return {{QStringLiteral("code"), QStringLiteral("1")}, {QStringLiteral("msg"), msg}};
}

// Splits a comma-separated id list, keeping the order and dropping blanks and repeats: "3, 5,,3"
// gives "3" and "5".
QStringList ContactsState::ids(const QString& joined)
{
    QStringList out;
    for (const QString& part : joined.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString id = part.trimmed();
        if (!id.isEmpty() && !out.contains(id))
            out << id;
    }
    return out;
}

// The key of the id varies because "getfriendsnicknamebatch" calls it "frienduserid" while the
// other lists call it "userid".
QJsonObject ContactsState::userJson(const User& u, const QString& idKey) const
{
    return {{idKey, u.userid},
            {QStringLiteral("name"), u.name},
            {QStringLiteral("mobile"), u.mobile},
            {QStringLiteral("headurl"), u.headurl},
            {QStringLiteral("roleid"), u.roleid}};
}

// Handles one request from start to end under a single lock, so each operation sees and leaves the
// tables in a consistent state. Code in here has to use the tables directly: the public methods
// would take mutex_ again.
QJsonObject ContactsState::answer(const RecordedRequest& r)
{
    QMutexLocker lock(&mutex_);
    const QString path = r.path;
    const QString me = r.formValue(QStringLiteral("userid"));
    // For an id that is not in users_ this gives a User with only the id filled in, so the reply
    // still has a row for a friend or member who was never seeded.
    auto userOf = [&](const QString& id) {
        User u = users_.value(id);
        u.userid = id;
        return u;
    };

    if (path == QLatin1String("getfriendsnicknamebatch")) {
        QJsonArray list;
        for (const QString& id : ids(r.formValue(QStringLiteral("frienduserids")))) {
            // Ids of people who are not friends are left out without an error, so the reply may be
            // shorter than the request.
            if (!friends_.value(me).contains(id))
                continue;
            const User u = userOf(id);
            QJsonObject o = userJson(u, QStringLiteral("frienduserid"));
            o.insert(QStringLiteral("nickname"), nicknames_.value({me, id}));
            list.append(o);
        }
        QJsonObject reply = ok();
        reply.insert(QStringLiteral("friendnicknames"), list);
        return reply;
    }
    if (path == QLatin1String("addfriendsnickname")) {
        const QString friendId = r.formValue(QStringLiteral("frienduserid"));
        if (!friends_.value(me).contains(friendId))
            return refused(QStringLiteral("对方不是您的好友"));
        nicknames_.insert({me, friendId}, r.formValue(QStringLiteral("nickname")));
        return ok();
    }
    if (path == QLatin1String("addfriends")) {
        const QString friendId = r.formValue(QStringLiteral("frienduserid"));
        // Being one's own friend is refused. The other id need not be a known user.
        if (friendId.isEmpty() || friendId == me)
            return refused(QStringLiteral("参数错误"));
        // Both sides are entered at once, with no step in which the other person agrees. Since
        // these are sets, a repeated request changes nothing and is accepted.
        friends_[me].insert(friendId);
        friends_[friendId].insert(me);
        return ok();
    }
    if (path == QLatin1String("delfriends")) {
        const QString friendId = r.formValue(QStringLiteral("frienduserid"));
        friends_[me].remove(friendId);
        friends_[friendId].remove(me);
        // Otherwise the old nickname would come back if the two became friends again.
        nicknames_.remove({me, friendId});
        return ok();
    }
    if (path == QLatin1String("getfriendlistbyuserid")) {
        QJsonArray list;
        QStringList sorted = friends_.value(me).values();
        // The set has no fixed order; sorting makes the reply the same each time. The ids compare
        // as text, so "10" comes before "9".
        sorted.sort();
        for (const QString& id : sorted)
            list.append(userJson(userOf(id), QStringLiteral("userid")));
        QJsonObject reply = ok();
        reply.insert(QStringLiteral("friendlist"), list);
        return reply;
    }
    if (path == QLatin1String("getuserinfobyuserids")) {
        QJsonArray list;
        // Unknown ids are dropped here, unlike in the friend list, which shows them with the id
        // alone.
        for (const QString& id : ids(r.formValue(QStringLiteral("userids"))))
            if (users_.contains(id))
                list.append(userJson(users_.value(id), QStringLiteral("userid")));
        QJsonObject reply = ok();
        reply.insert(QStringLiteral("userinfolist"), list);
        return reply;
    }
    if (path == QLatin1String("getnamebyuid")) {
        const QString uid = r.formValue(QStringLiteral("uid"));
        if (!users_.contains(uid))
            return refused(QStringLiteral("用户不存在"));
        QJsonObject reply = ok();
        reply.insert(QStringLiteral("name"), users_.value(uid).name);
        return reply;
    }
    // Two operations share the loop: the teacher list selects by role, the search by a part of the
    // name or the mobile number. Neither returns the person asking.
    if (path == QLatin1String("searchcontact") || path == QLatin1String("getteacherListbycoursename")) {
        const bool teachers = path == QLatin1String("getteacherListbycoursename");
        const QString text = r.formValue(QStringLiteral("searchinput")).trimmed();
        QJsonArray list;
        for (const User& u : users_) {
            if (u.userid == me)
                continue;
            if (teachers) {
                if (!u.roleid.contains(QLatin1String("TEACHER")))
                    continue;
            } else if (text.isEmpty()
                       || !(u.name.contains(text, Qt::CaseInsensitive) || u.mobile.contains(text))) {
                continue;
            }
            list.append(userJson(u, QStringLiteral("userid")));
        }
        QJsonObject reply = ok();
        reply.insert(teachers ? QStringLiteral("teacherlist") : QStringLiteral("userinfolist"), list);
        return reply;
    }
    // The group's name is sent twice, as "gradename" and as "name". The "id" is the chat group
    // number, while "xqgroupid" is the key that the group operations look up.
    auto groupJson = [&](const Group& g) {
        return QJsonObject{{QStringLiteral("id"), chatGroupIds_.value(g.xqgroupid)},
                           {QStringLiteral("gradename"), g.name},
                           {QStringLiteral("xqgroupid"), g.xqgroupid},
                           {QStringLiteral("name"), g.name},
                           {QStringLiteral("schoolid"), g.schoolid},
                           {QStringLiteral("schoolname"), schools_.value(g.schoolid)}};
    };
    if (path == QLatin1String("getchatgrouplist")) {
        const QString school = r.formValue(QStringLiteral("schoolid"));
        const QString name = r.formValue(QStringLiteral("groupname")).trimmed();
        // A size that is missing, not a number, zero or negative becomes 100; "20" stays 20.
        const int size = std::max(1, r.formValue(QStringLiteral("size")).toInt() > 0
                                         ? r.formValue(QStringLiteral("size")).toInt()
                                         : 100);
        QJsonArray list;
        // Runs backwards to put the newest group first. The limit counts the groups that matched,
        // not those looked at, so groups of other schools do not use it up.
        for (auto it = groupOrder_.crbegin(); it != groupOrder_.crend() && list.size() < size; ++it) {
            const Group g = groups_.value(*it);
            if (g.schoolid != school)
                continue;
            if (!name.isEmpty() && !g.name.contains(name, Qt::CaseInsensitive))
                continue;
            list.append(groupJson(g));
        }
        QJsonObject reply = ok();
        reply.insert(QStringLiteral("chatgrouplist"), list);
        return reply;
    }
    const QString xq = r.formValue(QStringLiteral("xqgroupid"));
    if (path == QLatin1String("getchatgroupbyid")) {
        if (!groups_.contains(xq))
            return refused(QStringLiteral("聊天组不存在"));
        QJsonObject reply = ok();
        reply.insert(QStringLiteral("chatgroup"), groupJson(groups_.value(xq)));
        return reply;
    }
    if (path == QLatin1String("getchatgroupmembernames")) {
        // An unknown group is not refused: it reads as an empty Group, and every person asked for
        // is returned with an empty membername.
        const Group g = groups_.value(xq);
        QJsonArray list;
        for (const QString& id : ids(r.formValue(QStringLiteral("memberids")))) {
            QJsonObject o = userJson(userOf(id), QStringLiteral("userid"));
            o.insert(QStringLiteral("membername"), g.memberNames.value(id));
            list.append(o);
        }
        QJsonObject reply = ok();
        reply.insert(QStringLiteral("chatgroupmembernames"), list);
        return reply;
    }
    if (path == QLatin1String("getuserchatgroupsetting")) {
        QJsonArray list;
        // Goes in the order of creation, the opposite of "getchatgrouplist", and takes only groups
        // with the person asking among the members.
        for (const QString& id : groupOrder_) {
            const Group g = groups_.value(id);
            if (!g.members.contains(me))
                continue;
            list.append(QJsonObject{{QStringLiteral("xqgroupid"), g.xqgroupid},
                                    {QStringLiteral("chatgroupid"), chatGroupIds_.value(g.xqgroupid)},
                                    {QStringLiteral("commonflag"),
                                     commonflags_.value({me, g.xqgroupid}, QStringLiteral("0"))}});
        }
        QJsonObject reply = ok();
        reply.insert(QStringLiteral("chatgrouplist"), list);
        return reply;
    }
    if (path == QLatin1String("setgroup")) {
        // "groupid" is a fallback for requests without "xqgroupid". It is looked up in the same
        // table, so it must hold the same kind of id and not the chat group number.
        const QString id = xq.isEmpty() ? r.formValue(QStringLiteral("groupid")) : xq;
        if (!groups_.contains(id))
            return refused(QStringLiteral("聊天组不存在"));
        // "1" clears the mark, "0" sets it.
        commonflags_.insert({me, id}, r.formValue(QStringLiteral("flag")) == QLatin1String("1") ? QStringLiteral("0")
                                                                                                : QStringLiteral("1"));
        return ok();
    }
    if (path == QLatin1String("checkgroup")) {
        const QString name = r.formValue(QStringLiteral("name")).trimmed();
        const QString school = r.formValue(QStringLiteral("schoolid"));
        if (name.isEmpty())
            return refused(QStringLiteral("聊天组名称不能为空"));
        // The name must match exactly, including case, and only within the same school.
        // "creategroup" tests just the id, so a clash of names is found here and not there.
        for (const Group& g : groups_)
            if (g.schoolid == school && g.name == name)
                return refused(QStringLiteral("该学校已有同名的聊天组"));
        return ok();
    }
    if (path == QLatin1String("creategroup")) {
        // This check also lets groupOrder_ simply be appended to below, with no search for an
        // older entry.
        if (xq.isEmpty() || groups_.contains(xq))
            return refused(QStringLiteral("聊天组已存在"));
        Group g;
        g.xqgroupid = xq;
        g.name = r.formValue(QStringLiteral("name"));
        g.schoolid = r.formValue(QStringLiteral("schoolid"));
        g.owner = me;
        g.members = ids(r.formValue(QStringLiteral("memberids")));
        // Same rule as in addGroup: whoever creates the group is in it, first in the list if not
        // named in memberids.
        if (!g.members.contains(me))
            g.members.prepend(me);
        groups_.insert(xq, g);
        groupOrder_ << xq;
        // An id used again after a dismissal gets a new number here, replacing the old one.
        chatGroupIds_.insert(xq, QString::number(nextChatGroupId_++));
        return ok();
    }
    if (path == QLatin1String("groupaddperson")) {
        if (!groups_.contains(xq))
            return refused(QStringLiteral("聊天组不存在"));
        // operator[] would create a missing group, which is why the check above has to come first.
        Group& g = groups_[xq];
        const QStringList added = ids(r.formValue(QStringLiteral("memberids")));
        // Empty parts are kept, because a name belongs to the id at the same position: "5,6,7"
        // with "Ann,,Cy" names 5 and 7 and leaves 6 without a new name.
        const QStringList names = r.formValue(QStringLiteral("membernames")).split(QLatin1Char(','));
        for (qsizetype i = 0; i < added.size(); ++i) {
            // Someone already in the group is not added twice, but a name sent along still
            // replaces the old one.
            if (!g.members.contains(added[i]))
                g.members << added[i];
            const QString n = i < names.size() ? names[i].trimmed() : QString();
            if (!n.isEmpty())
                g.memberNames.insert(added[i], n);
        }
        return ok();
    }
    if (path == QLatin1String("groupdelperson")) {
        if (!groups_.contains(xq))
            return refused(QStringLiteral("聊天组不存在"));
        Group& g = groups_[xq];
        for (const QString& id : ids(r.formValue(QStringLiteral("memberids")))) {
            g.members.removeAll(id);
            // The name goes with the membership, so a person added again later does not start with
            // the old one.
            g.memberNames.remove(id);
        }
        return ok();
    }
    if (path == QLatin1String("groupdismiss")) {
        if (!groups_.contains(xq))
            return refused(QStringLiteral("聊天组不存在"));
        // The owner is set when the group is made, and the operations here do not pass it on.
        if (groups_.value(xq).owner != me)
            return refused(QStringLiteral("只有群主可以解散聊天组"));
        groups_.remove(xq);
        // An id left behind in groupOrder_ would be read as an empty Group by the loops over it.
        groupOrder_.removeAll(xq);
        return ok();
    }
    if (path == QLatin1String("groupsetmembernickname")) {
        if (!groups_.contains(xq))
            return refused(QStringLiteral("聊天组不存在"));
        Group& g = groups_[xq];
        const QStringList members = ids(r.formValue(QStringLiteral("memberids")));
        const QStringList names = r.formValue(QStringLiteral("membernames")).split(QLatin1Char(','));
        // Stops at the shorter list, so ids without a name keep theirs. An empty name is stored
        // here and clears the old one, whereas "groupaddperson" ignores it.
        for (qsizetype i = 0; i < members.size() && i < names.size(); ++i)
            g.memberNames.insert(members[i], names[i]);
        return ok();
    }
    // Reached by a path that has no branch above.
    return refused(QStringLiteral("unknown operation"));
}

} // namespace loopback

#pragma once

#include "core/LoopbackServer.h"

#include <QJsonObject>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>

namespace loopback {

//! The platform server's small state of users, friends, remarks and chat
//! groups, answering the contact and chat-group operations from it, so that
//! what the app mirrors to the server ("addfriends", "creategroup",
//! "groupdelperson", ...) changes what later requests return.
//!
//! Matching rules of our own: "searchcontact" finds the users (other than the
//! asker) whose name or mobile number holds the search text; "getchatgrouplist"
//! finds the groups of the given school whose name holds the group name (all of
//! the school's groups for an empty name), newest first, at most `size`.
class ContactsState {
public:
    struct User {
        QString userid;
        QString name;
        QString mobile;
        QString headurl;
        QString roleid = QStringLiteral("P_TEACHER");
        QString schoolid;
    };
    struct Group {
        QString xqgroupid;
        QString name;
        QString schoolid;
        QString owner;
        QStringList members; //!< the owner first
        QMap<QString, QString> memberNames;
    };

    //! Answers the contact and chat-group paths of `server` from this state
    //! (until the server's fixtures are cleared). The state must outlive that.
    void install(LoopbackServer& server);

    //! Seeds the state: {"users": [{userid, name, mobile, headurl, roleid,
    //! schoolid}], "schools": {id: name}, "friends": [[a, b]], "groups":
    //! [{xqgroupid, name, schoolid, owner, members}]}.
    void load(const QJsonObject& seed);

    void addUser(const User& user);
    void addSchool(const QString& schoolid, const QString& name);
    void addFriends(const QString& a, const QString& b);
    void addGroup(const Group& group);

    bool areFriends(const QString& a, const QString& b) const;
    //! The remark `owner` gave `friendId` (null when none).
    QString nickname(const QString& owner, const QString& friendId) const;
    bool hasGroup(const QString& xqgroupid) const;
    Group group(const QString& xqgroupid) const;
    //! The frequent-use mark of a group for a user ("1" or "0").
    QString commonflag(const QString& userid, const QString& xqgroupid) const;

    //! The reply of one request (the handlers' shared entry; tests may call it).
    QJsonObject answer(const RecordedRequest& request);

private:
    QJsonObject userJson(const User& u, const QString& idKey) const;
    static QJsonObject ok();
    static QJsonObject refused(const QString& msg);
    static QStringList ids(const QString& joined);

    mutable QMutex mutex_;
    QMap<QString, User> users_;
    QMap<QString, QString> schools_;
    QMap<QString, QSet<QString>> friends_;
    QMap<QPair<QString, QString>, QString> nicknames_;
    QMap<QString, Group> groups_;
    QStringList groupOrder_; //!< creation order
    QMap<QPair<QString, QString>, QString> commonflags_;
    int nextChatGroupId_ = 1;
    QMap<QString, QString> chatGroupIds_;
};

} // namespace loopback

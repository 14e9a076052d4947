#pragma once

#include "core/LoopbackServer.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QSet>
#include <QString>

namespace loopback {

//! What people did in the class circle during a run of the server, laid over
//! the fixtures' posts: a like ("setblogspraise") adds the liker to the
//! post and a second one takes the like away again, a comment
//! ("addblogscomments") is kept with the text sent under the commenter's
//! name, and a favourite ("setblogsfavorite", "delblogsfavourate") puts the
//! post into, or takes it out of, the person's favourites
//! ("getmyfavourateblogs"). The post lists ("getblogslist",
//! "getuserblogslist", "getmanageblogslist", "getmyfavourateblogs") are the
//! fixtures' with these changes for the person asking. The web page of the
//! favourites ("mobile/myfavoritelist.htm") lists them for the person who
//! last used the class circle.
class ClassCircleState {
public:
    struct Member {
        QString groupmembername;
        QString username;
        QString uheadurl;
    };

    //! Sits before the paths above of `server`; the state must outlive that.
    void install(LoopbackServer& server);

    //! Seeds the names: {"members": [{userid, groupmembername, username, uheadurl}]}.
    void load(const QJsonObject& seed);

    //! Bounds of what a run keeps.
    static constexpr qsizetype kMaxPosts = 1000;
    static constexpr qsizetype kMaxCommentsPerPost = 200;
    static constexpr qsizetype kMaxCommentLength = 2000;

private:
    //! A post list of the fixture with the run's changes for `userid`.
    QJsonObject postList(const QString& path, const RecordedRequest& request, const LoopbackServer::Next& next);
    QJsonObject favouritesPage(const RecordedRequest& request, const LoopbackServer::Next& next);
    QJsonObject like(const RecordedRequest& request);
    QJsonValue comment(const RecordedRequest& request, const LoopbackServer::Next& next);
    QJsonObject favourite(const RecordedRequest& request, bool on);
    //! `post` as the person `userid` sees it now (called under mutex_).
    QJsonObject withChanges(QJsonObject post, const QString& userid) const;
    //! Whether `userid` likes post `blogid` now (called under mutex_).
    bool likes(const QString& blogid, const QString& userid) const;
    Member member(const QString& userid) const;

    mutable QMutex mutex_;
    QHash<QString, Member> members_;
    //! The fixtures' posts as last served, by post id.
    QHash<QString, QJsonObject> posts_;
    //! Per post: the users whose like the run changed, and whether they like it now.
    QHash<QString, QHash<QString, bool>> likes_;
    QHash<QString, QJsonArray> comments_;
    //! Per user: the posts whose favourite the run changed, and whether it is one now.
    QHash<QString, QHash<QString, bool>> favourites_;
    int nextId_ = 90000;
    QString lastUser_;
};

} // namespace loopback

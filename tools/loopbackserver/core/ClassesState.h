#pragma once

#include "core/LoopbackServer.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMutex>
#include <QSet>
#include <QString>

namespace loopback {

//! What people did to their classes during a run of the server, laid over
//! the fixtures: a class joined ("joinclasses" accepted) is one of the
//! person's classes ("getmemberlistbyuid"; a parent's also in
//! "getparentclasslist", the classes a child is bound in), a class left
//! ("quitclass") is not, a class password set ("setclasspwd") is the class's
//! in those lists, and a child bound ("bind" accepted) is one of the
//! person's children ("getchildlist"). The class and student names come
//! from the lists the server served before (the classes of a school, the
//! students of a class), as the person chose from them. Needs no seed.
class ClassesState {
public:
    //! Sits before the paths above and the school, class and student lists
    //! of `server`; the state must outlive that.
    void install(LoopbackServer& server);

    //! Bounds of what a run keeps.
    static constexpr qsizetype kMaxEntries = 1000;

private:
    struct ClassInfo {
        QString classid, classname, gradeid, gradename, schoolid, schoolname, classpwd;
    };
    QJsonObject join(const RecordedRequest& request, const LoopbackServer::Next& next);
    QJsonObject myClasses(const RecordedRequest& request, const LoopbackServer::Next& next);
    QJsonObject parentClasses(const RecordedRequest& request, const LoopbackServer::Next& next);
    QJsonObject children(const RecordedRequest& request, const LoopbackServer::Next& next);
    //! Remembers the names in a list reply (called under mutex_).
    void learnSchools(const QJsonObject& reply);
    void learnClasses(const QString& schoolid, const QJsonObject& reply);
    void learnStudents(const QString& classid, const QJsonObject& reply);
    //! A class password as the lists show it: "无" for none.
    QString passwordOf(const QString& classid, const QString& fixture) const;

    mutable QMutex mutex_;
    QHash<QString, QString> schoolNames_;
    QHash<QString, ClassInfo> classes_;
    //! Students by id: name and class id.
    QHash<QString, QPair<QString, QString>> students_;
    //! Per user: the class memberships joined in the run (the lists' entries).
    QHash<QString, QJsonArray> joined_;
    //! Per user: the memberships left.
    QHash<QString, QSet<QString>> quit_;
    QHash<QString, QString> passwords_;
    //! Per user: the children bound in the run (the list's entries).
    QHash<QString, QJsonArray> bound_;
    int nextMemberId_ = 95000;
};

} // namespace loopback

#pragma once
// The in-memory state of the logged-in user that several screens share.

#include "models/reply/DirectoryModels.h"
#include "models/reply/SessionModels.h"

#include <QDateTime>
#include <QVariantList>

//! A role under which the user may publish in the class circle.
class RoleInfo {
public:
    QString roleid;
    QString rolename;
};

class LoginCache {
public:
    static LoginCache& shareInstance();
    LoginCache();

    QVariantList p_list;
    QList<MySchoolInfo> p_schoollist;
    QVariantList sms_list;
    QList<LimitSchoolModel> class_list;
    QVariantList img_list;
    QList<RoleInfo> classCircleRoleAry;
    qint64 classCircleOrignX = 55;
    QString updateUrl;

    //! Empties the session's lists, the class-circle roles included, so the
    //! next user never publishes under the previous user's roles. The update
    //! link stays.
    void clearLoginCache();

    //! The teacher's schools from a "getteacherschoolbyuid" reply ("schoollist").
    void refillSchools(const QVariant& reply);
    //! The schools of the send-to-school picker; only a reply with code "0" counts.
    bool refillClassList(const LimitSchoolList& reply);
    //! The roles of a role reply ("rolelist"); "TEACHER_NoManager" goes first.
    void refillRoles(const QVariant& reply);

    //! Whether the text holds an emoji (Unicode's emoji properties: emoji
    //! presentation, extended pictographic, regional indicators, keycaps).
    static bool isContainEmoji(const QString& text);
    //! "yyyy-MM-dd HH:mm:ss" in the device's time zone; invalid otherwise.
    static QDateTime timeFromString(const QString& text);
};

#pragma once

#include "serverclient/OAuthToken_new.h"

#include "models/reply/PeopleModels.h"
#include "models/reply/SecondPlatformModels.h"
#include "models/reply/SessionModels.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace serverclient {

using ::SNClass;
using ::SNSchool;

//! Two things under one name. The instances are the user record of the
//! second platform; the class operations are the login-state store of this
//! platform in user defaults ("accessToken", "userName", "userid", "roleid",
//! "pwd", "MY_ALL_SCHOOLARR").
class SNUser {
public:
    // --- user record of the second platform ----------------------------------
    static SNUser fromDict(const QVariant& json);
    qint64 userId = 0;
    QString name;
    qint64 type = 0;
    QString sex;
    qint64 remoteId = 0;
    QString province;
    QString nickname; //!< never filled
    QString profile;
    QString loginName;
    QString dn;
    QList<SNClass> clazzList;

    static std::optional<SNUser> currentUser();
    static void setCurrentUser(const std::optional<SNUser>& user);
    static void storeUser(const QVariant& json);

    // --- login-state store -----------------------------------------------------
    //! "accessToken", "userName", "userid", "roleid" (a field without value removes its key).
    static void setToken(const OAuthToken_new& token);
    //! Replaces "MY_ALL_SCHOOLARR" when the reply lists schools; else keeps it.
    static void setSchoolList(const OAuthToken_new& token);
    static QList<MySchoolInfo> getSchoolList();
    //! The password, enciphered, under "pwd".
    static void setpwd(const QString& password);
    //! The stored password without its padding; the empty text when none is
    //! stored, null when it cannot be deciphered.
    static QString getpwd();
    //! A token carrying the stored access token; nothing when none is stored.
    static std::optional<OAuthToken_new> token();
    //! The store of the older login reply.
    static void setToken_other(const UserInfo* info);
};

} // namespace serverclient

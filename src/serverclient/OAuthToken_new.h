#pragma once

#include "models/reply/SessionModels.h"

#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace serverclient {

//! The login reply: the envelope's code and message and the user's record,
//! which the server nests under "userinfo".
class OAuthToken_new {
public:
    //! `result` is 0 only for a reply whose "code" is present and is 0 (the
    //! number or its text); a missing code, an empty reply or a code such as
    //! "S1" gives kNoResult, so they read as failed logins. `hasUserRecord`
    //! says whether "userinfo" is an object that names its user id.
    static OAuthToken_new fromDict(const QVariantMap& json);
    static constexpr int kNoResult = -1;

    QString accessToken;
    int result = kNoResult;
    QString desc;
    QString mobile;
    QString name;
    QString roleid;
    QString userid;
    QString username;
    QString headurl;
    QString schoolname;
    QString schoolid;
    QString usercode;
    QList<MySchoolInfo> schoolinfolist;
    bool hasUserRecord = false;

    //! A login holds only with code 0 and the user's record: a "0" without
    //! it would open the main tabs for nobody.
    bool succeeded() const { return result == 0 && hasUserRecord; }
};

//! The older, flat token reply; nothing creates it any more.
class OAuthToken_other {
public:
    static OAuthToken_other fromDict(const QVariantMap& json);
    QString accessToken;
    QString refreshToken;
    int result = 0;
    QString desc;
};

//! The integer value of a reply value the way the phone reads it: a number's
//! integer part, a text's leading decimal integer; 0 otherwise.
int integerValue(const QVariant& value, bool* ok = nullptr);

} // namespace serverclient

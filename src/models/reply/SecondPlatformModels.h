#pragma once
// Reply models of the second platform's OAuth server and user API.

#include "models/reply/ReplyModel.h"

//! A school of the second platform.
class SNSchool {
public:
    static SNSchool fromDict(const QVariant& json);
    qint64 schoolId = 0;
    QString name;
    qint64 remoteId = 0;
    QString cityName;
};

//! A class of the second platform.
class SNClass {
public:
    static SNClass fromDict(const QVariant& json);
    qint64 classId = 0;
    QString name;
    qint64 remoteId = 0;
    SNSchool school;
};

class OAuthToken_vt {
public:
    static OAuthToken_vt fromDict(const QVariant& json);
    QString access_token;
    QString refresh_token;
    QString expires_in;
    QString last_gettoken; //!< from "scope"
};

class UserInfo_Class_vt {
public:
    static UserInfo_Class_vt fromDict(const QVariant& json);
    QString class_id, class_name, class_type, class_remote_id, class_display_order, class_available_space,
        class_template_id;
    QString school_id, school_name, school_type, school_remote_id, school_province_add, school_city_name;
};

class UserInfo_vt {
public:
    static UserInfo_vt fromDict(const QVariant& json);
    QString vt_id, vt_name, vt_type, sex, remote_id, province_add, nickname, profile_url, tel, login_name, dn;
    QList<UserInfo_Class_vt> user_class;
};

class ResetPWD {
public:
    static ResetPWD fromDict(const QVariant& json);
    QString error;
};

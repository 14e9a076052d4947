#pragma once

#include "serverclient/OAuthClient.h"
#include "serverclient/http/HttpClient.h"

#include <QList>
#include <QString>

namespace serverclient {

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

//! The second platform's configuration. The client id and secret are
//! settings ("vt.clientId", "vt.clientSecret" of the service settings, or
//! their environment variables), never logged.
struct SecondPlatformSettings {
    static QUrl oauthUrl();
    static QUrl apiUrl();
    static QString clientId();
    static QString clientSecret();
    static constexpr const char* kOAuthPath = "/oauth/token";
    static constexpr const char* kGetLoggedInUser = "/api/account.getLoggedInUser";
    static constexpr const char* kPwdSet = "/api/account.pwdset";
    static constexpr const char* kOrigin = "P02I01V1.0.0";
};

//! The password grant of the second platform's OAuth server.
class OAuthClient_vt : public HttpClient {
public:
    static OAuthClient_vt& sharedClient();
    explicit OAuthClient_vt(const QUrl& baseUrl);
    void signIn(const QString& username, const QString& password, OAuthClient::Model<OAuthToken_vt> success,
                OAuthClient::Failure failure);
};

//! The signed user API of the second platform.
class UserInfoClient_vt : public HttpClient {
public:
    static UserInfoClient_vt& sharedClient();
    explicit UserInfoClient_vt(const QUrl& baseUrl);
    void getUser_vt(const QString& accessToken, OAuthClient::Model<UserInfo_vt> success,
                    OAuthClient::Failure failure);
    void setpwd(const QString& oldPassword, const QString& newPassword, OAuthClient::Model<ResetPWD> success,
                OAuthClient::Failure failure);
    //! MD5 of the signed text: name=value pairs run together, then the secret.
    static QString signature(const QList<QPair<QString, QString>>& fields, const QString& secret);
};

} // namespace serverclient

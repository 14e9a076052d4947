#pragma once

#include "serverclient/OAuthClient.h"
#include "serverclient/http/HttpClient.h"

#include "models/reply/SecondPlatformModels.h"

#include <QList>
#include <QString>

namespace serverclient {

using ::OAuthToken_vt;
using ::ResetPWD;
using ::UserInfo_Class_vt;
using ::UserInfo_vt;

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

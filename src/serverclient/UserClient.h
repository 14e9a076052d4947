#pragma once

#include "serverclient/OAuthClient.h"
#include "serverclient/ResultMsg.h"
#include "serverclient/http/HttpClient.h"

namespace serverclient {

//! Reply of the verification-code request.
class VCodeResultMsg {
public:
    static VCodeResultMsg fromDict(const QVariantMap& json);
    //! As the reply holds it (text or number); invalid when missing.
    QVariant code;
    QString msg;
    QString vcode;
    QString mobile;
    QString codeText() const { return textValue(code); }
};

//! The client for requests made without a session: verification codes, the
//! cover picture, a new password. Its forms carry neither "userid" nor
//! "token". Creating it adds "text/html" to the accepted reply types of every client.
class UserClient : public HttpClient {
public:
    using Failure = OAuthClient::Failure;

    static UserClient& sharedClient();
    explicit UserClient(const QUrl& baseUrl);

    void getdentify(const QString& mobile, std::function<void(const VCodeResultMsg&)> success, Failure failure);
    void getcoverimg(const QString& mobile, OAuthClient::Model<Getcoverimg> success, Failure failure);
    void send_pwd(const QString& mobile, const QString& dentify, const QString& pwd,
                  OAuthClient::ResultSuccess success, Failure failure);

    //! The older command protocol ("terminal.do"); passwords enciphered, nothing logged.
    void setpwd(const QString& oldPassword, const QString& newPassword, OAuthClient::ResultSuccess success,
                Failure failure);
    void send_pwd_old(const QString& username, const QString& dentify, const QString& usertype,
                      OAuthClient::ResultSuccess success, Failure failure);

private:
    void post(const QString& path, const FormParams& form, std::function<QVariant(const QVariant&)> redact,
              OAuthClient::DictSuccess success, Failure failure, bool logged = true);
};

} // namespace serverclient

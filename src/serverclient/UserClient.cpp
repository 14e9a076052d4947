/*
 * Sends verification-code, cover-picture and password requests through one private post, which
 * handles logging and passes the reply map to a converter for the caller's type. Two protocols
 * share it: separate paths such as "sendvcode" and "setnewpwd", and the single path "terminal.do",
 * where "commandtype" names the operation. The "terminal.do" forms also carry an "extend" value
 * derived from the access token that SNUser::setToken stores in user defaults.
 */
#include "serverclient/UserClient.h"

#include "serverclient/http/ReplyLog.h"
#include "serverclient/http/ServerConfig.h"

#include "models/crypto/XXTEncrypt.h"

#include "platform/core/Bundle.h"
#include "platform/core/UserDefaults.h"

#include "platform/core/Format.h"
#include "platform/core/Log.h"

namespace serverclient {

VCodeResultMsg VCodeResultMsg::fromDict(const QVariantMap& json)
{
    VCodeResultMsg r;
    r.code = json.value(QStringLiteral("code"));
    r.msg = textValue(json.value(QStringLiteral("msg")));
    const QVariant info = json.value(QStringLiteral("vcodeinfo"));
    // When "vcodeinfo" is missing or is not an object, vcode and mobile stay null while code and
    // msg are still filled.
    if (info.typeId() == QMetaType::QVariantMap) {
        const QVariantMap m = info.toMap();
        r.vcode = textValue(m.value(QStringLiteral("vcode")));
        r.mobile = textValue(m.value(QStringLiteral("mobile")));
    }
    return r;
}

UserClient& UserClient::sharedClient()
{
    // The server address is taken once, at first use, and kept for the life of the process.
    static UserClient client(ServerConfig::baseUrl());
    return client;
}

UserClient::UserClient(const QUrl& baseUrl)
    : HttpClient(baseUrl)
{
    setDefaultHeader("Accept", QStringLiteral("application/json"));
    JSONReplyOperation::addAcceptableContentTypes({QStringLiteral("text/html")});
}

// The redact function shapes only the logged form of the reply; the success callback receives the
// whole reply. A reply that is not an object reaches it as an empty map, so a converter then finds
// no "code". With logged false, neither the reply nor the error is written to the log.
void UserClient::post(const QString& path, const FormParams& form, std::function<QVariant(const QVariant&)> redact,
                      OAuthClient::DictSuccess success, Failure failure, bool logged)
{
    postForm(
        path, form,
        [redact, success, logged](JSONReplyOperation* operation, const QVariant& reply) {
            if (logged)
                logReply(QStringLiteral("result = %@"), JSONReplyOperation::loggedReply(operation, reply, redact));
            if (success)
                success(reply.toMap());
        },
        [failure, logged](JSONReplyOperation*, const ServerError& error) {
            if (logged)
                platform::log(platform::stringWithFormat(QStringLiteral("set password failure,reason = %@"),
                                                     {error.toString()}));
            if (failure)
                failure(nullptr, error);
        });
}

void UserClient::getdentify(const QString& mobile, std::function<void(const VCodeResultMsg&)> success,
                            Failure failure)
{
    FormParams f{{QStringLiteral("mobile"), mobile}, {QStringLiteral("vcodetype"), QStringLiteral("RESETPWD")}};
    // The verification code stays out of the log.
    auto redact = [](const QVariant& reply) -> QVariant {
        QVariantMap m = reply.toMap();
        if (!m.contains(QStringLiteral("vcodeinfo")))
            return reply;
        m.remove(QStringLiteral("vcodeinfo"));
        return m;
    };
    post(QStringLiteral("sendvcode"), f, redact,
         [success](const QVariantMap& reply) {
             if (success)
                 success(VCodeResultMsg::fromDict(reply));
         },
         std::move(failure));
}

void UserClient::getcoverimg(const QString& mobile, OAuthClient::Model<Getcoverimg> success, Failure failure)
{
    post(QStringLiteral("getcoverimg"), FormParams{{QStringLiteral("mobile"), mobile}}, {},
         OAuthClient::as<Getcoverimg>(std::move(success)),
         std::move(failure));
}

void UserClient::send_pwd(const QString& mobile, const QString& dentify, const QString& pwd,
                          OAuthClient::ResultSuccess success, Failure failure)
{
    // This path takes the new password as an MD5 digest, unlike setpwd, which enciphers it with
    // encodeDES. The two forms are not interchangeable. The user's verification code travels as
    // "vcode" here but as "dentify" in send_pwd_old.
    FormParams f{{QStringLiteral("mobile"), mobile},
                 {QStringLiteral("vcode"), dentify},
                 {QStringLiteral("newpwd"), OAuthClient::md5(pwd)}};
    post(QStringLiteral("setnewpwd"), f, {}, OAuthClient::asResult(std::move(success)), std::move(failure));
}

} // namespace serverclient

namespace serverclient {

namespace {
// Reads the store on each call, so the shared client picks up a token saved after it was created.
QString storedAccessToken()
{
    return platform::UserDefaults::standard().stringForKey(QStringLiteral("accessToken"));
}
} // namespace

void UserClient::setpwd(const QString& oldPassword, const QString& newPassword, OAuthClient::ResultSuccess success,
                        Failure failure)
{
    FormParams f{{QStringLiteral("original_pwd"), XXTEncrypt::encodeDES(oldPassword)},
                 {QStringLiteral("origin"), QStringLiteral("P02I01V1.0.0")},
                 {QStringLiteral("new_pwd"), XXTEncrypt::encodeDES(newPassword)},
                 {QStringLiteral("commandtype"), QStringLiteral("setpwd")},
                 {QStringLiteral("extend"), XXTEncrypt::extendDES(storedAccessToken())},
                 {QStringLiteral("phone_model"), platform::Device::model()}};
    // The final false turns off logging for both the reply and a failure of this password change.
    post(QStringLiteral("terminal.do"), f, {}, OAuthClient::asResult(std::move(success)), std::move(failure), false);
}

void UserClient::send_pwd_old(const QString& username, const QString& dentify, const QString& usertype,
                              OAuthClient::ResultSuccess success, Failure failure)
{
    // Goes to the same path as setpwd and is told apart by "commandtype". It carries no password
    // and leaves logging at its default, so its reply and any failure are logged.
    FormParams f{{QStringLiteral("username"), username},
                 {QStringLiteral("usertype"), usertype},
                 {QStringLiteral("dentify"), dentify},
                 {QStringLiteral("commandtype"), QStringLiteral("send_pwd")},
                 {QStringLiteral("origin"), QStringLiteral("P02I01V1.0.0")},
                 {QStringLiteral("extend"), XXTEncrypt::extendDES(storedAccessToken())}};
    post(QStringLiteral("terminal.do"), f, {}, OAuthClient::asResult(std::move(success)), std::move(failure));
}

} // namespace serverclient

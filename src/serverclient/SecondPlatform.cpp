/*
 * Talks to a second server platform through two clients: one trades a user name and password for a
 * token, the other sends signed requests to the user API. Sign-in sends the client secret as a
 * form field, whereas the signed requests send a digest computed over their fields and the secret.
 * Replies become model objects before they reach the success callback, and failure callbacks get a
 * null first argument with the error. getUser_vt takes its access token from the caller, but
 * setpwd reads "access_token_vt" from user defaults, so that entry must be stored before setpwd is
 * called.
 */
#include "serverclient/SecondPlatform.h"

#include "models/crypto/XXTEncrypt.h"

#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"
#include "platform/services/ServiceSettings.h"
#include "serverclient/http/ReplyLog.h"

namespace serverclient {

namespace {

// An empty setting counts as missing, so a value cannot be blanked through the settings; the
// fallback returns instead.
QString setting(const char* key, const char* fallback)
{
    const QString v = platform::ServiceSettings::value(QString::fromLatin1(key));
    return v.isEmpty() ? QString::fromLatin1(fallback) : v;
}

// These two values go into the forms and into the signed texts alike, so a change here alters both
// together.
const QString kEquip = QStringLiteral("ios");
const QString kEquipSoftware = QStringLiteral("1");
} // namespace

QUrl SecondPlatformSettings::oauthUrl()
{
    return QUrl(setting("vt.oauthUrl", "http://oauth.platform2.invalid/"));
}

QUrl SecondPlatformSettings::apiUrl()
{
    return QUrl(setting("vt.apiUrl", "http://api.platform2.invalid/"));
}

QString SecondPlatformSettings::clientId()
{
    return setting("vt.clientId", "0000000000000");
}

QString SecondPlatformSettings::clientSecret()
{
    return setting("vt.clientSecret", "00000000000000000000000000000000");
}

OAuthClient_vt& OAuthClient_vt::sharedClient()
{
    // The address is read once, when the client is first used. A later change of "vt.oauthUrl"
    // does not reach this instance, whereas the client id and secret are read again for each
    // sign-in.
    static OAuthClient_vt client(SecondPlatformSettings::oauthUrl());
    return client;
}

OAuthClient_vt::OAuthClient_vt(const QUrl& baseUrl)
    : HttpClient(baseUrl)
{
    setDefaultHeader("Accept", QStringLiteral("application/json"));
}

void OAuthClient_vt::signIn(const QString& username, const QString& password,
                            OAuthClient::Model<OAuthToken_vt> success, OAuthClient::Failure failure)
{
    FormParams f{{QStringLiteral("equip"), kEquip},
                 {QStringLiteral("equipSoftware"), kEquipSoftware},
                 {QStringLiteral("equipVersion"), QString::fromLatin1(SecondPlatformSettings::kOrigin)},
                 {QStringLiteral("username"), username},
                 {QStringLiteral("password"), password},
                 {QStringLiteral("grant_type"), QStringLiteral("password")},
                 {QStringLiteral("scope"), QStringLiteral("code")},
                 {QStringLiteral("client_id"), SecondPlatformSettings::clientId()},
                 {QStringLiteral("client_secret"), SecondPlatformSettings::clientSecret()}};
    // Nothing is logged: the form holds the password and the client secret.
    postForm(
        QString::fromLatin1(SecondPlatformSettings::kOAuthPath), f,
        [success](JSONReplyOperation*, const QVariant& reply) {
            if (success)
                success(OAuthToken_vt::fromDict(reply));
        },
        [failure](JSONReplyOperation*, const ServerError& error) {
            if (failure)
                failure(nullptr, error);
        });
}

UserInfoClient_vt& UserInfoClient_vt::sharedClient()
{
    // As with the OAuth client, the base address is fixed at first use.
    static UserInfoClient_vt client(SecondPlatformSettings::apiUrl());
    return client;
}

UserInfoClient_vt::UserInfoClient_vt(const QUrl& baseUrl)
    : HttpClient(baseUrl)
{
    setDefaultHeader("Accept", QStringLiteral("text/plain"));
}

// Fields are joined in list order, with no sorting and no separator between pairs, so the order is
// part of the result. Fields a=1 and b=2 with the secret "s" give the digest of "a=1b=2s". Values
// enter as they are, without URL encoding.
QString UserInfoClient_vt::signature(const QList<QPair<QString, QString>>& fields, const QString& secret)
{
    QString signedText;
    for (const auto& [name, value] : fields)
        signedText += name + QLatin1Char('=') + value;
    return XXTEncrypt::XXTmd5(signedText + secret);
}

void UserInfoClient_vt::getUser_vt(const QString& accessToken, OAuthClient::Model<UserInfo_vt> success,
                                   OAuthClient::Failure failure)
{
    // The signed text names the equipment version "P06I01V1.0.0" while the
    // request sends the client's own; kept as the server has always seen it.
    const QString sig = signature({{QStringLiteral("equip"), kEquip},
                                   {QStringLiteral("equipSoftware"), kEquipSoftware},
                                   {QStringLiteral("equipVersion"), QStringLiteral("P06I01V1.0.0")},
                                   {QStringLiteral("access_token"), accessToken},
                                   {QStringLiteral("v"), QStringLiteral("1.0")}},
                                  SecondPlatformSettings::clientSecret());
    // Apart from "equipVersion", the fields here must carry the same values as the signed list
    // above. The signed text begins
    // "equip=iosequipSoftware=1equipVersion=P06I01V1.0.0access_token=". The signature itself is
    // added to the request but is not part of the signed text.
    FormParams f{{QStringLiteral("equip"), kEquip},
                 {QStringLiteral("equipSoftware"), kEquipSoftware},
                 {QStringLiteral("equipVersion"), QString::fromLatin1(SecondPlatformSettings::kOrigin)},
                 {QStringLiteral("access_token"), accessToken},
                 {QStringLiteral("sig"), sig},
                 {QStringLiteral("v"), QStringLiteral("1.0")}};
    getWithQuery(
        QString::fromLatin1(SecondPlatformSettings::kGetLoggedInUser), f,
        [success](JSONReplyOperation* operation, const QVariant& reply) {
            // Logging comes before the callback test, so a reply is logged even when the caller
            // passed no success callback.
            logReply(QStringLiteral("result = %@"), JSONReplyOperation::loggedReply(operation, reply));
            if (success)
                success(UserInfo_vt::fromDict(reply));
        },
        [failure](JSONReplyOperation*, const ServerError& error) {
            platform::log(platform::stringWithFormat(QStringLiteral("get token failure,reason = %@"), {error.toString()}));
            if (failure)
                failure(nullptr, error);
        });
}

void UserInfoClient_vt::setpwd(const QString& oldPassword, const QString& newPassword,
                               OAuthClient::Model<ResetPWD> success, OAuthClient::Failure failure)
{
    // Read at the time of the call, so a token stored after the client was created is the one
    // used.
    const QString accessToken = platform::UserDefaults::standard().stringForKey(QStringLiteral("access_token_vt"));
    const QString origin = QString::fromLatin1(SecondPlatformSettings::kOrigin);
    // One list feeds both the form and the signature, which keeps the names and values sent equal
    // to those signed. Its order is the signing order, so moving an entry changes the digest.
    const QList<QPair<QString, QString>> fields{{QStringLiteral("equip"), kEquip},
                                                {QStringLiteral("equipSoftware"), kEquipSoftware},
                                                {QStringLiteral("equipVersion"), origin},
                                                {QStringLiteral("original_pwd"), oldPassword},
                                                {QStringLiteral("new_pwd"), newPassword},
                                                {QStringLiteral("access_token"), accessToken},
                                                {QStringLiteral("v"), QStringLiteral("1.0")}};
    FormParams f;
    for (const auto& kv : fields)
        f.set(kv.first, kv.second);
    // Computed from the list rather than from the form, so "sig" stays out of its own signed text.
    f.set(QStringLiteral("sig"), signature(fields, SecondPlatformSettings::clientSecret()));
    postForm(
        QString::fromLatin1(SecondPlatformSettings::kPwdSet), f,
        [success](JSONReplyOperation* operation, const QVariant& reply) {
            logReply(QStringLiteral("result = %@"), JSONReplyOperation::loggedReply(operation, reply));
            if (success)
                success(ResetPWD::fromDict(reply));
        },
        [failure](JSONReplyOperation*, const ServerError& error) {
            platform::log(platform::stringWithFormat(QStringLiteral("send sms error,reason = %@"), {error.toString()}));
            if (failure)
                failure(nullptr, error);
        });
}

} // namespace serverclient

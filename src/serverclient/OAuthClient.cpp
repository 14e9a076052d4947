/*
 * Builds the form fields that identify the user to the server and posts the forms. A token is
 * joined from the stored login state, the clock, a random number and the app version, then
 * Base64-encoded; userForm() puts it beside the user id. send() posts a form and routes the
 * outcome to a log line and a callback. Login state is read anew for each token, so a change of
 * user shows in the next form.
 */
#include "serverclient/OAuthClient.h"

#include "serverclient/http/ReplyLog.h"
#include "serverclient/http/ServerConfig.h"

#include "models/crypto/XXTEncrypt.h"

#include "platform/core/Bundle.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"

#include <QRandomGenerator>

namespace serverclient {

OAuthClient& OAuthClient::sharedClient()
{
    // The base URL is read once, on the first call; a later change of the configuration does not
    // reach this client.
    static OAuthClient client(ServerConfig::baseUrl());
    return client;
}

OAuthClient::OAuthClient(const QUrl& baseUrl)
    : HttpClient(baseUrl)
{
    setDefaultHeader("Accept", QStringLiteral("application/json"));
    JSONReplyOperation::addAcceptableContentTypes({QStringLiteral("application/json")});
}

// Example: 5 March 2024, 14:07:09 gives 20240305 + 14 + 07 + 009 = "202403051407009". The last
// three digits are padded seconds, not milliseconds.
QString OAuthClient::tokenTime(const QDateTime& time)
{
    // Gregorian calendar and ASCII digits whatever the locale; the seconds take three digits.
    const QDate d = time.date();
    const QTime t = time.time();
    auto pad = [](int v, int width) { return QString::number(v).rightJustified(width, QLatin1Char('0')); };
    return pad(d.year(), 4) + pad(d.month(), 2) + pad(d.day(), 2) + pad(t.hour(), 2) + pad(t.minute(), 2)
        + pad(t.second(), 3);
}

QString OAuthClient::tokenText(const QString& accessToken, const QDateTime& time, quint32 random,
                               const QString& userId, const QString& version)
{
    // The random number is cut to its last six decimal digits and padded, so its field has a fixed
    // width: 3000042 % 1000000 = 42 becomes "000042".
    return platform::stringWithFormat(QStringLiteral("%@,%@,%@,%@,IOS,%@"),
                                      {accessToken, tokenTime(time),
                                       QString::number(random % 1000000).rightJustified(6, QLatin1Char('0')),
                                       userId, version});
}

QString OAuthClient::currentToken()
{
    const QDateTime now = platform::Clock::currentDateTime();
    const QString accessToken = platform::UserDefaults::standard().stringForKey(QStringLiteral("accessToken"));
    const quint32 random = QRandomGenerator::system()->generate();
    const QString userId = platform::UserDefaults::standard().stringForKey(QStringLiteral("userid"));
    const QString version = platform::Bundle::shortVersion();
    return base64EncodedStringFrom(tokenText(accessToken, now, random, userId, version).toUtf8());
}

QString OAuthClient::base64EncodedStringFrom(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return QStringLiteral("");
    return QString::fromLatin1(bytes.toBase64());
}

FormParams OAuthClient::getRequestCommonParams() const
{
    FormParams p;
    p.set(QStringLiteral("token"), currentToken());
    return p;
}

QString OAuthClient::storedUserId()
{
    return platform::UserDefaults::standard().stringForKey(QStringLiteral("userid"));
}

QString OAuthClient::storedSchoolId()
{
    return platform::UserDefaults::standard().stringForKey(QStringLiteral("schoolid"));
}

QString OAuthClient::md5(const QString& text)
{
    return XXTEncrypt::XXTmd5(text);
}

FormParams OAuthClient::userForm(std::initializer_list<QPair<QString, QString>> more)
{
    FormParams p;
    p.set(QStringLiteral("userid"), storedUserId());
    p.set(QStringLiteral("token"), currentToken());
    for (const auto& kv : more)
        p.set(kv.first, kv.second);
    return p;
}

// The log lines are copied out of the call because the closures outlive it. Only a null line turns
// logging off; an empty one does not. redact is used for the logged reply alone, and success gets
// the reply in full. A reply that is no dictionary arrives as an empty map.
std::shared_ptr<JSONReplyOperation> OAuthClient::send(Call call, DictSuccess success, Failure failure)
{
    const QString successLog = call.successLog;
    const QString failureLog = call.failureLog;
    auto redact = call.redact;
    return postForm(
        call.path, call.form,
        [successLog, redact, success](JSONReplyOperation* operation, const QVariant& reply) {
            if (!successLog.isNull())
                logReply(successLog, JSONReplyOperation::loggedReply(operation, reply, redact));
            if (success)
                success(reply.toMap());
        },
        [failureLog, failure](JSONReplyOperation*, const ServerError& error) {
            if (!failureLog.isNull())
                platform::log(platform::stringWithFormat(failureLog, {error.toString()}));
            if (failure)
                failure(nullptr, error);
        });
}

OAuthClient::DictSuccess OAuthClient::asResult(ResultSuccess success)
{
    // An empty callback must stay empty: wrapped in the lambda it would pass the check in send()
    // and throw when called.
    if (!success)
        return {};
    return [success](const QVariantMap& reply) { success(ResultMsg::fromDict(reply)); };
}

} // namespace serverclient

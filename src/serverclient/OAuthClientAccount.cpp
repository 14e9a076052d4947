// Account, login and push operations.
#include "serverclient/OAuthClient.h"

#include "models/session/LoginCache.h"
#include "serverclient/Names.h"

#include "platform/core/Bundle.h"
#include "platform/core/Format.h"
#include "platform/core/Log.h"
#include "platform/core/UserDefaults.h"

namespace serverclient {

namespace {
// Turns account, login, crash report and push operations into form requests. A method fills a
// FormParams, pairs it with a server path in a Call and hands that to send() along with the
// callbacks; as<T>() and asResult() adapt typed success callbacks to what send() takes. Forms
// start either from userForm() or from a hand-built list that reads currentToken(). Some push and
// crash fields come from values stored under kDeviceTokenKey and kLoginNameKey rather than from
// the caller. getTeacherschoolList() delivers its reply into LoginCache instead of a caller's
// callback.
QString systemText()
{
    // A system version of "9.3" gives "iPhone OS 9.3". postCrashInfo() sends this as "os" and
    // addchannel() as "system", so a change of wording reaches both requests.
    return platform::stringWithFormat(QStringLiteral("iPhone OS %@"), {platform::Device::systemVersion()});
}

QString storedString(const char* key)
{
    return platform::UserDefaults::standard().stringForKey(QString::fromLatin1(key));
}

//! The login reply as logged: the access token stays out of the log.
QVariant withoutAccessToken(const QVariant& reply)
{
    // toMap() yields an empty map when the reply holds no map, so such a reply fails the test
    // below and is returned as it came.
    QVariantMap map = reply.toMap();
    if (!map.contains(QStringLiteral("userinfo")))
        return reply;
    // Nested maps come out of a QVariant as copies, so the trimmed one has to be put back into the
    // outer map or the token would remain. For example {userinfo: {userid: 7, access_token:
    // "abc"}} becomes {userinfo: {userid: 7}}, while the caller's own reply is left untouched.
    QVariantMap info = map.value(QStringLiteral("userinfo")).toMap();
    info.remove(QStringLiteral("access_token"));
    map.insert(QStringLiteral("userinfo"), info);
    return map;
}
} // namespace

// The first argument is ignored: the form is userForm() alone, so passing a different value does
// not change the request.
void OAuthClient::userMenus(const QString&, Model<UserMenusList> success, Failure failure)
{
    send({QStringLiteral("getusermenus"), userForm()}, as<UserMenusList>(std::move(success)), std::move(failure));
}

void OAuthClient::getUnreadSMSNumber(Model<UnreadModel> success, Failure failure)
{
    send({QStringLiteral("getunreadcount"), userForm()}, as<UnreadModel>(std::move(success)), std::move(failure));
}

void OAuthClient::checkuserpassword(const QString& password, DictSuccess success, Failure failure)
{
    // The password is sent as its md5() value under "userpwd", the same field and encoding that
    // signIn() uses, so the two must change together.
    Call call{QStringLiteral("checkuserpassword"), userForm({{QStringLiteral("userpwd"), md5(password)}})};
    call.successLog = QString();
    call.failureLog = QString();
    send(std::move(call), std::move(success), std::move(failure));
}

void OAuthClient::setusereditpasswordlogstatus()
{
    Call call{QStringLiteral("setusereditpasswordlogstatus"), userForm()};
    call.successLog = QStringLiteral("setusereditpasswordlogstatus:%@");
    call.failureLog = QString();
    // Both callbacks are empty, so the caller gets no sign of the outcome and cannot wait for it.
    send(std::move(call), {}, {});
}

void OAuthClient::checkUpdate(const QString& userid, Model<VersionList> success, Failure failure)
{
    // The user id comes from the caller, but the token is the current one, read at the moment the
    // form is built.
    FormParams f{{QStringLiteral("userid"), userid}, {QStringLiteral("token"), currentToken()}};
    send({QStringLiteral("getiosnewversion"), f}, as<VersionList>(std::move(success)), std::move(failure));
}

void OAuthClient::getChildList(const QString& userid, Model<ChildList> success, Failure failure)
{
    FormParams f{{QStringLiteral("userid"), userid}, {QStringLiteral("token"), currentToken()}};
    send({QStringLiteral("getchildlist"), f}, as<ChildList>(std::move(success)), std::move(failure));
}

// Only "crashInfo" is read from info; other entries are dropped, and a missing key hands
// textValue() an invalid QVariant. The order of the form entries matters: with a stored device
// token "abc", channelid is first "abc" and then "postCrashInfo", and swapping the two lines would
// send the token instead.
void OAuthClient::postCrashInfo(const QVariantMap& info, ResultSuccess success, Failure failure)
{
    // "channelid" is named twice; as in a dictionary, the later value stands.
    FormParams f = userForm({{QStringLiteral("os"), systemText()},
                             {QStringLiteral("model"), deviceString()},
                             {QStringLiteral("channelid"), storedString(kDeviceTokenKey)},
                             {QStringLiteral("devicetype"), QStringLiteral("IOS")},
                             {QStringLiteral("channelid"), QStringLiteral("postCrashInfo")},
                             {QStringLiteral("cause"), textValue(info.value(QStringLiteral("crashInfo")))}});
    send({QStringLiteral("adderrorlog"), f}, asResult(std::move(success)), std::move(failure));
}

void OAuthClient::getTeacherschoolList()
{
    Call call{QStringLiteral("getteacherschoolbyuid"), userForm()};
    call.failureLog = QString();
    // The reply goes into the LoginCache singleton, so code that needs the schools has to look
    // there; nothing here signals that the refill is done or that the request failed.
    send(std::move(call),
         [](const QVariantMap& reply) { LoginCache::shareInstance().refillSchools(QVariant(reply)); },
         {});
}

void OAuthClient::signIn(const QString& username, const QString& password, LoginSuccess success, Failure failure)
{
    FormParams f{{QStringLiteral("username"), username},
                 {QStringLiteral("userpwd"), md5(password)},
                 {QStringLiteral("token"), currentToken()}};
    Call call{QStringLiteral("login"), f};
    // This has to be set before the call is moved into send(), because afterwards the local object
    // no longer holds the request.
    call.redact = withoutAccessToken;
    send(std::move(call),
         [success](const QVariantMap& reply) {
             // An empty callback skips the parsing as well as the call. The lambda holds its own
             // copy of success, so it stays usable after signIn() has returned.
             if (success)
                 success(OAuthToken_new::fromDict(reply));
         },
         std::move(failure));
}

void OAuthClient::editPassword(const QString& userid, const QString& oldpwd, const QString& newpwd,
                               ResultSuccess success, Failure failure)
{
    // Both passwords are hashed here, so callers pass plain text; a value that was already hashed
    // would be hashed a second time and no longer match what signIn() sends.
    FormParams f{{QStringLiteral("userid"), userid},
                 {QStringLiteral("token"), currentToken()},
                 {QStringLiteral("oldpwd"), md5(oldpwd)},
                 {QStringLiteral("newpwd"), md5(newpwd)}};
    send({QStringLiteral("editpassword"), f}, asResult(std::move(success)), std::move(failure));
}

void OAuthClient::addiosreport(const QString& rptid, ResultSuccess success, Failure failure)
{
    // channelid and rpttype are constants, which leaves rptid as the only field the caller
    // controls.
    FormParams f = userForm({{QStringLiteral("channelid"), QStringLiteral("1")},
                             {QStringLiteral("rptid"), rptid},
                             {QStringLiteral("rpttype"), QStringLiteral("1")}});
    send({QStringLiteral("addiosreport"), f}, asResult(std::move(success)), std::move(failure));
}

void OAuthClient::setpushmsgstatus(const QString& msgid, const QString& userid, const QString& status,
                                   ResultSuccess success, Failure failure)
{
    FormParams f{{QStringLiteral("userid"), userid},
                 {QStringLiteral("token"), currentToken()},
                 {QStringLiteral("msgid"), msgid},
                 {QStringLiteral("status"), status}};
    send({QStringLiteral("setpushmsgstatus"), f}, asResult(std::move(success)), std::move(failure));
}

void OAuthClient::sendreplysms(const QString& userid, const QString& touid, const QString& smscontent,
                               const QString& requestdate, const QString& syncsmsflag, const QString& receiveid,
                               ResultSuccess success, Failure failure)
{
    // Supplies "0" as reserveflag and leaves the form to the longer overload, so a new field needs
    // adding only there.
    sendreplysms(userid, touid, smscontent, requestdate, syncsmsflag, receiveid, QStringLiteral("0"),
                 std::move(success), std::move(failure));
}

// The neighbouring QString parameters let swapped arguments compile without a warning, so check
// the order at each call site when changing this signature.
void OAuthClient::sendreplysms(const QString& userid, const QString& touid, const QString& smscontent,
                               const QString& requestdate, const QString& syncsmsflag, const QString& receiveid,
                               const QString& reserveflag, ResultSuccess success, Failure failure)
{
    FormParams f{{QStringLiteral("userid"), userid},
                 {QStringLiteral("token"), currentToken()},
                 {QStringLiteral("touid"), touid},
                 {QStringLiteral("smscontent"), smscontent},
                 {QStringLiteral("requestdate"), requestdate},
                 {QStringLiteral("syncsmsflag"), syncsmsflag},
                 {QStringLiteral("receiveid"), receiveid},
                 {QStringLiteral("reserveflag"), reserveflag}};
    send({QStringLiteral("sendreplysms"), f}, asResult(std::move(success)), std::move(failure));
}

void OAuthClient::getuserpushmsglist(const QString& msgid, const QString& dtype, const QString& size,
                                     Model<MyNotifyList> success, Failure failure)
{
    // The parameters arrive as msgid, dtype, size but are listed as msgid, size, dtype. Values are
    // bound by field name, so the list order can differ from the signature.
    FormParams f = userForm({{QStringLiteral("msgid"), msgid},
                             {QStringLiteral("size"), size},
                             {QStringLiteral("dtype"), dtype}});
    send({QStringLiteral("getuserpushmsglist"), f}, as<MyNotifyList>(std::move(success)), std::move(failure));
}

// The second argument is not used; imuserid is read from the stored login name, which therefore
// has to be saved before this call.
void OAuthClient::addchannel(const QString& channelid, const QString&, ResultSuccess success, Failure failure)
{
    FormParams f = userForm({{QStringLiteral("channelid"), channelid},
                             {QStringLiteral("imuserid"), storedString(kLoginNameKey)},
                             {QStringLiteral("devicetype"), QStringLiteral("IOS")},
                             {QStringLiteral("system"), systemText()},
                             {QStringLiteral("model"), deviceString()}});
    send({QStringLiteral("addchannel"), f}, asResult(std::move(success)), std::move(failure));
}

// The leading :: is required: inside OAuthClient the plain name GetTags finds this method, not the
// model type in the global namespace.
void OAuthClient::GetTags(const QString& channelid, Model<::GetTags> success, Failure failure)
{
    FormParams f = userForm({{QStringLiteral("channelid"), channelid},
                             {QStringLiteral("devicetype"), QStringLiteral("IOS")}});
    send({QStringLiteral("getxgtagsbychannelid"), f}, as<::GetTags>(std::move(success)), std::move(failure));
}

// Counterpart of addchannel(): it sends the same stored login name, though under a different field
// name, and again ignores the second argument. Clearing the stored name first would lose the value
// this request needs.
void OAuthClient::cancelchannel(const QString& channelid, const QString&, ResultSuccess success, Failure failure)
{
    FormParams f = userForm({{QStringLiteral("channelid"), channelid},
                             {QStringLiteral("baiduuserid"), storedString(kLoginNameKey)},
                             {QStringLiteral("devicetype"), QStringLiteral("IOS")}});
    send({QStringLiteral("cancelchannel"), f}, asResult(std::move(success)), std::move(failure));
}

} // namespace serverclient

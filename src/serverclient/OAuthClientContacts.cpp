// Contact and chat group operations.
#include "serverclient/OAuthClient.h"

#include "models/crypto/XXTEncrypt.h"

#include "platform/core/Bundle.h"
#include "platform/core/RunLoop.h"
#include "platform/core/UserDefaults.h"

namespace serverclient {

namespace {
// Looks up contacts and manages chat groups by sending form requests through OAuthClient::send().
// A typical method takes userForm(), adds the fields for one server path, and lets as<T>() or
// asResult() convert the reply for the caller's callback. Many lookups pass through logged(),
// which attaches one of two shared success texts, so that text does not identify the path that was
// called. The school id comes from storedSchoolId() in some methods and from the caller in others.
// getUserInfo() stands apart, with a command named inside the form and neither userForm() nor
// currentToken().
const QString kFriendLog = QStringLiteral("result getfriendlistbyuserid= %@");
const QString kGroupLog = QStringLiteral("result getuserchatgroupsetting= %@");
// These two names serve the forms that are built by hand; calls to userForm() here pass only their
// additional fields.
const QString kUserid = QStringLiteral("userid");
const QString kToken = QStringLiteral("token");

// Sets only the success text and leaves the other Call settings at their defaults. The form is
// taken by value and moved on, so a named form is copied once and a temporary such as userForm()
// is not.
OAuthClient::Call logged(const QString& path, FormParams form, const QString& successLog)
{
    OAuthClient::Call call{path, std::move(form)};
    call.successLog = successLog;
    return call;
}
} // namespace

void OAuthClient::getSMSFunction(const QString& userid, Model<SMSFunction> success, Failure failure)
{
    FormParams f{{kUserid, userid}, {kToken, currentToken()}};
    send({QStringLiteral("getsmsfunction"), f}, as<SMSFunction>(std::move(success)), std::move(failure));
}

// The first argument is ignored. The user is conveyed through the stored access token in "extend",
// so that token must be saved before this call.
void OAuthClient::getUserInfo(const QString&, Model<UserInfo> success, Failure failure)
{
    // "yyyymmddhhmiss" as the phone's formatter reads it: minutes where the
    // month would be, a 12-hour clock, and no field for "i".
    const QDateTime now = platform::Clock::currentDateTime();
    // The single "m" after the hour is not padded, so the length varies. On 5 March 2024 at
    // 09:07:08 the result is "2024070509708", 13 characters; ten minutes later it is
    // "20241705091708", 14 characters. The month does not appear in either.
    const QString loginKey = now.toString(QStringLiteral("yyyymmddhhmss"));
    // The path is the general "terminal.do", and commandtype selects the operation, so changing
    // that field changes what is requested. The stored token is passed through
    // XXTEncrypt::extendDES() instead of being sent in a "token" field.
    FormParams f{{QStringLiteral("origin"), QStringLiteral("P02I01V1.0.0")},
                 {QStringLiteral("commandtype"), QStringLiteral("getuserinfo")},
                 {QStringLiteral("extend"),
                  XXTEncrypt::extendDES(platform::UserDefaults::standard().stringForKey(QStringLiteral("accessToken")))},
                 {QStringLiteral("classid"), QStringLiteral("0")},
                 {QStringLiteral("phone_model"), platform::Device::model()},
                 {QStringLiteral("phone_system"), platform::Device::systemVersion()},
                 {QStringLiteral("login_imei"), QStringLiteral("")},
                 {QStringLiteral("login_key"), loginKey}};
    send({QStringLiteral("terminal.do"), f}, as<UserInfo>(std::move(success)), std::move(failure));
}

void OAuthClient::refreshToken(const QString&, DictSuccess, Failure)
{
}

void OAuthClient::getnamebyuid(const QString& uid, Model<Chat_GetUserName> success, Failure failure)
{
    // The id to look up goes under "uid", not "userid" as in getSMSFunction(), so kUserid cannot
    // be used here.
    FormParams f{{QStringLiteral("uid"), uid}, {kToken, currentToken()}};
    send(logged(QStringLiteral("getnamebyuid"), f, kFriendLog), as<Chat_GetUserName>(std::move(success)), std::move(failure));
}

void OAuthClient::getTeacherContactList(const QString&, const QString&, Model<Chat_FriendList> success, Failure failure)
{
    // Neither string argument is used: the course is fixed to "语文" (Chinese, the school subject)
    // and the school is the stored one. The literal is non-ASCII, so this source file must be read
    // in its correct encoding or the field value changes.
    FormParams f = userForm({{QStringLiteral("coursename"), QStringLiteral("语文")},
                             {QStringLiteral("schoolid"), storedSchoolId()}});
    send(logged(QStringLiteral("getteacherListbycoursename"), f, kFriendLog), as<Chat_FriendList>(std::move(success)), std::move(failure));
}

void OAuthClient::searchcontact(const QString& searchinput, const QString& studentclassid, Model<Chat_FriendList> success,
                                Failure failure)
{
    // The class comes from the caller and the school from storage, so a search cannot be pointed
    // at another school through the arguments.
    FormParams f = userForm({{QStringLiteral("searchinput"), searchinput},
                             {QStringLiteral("classid"), studentclassid},
                             {QStringLiteral("schoolid"), storedSchoolId()}});
    send(logged(QStringLiteral("searchcontact"), f, kFriendLog), as<Chat_FriendList>(std::move(success)), std::move(failure));
}

void OAuthClient::getfriendsnicknamebatch(const QString& frienduserids, Model<Chat_FriendList> success, Failure failure)
{
    // The ids travel as one string that is neither split nor checked here, so the caller must
    // already have joined them in the form the server expects.
    FormParams f = userForm({{QStringLiteral("frienduserids"), frienduserids}});
    send(logged(QStringLiteral("getfriendsnicknamebatch"), f, kFriendLog), as<Chat_FriendList>(std::move(success)), std::move(failure));
}

void OAuthClient::getchatgroupmembernames(const QString& memberids, const QString& xqgroupid, Model<Chat_FriendList> success,
                                          Failure failure)
{
    // Group members are parsed with the same Chat_FriendList model as friends, so a change to that
    // model affects both kinds of list.
    FormParams f = userForm({{QStringLiteral("memberids"), memberids}, {QStringLiteral("xqgroupid"), xqgroupid}});
    send(logged(QStringLiteral("getchatgroupmembernames"), f, kFriendLog), as<Chat_FriendList>(std::move(success)), std::move(failure));
}

void OAuthClient::chat_getuserinfobyuserids(const QString& userids, Model<Chat_FriendList> success, Failure failure)
{
    FormParams f = userForm({{QStringLiteral("userids"), userids}});
    send(logged(QStringLiteral("getuserinfobyuserids"), f, kFriendLog), as<Chat_FriendList>(std::move(success)), std::move(failure));
}

void OAuthClient::chat_getfriendlistbyuserid(const QString& friendsuserid, Model<Chat_FriendList> success, Failure failure)
{
    // classid and schoolid are sent as present but empty fields, so this request does not apply
    // the stored school that searchcontact() uses.
    FormParams f = userForm({{QStringLiteral("friendsuserid"), friendsuserid},
                             {QStringLiteral("classid"), QStringLiteral("")},
                             {QStringLiteral("schoolid"), QStringLiteral("")}});
    send(logged(QStringLiteral("getfriendlistbyuserid"), f, kFriendLog), as<Chat_FriendList>(std::move(success)), std::move(failure));
}

void OAuthClient::chat_setfriendapprove(const QString& fromuserid, ResultSuccess success, Failure failure)
{
    // The direction matters: fromuserid is the other person and touserid is the stored user. With
    // a stored id of 12 and an argument of 7, the form says from 7 to 12. Swapping them would
    // describe the opposite request.
    FormParams f{{QStringLiteral("fromuserid"), fromuserid},
                 {kToken, currentToken()},
                 {QStringLiteral("touserid"), storedUserId()},
                 {QStringLiteral("flag"), QStringLiteral("0")}};
    send({QStringLiteral("setfriendapprove"), f}, asResult(std::move(success)), std::move(failure));
}

void OAuthClient::addfriendsnickname(const QString& frienduserid, const QString& nickname, ResultSuccess success,
                                     Failure failure)
{
    FormParams f = userForm({{QStringLiteral("frienduserid"), frienduserid}, {QStringLiteral("nickname"), nickname}});
    send({QStringLiteral("addfriendsnickname"), f}, asResult(std::move(success)), std::move(failure));
}

void OAuthClient::chat_delfriend(const QString& frienduserid, ResultSuccess success, Failure failure)
{
    FormParams f = userForm({{QStringLiteral("frienduserid"), frienduserid}});
    send({QStringLiteral("delfriends"), f}, asResult(std::move(success)), std::move(failure));
}

// The second argument is dropped, so text passed there does not reach the server; the form carries
// the friend's id as its only added field.
void OAuthClient::chat_addfriend(const QString& frienduserid, const QString&, ResultSuccess success, Failure failure)
{
    FormParams f = userForm({{QStringLiteral("frienduserid"), frienduserid}});
    send({QStringLiteral("addfriends"), f}, asResult(std::move(success)), std::move(failure));
}

void OAuthClient::getuserchatgroupsetting(const QString&, Model<GroupSetList> success, Failure failure)
{
    send(logged(QStringLiteral("getuserchatgroupsetting"), userForm(), kGroupLog),
         as<GroupSetList>(std::move(success)), std::move(failure));
}

void OAuthClient::getchatgroupByGroupID(const QString& groupId, Model<ChatGroupListInfo> success, Failure failure)
{
    // One id fills both fields, so the caller passes a single value; setgroup() by contrast takes
    // the two ids separately.
    FormParams f = userForm({{QStringLiteral("xqgroupid"), groupId}, {QStringLiteral("groupid"), groupId}});
    send(logged(QStringLiteral("getchatgroupbyid"), f, kGroupLog),
         [success](const QVariantMap& reply) {
             // The model sits one level down, under "chatgroup", which is why this lambda replaces
             // as<ChatGroupListInfo>(). If that key is absent, value() yields an invalid QVariant,
             // and success is still called with whatever fromDict() makes of it.
             if (success)
                 success(ChatGroupListInfo::fromDict(reply.value(QStringLiteral("chatgroup"))));
         },
         std::move(failure));
}

void OAuthClient::getchatgrouplist(const QString& groupname, Model<ChatGroupList> success, Failure failure)
{
    // Direction and size are fixed, and there is no position argument, so a caller can narrow the
    // result by groupname but cannot ask for a further page through this method.
    FormParams f = userForm({{QStringLiteral("schoolid"), storedSchoolId()},
                             {QStringLiteral("groupname"), groupname},
                             {QStringLiteral("dtype"), QStringLiteral("DOWN")},
                             {QStringLiteral("size"), QStringLiteral("100")}});
    send(logged(QStringLiteral("getchatgrouplist"), f, kGroupLog), as<ChatGroupList>(std::move(success)), std::move(failure));
}

// Shares the "setgroup" path with chat_setgroup(), but sends both group ids and lets the caller
// choose the flag. A change to what that path accepts has to be made in both methods.
void OAuthClient::setgroup(const QString& groupid, const QString& xqgroupid, const QString& flag,
                           ResultSuccess success, Failure failure)
{
    FormParams f = userForm({{QStringLiteral("groupid"), groupid},
                             {QStringLiteral("xqgroupid"), xqgroupid},
                             {QStringLiteral("flag"), flag}});
    send(logged(QStringLiteral("setgroup"), f, kFriendLog), asResult(std::move(success)), std::move(failure));
}

// The short form of setgroup(): no groupid field, the flag fixed to "0", and the second argument
// ignored. Use setgroup() when another flag value is needed.
void OAuthClient::chat_setgroup(const QString& xqgroupid, const QString&, ResultSuccess success, Failure failure)
{
    FormParams f = userForm({{QStringLiteral("xqgroupid"), xqgroupid}, {QStringLiteral("flag"), QStringLiteral("0")}});
    send({QStringLiteral("setgroup"), f}, asResult(std::move(success)), std::move(failure));
}

void OAuthClient::groupsetmembernickname(const QString& memberids, const QString& membernames,
                                         const QString& xqgroupid, ResultSuccess success, Failure failure)
{
    // Ids and names are two separate strings, and nothing here compares their number of entries,
    // so the caller has to keep them in step.
    FormParams f = userForm({{QStringLiteral("memberids"), memberids},
                             {QStringLiteral("membernames"), membernames},
                             {QStringLiteral("xqgroupid"), xqgroupid}});
    send({QStringLiteral("groupsetmembernickname"), f}, asResult(std::move(success)), std::move(failure));
}

void OAuthClient::checkgroup(const QString& name, const QString& schoolid, ResultSuccess success, Failure failure)
{
    // The school is the caller's argument here, whereas getchatgrouplist() uses the stored one;
    // the two can therefore refer to different schools.
    FormParams f = userForm({{QStringLiteral("name"), name},
                             {QStringLiteral("schoolid"), schoolid},
                             {QStringLiteral("flag"), QStringLiteral("0")}});
    send({QStringLiteral("checkgroup"), f}, asResult(std::move(success)), std::move(failure));
}

// The group id is an input, so the caller must have it before this request is made. The reply is
// handled by asResult(), so no group model is built from it.
void OAuthClient::chat_creategroup(const QString& xqgroupid, const QString& name, const QString& memberids,
                                   const QString& schoolid, ResultSuccess success, Failure failure)
{
    FormParams f = userForm({{QStringLiteral("xqgroupid"), xqgroupid},
                             {QStringLiteral("name"), name},
                             {QStringLiteral("schoolid"), schoolid},
                             {QStringLiteral("memberids"), memberids},
                             {QStringLiteral("flag"), QStringLiteral("0")}});
    send({QStringLiteral("creategroup"), f}, asResult(std::move(success)), std::move(failure));
}

void OAuthClient::chat_groupaddperson(const QString& xqgroupid, const QString& memberids,
                                      const QString& membernames, ResultSuccess success, Failure failure)
{
    // As in groupsetmembernickname(), memberids and membernames are passed through unsplit, and
    // the caller is responsible for their matching order.
    FormParams f = userForm({{QStringLiteral("xqgroupid"), xqgroupid},
                             {QStringLiteral("memberids"), memberids},
                             {QStringLiteral("membernames"), membernames},
                             {QStringLiteral("flag"), QStringLiteral("0")}});
    send({QStringLiteral("groupaddperson"), f}, asResult(std::move(success)), std::move(failure));
}

void OAuthClient::chat_groupdelperson(const QString& xqgroupid, const QString& memberids, ResultSuccess success,
                                      Failure failure)
{
    // Removal needs only the ids, so unlike chat_groupaddperson() there is no membernames field.
    FormParams f = userForm({{QStringLiteral("xqgroupid"), xqgroupid},
                             {QStringLiteral("memberids"), memberids},
                             {QStringLiteral("flag"), QStringLiteral("0")}});
    send({QStringLiteral("groupdelperson"), f}, asResult(std::move(success)), std::move(failure));
}

void OAuthClient::chat_groupdismiss(const QString& xqgroupid, ResultSuccess success, Failure failure)
{
    // The group id is the only added field; the fixed flag that the add and remove calls send is
    // not part of this request.
    FormParams f = userForm({{QStringLiteral("xqgroupid"), xqgroupid}});
    send({QStringLiteral("groupdismiss"), f}, asResult(std::move(success)), std::move(failure));
}

} // namespace serverclient

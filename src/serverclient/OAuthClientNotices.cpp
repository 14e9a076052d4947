// School notice operations.
#include "serverclient/OAuthClient.h"

#include "platform/core/Log.h"
#include "platform/core/RunLoop.h"

namespace serverclient {

namespace {
// These repeat the pair in OAuthClientDirectory.cpp; keep the two in agreement.
const QString kUserid = QStringLiteral("userid");
const QString kToken = QStringLiteral("token");

//! The keys every notice send carries, plus the recipients of its kind.
FormParams sendForm(const QString& userid, const QString& smscontent, const QString& requestdate,
                    const QString& syncsmsflag, const QString& reserveflag,
                    std::initializer_list<QPair<QString, QString>> recipients)
{
    // The token is taken at this moment, so a form should be built right before it is sent and not
    // kept for later.
    FormParams f{{kUserid, userid},
                 {kToken, OAuthClient::currentToken()},
                 {QStringLiteral("smscontent"), smscontent},
                 {QStringLiteral("requestdate"), requestdate},
                 {QStringLiteral("syncsmsflag"), syncsmsflag},
                 {QStringLiteral("reserveflag"), reserveflag}};
    // Each send names its own recipient keys, such as teacherids, classids or memberids, so they
    // come in as pairs. There is no emptiness test here, unlike in timetableCall: a caller that
    // must not send an empty value checks it beforehand, as sendGradeClasssms does.
    for (const auto& kv : recipients)
        f.set(kv.first, kv.second);
    return f;
}
//! The search of either notice box: a page of rows with dates and a keyword.
FormParams searchForm(const QString& userid, const QString& smsid, const QString& dtype, const QString& size,
                      const QString& startdate, const QString& enddate, const QString& querycontent)
{
    // All seven arguments are strings and are told apart by position alone. Dates and keyword are
    // passed on as given, with no check of their format or order.
    return FormParams{{kUserid, userid},
                      {QStringLiteral("smsid"), smsid},
                      {kToken, OAuthClient::currentToken()},
                      {QStringLiteral("dtype"), dtype},
                      {QStringLiteral("size"), size},
                      {QStringLiteral("startdate"), startdate},
                      {QStringLiteral("enddate"), enddate},
                      {QStringLiteral("querycontent"), querycontent}};
}
} // namespace

// Builds the request for a notice list without sending it. The box and the search switch give four
// paths: a search uses querysmsreceivelist or querysmssendlist, plain paging uses
// getsmsreceivelist or getsmssendlist.
OAuthClient::Call OAuthClient::noticeBoxCall(NoticeBox box, const NoticeBoxQuery& q)
{
    const bool inbox = box == NoticeBox::Inbox;
    // The search is decided first because both boxes then share one form. The dates and the
    // keyword count only in this branch; without the search switch they are ignored even when
    // filled in.
    if (q.search) {
        const FormParams f = searchForm(q.userid, q.smsid, q.dtype, q.size, q.startdate, q.enddate, q.querycontent);
        return {inbox ? QStringLiteral("querysmsreceivelist") : QStringLiteral("querysmssendlist"), f};
    }
    if (!inbox)
        return {QStringLiteral("getsmssendlist"), FormParams{{kUserid, q.userid},
                                                             {QStringLiteral("smsid"), q.smsid},
                                                             {kToken, currentToken()},
                                                             {QStringLiteral("dtype"), q.dtype},
                                                             {QStringLiteral("size"), q.size}}};
    // What is left is plain paging of the inbox. It is the one case that changes the Call after
    // building it, to give it its own success text, so it cannot be returned as a plain
    // initializer like the others.
    Call call{QStringLiteral("getsmsreceivelist"), FormParams{{kUserid, q.userid},
                                                              {QStringLiteral("smsid"), q.smsid},
                                                              {QStringLiteral("dtype"), q.dtype},
                                                              {QStringLiteral("size"), q.size},
                                                              {kToken, currentToken()}}};
    call.successLog = QStringLiteral("getsmsreceivelist result = %@");
    return call;
}

namespace {
// Recipient lists carry parents' and teachers' mobile numbers: outside debug
// builds the log shows them masked.
QVariant maskMobiles(const QVariant& value)
{
#ifndef NDEBUG
    // Debug builds return the value untouched, so full numbers appear in their logs.
    return value;
#else
    // Walks the reply recursively. toMap gives a copy and the argument is const, so masking never
    // alters the reply that was passed in.
    if (value.typeId() == QMetaType::QVariantMap) {
        QVariantMap map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) {
            // The match is exact and case-sensitive, and applies at any depth because maps and
            // lists are both descended into.
            if (it.key() == QLatin1String("mobile")) {
                const QString m = it.value().toString();
                // Keeps three leading characters of a longer number: "13812345678" becomes
                // "138****". With four characters or fewer, nearly all would show, so "1234"
                // becomes "****". The number of stars is fixed and does not reveal the length.
                it.value() = m.size() > 4 ? m.left(3) + QStringLiteral("****") : QStringLiteral("****");
            } else {
                it.value() = maskMobiles(it.value());
            }
        }
        return map;
    }
    if (value.typeId() == QMetaType::QVariantList) {
        // A list has no keys of its own, so each element is handled as a value in turn; this is
        // how rows of recipients get reached.
        QVariantList list = value.toList();
        for (QVariant& v : list)
            v = maskMobiles(v);
        return list;
    }
    // Numbers, texts and other plain values end the recursion unchanged.
    return value;
#endif
}
} // namespace

// The caller chooses the path, and the path in turn decides the name under which the notice id is
// sent.
void OAuthClient::getSendSMSDetailList(const QString& userid, const QString& smsid, const QString& requstUrl,
                                       Model<SendSMSDetailList> success, Failure failure)
{
    // The group path expects the id as "id"; every other path gets it as "smsid". For id 5,
    // getgroupsmsreceiverdetaillist is sent id=5.
    const bool groupDetail = requstUrl == QLatin1String("getgroupsmsreceiverdetaillist");
    FormParams f{{kUserid, userid},
                 {groupDetail ? QStringLiteral("id") : QStringLiteral("smsid"), smsid},
                 {kToken, currentToken()}};
    Call call{requstUrl, f};
    // Has to be set before send takes the Call over by move.
    call.redact = maskMobiles;
    send(std::move(call), as<SendSMSDetailList>(std::move(success)), std::move(failure));
}

// The id is always sent as smsid here, whatever path the caller gives; only getSendSMSDetailList
// switches the key.
void OAuthClient::getSendGroupSMSDetailList(const QString& userid, const QString& smsid, const QString& requstUrl,
                                            Model<SendGroupSMSDetailList> success, Failure failure)
{
    FormParams f{{kUserid, userid}, {QStringLiteral("smsid"), smsid}, {kToken, currentToken()}};
    send({requstUrl, f}, as<SendGroupSMSDetailList>(std::move(success)), std::move(failure));
}

// The schoolid argument stands between the two flags, while sendForm wants syncsmsflag and
// reserveflag side by side. Mind this when changing the argument list, since all are strings.
void OAuthClient::sendAllTeacher(const QString& userid, const QString& teacherids, const QString& smscontent,
                                 const QString& requestdate, const QString& syncsmsflag, const QString& schoolid,
                                 const QString& reserveflag, ResultSuccess success, Failure failure)
{
    FormParams f = sendForm(userid, smscontent, requestdate, syncsmsflag, reserveflag,
                            {{QStringLiteral("teacherids"), teacherids}, {QStringLiteral("schoolid"), schoolid}});
    send({QStringLiteral("sendschteachersms"), f}, asResult(std::move(success)), std::move(failure));
}

void OAuthClient::sendGradeClasssms(const QString& userid, const QString& classid, const QString& schoolid,
                                    const QString& smscontent, const QString& requestdate,
                                    const QString& syncsmsflag, const QString& reserveflag,
                                    const QString& needreply, ResultSuccess success, Failure failure)
{
    if (schoolid.isEmpty()) {
        // Refused before any request; the caller still hears of it, so its
        // sending overlay goes away.
        platform::log(QStringLiteral("家长群发schoolid不能为空"));
        // Without a failure callback there is nobody to tell, so nothing is queued.
        if (failure) {
            // Queued instead of called directly, so a caller on the main thread has returned from
            // this method before its callback runs, just as with a real request. The callback is
            // copied because it outlives this call.
            platform::MainQueue::async([failure] {
                // The first argument is null because no request was made, so failure handlers must
                // cope with a null there.
                failure(nullptr, ServerError{ServerError::Kind::InvalidArgument, 0, QStringLiteral("empty schoolid")});
            });
        }
        return;
    }
    // The key is the plural classids, although the argument is called classid; the single-class
    // sends below use classid. Among the sends here, this one alone carries needreply.
    FormParams f = sendForm(userid, smscontent, requestdate, syncsmsflag, reserveflag,
                            {{QStringLiteral("classids"), classid}, {QStringLiteral("needreply"), needreply}, {QStringLiteral("schoolid"), schoolid}});
    send({QStringLiteral("sendgradeclasssms"), f}, asResult(std::move(success)), std::move(failure));
}

// teacherid is sent under the plural key teacherids. The path is sent exactly as spelled, so
// correcting the spelling of the string would address a different path.
void OAuthClient::sendTearchsms(const QString& userid, const QString& classid, const QString& teacherid,
                                const QString& smscontent, const QString& requestdate, const QString& syncsmsflag,
                                const QString& reserveflag, ResultSuccess success, Failure failure)
{
    FormParams f = sendForm(userid, smscontent, requestdate, syncsmsflag, reserveflag,
                            {{QStringLiteral("classid"), classid}, {QStringLiteral("teacherids"), teacherid}});
    send({QStringLiteral("sendcontectteachersms"), f}, asResult(std::move(success)), std::move(failure));
}

// Builds the same form as sendTearchsms, key for key; only the path tells the two kinds of notice
// apart.
void OAuthClient::sendMyClasssms(const QString& userid, const QString& classid, const QString& teacherids,
                                 const QString& smscontent, const QString& requestdate, const QString& syncsmsflag,
                                 const QString& reserveflag, ResultSuccess success, Failure failure)
{
    FormParams f = sendForm(userid, smscontent, requestdate, syncsmsflag, reserveflag,
                            {{QStringLiteral("classid"), classid}, {QStringLiteral("teacherids"), teacherids}});
    send({QStringLiteral("sendteacherclasssms"), f}, asResult(std::move(success)), std::move(failure));
}

// The teacherids argument travels as memberids, next to the group's and the school's id.
// reserveflag comes last in this signature, well away from syncsmsflag.
void OAuthClient::sendGroupssms(const QString& userid, const QString& teacherids, const QString& smscontent,
                                const QString& requestdate, const QString& syncsmsflag, const QString& groupid,
                                const QString& schoolid, const QString& msgtype, const QString& reserveflag,
                                ResultSuccess success, Failure failure)
{
    FormParams f = sendForm(userid, smscontent, requestdate, syncsmsflag, reserveflag,
                            {{QStringLiteral("memberids"), teacherids}, {QStringLiteral("groupid"), groupid}, {QStringLiteral("schoolid"), schoolid}, {QStringLiteral("msgtype"), msgtype}});
    send({QStringLiteral("sendgroupsms"), f}, asResult(std::move(success)), std::move(failure));
}

// Students are sent as memberids too, but with a single classid in place of a group.
void OAuthClient::sendclasssms(const QString& userid, const QString& classid, const QString& studentids,
                               const QString& smscontent, const QString& requestdate, const QString& syncsmsflag,
                               const QString& reserveflag, ResultSuccess success, Failure failure)
{
    FormParams f = sendForm(userid, smscontent, requestdate, syncsmsflag, reserveflag,
                            {{QStringLiteral("classid"), classid}, {QStringLiteral("memberids"), studentids}});
    send({QStringLiteral("sendclasssms"), f}, asResult(std::move(success)), std::move(failure));
}

} // namespace serverclient

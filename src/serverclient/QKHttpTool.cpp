/*
 * Sends the class service's requests as forms through one OAuthClient. Each operation names an
 * endpoint and builds its form, mostly with session(), which adds the user id and token; the three
 * registration calls build a bare form instead. All of them go through post(), which guards the
 * caller's callbacks and turns the reply into a map. The tool keeps no state besides the reference
 * to its client.
 */
#include "serverclient/QKHttpTool.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace serverclient {

// Built on the first call and bound to the shared client for good; C++ makes the initialization of
// a local static thread-safe.
QKHttpTool& QKHttpTool::sharedTool()
{
    static QKHttpTool tool(OAuthClient::sharedClient());
    return tool;
}

// Only a reference is kept, so the client must outlive the tool.
QKHttpTool::QKHttpTool(OAuthClient& client)
    : client_(client)
{
}

QString QKHttpTool::userIdHandle() const
{
    return OAuthClient::storedUserId();
}

QString QKHttpTool::tokenHandle() const
{
    return OAuthClient::currentToken();
}

QVariant QKHttpTool::parseWithObj(const QByteArray& data)
{
    // Wrapped in an array so a top-level scalar parses too.
    const QJsonDocument doc = QJsonDocument::fromJson("[" + data + "]");
    // The size check rejects input that becomes valid only through the added brackets: empty data
    // gives an array of 0 elements and "1,2" one of 2, and both return an invalid QVariant.
    if (!doc.isArray() || doc.array().size() != 1)
        return {};
    return doc.array().at(0).toVariant();
}

// The user id and token are read anew for each form, so a request made after a login or a change
// of user carries the current values.
FormParams QKHttpTool::session(std::initializer_list<QPair<QString, QString>> more) const
{
    FormParams f{{QStringLiteral("userid"), userIdHandle()}, {QStringLiteral("token"), tokenHandle()}};
    for (const auto& kv : more)
        f.set(kv.first, kv.second);
    return f;
}

// Wraps both callbacks so that either may be left empty; calling an empty std::function would
// throw. toMap() gives an empty map when the reply is not an object, so a reply that is a JSON
// array reaches success without its elements.
void QKHttpTool::post(const QString& path, FormParams form, Success success, Failure failure)
{
    client_.postForm(
        path, form,
        [success](JSONReplyOperation* op, const QVariant& reply) {
            if (success)
                success(op, reply.toMap());
        },
        [failure](JSONReplyOperation* op, const ServerError& error) {
            if (failure)
                failure(op, error);
        });
}

// Sends the number alone, without session(), as do the next two calls: they serve a person who is
// still registering.
void QKHttpTool::checkMobileByMobile(const QString& mobile, Success success, Failure failure)
{
    post(QStringLiteral("checkmobile"), FormParams{{QStringLiteral("mobile"), mobile}}, success, failure);
}

// "vcodetype" is fixed to "REGISTER", so this call cannot request a code of another type.
void QKHttpTool::sendvCodeWithPhoneNum(const QString& mobile, Success success, Failure failure)
{
    post(QStringLiteral("sendvcode"),
         FormParams{{QStringLiteral("mobile"), mobile}, {QStringLiteral("vcodetype"), QStringLiteral("REGISTER")}},
         success, failure);
}

// vcode is the code the user received, so sendvCodeWithPhoneNum() comes first. "deviceType" is the
// one form key in this class with a capital letter; keep its case.
void QKHttpTool::registerWithName(const QString& name, const QString& mobile, const QString& userpwd,
                                  const QString& vcode, const QString& deviceType, Success success, Failure failure)
{
    post(QStringLiteral("register"),
         FormParams{{QStringLiteral("name"), name},
                    {QStringLiteral("mobile"), mobile},
                    {QStringLiteral("userpwd"), userpwd},
                    {QStringLiteral("vcode"), vcode},
                    {QStringLiteral("deviceType"), deviceType}},
         success, failure);
}

void QKHttpTool::schoolTypesWithsuccess(Success success, Failure failure)
{
    post(QStringLiteral("getschooltypelist"), session(), success, failure);
}

void QKHttpTool::schoolListByType(const QString& schooltype, Success success, Failure failure)
{
    post(QStringLiteral("getschoollistbytype"), session({{QStringLiteral("schooltype"), schooltype}}), success, failure);
}

void QKHttpTool::classesListBySchoolId(const QString& schoolid, Success success, Failure failure)
{
    post(QStringLiteral("getclasseslistbyschoolid"), session({{QStringLiteral("schoolid"), schoolid}}), success,
         failure);
}

// Uses the same endpoint and "msgtype" as haveJoinedClassesBySchoolId(), but sends the school id
// as well.
void QKHttpTool::getCourseClassListBySchoolId(const QString& schoolid, Success success, Failure failure)
{
    post(QStringLiteral("getcourseclasslistbyuid"),
         session({{QStringLiteral("schoolid"), schoolid}, {QStringLiteral("msgtype"), QStringLiteral("ALL_CLASSES")}}),
         success, failure);
}

void QKHttpTool::confrontingTeacherBySchoolId(const QString& schoolid, Success success, Failure failure)
{
    post(QStringLiteral("confrontingteacher"), session({{QStringLiteral("schoolid"), schoolid}}), success, failure);
}

void QKHttpTool::classMemberTypeListByClassId(const QString& classid, Success success, Failure failure)
{
    post(QStringLiteral("getclassmembertypelist"), session({{QStringLiteral("classid"), classid}}), success,
         failure);
}

void QKHttpTool::courseListWithsuccess(Success success, Failure failure)
{
    post(QStringLiteral("getcourselist"), session(), success, failure);
}

void QKHttpTool::joinclassesWithClassId(const QString& classid, const QString& classpwd, const QString& membername,
                                        const QString& membertypeid, const QString& courseid, Success success,
                                        Failure failure)
{
    // These four fields go out even when empty. The optional course id cannot be part of the
    // initializer list, so it is set afterwards.
    FormParams f = session({{QStringLiteral("classid"), classid},
                            {QStringLiteral("classpwd"), classpwd},
                            {QStringLiteral("membername"), membername},
                            {QStringLiteral("membertypeid"), membertypeid}});
    if (!courseid.isEmpty())
        f.set(QStringLiteral("courseid"), courseid);
    post(QStringLiteral("joinclasses"), f, success, failure);
}

void QKHttpTool::getAdPicListWithsuccess(Success success, Failure failure)
{
    post(QStringLiteral("getadpiclist"), session(), success, failure);
}

// schoolId only selects the endpoint and is never sent. The exact text "linkTeacher" leads to the
// parent class list; any other value, an empty one included, leads to the course class list.
void QKHttpTool::haveJoinedClassesBySchoolId(const QString& schoolId, Success success, Failure failure)
{
    const QString path = schoolId == QLatin1String("linkTeacher") ? QStringLiteral("getparentclasslistbyuid")
                                                                  : QStringLiteral("getcourseclasslistbyuid");
    post(path, session({{QStringLiteral("msgtype"), QStringLiteral("ALL_CLASSES")}}), success, failure);
}

void QKHttpTool::getMemberListByUId(Success success, Failure failure)
{
    post(QStringLiteral("getmemberlistbyuid"), session(), success, failure);
}

// The endpoint is getparentclasslist, which is not the getparentclasslistbyuid used for
// "linkTeacher" above.
void QKHttpTool::getParentClassListByUId(Success success, Failure failure)
{
    post(QStringLiteral("getparentclasslist"), session(), success, failure);
}

// Takes a member id and a member type; in spite of the method's name no class id is sent.
void QKHttpTool::quitClassWithClassId(const QString& memberid, const QString& membertype, Success success,
                                      Failure failure)
{
    post(QStringLiteral("quitclass"),
         session({{QStringLiteral("memberid"), memberid}, {QStringLiteral("membertype"), membertype}}), success,
         failure);
}

// The new name goes out as "groupmembername", whereas joinclasses calls it "membername". The
// member id alone says whose name changes.
void QKHttpTool::editMemberNameWithClassId(const QString& memberid, const QString& name, Success success,
                                           Failure failure)
{
    post(QStringLiteral("editmembername"),
         session({{QStringLiteral("memberid"), memberid}, {QStringLiteral("groupmembername"), name}}), success,
         failure);
}

// needpwd is text passed on as given, and the password is sent whatever needpwd says.
void QKHttpTool::setClasspwdWithClassId(const QString& classid, const QString& pwd, const QString& needpwd,
                                        Success success, Failure failure)
{
    post(QStringLiteral("setclasspwd"),
         session({{QStringLiteral("classid"), classid},
                  {QStringLiteral("classpwd"), pwd},
                  {QStringLiteral("needpwd"), needpwd}}),
         success, failure);
}

// include is sent as "includemyself" and, like type, is the caller's own text; nothing here
// converts a boolean or checks the values.
void QKHttpTool::getstuListByClassId(const QString& classid, const QString& type, const QString& include,
                                     Success success, Failure failure)
{
    post(QStringLiteral("getmemberlistbyclassid"),
         session({{QStringLiteral("classid"), classid},
                  {QStringLiteral("membertype"), type},
                  {QStringLiteral("includemyself"), include}}),
         success, failure);
}

// Only asks about the card. It does not bind the student, which takes a separate call to
// bindByStudentId().
void QKHttpTool::checkStuIdCardByStuId(const QString& studentid, const QString& cardid, Success success,
                                       Failure failure)
{
    post(QStringLiteral("checkidcard"),
         session({{QStringLiteral("studentid"), studentid}, {QStringLiteral("cardid"), cardid}}), success, failure);
}

void QKHttpTool::bindByStudentId(const QString& studentid, Success success, Failure failure)
{
    post(QStringLiteral("bind"), session({{QStringLiteral("studentid"), studentid}}), success, failure);
}

// Sends the same form as bindByStudentId(), so the endpoint alone decides the direction.
void QKHttpTool::unbindByStudentId(const QString& studentid, Success success, Failure failure)
{
    post(QStringLiteral("unbind"), session({{QStringLiteral("studentid"), studentid}}), success, failure);
}

void QKHttpTool::getChildList(Success success, Failure failure)
{
    post(QStringLiteral("getchildlist"), session(), success, failure);
}

void QKHttpTool::deleteNoticeBoxMessages(NoticeBox box, const QString& ids, Success success, Failure failure)
{
    // Every box other than Inbox goes to removesmssend, so a new NoticeBox value would be treated
    // as sent notices until it gets a case here.
    post(box == NoticeBox::Inbox ? QStringLiteral("removesmsreceive") : QStringLiteral("removesmssend"),
         session({{QStringLiteral("ids"), ids}}), success, failure);
}

} // namespace serverclient

// Recipient directory, class and timetable operations.
#include "serverclient/OAuthClient.h"

#include "foundation/NSMutableDictionaryUtils.h"
#include "platform/core/UserDefaults.h"

namespace serverclient {

namespace {
// File-local keys. OAuthClientNotices.cpp holds its own pair under the same names, so a change to
// either key has to be made in both places.
const QString kUserid = QStringLiteral("userid");
const QString kToken = QStringLiteral("token");
} // namespace

// Goes to getschoollistbyuid and hands back a LimitSchoolList, whatever the method name suggests.
// As in the other typed calls here, the token is read while the form is built, and as<T> adapts
// the typed callback to the one send takes.
void OAuthClient::getCourseClassListByID(const QString& userid, const QString& msgType, Model<LimitSchoolList> success,
                                         Failure failure)
{
    FormParams f{{kUserid, userid}, {kToken, currentToken()}, {QStringLiteral("msgtype"), msgType}};
    send({QStringLiteral("getschoollistbyuid"), f}, as<LimitSchoolList>(std::move(success)), std::move(failure));
}

// The flag is not sent. It only helps to decide includemyself, together with the role kept in the
// user defaults.
void OAuthClient::getMyClassListMemberByID(const QString& userid, const QString& classid, const QString& flag,
                                           Model<MyClassMemberList> success, Failure failure)
{
    const QString role = platform::UserDefaults::standard().stringForKey(QStringLiteral("roleid"));
    // Both conditions must hold. A role of P_TEACHER with the flag "linkTeacher" sends YES;
    // P_TEACHER with an empty flag, or another role with "linkTeacher", sends NO. The role is read
    // on each call, so a changed role takes effect with the next request.
    const bool includeMe = role == QLatin1String("P_TEACHER") && flag == QLatin1String("linkTeacher");
    FormParams f{{kUserid, userid},
                 {QStringLiteral("classid"), classid},
                 {kToken, currentToken()},
                 {QStringLiteral("includemyself"), includeMe ? QStringLiteral("YES") : QStringLiteral("NO")}};
    send({QStringLiteral("getteacherlistbyclassid"), f}, as<MyClassMemberList>(std::move(success)), std::move(failure));
}

// The second argument is unnamed and ignored: whatever a caller passes there, the request holds
// just the user id and the token.
void OAuthClient::getGroupListByID(const QString& userid, const QString&, Model<TeacherGroupList> success, Failure failure)
{
    FormParams f{{kUserid, userid}, {kToken, currentToken()}};
    send({QStringLiteral("getschgrouplistbyuid"), f}, as<TeacherGroupList>(std::move(success)), std::move(failure));
}

// The user is left out by a fixed NO. A caller that needs the user among the group members cannot
// ask for it through this method.
void OAuthClient::getGroupListMemberByID(const QString& userid, const QString& groupid, Model<GroupTeacherMemberList> success,
                                         Failure failure)
{
    FormParams f{{kUserid, userid},
                 {QStringLiteral("groupid"), groupid},
                 {kToken, currentToken()},
                 {QStringLiteral("includemyself"), QStringLiteral("NO")}};
    send({QStringLiteral("getmemberlistbygrpid"), f}, as<GroupTeacherMemberList>(std::move(success)), std::move(failure));
}

// The same id goes out twice, once as the asking user and once as the user asked about: "7" gives
// userid=7 and userids=7. getStudentInfoByID uses the same path with two different ids.
void OAuthClient::getTeacherInfoByID(const QString& userid, Model<teacher_info> success, Failure failure)
{
    FormParams f{{kUserid, userid}, {QStringLiteral("userids"), userid}, {kToken, currentToken()}};
    send({QStringLiteral("getuserinfobyuserids"), f}, as<teacher_info>(std::move(success)), std::move(failure));
}

// The includemyself text is passed on unchecked. The neighbouring methods send the words YES and
// NO under this key, so a caller should use the same spelling and not "true" or "1".
void OAuthClient::getsAllTeachList(const QString& userid, const QString& schoolId, const QString& includemyself,
                                   Model<GetAllTeacherList> success, Failure failure)
{
    FormParams f{{kUserid, userid},
                 {kToken, currentToken()},
                 {QStringLiteral("schoolid"), schoolId},
                 {QStringLiteral("includemyself"), includemyself}};
    send({QStringLiteral("getschteacherlist"), f}, as<GetAllTeacherList>(std::move(success)), std::move(failure));
}

// Shares its path with getTeacherInfoByID. The first id names who asks and the second whose data
// is wanted, and the reply is read into Student_Info instead of teacher_info, so a change to the
// path concerns both methods.
void OAuthClient::getStudentInfoByID(const QString& userid, const QString& studentid, Model<Student_Info> success,
                                     Failure failure)
{
    FormParams f{{kUserid, userid}, {QStringLiteral("userids"), studentid}, {kToken, currentToken()}};
    send({QStringLiteral("getuserinfobyuserids"), f}, as<Student_Info>(std::move(success)), std::move(failure));
}

// Unlike getGroupListMemberByID, this always sends YES for includemyself. The membertype is passed
// through as given and is the caller's means of narrowing the list.
void OAuthClient::getSutdentListByClassid(const QString& userid, const QString& classid, const QString& membertype,
                                          Model<StudentList> success, Failure failure)
{
    FormParams f{{kUserid, userid},
                 {QStringLiteral("classid"), classid},
                 {kToken, currentToken()},
                 {QStringLiteral("membertype"), membertype},
                 {QStringLiteral("includemyself"), QStringLiteral("YES")}};
    send({QStringLiteral("getmemberlistbyclassid"), f}, as<StudentList>(std::move(success)), std::move(failure));
}

// The schoolId argument does double duty: it is either a school's id or the marker "linkTeacher",
// which selects another path.
void OAuthClient::getCourseClasslistByUid(const QString& userid, const QString& schoolId, const QString& msgType,
                                          Model<ClassList> success, Failure failure)
{
    FormParams f{{kUserid, userid}, {kToken, currentToken()}};
    QString path = QStringLiteral("getcourseclasslistbyuid");
    // Three cases. "linkTeacher" switches to getparentclasslistbyuid and sends no schoolid; "12"
    // keeps the default path and adds schoolid=12; an empty string keeps the default path without
    // the key. The marker has to be tested first, or it would be sent as if it were a school's id.
    if (schoolId == QLatin1String("linkTeacher"))
        path = QStringLiteral("getparentclasslistbyuid");
    else if (!schoolId.isEmpty())
        f.set(QStringLiteral("schoolid"), schoolId);
    // Set after the branch because msgtype belongs to all three cases.
    f.set(QStringLiteral("msgtype"), msgType);
    send({path, f}, as<ClassList>(std::move(success)), std::move(failure));
}

namespace {
//! The timetable operations: common parameters plus their keys, no log lines.
OAuthClient::Call timetableCall(const OAuthClient& client, const QString& path,
                                std::initializer_list<QPair<QString, QString>> keys)
{
    // Starts from the client's common parameters instead of a form written out here, which is why
    // the timetable methods below name no token themselves.
    FormParams f = client.getRequestCommonParams();
    // The pairs are written as key, value, but addUnEmptyString takes the value before the key,
    // hence second before first. Both are strings, so swapping them would still compile and send
    // the form the wrong way round.
    for (const auto& kv : keys)
        NSMutableDictionaryUtils::addUnEmptyString(f, kv.second, kv.first);
    // The two log texts are replaced by null strings after the Call is built, so every timetable
    // method gets the quiet behaviour from this one place.
    OAuthClient::Call call{path, f};
    call.successLog = QString();
    call.failureLog = QString();
    return call;
}
} // namespace

// Courses are looked up by grade: the path and the gradeid key decide the result, and userid says
// who asks. Like the other timetable methods it passes the DictSuccess on without as<T>, so the
// caller reads the reply's fields itself.
void OAuthClient::getcourseByUserId(const QString& userid, const QString& gradeId, DictSuccess success,
                                    Failure failure)
{
    send(timetableCall(*this, QStringLiteral("getcoursebygradeid"), {{kUserid, userid}, {QStringLiteral("gradeid"), gradeId}}),
         std::move(success), std::move(failure));
}

void OAuthClient::gettimetablebyclassid(const QString& userid, const QString& classId, DictSuccess success,
                                        Failure failure)
{
    send(timetableCall(*this, QStringLiteral("gettimetablebyclassid"), {{kUserid, userid}, {QStringLiteral("classid"), classId}}),
         std::move(success), std::move(failure));
}

// The path is gettimetableedituser, shorter than the method name, while the class is still given
// by the classid key.
void OAuthClient::gettimetableedituserByclassid(const QString& userid, const QString& classId, DictSuccess success,
                                                Failure failure)
{
    send(timetableCall(*this, QStringLiteral("gettimetableedituser"), {{kUserid, userid}, {QStringLiteral("classid"), classId}}),
         std::move(success), std::move(failure));
}

void OAuthClient::getcoursetablelockByclassid(const QString& userid, const QString& classId, DictSuccess success,
                                              Failure failure)
{
    send(timetableCall(*this, QStringLiteral("getcoursetablelock"), {{kUserid, userid}, {QStringLiteral("classid"), classId}}),
         std::move(success), std::move(failure));
}

// Despite the method name, the class is part of the request: classid goes out beside userid, to
// getcoursetimebyclassid.
void OAuthClient::getcoursetimebyUserid(const QString& userid, const QString& classId, DictSuccess success,
                                        Failure failure)
{
    send(timetableCall(*this, QStringLiteral("getcoursetimebyclassid"), {{kUserid, userid}, {QStringLiteral("classid"), classId}}),
         std::move(success), std::move(failure));
}

// Each plural argument is one string, passed on unsplit. The caller joins the entries and must
// keep the three strings in step, because nothing here compares how many names, start times and
// end times they hold.
void OAuthClient::addbatchcoursetimeByUserId(const QString& userid, const QString& classId, const QString& schoolId,
                                             const QString& timenames, const QString& starttimes,
                                             const QString& endtimes, DictSuccess success, Failure failure)
{
    send(timetableCall(*this, QStringLiteral("addbatchcoursetime"),
                       {{kUserid, userid},
                        {QStringLiteral("classid"), classId},
                        {QStringLiteral("schoolid"), schoolId},
                        {QStringLiteral("timenames"), timenames},
                        {QStringLiteral("starttimes"), starttimes},
                        {QStringLiteral("endtimes"), endtimes}}),
         std::move(success), std::move(failure));
}

// The order is start, end, name, whereas addbatchcoursetimeByUserId takes names, starts, ends. All
// are QString, so the compiler does not notice arguments given in the other method's order.
void OAuthClient::setCoursetimebyUserId(const QString& userid, const QString& shoolId, const QString& classId,
                                        const QString& starttime, const QString& endtime, const QString& timename,
                                        DictSuccess success, Failure failure)
{
    // The second argument carries the lesson time's id.
    send(timetableCall(*this, QStringLiteral("editcoursetime"),
                       {{kUserid, userid},
                        {QStringLiteral("classid"), classId},
                        {QStringLiteral("id"), shoolId},
                        {QStringLiteral("starttime"), starttime},
                        {QStringLiteral("endtime"), endtime},
                        {QStringLiteral("timename"), timename}}),
         std::move(success), std::move(failure));
}

// courseId is sent under the plain key "id", the same key that setCoursetimebyUserId uses for a
// lesson time. The two ids belong to different paths and must not be exchanged.
void OAuthClient::setCourseTablebyUserId(const QString& userid, const QString& classId, const QString& courseId,
                                         const QString& weekDay, const QString& withCourseName, DictSuccess success,
                                         Failure failure)
{
    send(timetableCall(*this, QStringLiteral("addeditcoursetable"),
                       {{kUserid, userid},
                        {QStringLiteral("classid"), classId},
                        {QStringLiteral("id"), courseId},
                        {QStringLiteral("weekday"), weekDay},
                        {QStringLiteral("coursename"), withCourseName}}),
         std::move(success), std::move(failure));
}

} // namespace serverclient

#pragma once

#include "serverclient/OAuthClient.h"

namespace serverclient {

//! The class-service facade: each operation posts one form through an
//! `OAuthClient` and hands the caller's callbacks the operation and the
//! parsed reply (or the error) as they are; nothing is logged, no model built.
class QKHttpTool {
public:
    using Success = std::function<void(JSONReplyOperation* operation, const QVariantMap& reply)>;
    using Failure = std::function<void(JSONReplyOperation* operation, const ServerError& error)>;

    static QKHttpTool& sharedTool();
    explicit QKHttpTool(OAuthClient& client);

    QString userIdHandle() const;
    QString tokenHandle() const;
    //! Any JSON value (scalars included); invalid when the data is not JSON.
    static QVariant parseWithObj(const QByteArray& data);

    void checkMobileByMobile(const QString& mobile, Success success, Failure failure);
    void sendvCodeWithPhoneNum(const QString& mobile, Success success, Failure failure);
    void registerWithName(const QString& name, const QString& mobile, const QString& userpwd, const QString& vcode,
                          const QString& deviceType, Success success, Failure failure);
    void schoolTypesWithsuccess(Success success, Failure failure);
    void schoolListByType(const QString& schooltype, Success success, Failure failure);
    void classesListBySchoolId(const QString& schoolid, Success success, Failure failure);
    void getCourseClassListBySchoolId(const QString& schoolid, Success success, Failure failure);
    void confrontingTeacherBySchoolId(const QString& schoolid, Success success, Failure failure);
    void classMemberTypeListByClassId(const QString& classid, Success success, Failure failure);
    void courseListWithsuccess(Success success, Failure failure);
    //! "courseid" goes out only when a course id is given.
    void joinclassesWithClassId(const QString& classid, const QString& classpwd, const QString& membername,
                                const QString& membertypeid, const QString& courseid, Success success,
                                Failure failure);
    void getAdPicListWithsuccess(Success success, Failure failure);
    void haveJoinedClassesBySchoolId(const QString& schoolId, Success success, Failure failure);
    void getMemberListByUId(Success success, Failure failure);
    void getParentClassListByUId(Success success, Failure failure);
    void quitClassWithClassId(const QString& memberid, const QString& membertype, Success success, Failure failure);
    void editMemberNameWithClassId(const QString& memberid, const QString& name, Success success, Failure failure);
    void setClasspwdWithClassId(const QString& classid, const QString& pwd, const QString& needpwd,
                                Success success, Failure failure);
    void getstuListByClassId(const QString& classid, const QString& type, const QString& include, Success success,
                             Failure failure);
    void checkStuIdCardByStuId(const QString& studentid, const QString& cardid, Success success, Failure failure);
    void bindByStudentId(const QString& studentid, Success success, Failure failure);
    void unbindByStudentId(const QString& studentid, Success success, Failure failure);
    void getChildList(Success success, Failure failure);
    //! Removes notices (ids joined by commas) from one notice box.
    void deleteNoticeBoxMessages(NoticeBox box, const QString& ids, Success success, Failure failure);

private:
    void post(const QString& path, FormParams form, Success success, Failure failure);
    FormParams session(std::initializer_list<QPair<QString, QString>> more = {}) const;

    OAuthClient& client_;
};

} // namespace serverclient

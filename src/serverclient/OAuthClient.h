#pragma once

#include "serverclient/OAuthToken_new.h"
#include "serverclient/Picture.h"
#include "serverclient/ResultMsg.h"
#include "serverclient/http/HttpClient.h"

#include "models/ReplyModels.h"

#include <QList>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <type_traits>

namespace serverclient {

//! The notices tab's two boxes.
enum class NoticeBox { Inbox, Sent };
//! The rows model of a box's pages.
template <NoticeBox B>
using NoticeBoxPage = std::conditional_t<B == NoticeBox::Inbox, RecevieSMSList, SendSMSList>;
//! A page of a notice box: the notice it starts after ("0" the newest),
//! "DOWN" for older ones, how many; a search adds its dates and words.
struct NoticeBoxQuery {
    NoticeBoxQuery(QString userid_, QString smsid_, QString dtype_, QString size_)
        : userid(std::move(userid_))
        , smsid(std::move(smsid_))
        , dtype(std::move(dtype_))
        , size(std::move(size_))
    {
    }
    //! The same page of the box's search.
    NoticeBoxQuery& searching(QString startdate_, QString enddate_, QString querycontent_)
    {
        search = true;
        startdate = std::move(startdate_);
        enddate = std::move(enddate_);
        querycontent = std::move(querycontent_);
        return *this;
    }

    QString userid;
    QString smsid;
    QString dtype;
    QString size;
    bool search = false;
    QString startdate;
    QString enddate;
    QString querycontent;
};

//! The app's gateway to the education platform's server: one operation per
//! server function, each a form post to <base URL><path> carrying "token"
//! (and mostly "userid"), its reply read under the JSON reply rules.
//!
//! Success callbacks receive the reply model, or the reply dictionary itself
//! (an empty map for an empty reply); failure callbacks receive no operation
//! and the error. Both run on the UI thread and may be empty.
class OAuthClient : public HttpClient {
public:
    using Failure = std::function<void(JSONReplyOperation* operation, const ServerError& error)>;
    using DictSuccess = std::function<void(const QVariantMap& reply)>;
    using ResultSuccess = std::function<void(const ResultMsg& reply)>;
    using LoginSuccess = std::function<void(const OAuthToken_new& reply)>;

    static OAuthClient& sharedClient();
    //! A client on another base URL (tests, benchmarks); the app uses sharedClient().
    explicit OAuthClient(const QUrl& baseUrl);

    // --- request token ---------------------------------------------------------
    //! Base64 of "%@,%@,%.6d,%@,IOS,%@": access token, time "yyyyMMddHHmmsss",
    //! random number, user id, app version.
    static QString currentToken();
    static QString base64EncodedStringFrom(const QByteArray& bytes);
    //! The 15-digit time field of the token for `time`.
    static QString tokenTime(const QDateTime& time);
    //! The plain text of a token for given parts (what currentToken() encodes).
    static QString tokenText(const QString& accessToken, const QDateTime& time, quint32 random,
                             const QString& userId, const QString& version);
    QString getToken() const { return currentToken(); }
    FormParams getRequestCommonParams() const;

    QString logOnID() const { return logOnID_; }
    void setLogOnID(const QString& id) { logOnID_ = id; }

    // --- the operation template ------------------------------------------------
    struct Call {
        Call(QString p, FormParams f)
            : path(std::move(p))
            , form(std::move(f))
        {
        }
        QString path;
        FormParams form;
        //! Log line of the success path; null for none.
        QString successLog = QStringLiteral("result = %@");
        //! Log line of the failure path; null for none.
        QString failureLog = QStringLiteral("get token failure,reason = %@");
        //! Takes credentials out of the reply before it is logged.
        std::function<QVariant(const QVariant&)> redact;
    };
    std::shared_ptr<JSONReplyOperation> send(Call call, DictSuccess success, Failure failure);
    static DictSuccess asResult(ResultSuccess success);
    template <class M>
    using Model = std::function<void(const M& reply)>;
    //! A success path that builds the reply model with its fromDict.
    template <class M>
    static DictSuccess as(Model<M> success)
    {
        if (!success)
            return {};
        return [success](const QVariantMap& reply) { success(M::fromDict(QVariant(reply))); };
    }

    // --- account, login and push -----------------------------------------------
    void userMenus(const QString& unused, Model<UserMenusList> success, Failure failure);
    void getUnreadSMSNumber(Model<UnreadModel> success, Failure failure);
    void checkuserpassword(const QString& password, DictSuccess success, Failure failure);
    void setusereditpasswordlogstatus();
    void checkUpdate(const QString& userid, Model<VersionList> success, Failure failure);
    void getChildList(const QString& userid, Model<ChildList> success, Failure failure);
    void postCrashInfo(const QVariantMap& info, ResultSuccess success, Failure failure);
    void getTeacherschoolList();
    void signIn(const QString& username, const QString& password, LoginSuccess success, Failure failure);
    void editPassword(const QString& userid, const QString& oldpwd, const QString& newpwd, ResultSuccess success,
                      Failure failure);
    void addiosreport(const QString& rptid, ResultSuccess success, Failure failure);
    void setpushmsgstatus(const QString& msgid, const QString& userid, const QString& status, ResultSuccess success,
                          Failure failure);
    void sendreplysms(const QString& userid, const QString& touid, const QString& smscontent,
                      const QString& requestdate, const QString& syncsmsflag, const QString& receiveid,
                      ResultSuccess success, Failure failure);
    //! The same with the reserve flag of a scheduled reply.
    void sendreplysms(const QString& userid, const QString& touid, const QString& smscontent,
                      const QString& requestdate, const QString& syncsmsflag, const QString& receiveid,
                      const QString& reserveflag, ResultSuccess success, Failure failure);
    void getuserpushmsglist(const QString& msgid, const QString& dtype, const QString& size, Model<MyNotifyList> success,
                            Failure failure);
    void addchannel(const QString& channelid, const QString& baiduuserid, ResultSuccess success, Failure failure);
    void GetTags(const QString& channelid, Model<::GetTags> success, Failure failure);
    void cancelchannel(const QString& channelid, const QString& baiduuserid, ResultSuccess success, Failure failure);

    // --- school notices ------------------------------------------------------------
    //! One page of a notice box, or (`query.search`) of the box's search.
    //! The operation is given back: a screen cancels a page it no longer
    //! wants, so a large reply is not read for nothing.
    template <NoticeBox B>
    std::shared_ptr<JSONReplyOperation> getNoticeBoxList(const NoticeBoxQuery& query, Model<NoticeBoxPage<B>> success,
                                                         Failure failure)
    {
        return send(noticeBoxCall(B, query), as<NoticeBoxPage<B>>(std::move(success)), std::move(failure));
    }
    void getSendSMSDetailList(const QString& userid, const QString& smsid, const QString& requstUrl,
                              Model<SendSMSDetailList> success, Failure failure);
    void getSendGroupSMSDetailList(const QString& userid, const QString& smsid, const QString& requstUrl,
                                   Model<SendGroupSMSDetailList> success, Failure failure);
    void sendAllTeacher(const QString& userid, const QString& teacherids, const QString& smscontent,
                        const QString& requestdate, const QString& syncsmsflag, const QString& schoolid,
                        const QString& reserveflag, ResultSuccess success, Failure failure);
    //! Refused without a request (failure callback) when the school id is empty.
    void sendGradeClasssms(const QString& userid, const QString& classid, const QString& schoolid,
                           const QString& smscontent, const QString& requestdate, const QString& syncsmsflag,
                           const QString& reserveflag, const QString& needreply, ResultSuccess success,
                           Failure failure);
    void sendTearchsms(const QString& userid, const QString& classid, const QString& teacherid,
                       const QString& smscontent, const QString& requestdate, const QString& syncsmsflag,
                       const QString& reserveflag, ResultSuccess success, Failure failure);
    void sendMyClasssms(const QString& userid, const QString& classid, const QString& teacherids,
                        const QString& smscontent, const QString& requestdate, const QString& syncsmsflag,
                        const QString& reserveflag, ResultSuccess success, Failure failure);
    void sendGroupssms(const QString& userid, const QString& teacherids, const QString& smscontent,
                       const QString& requestdate, const QString& syncsmsflag, const QString& groupid,
                       const QString& schoolid, const QString& msgtype, const QString& reserveflag,
                       ResultSuccess success, Failure failure);
    void sendclasssms(const QString& userid, const QString& classid, const QString& studentids,
                      const QString& smscontent, const QString& requestdate, const QString& syncsmsflag,
                      const QString& reserveflag, ResultSuccess success, Failure failure);

    // --- recipient directory -------------------------------------------------------
    void getCourseClassListByID(const QString& userid, const QString& msgType, Model<LimitSchoolList> success, Failure failure);
    void getMyClassListMemberByID(const QString& userid, const QString& classid, const QString& flag,
                                  Model<MyClassMemberList> success, Failure failure);
    void getGroupListByID(const QString& userid, const QString& schoolId, Model<TeacherGroupList> success, Failure failure);
    void getGroupListMemberByID(const QString& userid, const QString& groupid, Model<GroupTeacherMemberList> success,
                                Failure failure);
    void getTeacherInfoByID(const QString& userid, Model<teacher_info> success, Failure failure);
    void getsAllTeachList(const QString& userid, const QString& schoolId, const QString& includemyself,
                          Model<GetAllTeacherList> success, Failure failure);
    void getStudentInfoByID(const QString& userid, const QString& studentid, Model<Student_Info> success, Failure failure);
    void getSutdentListByClassid(const QString& userid, const QString& classid, const QString& membertype,
                                 Model<StudentList> success, Failure failure);

    // --- classes and timetable -----------------------------------------------------
    void getCourseClasslistByUid(const QString& userid, const QString& schoolId, const QString& msgType,
                                 Model<ClassList> success, Failure failure);
    void getcourseByUserId(const QString& userid, const QString& gradeId, DictSuccess success, Failure failure);
    void gettimetablebyclassid(const QString& userid, const QString& classId, DictSuccess success,
                               Failure failure);
    void gettimetableedituserByclassid(const QString& userid, const QString& classId, DictSuccess success,
                                       Failure failure);
    void getcoursetablelockByclassid(const QString& userid, const QString& classId, DictSuccess success,
                                     Failure failure);
    void getcoursetimebyUserid(const QString& userid, const QString& classId, DictSuccess success,
                               Failure failure);
    void addbatchcoursetimeByUserId(const QString& userid, const QString& classId, const QString& schoolId,
                                    const QString& timenames, const QString& starttimes, const QString& endtimes,
                                    DictSuccess success, Failure failure);
    void setCoursetimebyUserId(const QString& userid, const QString& shoolId, const QString& classId,
                               const QString& starttime, const QString& endtime, const QString& timename,
                               DictSuccess success, Failure failure);
    void setCourseTablebyUserId(const QString& userid, const QString& classId, const QString& courseId,
                                const QString& weekDay, const QString& withCourseName, DictSuccess success,
                                Failure failure);

    // --- contacts ----------------------------------------------------------------------
    void getSMSFunction(const QString& userid, Model<SMSFunction> success, Failure failure);
    //! The older command protocol ("terminal.do"); no "userid", no "token".
    void getUserInfo(const QString& unused, Model<UserInfo> success, Failure failure);
    //! Sends nothing; neither callback runs.
    void refreshToken(const QString& unused, DictSuccess success, Failure failure);
    void getnamebyuid(const QString& uid, Model<Chat_GetUserName> success, Failure failure);
    void getTeacherContactList(const QString& unused, const QString& coursename, Model<Chat_FriendList> success,
                               Failure failure);
    void searchcontact(const QString& searchinput, const QString& studentclassid, Model<Chat_FriendList> success,
                       Failure failure);
    void getfriendsnicknamebatch(const QString& frienduserids, Model<Chat_FriendList> success, Failure failure);
    void getchatgroupmembernames(const QString& memberids, const QString& xqgroupid, Model<Chat_FriendList> success,
                                 Failure failure);
    void chat_getuserinfobyuserids(const QString& userids, Model<Chat_FriendList> success, Failure failure);
    void chat_getfriendlistbyuserid(const QString& friendsuserid, Model<Chat_FriendList> success, Failure failure);
    void chat_setfriendapprove(const QString& fromuserid, ResultSuccess success, Failure failure);
    void addfriendsnickname(const QString& frienduserid, const QString& nickname, ResultSuccess success,
                            Failure failure);
    void chat_delfriend(const QString& frienduserid, ResultSuccess success, Failure failure);
    void chat_addfriend(const QString& frienduserid, const QString& flag, ResultSuccess success, Failure failure);

    // --- chat groups ---------------------------------------------------------------------
    void getuserchatgroupsetting(const QString& unused, Model<GroupSetList> success, Failure failure);
    //! The success callback gets the reply's "chatgroup" object alone.
    void getchatgroupByGroupID(const QString& groupId, Model<ChatGroupListInfo> success, Failure failure);
    void getchatgrouplist(const QString& groupname, Model<ChatGroupList> success, Failure failure);
    void setgroup(const QString& groupid, const QString& xqgroupid, const QString& flag, ResultSuccess success,
                  Failure failure);
    void chat_setgroup(const QString& xqgroupid, const QString& flag, ResultSuccess success, Failure failure);
    void groupsetmembernickname(const QString& memberids, const QString& membernames, const QString& xqgroupid,
                                ResultSuccess success, Failure failure);
    void checkgroup(const QString& name, const QString& schoolid, ResultSuccess success, Failure failure);
    void chat_creategroup(const QString& xqgroupid, const QString& name, const QString& memberids,
                          const QString& schoolid, ResultSuccess success, Failure failure);
    void chat_groupaddperson(const QString& xqgroupid, const QString& memberids, const QString& membernames,
                             ResultSuccess success, Failure failure);
    void chat_groupdelperson(const QString& xqgroupid, const QString& memberids, ResultSuccess success,
                             Failure failure);
    void chat_groupdismiss(const QString& xqgroupid, ResultSuccess success, Failure failure);

    // --- session reports and picture uploads ------------------------------------------
    //! The success callback gets the parsed reply (an empty map when it is no JSON object).
    void upload_headpic(const OrientedImage& picture, Model<UploadHeadImgInfo> success, Failure failure);
    static OrientedImage fixOrientation(const OrientedImage& picture) { return serverclient::fixOrientation(picture); }
    void logOnAction();
    void logOutAction();
    static QString deviceString();
    static QString deviceString(const QString& machine);

    // --- votes -------------------------------------------------------------------------------
    void getvoteslistbyuseridWithLastId(const QString& lastId, const QString& classId, qint64 count,
                                        Model<VotesList> success, Failure failure);
    void getvotesrptDetailbyid(const QString& voteId, bool isCanvote, Model<VotesrptInfoList> success, Failure failure);
    void adduservotes(const QString& votesid, const QString& votesitemid, const QString& classID,
                      const QString& schoolID, const QString& gradeId, DictSuccess success, Failure failure);
    void checkvotesaddauthoritySuccess(DictSuccess success, Failure failure);
    void getmyvoteslistbyuseridWithLastId(const QString& lastId, Model<VotesList> success, Failure failure);
    void addvoteWithVoteCreateInfo(const VoteCreateInfo& info, DictSuccess success, Failure failure);
    void uploadvotepic(const OrientedImage& picture, Model<VotePictureInfo> success, Failure failure);
    void uploadbatchpicture(const QList<QImage>& pictures, Model<VotePictureList> success, Failure failure);
    void delvoteByvotesid(const QString& votesid, DictSuccess success, Failure failure);
    void publishvoteByvotesid(const QString& votesid, DictSuccess success, Failure failure);
    void getvotesinfobyid(const QString& voteId, const QString& userGroupId, DictSuccess success, Failure failure);
    void getvoteclasslistbyuidSuccess(Model<ClassList> success, Failure failure);
    void getvotesreceiverslistbyvotesid(const QString& voteId, Model<VotesreceiverslistInfo> success, Failure failure);
    void getvotespicslistbyvotesid(const QString& voteId, DictSuccess success, Failure failure);

    // --- class circle ------------------------------------------------------------------------
    void getblogslistByblogId(const QString& blogId, const QString& classId, qint64 count, DictSuccess success,
                              Failure failure);
    void getmanageblogslistByblogId(const QString& blogId, qint64 count, DictSuccess success, Failure failure);
    void getmyfavourateblogsByblogId(const QString& blogId, const QString& classId, qint64 count,
                                     DictSuccess success, Failure failure);
    void getuserblogslistByblogId(const QString& blogId, const QString& toUser, qint64 count, DictSuccess success,
                                  Failure failure);
    void getblogsuserspaceinfosbyuid(const QString& touserid, DictSuccess success, Failure failure);
    //! The success callback gets the parsed reply, or an invalid value when the body is no JSON.
    void uploadspaceimage(const OrientedImage& picture, std::function<void(const QVariant&)> success,
                          Failure failure);
    //! `pictureInfo`: the picture records of the batch upload.
    void addblogByContent(const QString& contents, const QList<VotePictureInfo>& pictureInfo, const QString& role,
                          const QString& classIds, const QString& noticeflag, DictSuccess success,
                          Failure failure);
    void getblogclasslistbyuid(const QString& roleid, DictSuccess success, Failure failure);
    void getuserrolesSuccess(DictSuccess success, Failure failure);
    void checkmanagerSuccess(DictSuccess success, Failure failure);
    void addblogscommentsByblogId(const QString& blogsid, const QString& content, DictSuccess success,
                                  Failure failure);
    void delblogscommentsByblogId(const QString& ids, DictSuccess success, Failure failure);
    void delblogByblogId(const QString& ids, DictSuccess success, Failure failure);
    void delblogsfavourateByblogId(const QString& blogids, DictSuccess success, Failure failure);
    void reportblogsByblogId(const QString& ids, DictSuccess success, Failure failure);
    void setblogspraiseByblogId(const QString& blogsid, DictSuccess success, Failure failure);
    void setblogsfavoriteByblogId(const QString& blogsid, DictSuccess success, Failure failure);

    //! The stored user id (user default "userid").
    static QString storedUserId();
    //! The stored school id (user default "schoolid").
    static QString storedSchoolId();
    //! Lower-case hexadecimal MD5 of the UTF-8 bytes.
    static QString md5(const QString& text);

private:
    //! The path, form and log of a notice-box page.
    static Call noticeBoxCall(NoticeBox box, const NoticeBoxQuery& query);
    //! "userid" (stored) and a fresh "token", plus `more`.
    static FormParams userForm(std::initializer_list<QPair<QString, QString>> more = {});
    //! The picture upload form: "token", "userid", then the files. The reply is
    //! read by the upload itself, outside the JSON reply rules.
    void uploadPictures(const QString& path, const QList<FilePart>& files,
                        std::function<void(const QByteArray& body)> success, Failure failure);
    void uploadOne(const QString& path, const QString& partName, const OrientedImage& picture, double quality,
                   std::function<void(const QByteArray& body)> success, Failure failure);

    QString logOnID_;
};

} // namespace serverclient

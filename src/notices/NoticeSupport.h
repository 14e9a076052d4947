#pragma once
// What the notice screens share: the hand-over store with its key names, the
// small text rules (times, phone masks, emoji, the 120-unit limit), the way to
// the root navigation controller and the screen's own text overlay.

#include "foundation/screens/ContentTop.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

#include <functional>

namespace ui {
class NavigationController;
class ScrollView;
class View;
class ViewController;
} // namespace ui

namespace notices {

//! The user-defaults store as the notice screens use it. Every write goes
//! through here so that the order of a hand-over can be followed.
class NoticeDefaults {
public:
    static QString text(const QString& key);
    static bool flag(const QString& key);
    static void set(const QString& key, const QString& value);
    static void setBool(const QString& key, bool value);
    static void setObject(const QString& key, const QVariant& value);
    static QVariant object(const QString& key);
    static void synchronize();

    //! Writes in the order they were made, since the journal was started
    //! (the notice screens' own writes; none while it is off).
    static void startJournal();
    static void stopJournal();
    static QList<QPair<QString, QVariant>> journal();
    static QStringList journalKeys();
};

//! Flow flags, send kinds and the keys of the hand-over.
namespace keys {
inline const QString userid = QStringLiteral("userid");
inline const QString roleid = QStringLiteral("roleid");
inline const QString sendsms_type = QStringLiteral("sendsms_type");
inline const QString classsend = QStringLiteral("classsend");
inline const QString PersonGroup = QStringLiteral("PersonGroup");
inline const QString allteachersend = QStringLiteral("allteachersend");
inline const QString groupteachersend = QStringLiteral("groupteachersend");
inline const QString myclassteachersend = QStringLiteral("myclassteachersend");
inline const QString ALL_TEACHER = QStringLiteral("ALL_TEACHER");
inline const QString SendGroupSMS_SchoolID = QStringLiteral("SendGroupSMS_SchoolID");
inline const QString allTeacher_schoolID = QStringLiteral("allTeacher_schoolID");
inline const QString sms_gourp_id = QStringLiteral("sms_gourp_id");
inline const QString sms_gourp_schoolid = QStringLiteral("sms_gourp_schoolid");
inline const QString select_userName = QStringLiteral("select_userName");
inline const QString select_userID = QStringLiteral("select_userID");
inline const QString select_count = QStringLiteral("select_count");
inline const QString SendMsgOk = QStringLiteral("NewSMSViewControllerSendMsgOk");
inline const QString send_SMS_Time = QStringLiteral("send_SMS_Time");
inline const QString send_SMS_Time_flag = QStringLiteral("send_SMS_Time_flag");
inline const QString date_day = QStringLiteral("date_day");
inline const QString date_time = QStringLiteral("date_time");
inline const QString reply_username = QStringLiteral("reply_username");
inline const QString reply_userid = QStringLiteral("reply_userid");
inline const QString reply_smsid = QStringLiteral("reply_smsid");
inline const QString send_smsid = QStringLiteral("send_smsid");
inline const QString send_smscontent = QStringLiteral("send_smscontent");
inline const QString send_msgType = QStringLiteral("send_msgType");
inline const QString send_msgTypeName = QStringLiteral("send_msgTypeName");
inline const QString send_msgSchoolName = QStringLiteral("send_msgSchoolName");
inline const QString send_msgGradeName = QStringLiteral("send_msgGradeName");
inline const QString send_msgClassName = QStringLiteral("send_msgClassName");
inline const QString sms_startTime = QStringLiteral("sms_startTime");
inline const QString sms_endTime = QStringLiteral("sms_endTime");
inline const QString sms_searchKey = QStringLiteral("sms_searchKey");
inline const QString sms_startTime_type = QStringLiteral("sms_startTime_type");
inline const QString submit_search_data = QStringLiteral("submit_search_data");
inline const QString search_data = QStringLiteral("search_data");
inline const QString unreadCountNumber = QStringLiteral("unreadCountNumber");
inline const QString inboxCopy = QStringLiteral("AllCacheRecevieSMSList");
inline const QString sentCopy = QStringLiteral("AllCacheSendSMSList");
} // namespace keys

//! The texts the notice screens show more than once.
namespace texts {
inline const QString loading = QStringLiteral("正在努力获取中，请稍候");
inline const QString sending = QStringLiteral("正在发送...");
inline const QString failedData = QStringLiteral("获取数据失败");
inline const QString transport = QStringLiteral("通讯失败，请检查网络是否正常！");
inline const QString transportNoMark = QStringLiteral("通讯失败，请检查网络是否正常");
inline const QString transportShort = QStringLiteral("通讯失败");
inline const QString noEmoji = QStringLiteral("不支持输入表情符号");
inline const QString emptyContent = QStringLiteral("内容不能为空！");
inline const QString sent = QStringLiteral("发送成功!");
inline const QString noPeople = QStringLiteral("人员不能为空！");
inline const QString noChoice = QStringLiteral("选择不能为空！");
inline const QString noMembers = QStringLiteral("选择的人数为空！");
inline const QString noData = QStringLiteral("暂无数据");
} // namespace texts

//! The per-user key of a box's offline copy: the copies of one user are never
//! shown to the next user of the phone.
QString offlineCopyKey(const QString& box, const QString& userid);

//! A notice time without its seconds ("yyyy-MM-dd HH:mm"); texts of fewer
//! than three characters are shown as they are.
QString withoutSeconds(const QString& time);
//! The number without its last four characters and "****"; empty for four or fewer.
QString phoneMask(const QString& mobile);
//! Whole calendar days from the day of `requestDate` to `today`; 0 when the
//! time cannot be read.
int ageInDays(const QString& requestDate, const QDate& today);
//! Whether the text holds an emoji, by composed character sequences.
bool containsEmoji(const QString& text);
//! The text cut to at most `limit` UTF-16 units without splitting a character.
QString cutToLimit(const QString& text, int limit = 120);
//! A value of the reply as the text a screen keeps: the empty text when missing.
inline QString idText(const QString& value) { return value.isNull() ? QString(QLatin1String("")) : value; }
//! A phone number fit for a "tel:" address: digits, "+", "-" and spaces only.
bool isDialNumber(const QString& number);

//! The navigation controller the notice screens push onto: the application
//! delegate's root one, or the screen's own when there is no delegate.
ui::NavigationController* rootNavigation(ui::ViewController* from);

//! A short text on the screen's own view (text only, margin 10, 150 points
//! below the centre, gone after 2 s).
void showMessageOn(ui::View* view, const QString& text);
//! A spinner with the text on the screen's own view until hideSpinnerOn.
void showSpinnerOn(ui::View* view, const QString& text);
void hideSpinnerOn(ui::View* view);

//! Where the vote feature plugs in its vote detail: (vote id, recipient
//! group) → the screen for a voter. Unset: a vote notice opens nothing.
using VoteDetailMaker = std::function<ui::ViewController*(const QString& voteId, const QString& usergroupid)>;
VoteDetailMaker& voteDetailMaker();

//! The first step of a list reply: the app-wide loading overlay goes; a code
//! other than "0" shows "获取数据失败" and gives false.
bool acceptListReply(const QString& code);

//! The bar button the notice screens go back with (23 × 23, "back.png").
void setBackButton(ui::ViewController* screen, std::function<void()> action);

} // namespace notices

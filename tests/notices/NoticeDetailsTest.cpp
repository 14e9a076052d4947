/*
 * Opens the detail screens of received and sent notices on a navigation stack and checks them as
 * they are drawn: row texts, heights, buttons and the requests they send. A received notice is
 * handed to its screen as a field before the push, while the sent screens take theirs from stored
 * defaults, so those keys are set before the screen is made. Sent details then load their
 * receivers from the test server, and the tests wait for both the request and the filled list.
 * URLs to be opened go to a handler that only records them, so dialling can be checked without a
 * call.
 */
#include "NoticesTest.h"

#include "notices/NoticeComposers.h"
#include "notices/NoticeDetails.h"
#include "notices/NoticeSupport.h"
#include "platform/ui/core/Application.h"
#include "platform/testing/TestDriver.h"

#include <QJsonArray>

namespace {

using namespace notices;
using noticestest::NoticesTest;

// Only the type differs between callers, so a change in the rows comes from the type alone. The
// original notice text is always filled in, which shows that other types leave it out. needreply
// is not set here.
RecevieSMSListInfo notice(const QString& type)
{
    RecevieSMSListInfo n;
    n.sms_id = "88";
    n.msgType = type;
    n.msgTypeName = "班级通知";
    n.fromuid = "3001";
    n.fromuname = "张老师";
    n.schoolName = "实验小学";
    n.gradeName = "三年级";
    n.className = "2班";
    n.requestDate = "2015-03-09 08:30:00";
    n.content = "请带好雨具。";
    n.frompushmsgsubmitcontent = "周五春游";
    return n;
}

class DetailsTest : public NoticesTest {
protected:
    // Puts a new root under the screen on each call, so a test can open several details in turn.
    // The notice is assigned before the push because the screen builds its rows from it.
    ReceviceSMSDetailViewController* open(const RecevieSMSListInfo& n)
    {
        auto* detail = new ReceviceSMSDetailViewController;
        detail->recevieSMS = n;
        showRoot(new ui::ViewController);
        push(detail);
        return detail;
    }
    // Takes the number of rows from titleArr and the text from rowText(), so a row missing from
    // either shows up in the comparison.
    static QStringList rows(ReceviceSMSDetailViewController* d)
    {
        QStringList out;
        for (int i = 0; i < d->titleArr.size(); ++i)
            out.append(d->rowText(i));
        return out;
    }
};

TEST_F(DetailsTest, ReceivedNoticeRowsFollowItsType)
{
    // The class row joins grade and class and appears only for the class type; the reply type adds
    // the original notice instead. The time loses its seconds: "2015-03-09 08:30:00" is shown as
    // "08:30" after the date.
    const struct {
        const char* type;
        QStringList rows;
    } cases[] = {
        {"CLASSES_PUSHMSG",
         {"发件人：张老师", "班级：三年级2班", "学校：实验小学", "通知类型：班级通知", "通知时间：2015-03-09 08:30",
          "请带好雨具。"}},
        {"REPLY_PUSHMSG",
         {"发件人：张老师", "学校：实验小学", "通知类型：班级通知", "通知时间：2015-03-09 08:30", "原通知：周五春游",
          "请带好雨具。"}},
        {"SYSTEM_PUSHMSG",
         {"发件人：张老师", "学校：实验小学", "通知类型：班级通知", "通知时间：2015-03-09 08:30", "请带好雨具。"}},
    };
    for (const auto& c : cases) {
        ReceviceSMSDetailViewController* d = open(notice(c.type));
        EXPECT_EQ(rows(d), c.rows) << c.type;
        EXPECT_EQ(ui::TestDriver::navigationTitle(nav_), "通知详情");
    }
    // Without a class row the time is row 3, after sender, school and type. A missing date must
    // leave the bare label.
    RecevieSMSListInfo untimed = notice("GRADES_PUSHMSG");
    untimed.requestDate = QString();
    EXPECT_EQ(open(untimed)->rowText(3), "通知时间：");
}

TEST_F(DetailsTest, TextRowsGrowWithTheirTextAndDialWhatIsTapped)
{
    QList<QUrl> opened;
    // Returning true reports the URL as opened, so nothing is passed on to the system.
    ui::Application::setOpenURLHandler([&](const QUrl& url) {
        opened.append(url);
        return true;
    });
    RecevieSMSListInfo n = notice("SCHOOLS_PUSHMSG");
    // 400 characters wrap over many lines, and the number at the end gives the text exactly one
    // link to find.
    n.content = QString(400, QChar(0x5B57)) + "，电话 13912345678";
    ReceviceSMSDetailViewController* d = open(n);
    // The rows as drawn: the long text's row grows, a short one keeps 40.
    const auto drawnHeight = [](ReceviceSMSDetailViewController* screen, int row) {
        // A row without a cell gives -1, which fails both height checks below instead of crashing
        // on a null pointer.
        ui::TableViewCell* c = screen->tableView->cellForRow(ui::IndexPath::forRow(row, 0));
        return c ? ui::TestDriver::screenFrame(c).height() : -1.0;
    };
    EXPECT_EQ(drawnHeight(d, 0), 40);
    // Row 4 is the content, after sender, school, type and time.
    EXPECT_GT(drawnHeight(d, 4), 200);
    ui::TableViewCell* cell = d->tableView->cellForRow(ui::IndexPath::forRow(4, 0));
    ASSERT_NE(cell, nullptr);
    auto* text = cell->findChild<ui::TextView*>();
    ASSERT_NE(text, nullptr);
    // The text sits in a text view so that its links can be tapped, but it must not be open to
    // typing.
    EXPECT_FALSE(text->isEditable());
    ASSERT_EQ(text->detectedLinks().size(), 1);
    EXPECT_TRUE(text->openLinkAt(text->detectedLinks()[0].position));
    EXPECT_EQ(opened.value(0).toString(), "tel:13912345678");
    // The same row with a short text goes back to 40, so the height follows the text and not the
    // row's position.
    EXPECT_EQ(drawnHeight(open(notice("SCHOOLS_PUSHMSG")), 4), 40);
}

TEST_F(DetailsTest, ReplyHandsTheSenderOverInThreeKeys)
{
    RecevieSMSListInfo n = notice("CLASSES_PUSHMSG");
    // Looks only inside this detail's own view, so texts of other screens cannot affect the
    // result.
    EXPECT_FALSE(ui::TestDriver::showsText("回复", open(n)->view()));
    n.needreply = true;
    open(n);
    ASSERT_TRUE(ui::TestDriver::showsText("回复")) << ui::TestDriver::visibleTexts().join("|").toStdString();
    // Started just before the tap, so the first three entries are those of the reply button. Their
    // order is compared too.
    NoticeDefaults::startJournal();
    ASSERT_TRUE(ui::TestDriver::tapText("回复"));
    settle();
    EXPECT_EQ(NoticeDefaults::journal().mid(0, 3),
              (QList<QPair<QString, QVariant>>{{"reply_username", "张老师"}, {"reply_userid", "3001"}, {"reply_smsid", "88"}}));
    // The reply screen has to be on top and already show the sender's name, not merely have the
    // keys stored.
    auto* reply = topAs<ReceviceSMSViewController>();
    ASSERT_NE(reply, nullptr);
    EXPECT_EQ(reply->userName, "张老师");
}

TEST_F(DetailsTest, SentDetailCountsReadersAndDialsOnlyPlainNumbers)
{
    QList<QUrl> opened;
    ui::Application::setOpenURLHandler([&](const QUrl& url) {
        opened.append(url);
        return true;
    });
    set(keys::send_smsid, "219");
    set(keys::send_smscontent, "家长会通知");
    set(keys::send_msgType, "CLASSES_PUSHMSG");
    set(keys::send_msgTypeName, "班级通知");
    set(keys::send_msgSchoolName, "实验小学");
    set(keys::send_msgGradeName, "三年级");
    set(keys::send_msgClassName, "2班");
    showRoot(new ui::ViewController);
    auto* d = new SendSMSDetailViewController;
    push(d);
    ASSERT_TRUE(waitFor("getsmsreceiverlist"));
    EXPECT_EQ(form("getsmsreceiverlist", "smsid"), "219");
    // The request being sent does not mean its reply is in, so the rows are waited for separately.
    ASSERT_TRUE(until([&] { return d->_tablist.size() == 4; }));
    // Readers over receivers: two of the four have read it.
    EXPECT_EQ(d->readNumL->text(), "2/4");
    EXPECT_EQ(d->classL->text(), "班级：        三年级2班");
    EXPECT_EQ(d->schoolL->text(), "学校：        实验小学");
    const QStringList rows = ui::TestDriver::rowTexts(d->tableView);
    ASSERT_EQ(rows.size(), 4);
    EXPECT_TRUE(rows[1].contains("未读"));

    // The rows as the list draws them: a call button only beside a number.
    const auto drawnRow = [d](int row) {
        // The row is looked up again on each call and not kept, since the list may replace its
        // cells. A null result means that the row is not drawn.
        return qobject_cast<SendSMSDetailViewCell*>(d->tableView->cellForRow(ui::IndexPath::forRow(row, 0)));
    };
    ASSERT_NE(drawnRow(2), nullptr);
    // Row 2 has no number, so its button must not be visible.
    EXPECT_FALSE(ui::TestDriver::isOnScreen(drawnRow(2)->callBtn));
    ASSERT_NE(drawnRow(0), nullptr);
    ASSERT_TRUE(ui::TestDriver::tap(drawnRow(0)->callBtn));
    EXPECT_EQ(opened.value(0).toString(), "tel://13912345678");
    // A number with more in it, as the server may send, is not dialled.
    d->_tablist[1].mobile = "139;reboot";
    ASSERT_NE(drawnRow(1), nullptr);
    ASSERT_TRUE(ui::TestDriver::tap(drawnRow(1)->callBtn));
    // The button is there and takes the tap, but the count stays at the one call from row 0.
    EXPECT_EQ(opened.size(), 1);

    // The office notices show no class line.
    set(keys::send_msgTypeName, "办公通知");
    // Grade and class are still stored from above, so the empty line comes from the notice type's
    // name and not from missing data.
    auto* office = new SendSMSDetailViewController;
    push(office);
    EXPECT_EQ(office->classL->text(), "");
}

TEST_F(DetailsTest, ParentGroupDetailOpensEachClassWithItsOwnId)
{
    set(keys::send_smsid, "219");
    set(keys::send_smscontent, "家长会通知");
    set(keys::send_msgType, "PARENT_GROUP_MSG");
    set(keys::send_msgTypeName, "群发家长");
    showRoot(new ui::ViewController);
    auto* g = new SendGroupSMSDetailViewController;
    push(g);
    ASSERT_TRUE(waitFor("getgroupsmsreceiverlist"));
    EXPECT_EQ(form("getgroupsmsreceiverlist", "smsid"), "219");
    // One row per class, not per receiver.
    ASSERT_TRUE(until([&] { return g->_tablist.size() == 2; }));
    EXPECT_TRUE(ui::TestDriver::rowTexts(g->tableView).value(1).contains("实验小学四年级1班"));

    auto* row = qobject_cast<SendGroupSMSDetailViewCell*>(g->tableView->cellForRow(ui::IndexPath::forRow(1, 0)));
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(ui::TestDriver::tap(row->detailBtn));
    settle();
    // The tap replaces the group's id 219 with the row's own 1202, while type and type name are
    // carried over unchanged.
    EXPECT_EQ(value(keys::send_smsid), "1202");
    EXPECT_EQ(value(keys::send_msgType), "PARENT_GROUP_MSG");
    EXPECT_EQ(value(keys::send_msgTypeName), "群发家长");
    auto* d = topAs<SendSMSDetailViewController>();
    ASSERT_NE(d, nullptr);
    // The flag is the text "YES", not a bool. It turns the ordinary sent detail into the one for a
    // class of the group, which hides the school line.
    EXPECT_EQ(d->isParentsGroup, "YES");
    EXPECT_TRUE(d->schoolL->isHidden());
    ASSERT_TRUE(waitFor("getgroupsmsreceiverdetaillist"));
    // This path takes the class's id as "id"; the two other receiver lists are asked with "smsid",
    // which must not be sent here.
    EXPECT_EQ(form("getgroupsmsreceiverdetaillist", "id"), "1202");
    EXPECT_FALSE(formKeys("getgroupsmsreceiverdetaillist").contains("smsid"));
}

} // namespace

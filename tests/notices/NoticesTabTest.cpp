#include "LargeInbox.h"
#include "NoticesTest.h"
#include "support/HeldMemory.h"
#include "support/PhoneSizes.h"

#include "foundation/hud/LoadingClass.h"
#include "notices/NoticeCells.h"
#include "notices/NoticeDetails.h"
#include "notices/NoticeSupport.h"
#include "notices/RecipientPickers.h"
#include "notices/SMSSearchViewController.h"
#include "notices/XxtPageViewController.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Reachability.h"
#include "platform/core/UserDefaults.h"
#include "platform/ui/core/Application.h"
#include "platform/ui/core/Keyboard.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/overlays/ProgressOverlay.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/navigation/TabBarController.h"
#include "platform/testing/TestDriver.h"
#include "shell/MainViewController.h"
#include "support/SideDoor.h"
#include "support/Wheel.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QImage>

#include <cmath>
#include <QJsonArray>

namespace {

using namespace notices;
using noticestest::NoticesTest;

class TabTest : public NoticesTest {
protected:
    XxtPageViewController* tab = nullptr;

    ui::TabBarController* tabs = nullptr;

    //! The tab alone, or (`inTabBar`) in a tab bar as the app holds it, which draws its badge.
    void open(bool inTabBar = false)
    {
        tab = new XxtPageViewController;
        if (inTabBar) {
            tabs = new ui::TabBarController;
            tabs->setViewControllers({tab});
            showRoot(tabs);
        } else {
            showRoot(tab);
        }
        ASSERT_TRUE(waitFor("getsmsreceivelist"));
        replies();
        ASSERT_TRUE(until([&] { return rows().size() == 20; }));
        // The first showing also asks the rights and the count: let those land.
        ASSERT_TRUE(until([&] { return tab->boxes().unread() == 3 && tab->boxes().menu().size() == 7; }));
        replies();
    }
    //! What the first row of section `s` shows as its read-state image, as
    //! drawn once the list shows that row.
    QString image(int s)
    {
        const ui::IndexPath row = ui::IndexPath::forRow(0, s);
        tab->listTableView->scrollToRow(row, ui::ScrollPosition::None, false);
        drain();
        auto* cell = qobject_cast<ReceviceSMSTableViewCell*>(tab->listTableView->cellForRow(row));
        return cell ? cell->image->image().name() : QString();
    }
    QStringList rows() const { return ui::TestDriver::rowTexts(tab->listTableView); }
    //! The box whose header button is lit as drawn: its picture is the pressed one.
    //! 0 while none is lit.
    int litBox() const
    {
        if (tab->img_2->image().name() == "sms_sjx_p")
            return NoticeBoxInbox;
        if (tab->img_3->image().name() == "sms_fjx_p")
            return NoticeBoxSent;
        return tab->img_1->image().name() == "sms_qf_p" ? NoticeBoxSendMenu : 0;
    }
    //! Taps one of the header's three buttons once the screen's replies are in.
    void tapHeader(ui::Button* button)
    {
        replies(); // a person waits for the spinner to go
        settle(0.5);
        ASSERT_TRUE(ui::TestDriver::tap(button));
    }
    void tapSection(int s)
    {
        replies(); // a person waits for the spinner to go
        settle(0.5);
        ASSERT_TRUE(ui::TestDriver::selectRow(tab->listTableView, 0, s));
    }
    QVariantList copyOf(const QString& box, const QString& user)
    {
        return platform::UserDefaults::standard().arrayForKey(offlineCopyKey(box, user));
    }
};

TEST_F(TabTest, FirstPageFillsTheInboxWithReadMarksAndAPerUserCopy)
{
    open();
    EXPECT_EQ(form("getsmsreceivelist", "smsid"), "0");
    EXPECT_EQ(form("getsmsreceivelist", "dtype"), "");
    EXPECT_EQ(form("getsmsreceivelist", "size"), "20");
    EXPECT_EQ(form("getsmsreceivelist", "userid"), "2001");

    const QStringList rows = ui::TestDriver::rowTexts(tab->listTableView);
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_TRUE(rows[0].contains("张老师")) << rows[0].toStdString();
    EXPECT_TRUE(rows[0].contains("2026-12-15 09:30")) << rows[0].toStdString();
    EXPECT_FALSE(rows[0].contains("09:30:00"));
    // Row 0 is read; row 1 unread of today; row 8 unread, three calendar days old.
    EXPECT_EQ(image(0), "yd");
    EXPECT_EQ(image(1), "wd");
    EXPECT_EQ(image(8), "hwd");

    EXPECT_EQ(value("2001xxt_id"), "120");
    EXPECT_EQ(platform::UserDefaults::standard().integerForKey("2001num_xxt"), 0);
    EXPECT_EQ(copyOf(keys::inboxCopy, "2001").size(), 20);
    EXPECT_TRUE(copyOf(keys::inboxCopy, "1001").isEmpty());
    EXPECT_FALSE(platform::UserDefaults::standard().contains(keys::inboxCopy));
}

// The first showing asks for the first page three times (the load, the
// pull-down refresh, the inbox button); the earlier pages are moot, so they
// are dropped unread and the spinner stays until the last one is listed.
TEST_F(TabTest, TheFirstShowingKeepsItsSpinnerUntilTheLastFirstPageIsListed)
{
    const auto page = [](const QString& who, int delayMs) {
        QJsonArray rows;
        for (int i = 0; i < 3; ++i)
            rows.append(QJsonObject{{"id", QString::number(100 - i)}, {"content", who + QString::number(i)},
                                    {"requestDate", "2026-12-15 09:30:00"}, {"fromuname", who},
                                    {"pushmsgtypename", "班级通知"}, {"returnstatus", "0"}});
        return QJsonObject{{"loopback", QJsonObject{{"delayMs", delayMs},
                                                   {"body", QJsonObject{{"code", "0"}, {"msg", ""}, {"smslist", rows}}}}}};
    };
    server().setFixture("getsmsreceivelist",
                        QJsonObject{{"loopback", QJsonObject{{"sequence", QJsonArray{page("甲", 50), page("乙", 50),
                                                                                    page("丙", 600)}}}}});
    tab = new XxtPageViewController;
    showRoot(tab);
    ASSERT_TRUE(waitFor("getsmsreceivelist", 3));
    QStringList seen;
    ASSERT_TRUE(until([&] {
        if (rows().isEmpty())
            seen << overlayText();
        return !rows().isEmpty();
    }));
    seen.removeDuplicates();
    EXPECT_EQ(seen, QStringList{"正在努力获取中，请稍候"}) << "the spinner shows until the list does";
    // The server hands its pages out in the order the requests reach it, and
    // three connections may deliver them in any order: the page listed is the
    // one answering the request sent last, which is 丙 when they arrive in
    // the order sent. Whichever it is, the two moot replies never replace it.
    const QStringList listed = rows();
    ASSERT_EQ(listed.size(), 3);
    QString sender;
    for (const QString& page : {QStringLiteral("甲"), QStringLiteral("乙"), QStringLiteral("丙")})
        if (listed[0].split(" | ").contains(page))
            sender = page;
    ASSERT_FALSE(sender.isEmpty()) << listed[0].toStdString();
    for (const QString& row : listed)
        EXPECT_TRUE(row.split(" | ").contains(sender)) << "one page, not a mix: " << row.toStdString();
    replies();
    for (QDeadlineTimer late(800); !late.hasExpired();)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    EXPECT_EQ(rows(), listed) << "a moot page's late reply replaced the list";
    EXPECT_EQ(overlayText(), QString());
}

TEST_F(TabTest, PullUpAppendsOlderNoticesUntilAnEmptyPage)
{
    open();
    ASSERT_TRUE(testsupport::wheelPastTheEnd(tab->listTableView));
    ASSERT_TRUE(until([&] { return rows().size() == 25; }));
    EXPECT_EQ(form("getsmsreceivelist", "smsid"), "101");
    EXPECT_EQ(form("getsmsreceivelist", "dtype"), "DOWN");
    EXPECT_EQ(form("getsmsreceivelist", "size"), "20");

    const int asked = requestsTo("getsmsreceivelist");
    ASSERT_TRUE(testsupport::wheelPastTheEnd(tab->listTableView));
    ASSERT_TRUE(waitFor("getsmsreceivelist", asked + 1));
    ASSERT_TRUE(until([] { return overlayText() == "已没有更多数据"; }));
    EXPECT_EQ(rows().size(), 25);

    // The inbox asks on every pull-up, but the wheel spun on at the end is
    // one pull as one drag is: sixty notches of one turn ask once.
    replies();
    settle(0.5);
    const ui::Point over = ui::TestDriver::screenFrame(tab->listTableView).center();
    ui::TestDriver::scrollWheel(over, -60);
    replies();
    EXPECT_EQ(requestsTo("getsmsreceivelist"), asked + 2);
    EXPECT_EQ(form("getsmsreceivelist", "dtype"), "DOWN");
    EXPECT_EQ(overlayText(), "已没有更多数据");
    // Once the wheel has rested, the next notch pulls again.
    settle(0.5);
    ui::TestDriver::scrollWheel(over, -1);
    ASSERT_TRUE(waitFor("getsmsreceivelist", asked + 3));
    replies();

    // A pull-down right after asks for the newest page again, and paging
    // starts over from it.
    ASSERT_TRUE(ui::TestDriver::pullToRefresh(tab->listTableView));
    ASSERT_TRUE(waitFor("getsmsreceivelist", asked + 4));
    EXPECT_EQ(form("getsmsreceivelist", "smsid"), "0");
    EXPECT_EQ(form("getsmsreceivelist", "dtype"), "");
    ASSERT_TRUE(until([&] { return rows().size() == 20; }));
    replies();
    settle(0.5);
    ASSERT_TRUE(testsupport::wheelPastTheEnd(tab->listTableView));
    ASSERT_TRUE(waitFor("getsmsreceivelist", asked + 5));
    EXPECT_EQ(form("getsmsreceivelist", "dtype"), "DOWN");
}

TEST_F(TabTest, SentBoxStopsAfterAShortPageButNotAfterARefill)
{
    open();
    tapHeader(tab->bt3);
    ASSERT_TRUE(until([&] { return rows().size() == 20; }));
    EXPECT_FALSE(tab->boxes().sent().last().isLastSendSMS);
    EXPECT_TRUE(rows().value(0).contains("（5）个对象")) << rows().value(0).toStdString();

    // Deleting refills one older notice, which is not the last page.
    ASSERT_TRUE(ui::TestDriver::swipeDelete(tab->listTableView, 0, 0));
    ASSERT_TRUE(waitFor("removesmssend"));
    EXPECT_EQ(form("removesmssend", "ids"), "220");
    const bool refilled = until([&] { return tab->boxes().sent().size() == 20 && tab->boxes().sent().last().sms_id == "200"; });
    ASSERT_TRUE(refilled) << tab->boxes().sent().size() << " " << tab->boxes().sent().last().sms_id.toStdString() << " "
                          << requestsTo("getsmssendlist");
    EXPECT_EQ(form("getsmssendlist", "size"), "1");
    EXPECT_EQ(form("getsmssendlist", "smsid"), "201");
    EXPECT_FALSE(tab->boxes().sent().last().isLastSendSMS);

    // The next page is short: it is the last, and a further pull-up asks nothing.
    ASSERT_TRUE(testsupport::wheelPastTheEnd(tab->listTableView));
    ASSERT_TRUE(until([&] { return rows().size() == 24; }));
    EXPECT_TRUE(tab->boxes().sent().last().isLastSendSMS);
    const int asked = requestsTo("getsmssendlist");
    ASSERT_TRUE(testsupport::wheelPastTheEnd(tab->listTableView));
    replies();
    EXPECT_EQ(requestsTo("getsmssendlist"), asked);
    EXPECT_EQ(overlayText(), "已没有更多数据");
}

TEST_F(TabTest, DeletingAnInboxRowGoesByIdAndAsksTheCountAgain)
{
    open();
    const int counted = requestsTo("getunreadcount");
    ASSERT_TRUE(ui::TestDriver::swipeDelete(tab->listTableView, 0, 3));
    ASSERT_TRUE(waitFor("removesmsreceive"));
    EXPECT_EQ(form("removesmsreceive", "ids"), "117");
    ASSERT_TRUE(until([&] { return tab->boxes().inbox().size() == 20 && tab->boxes().inbox().last().sms_id == "100"; }));
    for (const auto& r : tab->boxes().inbox())
        EXPECT_NE(r.sms_id, "117");
    EXPECT_GT(requestsTo("getunreadcount"), counted);
    EXPECT_NE(overlayText(), "已没有更多数据");

    // A refused deletion keeps the row and shows the server's text.
    server().setReply("removesmsreceive", QJsonObject{{"code", 3}, {"msg", "不能删除"}});
    ASSERT_TRUE(ui::TestDriver::swipeDelete(tab->listTableView, 0, 0));
    ASSERT_TRUE(until([] { return overlayText() == "不能删除"; }));
    EXPECT_EQ(tab->boxes().inbox().first().sms_id, "120");

    // One that fails on its way keeps the row as well, and says so.
    server().setFixture("removesmsreceive", QJsonObject{{"loopback", QJsonObject{{"status", 500}, {"rawBody", ""}}}});
    ASSERT_TRUE(ui::TestDriver::swipeDelete(tab->listTableView, 0, 0));
    ASSERT_TRUE(until([] { return overlayText() == "请求出错，请稍后再试"; }));
    EXPECT_EQ(tab->boxes().inbox().first().sms_id, "120");
    EXPECT_EQ(rows().size(), 20);
}

TEST_F(TabTest, WithoutNetworkOnlyThisUsersOfflineCopyIsShown)
{
    open();
    platform::Reachability::setOverride(false);
    const int asked = requestsTo("getsmsreceivelist");
    ASSERT_TRUE(ui::TestDriver::pullToRefresh(tab->listTableView));
    EXPECT_EQ(rows().size(), 20);
    EXPECT_EQ(requestsTo("getsmsreceivelist"), asked);
    EXPECT_EQ(overlayText(), "通讯失败，请检查网络是否正常");
    // Restored notices keep the reply flag and the vote link.
    EXPECT_TRUE(tab->boxes().inbox()[0].needreply);
    EXPECT_EQ(tab->boxes().inbox()[3].modulevalue, "703");

    logIn("1001", "P_USER");
    ASSERT_TRUE(ui::TestDriver::pullToRefresh(tab->listTableView));
    EXPECT_TRUE(rows().isEmpty());
}

TEST_F(TabTest, BadgesShowTheCountAndTheIconNeverGoesNegative)
{
    open(true);
    const struct {
        const char* count;
        const char* badge;
        int icon;
    } cases[] = {{"0", "", 0}, {"-1", "", 0}, {"1", "1", 1}, {"9", "9", 9}, {"10", "9+", 10}, {"25", "9+", 25}};
    for (const auto& c : cases) {
        server().setReply("getunreadcount", QJsonObject{{"code", "0"}, {"msg", ""}, {"count", c.count}});
        const int asked = requestsTo("getunreadcount");
        push(new ui::ViewController); // back on the tab, it asks for the count again
        nav_->popViewController(false);
        settle();
        ASSERT_TRUE(waitFor("getunreadcount", asked + 1));
        EXPECT_TRUE(until([&] { return value(keys::unreadCountNumber) == QString::number(std::max(0, QString(c.count).toInt())); }, 10000))
            << "the stored count for " << c.count;
        EXPECT_EQ(ui::TestDriver::tabBadge(tabs, 0), QString::fromLatin1(c.badge)) << c.count;
        EXPECT_EQ(ui::Application::applicationIconBadgeNumber(), c.icon) << c.count;
        EXPECT_GE(value(keys::unreadCountNumber).toInt(), 0);
    }
}

TEST_F(TabTest, OpeningARecentUnreadNoticeLowersTheCountAndReportsIt)
{
    open(true);
    tapSection(1);
    settle();
    // The detail covers the tab bar: the count its badge will draw.
    EXPECT_EQ(tab->boxes().unread(), 2);
    EXPECT_EQ(value(keys::unreadCountNumber), "2");
    EXPECT_EQ(image(1), "yd");
    ASSERT_TRUE(waitFor("setpushmsgstatus"));
    EXPECT_EQ(form("setpushmsgstatus", "msgid"), "119");
    EXPECT_EQ(form("setpushmsgstatus", "status"), "0");
    auto* detail = topAs<ReceviceSMSDetailViewController>();
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->recevieSMS.sms_id, "119");
    // Back on the tab the count follows the server again.
    nav_->popViewController(false);
    settle();
    ASSERT_TRUE(until([&] { return ui::TestDriver::tabBadge(tabs, 0) == "3"; }));
    replies();
    EXPECT_EQ(ui::TestDriver::tabBadge(tabs, 0), "3");

    // Three calendar days old: reported read, the count stays.
    tapSection(8);
    settle();
    EXPECT_EQ(tab->boxes().unread(), 3);
    ASSERT_TRUE(waitFor("setpushmsgstatus", 2));
    EXPECT_EQ(form("setpushmsgstatus", "msgid"), "112");
    // Opening a read notice again sends the report again and keeps the count.
    nav_->popViewController(false);
    settle();
    replies();
    tapSection(1);
    settle();
    EXPECT_EQ(tab->boxes().unread(), 3);
    ASSERT_TRUE(waitFor("setpushmsgstatus", 3));
}

TEST_F(TabTest, AVoteNoticeOpensTheVoteDetail)
{
    QString asked;
    voteDetailMaker() = [&](const QString& voteId, const QString& group) {
        asked = voteId + "/" + group;
        auto* vc = new ui::ViewController;
        vc->setTitle("投票详情");
        return vc;
    };
    open();
    tapSection(3);
    settle();
    voteDetailMaker() = {};
    EXPECT_EQ(asked, "703/55");
    EXPECT_EQ(ui::TestDriver::navigationTitle(top()->navigationController()), "投票详情");
}

TEST_F(TabTest, ASentParentGroupNoticeOpensTheGroupDetailAfterTheKeys)
{
    open();
    tapHeader(tab->bt3);
    ASSERT_TRUE(until([&] { return rows().size() == 20; }));
    NoticeDefaults::startJournal();
    tapSection(1); // a parent-group notice
    settle();
    EXPECT_EQ(NoticeDefaults::journalKeys(),
              (QStringList{"send_smsid", "send_smscontent", "send_msgType", "send_msgTypeName", "send_msgSchoolName",
                           "send_msgGradeName", "send_msgClassName"}));
    EXPECT_EQ(value(keys::send_smsid), "219");
    EXPECT_NE(topAs<SendGroupSMSDetailViewController>(), nullptr);
    nav_->popViewController(false);
    settle();
    tapSection(0);
    settle();
    EXPECT_NE(topAs<SendSMSDetailViewController>(), nullptr);
}

TEST_F(TabTest, APushBringsTheInboxBackAndAsksTheCount)
{
    open();
    tapHeader(tab->bt1);
    EXPECT_EQ(litBox(), NoticeBoxSendMenu);
    EXPECT_EQ(rows().size(), 7);
    const int counted = requestsTo("getunreadcount");
    platform::NotificationCenter::defaultCenter().postNotificationName("NotificationReceieveNewMessage");
    EXPECT_EQ(litBox(), NoticeBoxInbox);
    EXPECT_EQ(posted().back().object.toString(), "show");
    ASSERT_TRUE(waitFor("getunreadcount", counted + 1));
    ASSERT_TRUE(until([&] { return rows().size() == 20; }));
}

TEST_F(TabTest, AReplyAskedForInAnotherModeIsDropped)
{
    open();
    tapHeader(tab->bt2);              // the inbox asks...
    ASSERT_TRUE(ui::TestDriver::tap(tab->bt3)); // ...and the sent box is on screen before the reply
    ASSERT_TRUE(until([&] { return rows().size() == 20; }));
    replies();
    EXPECT_EQ(litBox(), NoticeBoxSent);
    const QStringList listed = rows();
    EXPECT_EQ(listed.size(), 20);
    EXPECT_EQ(listed.filter("个对象").size(), 20) << "sent rows only: " << listed.join('\n').toStdString();
}

TEST_F(TabTest, SearchListsResultsWithoutReplacingTheOfflineCopy)
{
    open();
    set(keys::sms_startTime, "2026-12-08");
    set(keys::sms_endTime, "2026-12-15");
    set(keys::sms_searchKey, "家长会");
    set(keys::sms_startTime_type, "1");
    push(new ui::ViewController);
    nav_->popViewController(false);
    settle();
    ASSERT_TRUE(waitFor("querysmsreceivelist"));
    EXPECT_EQ(form("querysmsreceivelist", "startdate"), "2026-12-08");
    EXPECT_EQ(form("querysmsreceivelist", "enddate"), "2026-12-15");
    EXPECT_EQ(form("querysmsreceivelist", "querycontent"), "家长会");
    EXPECT_EQ(value(keys::sms_startTime_type), "0");
    ASSERT_TRUE(until([&] { return rows().size() == 2; }));
    EXPECT_EQ(copyOf(keys::inboxCopy, "2001").size(), 20);

    // An empty start date starts no search.
    set(keys::sms_startTime, "");
    set(keys::sms_startTime_type, "1");
    const int asked = requestsTo("querysmsreceivelist");
    tapHeader(tab->bt2);
    push(new ui::ViewController);
    nav_->popViewController(false);
    settle();
    replies();
    EXPECT_EQ(requestsTo("querysmsreceivelist"), asked);
    EXPECT_EQ(rows().size(), 20) << "the inbox as it is, not a search";
}

// The query screen as a person fills it in: it opens on the last seven days,
// the calendar's "本周" takes Monday to Sunday, and "查询" hands the period and
// the keyword to the inbox, which asks the server for them.
TEST_F(TabTest, TheQueryScreenHandsItsPeriodAndKeywordToTheInbox)
{
    // The search button is the main tabs' (the shell's), not this screen's:
    // the tab as the app holds it.
    auto* main = new shell::MainViewController;
    showRoot(main);
    ASSERT_TRUE(ui::TestDriver::tapAlertButton(1)); // "下次再说" to the weak-password prompt
    settle();
    ASSERT_TRUE(ui::TestDriver::tap(main->tabBar()->itemView(1)));
    tab = qobject_cast<XxtPageViewController*>(main->selectedViewController());
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(until([&] { return rows().size() == 20; }));
    replies();
    settle(0.5);
    ASSERT_TRUE(ui::TestDriver::tapNavigationBarButton(nav_, QStringLiteral("搜索")));
    settle();
    auto* nav = qobject_cast<ui::NavigationController*>(nav_->presentedViewController());
    ASSERT_NE(nav, nullptr);
    EXPECT_EQ(ui::TestDriver::navigationTitle(nav), "通知查询");
    auto* query = qobject_cast<SMSSearchViewController*>(ui::TestDriver::topScreen(nav));
    ASSERT_NE(query, nullptr);
    // The form starts just below the bar, not a bar's height lower.
    EXPECT_NEAR(ui::TestDriver::screenFrame(query->startTime).y(),
                ui::TestDriver::screenFrame(nav->navigationBar()).bottom() + 16, 1);
    EXPECT_EQ(query->startTime->text(), "2026-12-08");
    EXPECT_EQ(query->endTime->text(), "2026-12-15");
    ASSERT_TRUE(ui::TestDriver::type(query->userName, QStringLiteral("家长会")));
    ASSERT_TRUE(ui::TestDriver::pressReturn(query->userName));
    settle(); // the keyboard goes down
    EXPECT_TRUE(ui::TestDriver::keyboardFrame().isEmpty());
    auto* calendarButton = ui::TestDriver::find<ui::Button>(
        query->view(), [](ui::Button* b) { return b->accessibilityLabel() == QStringLiteral("日历"); });
    ASSERT_TRUE(ui::TestDriver::tap(calendarButton));
    ASSERT_TRUE(ui::TestDriver::tapText(QStringLiteral("本周"), query->view()));
    EXPECT_EQ(query->startTime->text(), "2026-12-14"); // the Monday of Tuesday the 15th
    EXPECT_EQ(query->endTime->text(), "2026-12-20");
    ASSERT_TRUE(ui::TestDriver::tapText(QStringLiteral("完成"), query->view()));
    EXPECT_FALSE(ui::TestDriver::showsText(QStringLiteral("本周"), query->view()));

    ASSERT_TRUE(ui::TestDriver::tapNavigationBarButton(nav, QStringLiteral("查询")));
    settle();
    EXPECT_EQ(nav_->presentedViewController(), nullptr);
    ASSERT_TRUE(waitFor("querysmsreceivelist"));
    EXPECT_EQ(form("querysmsreceivelist", "startdate"), "2026-12-14");
    EXPECT_EQ(form("querysmsreceivelist", "enddate"), "2026-12-20");
    EXPECT_EQ(form("querysmsreceivelist", "querycontent"), "家长会");
}

TEST_F(TabTest, SendMenuListsTheAllowedKindsInTableOrder)
{
    open();
    const struct {
        QJsonArray rights;
        QStringList titles;
    } cases[] = {
        {{"1", "0", "0", "1", "0", "1", "0"}, {"班级通知", "办公通知", "本班教师通知"}},
        {{"0", "0", "0", "0", "1", "0", "1"}, {"学生分组通知", "联系老师"}},
        {{"1", "1"}, {"班级通知", "群发家长通知"}}, // a missing entry is no right
        {{"0", "0", "0", "0", "0", "0", "0"}, {}},
    };
    tapHeader(tab->bt1);
    for (const auto& c : cases) {
        server().setReply("getsmsfunction", QJsonObject{{"code", "0"}, {"msg", ""}, {"smsfunction", c.rights}});
        const int asked = requestsTo("getsmsfunction");
        ASSERT_TRUE(ui::TestDriver::pullToRefresh(tab->listTableView));
        ASSERT_TRUE(waitFor("getsmsfunction", asked + 1));
        EXPECT_TRUE(until([&] { return rows() == c.titles; }));
        EXPECT_EQ(rows(), c.titles);
        EXPECT_FALSE(ui::TestDriver::isOnScreen(tab->m_warningLabel));
    }
    // Without the right a layout action starts nothing.
    const int pushed = nav_->count();
    testsupport::sideDoor("the layout's send actions draw no control: the menu rows stand for them",
                          [&] { tab->sms_action(5); });
    EXPECT_EQ(overlayText(), "您无此权限！");
    EXPECT_EQ(nav_->count(), pushed);
}

TEST_F(TabTest, TheSendFlagBringsTheSentBoxAfterASend)
{
    open();
    platform::UserDefaults::standard().setBool(true, keys::SendMsgOk);
    push(new ui::ViewController);
    nav_->popViewController(false);
    settle();
    EXPECT_EQ(litBox(), NoticeBoxSent);
    ASSERT_TRUE(until([&] { return rows().size() == 20; }));
    EXPECT_EQ(rows().filter("个对象").size(), 20);
    EXPECT_FALSE(platform::UserDefaults::standard().boolForKey(keys::SendMsgOk));
}

// The tab as the app holds it (under the bar, over the tab bar) at the phone
// sizes where the narrow layout used to show: the header's three buttons
// share the whole width, and the send menu's last row wheels clear of the
// tab bar.
class TabLayoutTest : public testsupport::OnPhoneSize<TabTest> {};

TEST_P(TabLayoutTest, TheHeaderSpansTheWidthAndTheMenusLastRowShowsWhole)
{
    open(true);
    const double w = GetParam().width();
    const ui::Rect first = ui::TestDriver::screenFrame(tab->bt1);
    const ui::Rect last = ui::TestDriver::screenFrame(tab->bt3);
    EXPECT_LE(w - last.right(), first.left() + 1) << "an empty band right of the header's buttons";
    EXPECT_GE(first.left(), 10);

    server().setReply("getsmsfunction", QJsonObject{{"code", "0"}, {"msg", ""},
                                                    {"smsfunction", QJsonArray{"1", "1", "1", "1", "1", "1", "1"}}});
    tapHeader(tab->bt1);
    const int asked = requestsTo("getsmsfunction");
    ASSERT_TRUE(ui::TestDriver::pullToRefresh(tab->listTableView));
    ASSERT_TRUE(waitFor("getsmsfunction", asked + 1));
    ASSERT_TRUE(until([&] { return rows().size() == 7 && rows().last() == QStringLiteral("联系老师"); }));
    settle();
    ui::TestDriver::scrollWheel(ui::TestDriver::screenFrame(tab->listTableView).center(), -20);
    settle();
    ui::TableViewCell* row = tab->listTableView->cellForRow(ui::IndexPath::forRow(6, 0));
    ASSERT_TRUE(row && ui::TestDriver::isOnScreen(row));
    const double tabBarTop = ui::TestDriver::screenFrame(tabs->tabBar()).top();
    const double listBottom = ui::TestDriver::screenFrame(tab->listTableView).bottom();
    EXPECT_LE(ui::TestDriver::screenFrame(row).bottom(), qMin(tabBarTop, listBottom) + 0.5)
        << "the last row stays cut at the foot of the list";

    // The rows' lines, as drawn, run on past the disclosure arrows to the
    // screen's right edge: a line is as dark there as at its left.
    const QString path = QDir(screenshotFolder()).filePath(QStringLiteral("menu-lines-%1.png").arg(int(w)));
    ASSERT_TRUE(ui::TestDriver::screenshot(path));
    const QImage drawn(path);
    const double scale = drawn.width() / w;
    for (int r = 0; r < 6; ++r) {
        ui::TableViewCell* cell = tab->listTableView->cellForRow(ui::IndexPath::forRow(r, 0));
        if (!cell || !ui::TestDriver::isOnScreen(cell))
            continue;
        const double lineY = ui::TestDriver::screenFrame(cell).top();
        if (lineY < ui::TestDriver::screenFrame(tab->listTableView).top())
            continue; // wheeled up out of the list
        auto darkest = [&](double x) {
            int grey = 255;
            for (int y = qMax(0, int(lineY * scale) - 1); y <= int(lineY * scale) + 1 && y < drawn.height(); ++y)
                grey = qMin(grey, qGray(drawn.pixel(int(x * scale), y)));
            return grey;
        };
        EXPECT_LT(darkest(20), 225) << "no line drawn over row " << r;
        EXPECT_NEAR(darkest(w - 3), darkest(20), 4) << "the line over row " << r << " stops short of the right edge";
    }
}

INSTANTIATE_TEST_SUITE_P(PhoneSizes, TabLayoutTest, ::testing::Values(QSize(320, 480), QSize(375, 667)),
                         testsupport::phoneSizeName);

// Ten thousand notices in one first page: once they are listed and the
// parsed reply is let go, the inbox holds at most 2 KB of memory a row (its
// rows, the list's positions, the copy kept for offline use), measured as
// what stays resident beside the same tab with its first 20 notices.
TEST_F(TabTest, TenThousandNoticesHoldAtMostTwoKilobytesARow)
{
    constexpr int kRows = 10000;
    if (!testsupport::residentMemoryMeasurable())
        GTEST_SKIP() << "resident memory is the sanitizer's own here";
    testsupport::largeBlocksMapped();
    open();
    server().setReply("getsmsreceivelist", noticestest::largeInbox(kRows));
    settle();
    const qint64 before = testsupport::residentBytes();
    ASSERT_TRUE(ui::TestDriver::pullToRefresh(tab->listTableView));
    ASSERT_TRUE(until([&] { return tab->listTableView->numberOfSections() == kRows; }));
    replies();
    const auto perRow = [&] { return double(testsupport::residentBytes() - before) / (kRows - 20); };
    // The reply's tree is let go on its reading thread after the list took it.
    EXPECT_TRUE(until([&] { return perRow() <= 2048; }, 5000)) << perRow() << " bytes a row";
    EXPECT_TRUE(ui::TestDriver::rowTexts(tab->listTableView, 0).join(" ").contains("第0条"));
}

} // namespace

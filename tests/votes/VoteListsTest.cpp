/*
 * Drives the vote lists through a simulated screen and a scripted server, checking both what is
 * shown and what is requested. A typical test opens a list, acts on it by taps, scrolling or
 * pulling, waits for a request or a row count, then reads the last form sent and the list's rows.
 * The rows form one flat array in which a date string precedes each vote, so a vote at row n has
 * its date at n - 1 and row counts are twice the vote counts. Scripted replies must be in place
 * before the action that triggers the request. Cell reuse is the exception: there the cells are
 * filled directly, without a list.
 */
#include "platform/testing/DoubleClick.h"
#include "VotesTest.h"

#include "support/SideDoor.h"

#include "platform/core/NotificationCenter.h"
#include "platform/ui/overlays/AlertView.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/EmptyView.h"
#include "platform/ui/controls/ImageView.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/lists/RefreshControl.h"
#include "votes/VoteListViewControllers.h"
#include "votes/cells/VoteCells.h"

#include <QJsonArray>

using namespace ui;
using namespace votestest;

namespace {

class VoteListsTest : public VotesTest {
protected:
    // Opens a list above a blank root page and returns once its first load is over, so callers can
    // read the rows straight away. The wait uses EXPECT because ASSERT macros cannot be used in a
    // function that returns a value; a timeout is therefore reported but the test carries on.
    template <class T>
    T* openList()
    {
        showRoot(new ViewController());
        auto* list = new T();
        push(list);
        EXPECT_TRUE(until([&] { return !list->refreshHeader()->isRefreshing(); }));
        settle();
        return list;
    }
    //! Taps the drawn "删除" of the vote in row `row`, wheeled on screen first.
    static bool tapDelete(votes::VoteListBase* list, int row)
    {
        // The cast gives null for a date row, and the && chain then returns false without tapping.
        // The tap also depends on the scroll having succeeded.
        auto* cell = qobject_cast<VoteCell*>(list->tableView()->cellForRow(IndexPath::forRow(row, 0)));
        return cell && TestDriver::scrollTo(cell->deletaVoteBtn) && TestDriver::tap(cell->deletaVoteBtn);
    }
    // Counts only the entries holding a vote, so a test can tell a removed pair from two removed
    // rows of the same kind: 4 rows with 2 votes means each vote still has a date row.
    static int voteRows(const votes::VoteListBase* list)
    {
        return int(std::count_if(list->m_array.begin(), list->m_array.end(),
                                 [](const votes::VoteRow& r) { return std::holds_alternative<VotesInfo>(r); }));
    }
};

TEST_F(VoteListsTest, VotesAddressedToTheUserPageByTheLastVoteAndKeepTheFooterForFullPages)
{
    auto* list = openList<VotesListViewController>();
    // One full page: 10 votes, each with its date row, make 20 entries. The first request carries
    // an empty id and classid, since there is no last vote to continue from.
    ASSERT_EQ(list->m_array.size(), 20);
    EXPECT_EQ(form("getvoteslistbyuserid", "id"), "");
    EXPECT_EQ(form("getvoteslistbyuserid", "classid"), "");
    EXPECT_EQ(form("getvoteslistbyuserid", "size"), "10");
    EXPECT_EQ(form("getvoteslistbyuserid", "dtype"), "DOWN");
    // Date row, vote row, for every vote.
    EXPECT_TRUE(std::holds_alternative<QString>(list->m_array[0]));
    EXPECT_EQ(std::get<QString>(list->m_array[0]), "2026-12-01 08:00:00");
    EXPECT_NE(list->refreshFooter(), nullptr);
    EXPECT_FALSE(list->personInfoBtn->isHiddenView());
    // The pull-down header's return ends before the list is looked at.
    ui::TestDriver::settle();
    screenshotForReview("votes_list");

    // Wheeled on past the last vote, the list asks for the next page.
    ASSERT_TRUE(TestDriver::scrollTo(list->refreshFooter()));
    // The second page brings 3 votes, so 20 + 3 * 2 = 26. Three is fewer than the 10 asked for,
    // which marks the end and takes the footer away.
    ASSERT_TRUE(until([&] { return list->m_array.size() == 26; }));
    EXPECT_EQ(form("getvoteslistbyuserid", "id"), "v110");
    EXPECT_EQ(form("getvoteslistbyuserid", "classid"), "11");
    EXPECT_EQ(list->refreshFooter(), nullptr);

    // An empty later page removes nothing: pulled down for the first page
    // again (the footer comes back), then wheeled on past its end.
    ASSERT_TRUE(TestDriver::pullToRefresh(list->tableView()));
    ASSERT_TRUE(waitFor("getvoteslistbyuserid", 3));
    // Both the rows and the footer must be back before the reply is swapped below, otherwise the
    // empty page could answer the wrong request.
    ASSERT_TRUE(until([&] { return list->m_array.size() == 20 && list->refreshFooter(); }));
    server().setReply("getvoteslistbyuserid", QJsonObject{{"code", "0"}, {"voteslist", QJsonArray()}});
    ASSERT_TRUE(TestDriver::scrollTo(list->refreshFooter()));
    ASSERT_TRUE(waitFor("getvoteslistbyuserid", 4));
    EXPECT_EQ(form("getvoteslistbyuserid", "id"), "v110");
    settle();
    // Settling first gives the empty reply time to be applied; the count would otherwise pass
    // before anything could have gone wrong.
    EXPECT_EQ(list->m_array.size(), 20);
}

TEST_F(VoteListsTest, TheRefreshNoticeReloadsOnlyWhenTheListComesBackIntoView)
{
    auto* list = openList<VotesListViewController>();
    // The count so far serves as the baseline, so the checks below do not depend on how many
    // requests opening the list took.
    const int asked = requestsTo("getvoteslistbyuserid");
    platform::NotificationCenter::defaultCenter().postNotificationName(votes::kRefreshVoteList);
    settle();
    EXPECT_EQ(requestsTo("getvoteslistbyuserid"), asked);

    // A vote opened and left again.
    ASSERT_TRUE(TestDriver::selectRow(list->tableView(), 1));
    settle();
    ASSERT_NE(top(), list);
    goBack();
    ASSERT_TRUE(waitFor("getvoteslistbyuserid", asked + 1));
    // An empty id shows that the reload starts from the first page rather than continuing after
    // the last vote.
    EXPECT_EQ(form("getvoteslistbyuserid", "id"), "");
    EXPECT_FALSE(list->isNeedReflesh);
}

TEST_F(VoteListsTest, AVoteRowSetsOrClearsItsBadgeAndDateWhenReused)
{
    auto vote = [](const QString& start, const QString& end, const QString& status, bool voted) {
        VotesInfo v;
        v.title = QStringLiteral("t");
        v.startdate = start;
        v.enddate = end;
        v.status = status;
        if (voted)
            v.schoolList.append(VoteClassInfo());
        return v;
    };
    struct Case {
        VotesInfo vote;
        QString badge;
        QString picture;
    };
    // The expected badges need the current time, as the cell sees it, to lie between these two
    // dates.
    const QString past = "2026-11-01 08:00:00", future = "2027-01-01 08:00:00";
    // Having voted wins over the running period, as the first and third cases differ only in that.
    // A vote that has not started or is unpublished gets no badge, even when its dates are
    // running.
    const Case cases[] = {
        {vote(past, future, "已发布", true), "已投票", "voted_status.png"},
        {vote(past, past, "已发布", false), "已截止", "voted_status.png"},
        {vote(past, future, "已发布", false), "进行中", "voting_status.png"},
        {vote(future, future, "已发布", false), "", ""},
        {vote(past, future, "未发布", false), "", ""},
    };
    // Which cell the list reuses for which row no person chooses: the cell is
    // handed its votes as the list would.
    VoteCell cell;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.badge.toStdString());
        // The same cell, reused after a row with a badge.
        testsupport::sideDoor("which cell the list reuses for which row no person chooses", [&] {
            // Filling in the voted case first leaves a badge and picture behind, so a case
            // expecting none fails unless the cell clears them.
            cell.cellViewVoteInfo(cases[0].vote, true);
            cell.cellViewVoteInfo(c.vote, true);
        });
        // A hidden label counts as no badge, whatever text it still holds.
        EXPECT_EQ(cell.state2Lab->isHiddenView() ? QString() : cell.state2Lab->text(), c.badge);
        EXPECT_EQ(cell.state2Bg->image().name(), c.picture);
    }

    VoteTimeCell date;
    // The time of day is dropped from a full timestamp, while a shorter text such as 12-01 comes
    // through unchanged.
    testsupport::sideDoor("which cell the list reuses for which row no person chooses", [&] { date.cellVithTime("2026-12-01 08:00:00"); });
    EXPECT_EQ(date.mTimeLab->text(), "2026-12-01");
    testsupport::sideDoor("which cell the list reuses for which row no person chooses", [&] { date.cellVithTime("12-01"); });
    EXPECT_EQ(date.mTimeLab->text(), "12-01");

    // Own votes: status text, delete button only while unpublished.
    testsupport::sideDoor("which cell the list reuses for which row no person chooses", [&] { cell.cellViewVoteInfo(vote(past, future, "未发布", false), false); });
    EXPECT_EQ(cell.schoolLab->text(), "未发布");
    EXPECT_FALSE(cell.deletaVoteBtn->isHiddenView());
    EXPECT_TRUE(cell.state2Lab->isHiddenView());
    testsupport::sideDoor("which cell the list reuses for which row no person chooses", [&] { cell.cellViewVoteInfo(vote(past, future, "已发布", false), false); });
    EXPECT_TRUE(cell.deletaVoteBtn->isHiddenView());
    EXPECT_EQ(cell.schoolLab->textColor(), QColor(Qt::gray));
}

TEST_F(VoteListsTest, OwnVotesDeleteAnUnpublishedVoteWithItsDateRow)
{
    auto* mine = openList<MyVoteViewController>();
    // Three votes with their date rows. Three is below the page size of 20, so no footer is
    // expected.
    ASSERT_EQ(mine->m_array.size(), 6);
    EXPECT_EQ(form("getmyvoteslistbyuserid", "size"), "20");
    EXPECT_EQ(mine->refreshFooter(), nullptr);
    screenshotForReview("votes_mine");

    ASSERT_TRUE(tapDelete(mine, 1));
    AlertView* alert = TestDriver::currentAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "确定要删除该投票吗？");
    TestDriver::tapAlertButton(0); // 取消
    settle();
    // Settling before this check leaves time for a wrongly sent delete to show up.
    EXPECT_EQ(requestsTo("delvote"), 0);

    ASSERT_TRUE(tapDelete(mine, 1));
    TestDriver::tapAlertButton(1);
    ASSERT_TRUE(waitFor("delvote"));
    EXPECT_EQ(form("delvote", "votesid"), "m201");
    // The vote and the date above it go together, 6 - 2 = 4, which moves m202 from row 3 to row 1
    // and m203 from row 5 to row 3.
    ASSERT_TRUE(until([&] { return mine->m_array.size() == 4; }));
    EXPECT_EQ(overlayText(), "删除成功");
    EXPECT_EQ(voteRows(mine), 2);
    EXPECT_EQ(std::get<VotesInfo>(mine->m_array[1]).ID, "m202");

    // A published vote offers no delete; a refusal keeps the rows and shows the server's words.
    auto* published = qobject_cast<VoteCell*>(mine->tableView()->cellForRow(IndexPath::forRow(1, 0)));
    ASSERT_NE(published, nullptr);
    EXPECT_TRUE(published->deletaVoteBtn->isHiddenView());
    server().setReply("delvote", QJsonObject{{"code", "1"}, {"msg", "该投票已有人参与，不能删除"}});
    ASSERT_TRUE(tapDelete(mine, 3));
    TestDriver::tapAlertButton(1);
    ASSERT_TRUE(waitFor("delvote", 2));
    EXPECT_EQ(form("delvote", "votesid"), "m203");
    // Waits for the text itself, because the message from the earlier successful delete may still
    // be on display.
    ASSERT_TRUE(until([&] { return overlayText() == "该投票已有人参与，不能删除"; }));
    EXPECT_EQ(mine->m_array.size(), 4);
}

// "删除" of the alert clicked twice, 0.2 s apart (the fast server has
// answered in between): one delete, and the second click does not open the
// vote whose row lay under the alert.
TEST_F(VoteListsTest, TwoQuickClicksOnTheAlertsDeleteSendOneDeleteAndOpenNoVote)
{
    auto* mine = openList<MyVoteViewController>();
    ASSERT_TRUE(tapDelete(mine, 1));
    AlertView* alert = TestDriver::currentAlert();
    ASSERT_NE(alert, nullptr);
    advance(0.35); // the alert has come in
    // The search is confined to the alert's panel, since the vote rows behind it have delete
    // buttons of their own.
    auto* remove = TestDriver::find<Button>(alert->panel(), [](Button* b) { return b->currentTitle() == "删除"; });
    ASSERT_NE(remove, nullptr);
    // The point is kept as plain coordinates, because the second click must land on the same spot
    // after the alert has gone. It is measured only once the alert has come in, when the button
    // has stopped moving.
    const Point at = TestDriver::screenFrame(remove).center();
    TestDriver::tapAt(at);
    ASSERT_TRUE(waitFor("delvote"));
    // With the rows removed and no reply outstanding, the first delete is completely finished, so
    // the second click meets the list itself.
    ASSERT_TRUE(until([&] { return mine->m_array.size() == 4 && serverclient::JSONReplyOperation::outstanding() == 0; }));
    advance(0.15);
    secondClickAt(at);
    settle();
    EXPECT_EQ(requestsTo("delvote"), 1);
    EXPECT_EQ(top(), mine) << "the second click opened a vote";
}

TEST_F(VoteListsTest, DeletingTheOnlyOwnVoteShowsThePlaceholder)
{
    QJsonObject one{{"id", "m1"}, {"title", "唯一"}, {"status", "未发布"}, {"startdate", "2026-12-10 08:00:00"},
                    {"enddate", "2027-01-10 08:00:00"}};
    // Set before the list opens, because opening it sends the request this reply answers.
    server().setReply("getmyvoteslistbyuserid", QJsonObject{{"code", "0"}, {"voteslist", QJsonArray{one}}});
    auto* mine = openList<MyVoteViewController>();
    ASSERT_EQ(mine->m_array.size(), 2);
    // The placeholder counts as not shown either when hidden or when it has not been placed in any
    // parent yet.
    EXPECT_TRUE(mine->emptyView()->isHiddenView() || !mine->emptyView()->parentWidget());
    ASSERT_TRUE(tapDelete(mine, 1));
    TestDriver::tapAlertButton(1);
    ASSERT_TRUE(until([&] { return mine->m_array.isEmpty(); }));
    EXPECT_FALSE(mine->emptyView()->isHiddenView());
    EXPECT_EQ(mine->emptyView()->parentWidget() != nullptr, true);
    // The picture, 150 by 180, stands 50 points below the middle of the list.
    settle();
    auto* picture = TestDriver::find<ImageView>(mine->emptyView());
    ASSERT_NE(picture, nullptr);
    const Rect drawn = TestDriver::screenFrame(picture);
    const Rect list = TestDriver::screenFrame(mine->tableView());
    EXPECT_DOUBLE_EQ(drawn.width(), 150);
    EXPECT_DOUBLE_EQ(drawn.height(), 180);
    // With the list's middle at y = 300, for example, the picture's centre is at 350 and it spans
    // 260 to 440.
    EXPECT_DOUBLE_EQ(drawn.center().y(), list.center().y() + 50);
    EXPECT_DOUBLE_EQ(drawn.center().x(), list.center().x());
}

} // namespace

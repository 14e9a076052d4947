/*
 * Opens the vote detail screen against a local test server and checks what it shows, what it lets
 * a person do and which requests it sends. Votes come from JSON fixtures by id, and `open` pushes
 * the screen and waits until its options have arrived. The same screen serves both roles:
 * `isCanvote` true makes it a voter's, false the creator's. Tests then tap what is drawn and read
 * the sent forms through `form` and `requestsTo`. A changed server reply has to be in place before
 * the request that should get it.
 */
#include "VotesTest.h"

#include "support/SideDoor.h"

#include "platform/core/NotificationCenter.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/lists/CollectionView.h"
#include "platform/ui/controls/Label.h"
#include "votes/BrowserPictureViewController.h"
#include "votes/MyVoteDetailViewController.h"
#include "votes/VoteListViewControllers.h"
#include "votes/cells/VoteCells.h"
#include "votes/cells/VoteImageCell.h"
#include "platform/ui/controls/ActivityIndicator.h"
#include "platform/ui/controls/ImageView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QFile>

using namespace ui;
using namespace votestest;

namespace {

// Looks through the votes on each page of the fixture and returns the first with this id. An
// unknown id or an unreadable file gives an empty object, so a wrong id shows up later as a vote
// without fields.
QJsonObject fixtureVote(const QString& file, const QString& id)
{
    QFile f(QStringLiteral(VOTE_FIXTURES "/") + file);
    f.open(QIODevice::ReadOnly);
    const QJsonObject cases = QJsonDocument::fromJson(f.readAll())["loopback"]["cases"].toObject();
    for (const QJsonValue& page : cases)
        for (const QJsonValue& v : page["voteslist"].toArray())
            if (v["id"].toString() == id)
                return v.toObject();
    return {};
}

class VoteDetailTest : public VotesTest {
protected:
    // The vote is handed over complete, as from a list, so the screen does not have to fetch it by
    // id.
    MyVoteDetailViewController* open(const QJsonObject& vote, bool voter)
    {
        showRoot(new ViewController());
        auto* detail = new MyVoteDetailViewController();
        detail->mVotesInfo = VotesInfo::fromDict(vote.toVariantMap());
        detail->isCanvote = voter;
        push(detail);
        // This wait ends when the server has the request; the reply may still be on its way, hence
        // the second wait for options on screen and no overlay.
        EXPECT_TRUE(waitFor("getvotesrptbyid"));
        EXPECT_TRUE(until([&] { return !detail->votesrptlist.isEmpty() && overlayText().isEmpty(); }));
        settle();
        return detail;
    }
    MyVoteDetailViewController* openVoter(const QString& id)
    {
        return open(fixtureVote("getvoteslistbyuserid.json", id), true);
    }
    MyVoteDetailViewController* openCreator(const QString& id)
    {
        auto* d = open(fixtureVote("getmyvoteslistbyuserid.json", id), false);
        // The recipients fill a list of their own, which may arrive after the options that `open`
        // waits for.
        EXPECT_TRUE(until([&] { return !d->votesreceiverslist.isEmpty(); }));
        settle();
        return d;
    }
    //! Taps option `row` where it is drawn, the screen wheeled to it first.
    static void tapOption(MyVoteDetailViewController* d, int row)
    {
        TableViewCell* cell = d->optionsTable()->cellForRow(IndexPath::forRow(row, 0));
        ASSERT_NE(cell, nullptr);
        // The table is as tall as its rows, so it is the page around it that has to scroll.
        ASSERT_TRUE(TestDriver::scrollTo(cell));
        // Success means that the row took the tap, not that the option was chosen: tests of closed
        // votes use it to show that a tap changes nothing.
        ASSERT_TRUE(TestDriver::selectRow(d->optionsTable(), row));
    }
    // Reads the drawn tick boxes in option order. A row without a cell counts as not ticked.
    static QList<bool> boxes(MyVoteDetailViewController* d)
    {
        QList<bool> out;
        for (int i = 0; i < d->votesrptlist.size(); ++i) {
            auto* cell = static_cast<VoteDataSelectCell*>(d->optionsTable()->cellForRow(IndexPath::forRow(i, 0)));
            out << (cell && cell->selectBtn->isSelected());
        }
        return out;
    }
    // The button sits on a background with its own hidden flag, so both must be showing.
    static bool buttonShown(MyVoteDetailViewController* d)
    {
        return !d->voteBtn->isHiddenView() && !d->voteBgView->isHiddenView();
    }
};

TEST_F(VoteDetailTest, AVoterChoosesOneOptionAndSubmitsOnce)
{
    // The pictures live on the server itself, as in the demo set.
    QFile pics(QStringLiteral(VOTE_FIXTURES "/getvotespicslistbyvotesid.json"));
    ASSERT_TRUE(pics.open(QIODevice::ReadOnly));
    // The fixture file cannot know the address of the running test server, so a placeholder stands
    // in it and is filled in here.
    const QString text = QString::fromUtf8(pics.readAll()).replace("__BASE_URL__", server().baseUrl().toString());
    // Set before the screen opens, since the detail asks for its pictures as it loads.
    server().setFixture("getvotespicslistbyvotesid", QJsonDocument::fromJson(text.toUtf8()).object());
    auto* d = openVoter("v101");
    EXPECT_EQ(form("getvotesrptbyid", "needopenflag"), "YES");
    EXPECT_TRUE(buttonShown(d));
    EXPECT_EQ(d->voteBtn->currentTitle(), "提交");
    EXPECT_EQ(d->footerText(), "   投票截止: 2027-06-30 18:00");
    // An open vote shows no results to its voters, public or not.
    auto* first = static_cast<VoteDataSelectCell*>(d->optionsTable()->cellForRow(IndexPath::forRow(0, 0)));
    EXPECT_TRUE(first->countLab->isHiddenView());
    EXPECT_TRUE(first->progressBgView->isHiddenView());
    // Four pictures: two rows of the grid.
    ASSERT_TRUE(until([&] { return d->pictureGrid() != nullptr; }));
    EXPECT_DOUBLE_EQ(d->pictureGrid()->frame().height(), 280);
    // Every picture has come before the screen is looked at.
    ASSERT_TRUE(until([&] {
        for (int i = 0; i < 4; ++i) {
            auto* c = static_cast<VoteImageCell*>(d->pictureGrid()->cellForItem(IndexPath::forRow(i, 0)));
            if (!c || c->imageView->image().isNull() || !c->loadingView->isHiddenView())
                return false;
        }
        return true;
    }, 10000));
    screenshotForReview("vote_detail_voter");

    tapOption(d, 0);
    tapOption(d, 1);
    // In a single-choice vote the second tap moves the tick from option 0 to option 1.
    EXPECT_EQ(boxes(d), (QList<bool>{false, true, false}));
    tapOption(d, 1);
    // Tapping the ticked option clears it, so a person can reach the button with nothing chosen.
    EXPECT_EQ(boxes(d), (QList<bool>{false, false, false}));
    ASSERT_TRUE(TestDriver::tap(d->voteBtn));
    EXPECT_EQ(overlayText(), "请至少选择一项之后再提交！");
    // The screen itself refuses an empty ballot; nothing reaches the server.
    EXPECT_EQ(requestsTo("adduservotes"), 0);

    tapOption(d, 0);
    ASSERT_TRUE(TestDriver::tap(d->voteBtn));
    ASSERT_TRUE(waitFor("adduservotes"));
    EXPECT_EQ(form("adduservotes", "votesitemid"), "o1");
    EXPECT_EQ(form("adduservotes", "votesid"), "v101");
    EXPECT_EQ(form("adduservotes", "classid"), "11");
    EXPECT_EQ(form("adduservotes", "schoolid"), "301");
    EXPECT_EQ(form("adduservotes", "gradeid"), "g3");
    ASSERT_TRUE(until([&] { return topAs<VoteSucessViewController>() != nullptr; }));
    settle();
    auto* thanks = topAs<VoteSucessViewController>();
    EXPECT_EQ(thanks->titleLab->text(), "春游地点投票");
    EXPECT_EQ(thanks->backButton->currentTitle(), "关闭"); // opened without the list below it
    ASSERT_TRUE(TestDriver::tap(thanks->backButton));
    settle();
    // Closing removes both the thanks and the detail, leaving the root alone on the stack.
    EXPECT_EQ(nav_->viewControllers().size(), 1);
}

TEST_F(VoteDetailTest, TwoQuickTapsOnASlowBallotSendItOnceAndItStaysSent)
{
    // The server takes 1.5 s over the ballot; the person taps "提交" again after 0.4 s.
    const auto slow = [](const QJsonObject& body) {
        return QJsonObject{{"loopback", QJsonObject{{"delayMs", 1500}, {"body", body}}}};
    };
    // Code "1" is a refusal whose `msg` is shown to the person; "0" further down is success.
    server().setFixture("adduservotes", slow(QJsonObject{{"code", "1"}, {"msg", "投票人数过多，请稍后再试"}}));
    auto* d = openVoter("v101");
    tapOption(d, 0);
    ASSERT_TRUE(TestDriver::tap(d->voteBtn));
    advance(0.4);
    // The result is not checked, because this tap may well find the button covered. What counts is
    // the number of requests below.
    TestDriver::tap(d->voteBtn);
    ASSERT_TRUE(until([&] { return overlayText() == "投票人数过多，请稍后再试"; }));
    EXPECT_EQ(requestsTo("adduservotes"), 1);

    // Refused: the person may try again, and once more only one ballot goes.
    settle(2.5);
    server().setFixture("adduservotes", slow(QJsonObject{{"code", "0"}, {"msg", "投票成功"}}));
    ASSERT_TRUE(TestDriver::tap(d->voteBtn));
    advance(0.4);
    TestDriver::tap(d->voteBtn);
    ASSERT_TRUE(until([&] { return topAs<VoteSucessViewController>() != nullptr; }));
    settle();
    // The count runs over the whole test: one refused ballot and one accepted.
    EXPECT_EQ(requestsTo("adduservotes"), 2);
    // Counts the thank-you screens on the stack, since a second tap that got through could push
    // another one over the first.
    int thankYous = 0;
    for (ViewController* screen : nav_->viewControllers())
        thankYous += qobject_cast<VoteSucessViewController*>(screen) != nullptr;
    EXPECT_EQ(thankYous, 1);

    // Back on the detail, "提交" is still drawn but the ballot is taken.
    goBack();
    ASSERT_EQ(top(), d);
    EXPECT_FALSE(TestDriver::isOnScreen(d->voteBtn)) << "a voted detail offers no button";
    EXPECT_FALSE(TestDriver::showsText(QStringLiteral("提交"), d->view()));
    // The footer ends the page, below the fold here: the person scrolls down to read it.
    TestDriver::scrollWheel(TestDriver::screenFrame(d->view()).center(), -5);
    EXPECT_TRUE(TestDriver::visibleTexts(d->view()).join(QLatin1Char('|')).contains(QStringLiteral("您已投过票")));
    // Here a miss is the expected outcome, so the attempt is made without asking for success.
    TestDriver::tryTap(d->voteBtn);
    settle();
    EXPECT_EQ(requestsTo("adduservotes"), 2);
    EXPECT_EQ(top(), d);
}

TEST_F(VoteDetailTest, MultipleChoiceSendsEveryChosenOption)
{
    auto* d = openVoter("v105");
    EXPECT_EQ(qobject_cast<Label*>(d->optionsTable()->tableHeaderView())->text(), "   以下为多选项");
    tapOption(d, 0);
    tapOption(d, 2);
    EXPECT_EQ(boxes(d), (QList<bool>{true, false, true}));
    // The chosen ids are joined with commas, and clearing an option takes its id out again.
    EXPECT_EQ(d->getSelectItemID(), "o1,o3");
    tapOption(d, 0);
    EXPECT_EQ(d->getSelectItemID(), "o3");
}

TEST_F(VoteDetailTest, VotedAndClosedVotesShowResultsAndTakeNoTaps)
{
    auto* d = openVoter("v102");
    EXPECT_FALSE(buttonShown(d));
    EXPECT_EQ(d->footerText(), "   您已投过票,投票结果每五分钟刷新一次");
    EXPECT_EQ(boxes(d), (QList<bool>{false, true, false})); // the own ballot
    auto* row = static_cast<VoteDataSelectCell*>(d->optionsTable()->cellForRow(IndexPath::forRow(1, 0)));
    EXPECT_FALSE(row->countLab->isHiddenView());
    EXPECT_EQ(row->countLab->text(), "5人");
    EXPECT_NEAR(row->imageViewWidth, row->width() / 4, 0.01);
    // An empty count reads 0, in the option record too.
    EXPECT_EQ(d->votesrptlist[2].usercount, "0");
    tapOption(d, 0);
    // The own ballot is drawn as a tick but is not a selection: box 1 is ticked and the list of
    // chosen ids is still empty.
    EXPECT_EQ(d->getSelectItemID(), "");
    screenshotForReview("vote_detail_voted");
    goBack();

    d = openVoter("v103");
    EXPECT_FALSE(buttonShown(d));
    EXPECT_EQ(d->footerText(), "   投票已截止");
    tapOption(d, 0);
    EXPECT_EQ(d->getSelectItemID(), "");
    goBack();

    // Not started: no results, the taps are taken, nothing to press yet.
    d = openVoter("v104");
    // The state decides what the button offers: before the start it is hidden and carries "未开始",
    // though an option can already be chosen.
    EXPECT_EQ(d->mVotesInfo->currentVoteType(), VoteStateNotStarted);
    EXPECT_FALSE(buttonShown(d));
    EXPECT_EQ(d->voteBtn->currentTitle(), "未开始");
    tapOption(d, 1);
    EXPECT_EQ(d->getSelectItemID(), "o2");
}

TEST_F(VoteDetailTest, ThePageGeometryFollowsTheVote)
{
    auto* d = openVoter("v106");
    // No pictures: no grid; an empty text still gets 65 points; voters' options 47 more than the rows.
    EXPECT_EQ(d->pictureGrid(), nullptr);
    double rows = 0;
    for (int i = 0; i < 3; ++i)
        rows += d->optionsTable()->rectForRow(IndexPath::forRow(i, 0)).height();
    EXPECT_DOUBLE_EQ(d->optionsTable()->frame().height(), rows + 47);
    const double th = votes::heightForContent(d->mVotesInfo->title, d->mScrollerView->width(), 17) + 15;
    // The description never gets less than 55 points for its text, which with the 10 added gives
    // the 65 for an empty one.
    const double ch = qMax(votes::heightForContent(d->mVotesInfo->comm, d->mScrollerView->width(), 14), 55.0) + 10;
    // The header is the title block, the description block and another 10 points.
    EXPECT_DOUBLE_EQ(d->headerBlock()->frame().height(), th + ch + 10);
}

TEST_F(VoteDetailTest, TheCreatorPublishesAnUnpublishedVoteBeforeItsDeadline)
{
    auto* d = openCreator("m201");
    // A creator's screen asks with "NO" where a voter's asks with "YES".
    EXPECT_EQ(form("getvotesrptbyid", "needopenflag"), "NO");
    EXPECT_TRUE(buttonShown(d));
    EXPECT_EQ(d->voteBtn->currentTitle(), "发布");
    EXPECT_NE(d->summaryBox(), nullptr);
    ASSERT_NE(d->recipientsTable(), nullptr);
    // Closed, the recipients take a single row; tapping it opens the list.
    EXPECT_EQ(d->recipientsTable()->numberOfRows(0), 1);
    const double boxHeight = d->summaryBox()->frame().height();
    ASSERT_TRUE(TestDriver::selectRow(d->recipientsTable(), 0));
    settle();
    EXPECT_EQ(d->recipientsTable()->numberOfRows(0), 3);
    // Going from one row to three adds 40 points to the box, 20 for each new row.
    EXPECT_DOUBLE_EQ(d->summaryBox()->frame().height(), boxHeight + 40);
    // The creator sees the results and cannot choose.
    auto* row = static_cast<VoteDataSelectCell*>(d->optionsTable()->cellForRow(IndexPath::forRow(0, 0)));
    EXPECT_FALSE(row->countLab->isHiddenView());
    tapOption(d, 0);
    EXPECT_EQ(d->getSelectItemID(), "");
    screenshotForReview("vote_detail_creator");

    bool told = false;
    // Publishing must also tell the vote lists to refresh. `told` notes that the notification
    // came.
    platform::NotificationCenter::defaultCenter().addObserver(this, votes::kRefreshVoteList, [&](const auto&) { told = true; });
    ASSERT_TRUE(TestDriver::tap(d->voteBtn));
    ASSERT_TRUE(waitFor("publishvote"));
    EXPECT_EQ(form("publishvote", "votesid"), "m201");
    // Two things have to happen, in either order: the notification is sent and the detail leaves
    // the stack.
    ASSERT_TRUE(until([&] { return told && nav_->viewControllers().size() == 1; }));
    // The callback refers to the local `told`, so it is taken off before that goes out of scope.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

TEST_F(VoteDetailTest, AnExpiredUnpublishedVoteIsNotSent)
{
    auto* d = openCreator("m203");
    ASSERT_TRUE(TestDriver::tap(d->voteBtn));
    EXPECT_EQ(overlayText(), "该投票已过期");
    // Gives a request sent by mistake time to reach the server before the count is read.
    settle();
    EXPECT_EQ(requestsTo("publishvote"), 0);
}

TEST_F(VoteDetailTest, APublishedVoteOffersNothingAndVotersNeverPublish)
{
    auto* d = openCreator("m202");
    EXPECT_EQ(d->mVotesInfo->status, "已发布");
    EXPECT_FALSE(buttonShown(d));
    auto* row = static_cast<VoteDataSelectCell*>(d->optionsTable()->cellForRow(IndexPath::forRow(0, 0)));
    // For a creator the tick box is not drawn in a published vote.
    EXPECT_TRUE(row->selectBtn->isHiddenView());
    goBack();

    // An unpublished vote reaching a voter: no "发布" for them.
    auto* v = open(fixtureVote("getmyvoteslistbyuserid.json", "m201"), true);
    EXPECT_FALSE(buttonShown(v));
    // Calls the button's action directly, so the test shows that the action refuses a voter by
    // itself and does not lean on the button being hidden.
    testsupport::sideDoor("the button is hidden here: no person can press it", [&] { v->DoneAction(); });
    settle();
    EXPECT_EQ(requestsTo("publishvote"), 0);
}

TEST_F(VoteDetailTest, AVoteNoticeOpensByIdAndTheThankYouReturnsToTheListWhenThereIsOne)
{
    showRoot(new ViewController());
    auto* list = new VotesListViewController();
    push(list);
    ASSERT_TRUE(waitFor("getvoteslistbyuserid"));
    settle();
    // Only the ids are given this time, so the screen has to ask for the vote before it can ask
    // for the options.
    auto* d = new MyVoteDetailViewController();
    d->voteId = "v101";
    d->usergroupid = "ug1";
    d->isCanvote = true;
    push(d);
    ASSERT_TRUE(waitFor("getvotesinfobyid"));
    EXPECT_EQ(form("getvotesinfobyid", "id"), "v101");
    EXPECT_EQ(form("getvotesinfobyid", "usergroupid"), "ug1");
    // The vote comes first and the options follow in a later reply, so both are awaited.
    ASSERT_TRUE(until([&] { return d->mVotesInfo && !d->votesrptlist.isEmpty(); }));
    settle();
    tapOption(d, 2);
    ASSERT_TRUE(TestDriver::tap(d->voteBtn));
    ASSERT_TRUE(until([&] { return topAs<VoteSucessViewController>() != nullptr; }));
    settle();
    auto* thanks = topAs<VoteSucessViewController>();
    EXPECT_EQ(thanks->backButton->currentTitle(), "返回投票首页");
    // Taken before the tap, so that waiting for one more request proves a fresh load of the list
    // and not an earlier one.
    const int asked = requestsTo("getvoteslistbyuserid");
    ASSERT_TRUE(TestDriver::tap(thanks->backButton));
    settle();
    EXPECT_EQ(top(), list);
    ASSERT_TRUE(waitFor("getvoteslistbyuserid", asked + 1));
}

TEST_F(VoteDetailTest, APictureTapOpensTheBrowserOnThatPicture)
{
    auto* d = openVoter("v101");
    ASSERT_TRUE(until([&] { return d->pictureGrid() != nullptr; }));
    CollectionViewCell* third = d->pictureGrid()->cellForItem(IndexPath::forRow(2, 0));
    ASSERT_NE(third, nullptr);
    ASSERT_TRUE(TestDriver::scrollTo(third));
    ASSERT_TRUE(TestDriver::tap(third));
    settle();
    auto* browser = topAs<BrowserPictureViewController>();
    ASSERT_NE(browser, nullptr);
    // The grid item's index carries over to the browser, counted from 0: the third picture is 2.
    EXPECT_EQ(browser->index, 2);
    ASSERT_EQ(browser->imageArray.size(), 4);
    // The browser's pictures can be of more than one kind; from this screen they come as strings,
    // not as loaded images.
    EXPECT_TRUE(std::holds_alternative<QString>(browser->imageArray[0]));
}

} // namespace

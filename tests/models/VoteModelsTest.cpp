/*
 * Checks how vote replies become model objects and how a vote draft becomes form text. JSON
 * literals go through the fromDict functions, and the tests look at which entries survive and
 * which fields stay null. The state tests fill a VotesInfo by hand and read its state against the
 * fixture's virtual clock, so the results do not depend on the real date. The draft tests fill a
 * VoteCreateInfo and compare the pipe-joined strings it produces.
 */
#include "Json.h"
#include "models/ReplyModels.h"
#include "platform/core/RunLoop.h"
#include "support/AppTest.h"

#include <gtest/gtest.h>

namespace {

class VoteModelsTest : public testsupport::AppTest {};

// The virtual clock starts at 2026-12-15 10:00:00 local time.
struct StateCase {
    const char* status;
    const char* start;
    const char* end;
    bool voted;
    int state;
    const char* title;
};

// The rows fix the order of precedence: unpublished wins over everything, then a start still
// ahead, then a passed deadline, and only then whether the user has voted. Both limits belong to
// the later state: a start equal to the clock is already open, and an end equal to it is already
// closed.
TEST_F(VoteModelsTest, StateFollowsPublicationStartDeadlineAndBallots) {
    // The last row has a start day after the clock and still comes out open, because a start that
    // does not parse holds nothing back. Its status shows that text other than "未发布" does not
    // block the vote.
    const StateCase cases[] = {
        {"未发布", "2026-12-01 00:00:00", "2026-12-31 00:00:00", true, 4, "发布"},
        {"已发布", "2026-12-15 10:00:01", "2026-12-31 00:00:00", true, 0, "未开始"},
        {"已发布", "2026-12-15 10:00:00", "2026-12-31 00:00:00", false, 3, "立即投票"},
        {"已发布", "2026-12-01 00:00:00", "2026-12-31 00:00:00", true, 1, "您已投过票"},
        {"已发布", "2026-12-01 00:00:00", "2026-12-15 10:00:00", false, 2, "投票已截止"},
        {"已发布", "2026-12-01 00:00:00", "2026-12-01 10:00:00", true, 2, "投票已截止"},
        {"other", "2026-12-20", "2026-12-31 00:00:00", false, 3, "立即投票"}, // a day alone never parses
    };
    for (const StateCase& c : cases) {
        VotesInfo vote;
        vote.status = QString::fromUtf8(c.status);
        vote.startdate = QString::fromUtf8(c.start);
        vote.enddate = QString::fromUtf8(c.end);
        // One default ballot is enough, since the state depends on the list having an entry and
        // not on what the entry holds.
        if (c.voted)
            vote.schoolList.append(VoteClassInfo());
        EXPECT_EQ(vote.currentVoteType(), c.state) << c.start << " " << c.end;
        EXPECT_EQ(vote.titleFromDate(), QString::fromUtf8(c.title)) << c.start << " " << c.end;
    }
}

// The state is worked out on each call: the same object goes from not started to open at 10:00:05
// and to closed at 10:00:10 with no field changed. The status is left unset here.
TEST_F(VoteModelsTest, StateMovesWithTheClock) {
    VotesInfo vote;
    vote.startdate = "2026-12-15 10:00:05";
    vote.enddate = "2026-12-15 10:00:10";
    EXPECT_EQ(vote.currentVoteType(), VoteStateNotStarted);
    advance(5);
    EXPECT_EQ(vote.currentVoteType(), VoteStateOpen);
    advance(5);
    EXPECT_EQ(vote.currentVoteType(), VoteStateClosed);
}

TEST_F(VoteModelsTest, DateParserIsStrict) {
    EXPECT_TRUE(VotesInfo::dateFromString("2015-06-01 08:30:00").isValid());
    EXPECT_EQ(VotesInfo::dateFromString("2015-06-01 08:30:00").time(), QTime(8, 30));
    EXPECT_FALSE(VotesInfo::dateFromString("2015-06-01").isValid());
    EXPECT_FALSE(VotesInfo::dateFromString(QString()).isValid());
}

TEST_F(VoteModelsTest, VoteRecordListsAndPictures) {
    // Of the four pictures in the first vote, the one with an empty filepath and the one with no
    // filepath are dropped, so p1 and p2 move up to indexes 0 and 1.
    const VotesList list = VotesList::fromDict(json(R"({"voteslist":[{"id":"v","uservoteslist":[{"itemid":"i"}],
        "votespicslist":[{"filepath":""},{"id":"nofile"},{"filepath":"p1"},{"filepath":"p2","id":"2"}]},{"id":"w"}]})"));
    ASSERT_EQ(list.votelist.size(), 2);
    const VotesInfo& v = list.votelist[0];
    EXPECT_EQ(v.schoolList.value(0).itemid, "i");
    ASSERT_EQ(v.votespicslist.size(), 2);
    EXPECT_EQ(v.votespicslist[0].filepath, "p1");
    // A missing id does not cost a picture its place; only the filepath decides that.
    EXPECT_TRUE(v.votespicslist[0].ID.isNull());
    EXPECT_EQ(v.votespicslist[1].ID, "2");
    EXPECT_TRUE(list.votelist[1].schoolList.isEmpty());

    const VotesRspInfo missing = VotesRspInfo::fromDict(json(R"({"code":"0"})"));
    EXPECT_TRUE(missing.voteInfo.ID.isNull());
    EXPECT_TRUE(missing.voteInfo.schoolList.isEmpty());
    EXPECT_EQ(VotesRspInfo::fromDict(json(R"({"votesinfo":{"id":"9"}})")).voteInfo.ID, "9");
}

TEST_F(VoteModelsTest, ResultsRecipientsAndUploads) {
    EXPECT_TRUE(VotesrptInfoList::fromDict(json(R"({"code":"0"})")).votesrptlist.isEmpty());
    const VotesrptInfoList rpt = VotesrptInfoList::fromDict(json(R"({"votesrptlist":[{"itemid":"1","percent":50}]})"));
    // The reply carries percent as a JSON number, and the model keeps it as text.
    EXPECT_EQ(rpt.votesrptlist.value(0).percent, "50");
    EXPECT_TRUE(rpt.votesrptlist.value(0).usercount.isNull());

    const VotesreceiverslistInfo rcv = VotesreceiverslistInfo::fromDict(json(R"({"votesreceiverslist":[{"id":"r","toValue":"t"}]})"));
    EXPECT_EQ(rcv.votelist.value(0).ID, "r");
    EXPECT_EQ(rcv.votelist.value(0).toValue, "t");

    const VotePictureList up = VotePictureList::fromDict(json(R"({"code":"0","picinfolist":[
        {"picurl":"u1","orgfilename":"o1","srvfilename":"s1"},{"picurl":"u2"},{"picurl":"u3"}]})"));
    ASSERT_EQ(up.pictureList.size(), 3);
    // The "0" belongs to the whole reply and is not copied down to its pictures. The image stays
    // null too, until matchPictures pairs the pictures with local images.
    EXPECT_TRUE(up.pictureList[0].code.isNull());
    EXPECT_TRUE(up.pictureList[0].image.isNull());
}

TEST_F(VoteModelsTest, UploadRepliesMatchOnlyAsManyPicturesAsBothSidesHave) {
    const VotePictureList up = VotePictureList::fromDict(json(R"({"picinfolist":[{"picurl":"u1"},{"picurl":"u2"},{"picurl":"u3"}]})"));
    QImage red(1, 1, QImage::Format_RGB32), blue(2, 2, QImage::Format_RGB32);
    // Pairing goes by position and stops at the shorter side: three replies with two images give
    // two, and below one reply with two images gives one. The different image sizes show which
    // image landed where.
    const auto fewer = up.matchPictures({red, blue});
    ASSERT_EQ(fewer.size(), 2);
    EXPECT_EQ(fewer[0].picurl, "u1");
    EXPECT_EQ(fewer[1].image.size(), QSize(2, 2));
    const auto more = VotePictureList::fromDict(json(R"({"picinfolist":[{"picurl":"u1"}]})")).matchPictures({red, blue});
    ASSERT_EQ(more.size(), 1);
    EXPECT_EQ(more[0].image.size(), QSize(1, 1));
}

TEST_F(VoteModelsTest, DraftDefaultsAndFormTexts) {
    VoteCreateInfo draft;
    EXPECT_EQ(draft.openflag, 1);
    EXPECT_EQ(draft.checkflag, 0);
    EXPECT_EQ(draft.anonymousflag, 0);
    EXPECT_EQ(draft.publishflag, 0);
    EXPECT_TRUE(draft.titles.isNull());
    EXPECT_TRUE(draft.itemvalueArray.isEmpty());

    draft.itemvalueArray = {"红", "黄", "蓝"};
    // The names are letters taken from the option's position, not from its text.
    EXPECT_EQ(draft.itemnames(), "A|B|C");
    EXPECT_EQ(draft.itemvalues(), "红|黄|蓝");
    EXPECT_EQ(draft.itemtypes(), "0|0|0");

    ClassListInfo one, two;
    one.classid = "11";
    two.classid = "12";
    // The member list may also hold a plain string, the picker's prompt entry. tovalue() leaves it
    // out, so only the two class ids are joined.
    draft.memberList = {one, two, QStringLiteral("选择发布对象")};
    EXPECT_EQ(draft.tovalue(), "11|12");

    EXPECT_EQ(VoteCreateInfo::defaultEndTime(), "2026-12-15 23:59:59");
}

TEST_F(VoteModelsTest, DraftPictureTextsStayAligned) {
    VoteCreateInfo draft;
    draft.joinPictureTexts();
    EXPECT_EQ(draft.votespicurls, "");
    // With no pictures the joined text must be empty but not null, which QString tells apart.
    EXPECT_FALSE(draft.votespicurls.isNull());
    EXPECT_EQ(draft.picordernos, "");

    auto pic = [](const char* url, const char* org, const char* srv) {
        VotePictureInfo p;
        p.picurl = QString::fromUtf8(url);
        p.orgfilename = QString::fromUtf8(org);
        p.srvfilename = QString::fromUtf8(srv);
        return p;
    };
    // The second picture lacks an original file name, so it is left out of all four lists and they
    // stay equal in length. The order numbers count the kept pictures, giving 10 and 20, not 10
    // and 30.
    draft.imageArray = {pic("u1", "o1", "s1"), pic("u2", "", "s2"), pic("u3", "o3", "s3")};
    draft.joinPictureTexts();
    EXPECT_EQ(draft.votespicurls, "u1|u3");
    EXPECT_EQ(draft.orgfilenames, "o1|o3");
    EXPECT_EQ(draft.srvfilenames, "s1|s3");
    EXPECT_EQ(draft.picordernos, "10|20");
}

} // namespace

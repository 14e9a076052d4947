/*
 * Checks the heights, fold state and name ranges that ClassCircleData works out for a post, then
 * how KFTextView measures and hit-tests such text. The two meet in the strings and ranges: a
 * comment becomes name, colon and text, likers become a comma-separated line, and NameRange
 * entries give start, length and name. The view turns a tap inside a range into a callback.
 * Expected heights rest on 18-pt lines and 13-pt characters, with 5 pt added per comment or likers
 * line block.
 */
#include "classcircle/ClassCircleData.h"
#include "classcircle/KFTextView.h"

#include "platform/core/RunLoop.h"
#include "platform/testing/TestDriver.h"
#include "support/ScreenTest.h"

#include <gtest/gtest.h>

using namespace classcircle;

namespace {

// Full-width characters are one em (13 pt) wide: 18 fit a 245-pt comment
// line whatever the fallback font, so line counts below are exact.
QString han(int n) { return QString(n, QChar(0x5B57)); }

// The id is the same unless one is passed, so lists that repeat a comment hold duplicates, and the
// tests expect each to be counted.
commentInfo comment(const QString& name, const QString& text, const QString& id = QStringLiteral("1"))
{
    commentInfo c;
    c.addgroupmembername = name;
    c.contents = text;
    c.Id = id;
    return c;
}

// Pictures are default entries, as the expected grid heights depend on their number alone. The
// text is always set, so a post without text has to be a plain BlogInfo.
BlogInfo postWith(int pictures, const QList<commentInfo>& comments, const QStringList& likers = {})
{
    BlogInfo post;
    post.contents = QStringLiteral("今天的升旗仪式");
    for (int i = 0; i < pictures; ++i)
        post.piclist.append(BlogPicInfo());
    post.commentlist = comments;
    for (const QString& name : likers) {
        PraiseInfo like;
        like.groupmembername = name;
        post.praiselist.append(like);
    }
    return post;
}

const QString kOneLine = QStringLiteral("好");
// The name takes 26 pt and 16 characters 208, which leaves 11 of the 245 pt for the colon and no
// room for a 17th character.
const QString kFiveLines = han(80); // 16 beside "张三:", then 18, 18, 18, 10

TEST(ClassCircleData, PictureSideAndGridFollowTheInset)
{
    ClassCircleData data;
    EXPECT_DOUBLE_EQ(data.orign_X, 55);
    EXPECT_DOUBLE_EQ(data.oneImageWidth(), 67);
    struct Case {
        int pictures;
        double height;
    };
    // Three pictures share a row, and a row takes the side plus 3: four pictures need 2 * (67 + 3)
    // = 140. The counts sit on both sides of each row end.
    for (const Case& c : {Case{0, 0}, Case{1, 70}, Case{3, 70}, Case{4, 140}, Case{6, 140}, Case{7, 210}, Case{9, 210}})
        EXPECT_DOUBLE_EQ(data.imageHeightWithInfo(postWith(c.pictures, {})), c.height) << c.pictures;
    data.orign_X = 80;
    // Both sides fit (311 - 2 * X) / 3: 201 / 3 = 67 at inset 55, 151 / 3 = 50.333 at 80. The
    // object is reused, so sizes must follow a changed inset.
    EXPECT_NEAR(data.oneImageWidth(), 50.333, 0.001);
    EXPECT_NEAR(data.imageHeightWithInfo(postWith(9, {})), 3 * (50.333 + 3), 0.01);
}

TEST(ClassCircleData, CommentBlocksFoldAbove69)
{
    struct Case {
        const char* what;
        QList<commentInfo> comments;
        double reply;
        bool canFold;
        double folded;
        // Comments whose string and ranges are ready after forPost; a folded block can stop early,
        // as with three of four.
        int preparedAfterLayout;
    };
    const commentInfo one = comment(QStringLiteral("张三"), kOneLine);
    const commentInfo five = comment(QStringLiteral("张三"), kFiveLines);
    // A comment takes 18 per line plus 5, and a total above 69 gains 20: four one-line comments
    // give 4 * 23 + 20 = 112. The folded heights agree with comments cut to three lines, a cap of
    // 69 on their sum, and 20 more: 54 + 5 + 20 = 79 for the long one alone, while 59 + 23 is
    // capped to 69 and gives 89.
    const QList<Case> cases = {
        {"none", {}, 0, false, 20, 0},
        {"three one-line", {one, one, one}, 69, false, 89, 3},
        {"four one-line", {one, one, one, one}, 112, true, 89, 3},
        {"one of five lines", {five}, 115, true, 79, 1},
        {"five lines then one", {five, one}, 138, true, 89, 2},
    };
    for (const Case& c : cases) {
        const ClassCircleData data = ClassCircleData::forPost(postWith(0, c.comments), 55);
        EXPECT_DOUBLE_EQ(data.replyHeight, c.reply) << c.what;
        EXPECT_EQ(data.isCanFold, c.canFold) << c.what;
        EXPECT_EQ(data.isFold, c.canFold) << c.what;
        EXPECT_DOUBLE_EQ(data.foldheight, c.folded) << c.what;
        EXPECT_EQ(data.replayStringAry.size(), c.preparedAfterLayout) << c.what;
        EXPECT_EQ(data.attributedReplayData.size(), c.preparedAfterLayout) << c.what;
    }
    // The limit itself does not fold: three one-line comments come to exactly 3 * 23 = 69.
    EXPECT_FALSE(ClassCircleData::isNeedFold(69));
    EXPECT_TRUE(ClassCircleData::isNeedFold(69.5));

    // Unfolding prepares every comment again.
    ClassCircleData data = ClassCircleData::forPost(postWith(0, {one, one, one, one}), 55);
    // forPost left three entries, so the size of 4 also shows that the lists are replaced;
    // appending would give 7.
    data.calculateReplyHeight(postWith(0, {one, one, one, one}));
    EXPECT_EQ(data.replayStringAry.size(), 4);
    EXPECT_EQ(data.replayStringAry[0], QStringLiteral("张三:好"));
    EXPECT_EQ(data.attributedReplayData[0], (QList<NameRange>{{0, 2, QStringLiteral("张三")}}));
}

TEST(ClassCircleData, AMissingNameOrTextLeavesItsPlaceEmpty)
{
    const QString name = QStringLiteral("addgroupmembername"), text = QStringLiteral("contents");
    // The keys are left out of the map altogether, unlike the empty string in the next test. The
    // colon stays even when both are gone.
    const struct {
        QVariantMap reply;
        QString line;
    } cases[] = {
        {{{text, QStringLiteral("好")}}, QStringLiteral(":好")},
        {{{name, QStringLiteral("张三")}}, QStringLiteral("张三:")},
        {{}, QStringLiteral(":")},
    };
    for (const auto& c : cases) {
        ClassCircleData data;
        data.calculateReplyHeight(postWith(0, {commentInfo::fromDict(c.reply)}));
        ASSERT_EQ(data.replayStringAry.size(), 1);
        EXPECT_EQ(data.replayStringAry[0], c.line);
    }
}

TEST(ClassCircleData, EmptyNamesAndLikers)
{
    ClassCircleData data;
    data.calculateReplyHeight(postWith(0, {comment(QString(""), kOneLine)}));
    EXPECT_EQ(data.replayStringAry[0], QStringLiteral(":好"));
    // An empty name keeps its entry, with length 0, so ranges still match comments by index.
    EXPECT_EQ(data.attributedReplayData[0], (QList<NameRange>{{0, 0, QString("")}}));

    EXPECT_DOUBLE_EQ(data.alculateFavourHeight(postWith(0, {}, {QStringLiteral("王五"), QStringLiteral("欧阳小明")})), 23);
    EXPECT_EQ(data.favmatchString, QStringLiteral("王五,欧阳小明"));
    // The comma is at index 2, so the second name starts at 3.
    EXPECT_EQ(data.attributedFavData, (QList<NameRange>{{0, 2, QStringLiteral("王五")}, {3, 4, QStringLiteral("欧阳小明")}}));
    // No likes: 0, and what an earlier run left stays.
    EXPECT_DOUBLE_EQ(data.alculateFavourHeight(postWith(0, {})), 0);
    // Callers have to go by the returned 0, since the string still holds the earlier likers.
    EXPECT_EQ(data.favmatchString, QStringLiteral("王五,欧阳小明"));
    // Likers wrap at W - X - 40: 20 names of 2 characters and 19 commas need 3 lines at 225.
    QStringList many;
    for (int i = 0; i < 20; ++i)
        many.append(QStringLiteral("王五"));
    // 40 characters make 520 pt, more than two lines of 225 can hold.
    EXPECT_DOUBLE_EQ(data.alculateFavourHeight(postWith(0, {}, many)), 3 * 18 + 5);

    // The post text: its height at W - X - 20 plus 4.
    EXPECT_GT(data.contentHeightWithInfo(postWith(0, {})), 4);
    BlogInfo empty;
    EXPECT_DOUBLE_EQ(data.contentHeightWithInfo(empty), 4);
}

class KFTextViewTest : public testsupport::BlankScreenTest {};

TEST_F(KFTextViewTest, MeasuresEighteenPointLinesAndFoldsToThree)
{
    struct Case {
        QString text;
        bool fold;
        double height;
    };
    // With the name, 20 characters wrap to two lines, 36 pt, so folding changes nothing; five
    // lines drop from 90 to 54.
    for (const Case& c : {Case{QStringLiteral("张三:") + han(20), false, 36}, Case{QStringLiteral("张三:") + han(20), true, 36},
                          Case{QStringLiteral("张三:") + kFiveLines, false, 90},
                          Case{QStringLiteral("张三:") + kFiveLines, true, 54}, Case{QString(), false, 0}}) {
        // The frame has height 0, so the result must come from the text and the width.
        KFTextView view(ui::Rect(55, 0, 245, 0));
        view.textString = c.text;
        view.isFold = c.fold;
        EXPECT_DOUBLE_EQ(view.getTextHeight(), c.height) << c.text.size();
        EXPECT_DOUBLE_EQ(KFTextView::measure(c.text, 245, c.fold), c.height);
    }
}

TEST_F(KFTextViewTest, TapsOnNamesReportAndHighlightForAFewTenthsOfASecond)
{
    auto* view = new KFTextView(ui::Rect(0, 80, 245, 36), root);
    // Row and index differ, so a callback that swapped them would fail.
    view->rowIndex = 4;
    view->commentIndex = 2;
    view->textString = QStringLiteral("张三:") + han(20);
    view->attributedData = {{0, 2, QStringLiteral("张三")}};
    view->getTextHeight();
    view->show();
    QList<std::pair<int, int>> names, others;
    view->memberNameClickCallBack = [&](int row, int index) { names.append({row, index}); };
    view->commentInfoClickCallBack = [&](int row, int index) { others.append({row, index}); };

    // This point is on the first line, inside the name's 0 to 26 pt.
    ui::TestDriver::tapAt(ui::TestDriver::screenFrame(view).topLeft() + ui::Point(8, 8));
    ASSERT_EQ(names.size(), 1);
    EXPECT_EQ(names[0], std::make_pair(4, 2));
    ASSERT_EQ(view->selectionsViews().size(), 1);
    EXPECT_DOUBLE_EQ(view->selectionsViews()[0]->cornerRadius(), 4);
    EXPECT_NEAR(view->selectionsViews()[0]->width(), 26, 0.5);
    // The two steps bracket 0.3 seconds: the highlight is there at 0.29 and gone by 0.31.
    advance(0.29);
    EXPECT_EQ(view->selectionsViews().size(), 1);
    advance(0.02);
    drain();
    EXPECT_TRUE(view->selectionsViews().isEmpty());

    // The left half of the colon after the name counts as the name; its right
    // half, the text, the gap between lines and right of the last line do not.
    const ui::TextLayout& layout = view->textLayout();
    // The colon is index 2, just past the name's range. A tap at 0.3 of its width is nearer the
    // name's end, one at 0.8 nearer the text.
    const double colon = layout.xForIndex(0, 2);
    const double colonEnd = layout.xForIndex(0, 3);
    ui::TestDriver::tapAt(ui::TestDriver::screenFrame(view).topLeft() + ui::Point(colon + (colonEnd - colon) * 0.3, 8));
    EXPECT_EQ(names.size(), 2);
    ui::TestDriver::tapAt(ui::TestDriver::screenFrame(view).topLeft() + ui::Point(colon + (colonEnd - colon) * 0.8, 8));
    ui::TestDriver::tapAt(ui::TestDriver::screenFrame(view).topLeft() + ui::Point(100, 8));
    ui::TestDriver::tapAt(ui::TestDriver::screenFrame(view).topLeft() + ui::Point(20, 17));
    // The second line holds four characters, about 52 pt, so 10 pt past its end is still inside
    // the view.
    ui::TestDriver::tapAt(ui::TestDriver::screenFrame(view).topLeft() + ui::Point(layout.lines()[1].width + 10, 26));
    EXPECT_EQ(names.size(), 2);
    EXPECT_EQ(others.size(), 4);
    EXPECT_EQ(others[0], std::make_pair(4, 2));
}

TEST_F(KFTextViewTest, LikersLineReportsTheTappedLiker)
{
    ClassCircleData data;
    data.alculateFavourHeight(postWith(0, {}, {QStringLiteral("王五"), QStringLiteral("欧阳小明")}));
    auto* view = new KFTextView(ui::Rect(75, 80, 225, 23), root);
    view->rowIndex = 7;
    // In this mode the second number reported is the liker's place in attributedData; commentIndex
    // is not set here.
    view->isFavView = true;
    view->textString = data.favmatchString;
    view->attributedData = data.attributedFavData;
    view->getTextHeight();
    view->show();
    QList<std::pair<int, int>> names;
    view->memberNameClickCallBack = [&](int row, int index) { names.append({row, index}); };
    // Index 4 is the second character of the second name, so 2 pt further is still inside that
    // name.
    const double second = view->textLayout().xForIndex(0, 4);
    ui::TestDriver::tapAt(ui::TestDriver::screenFrame(view).topLeft() + ui::Point(second + 2, 8));
    ASSERT_EQ(names.size(), 1);
    EXPECT_EQ(names[0], std::make_pair(7, 1));
    // Beside the names, with no callback for that: nothing.
    ui::TestDriver::tapAt(ui::TestDriver::screenFrame(view).topLeft() + ui::Point(200, 8));
    // Six wide characters and a comma take less than 100 pt, so x = 200 is past the last name.
    EXPECT_EQ(names.size(), 1);
    // Through the screen: a finger on the first name.
    ui::TestDriver::tapAt(ui::TestDriver::screenFrame(view).topLeft() + ui::Point(6, 8));
    ASSERT_EQ(names.size(), 2);
    EXPECT_EQ(names[1], std::make_pair(7, 0));
}

} // namespace

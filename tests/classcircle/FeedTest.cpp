#include "ClassCircleTest.h"
#include "LongFeed.h"

#include "support/HeldMemory.h"
#include "support/SideDoor.h"

#include "classcircle/ClassCircleListViewController.h"
#include "classcircle/ClassCircleViews.h"
#include "classcircle/KFTextView.h"
#include "classcircle/PersonCircleViewController.h"
#include "classcircle/PostCell.h"
#include "platform/ui/core/Keyboard.h"
#include "models/reply/DirectoryModels.h"
#include "models/session/LoginCache.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/controls/Button.h"
#include "platform/ui/controls/Label.h"
#include "platform/ui/navigation/NavigationController.h"
#include "platform/ui/media/PictureBrowser.h"
#include "platform/ui/lists/RefreshControl.h"
#include "platform/ui/lists/TableView.h"
#include "platform/ui/text/TextView.h"

#include <QJsonArray>
#include <QJsonObject>

using namespace classcircle;

namespace classcircletest {
namespace {

class FeedTest : public ClassCircleTest {
protected:
    ClassCircleListViewController* openFeed(unsigned mode = ClassCircleModeFeed)
    {
        auto* screen = new ClassCircleListViewController;
        screen->circleType = mode;
        open(screen);
        const QString path = mode == ClassCircleModeFeed     ? QStringLiteral("getblogslist")
                             : mode == ClassCircleModeManage ? QStringLiteral("getmanageblogslist")
                                                             : QStringLiteral("getmyfavourateblogs");
        EXPECT_TRUE(untilRequests(path));
        EXPECT_TRUE(untilRequests(QStringLiteral("checkmanager")));
        return screen;
    }
    //! Every picture and avatar of the posts on screen has come (no spinner left), so a screenshot shows them.
    bool picturesShown(ClassCircleListViewController* screen)
    {
        return until(
            [&] {
                for (ui::TableViewCell* row : screen->tableView()->visibleCells())
                    if (auto* cell = qobject_cast<ClassCircleListCell*>(row)) {
                        if (!cell->headImage->isHiddenView() && cell->headImage->image().isNull())
                            return false;
                        for (ClassCircleImageCell* picture : cell->pictureCells())
                            if (!picture->isHiddenView() && picture->mImageView->image().isNull())
                                return false;
                    }
                return true;
            },
            10000);
    }
    //! The cell of post `row`, its row brought on screen first.
    static ClassCircleListCell* postCell(ClassCircleListViewController* list, int row)
    {
        ui::TableView* table = list->tableView();
        const ui::IndexPath ip = ui::IndexPath::forRow(row, 0);
        const ui::Point middle = ui::TestDriver::screenFrame(table).center();
        // Wheeled down (or back up) until the row has a cell, then into sight.
        const bool up = table->indexPathsForVisibleRows().value(0).row > row;
        for (int turn = 0; turn < 80 && !table->cellForRow(ip); ++turn)
            ui::TestDriver::scrollWheel(middle, up ? 1 : -1);
        auto* cell = qobject_cast<ClassCircleListCell*>(table->cellForRow(ip));
        if (cell)
            ui::TestDriver::scrollTo(cell);
        ui::TestDriver::settle(0.1);
        return cell;
    }
    //! Wheels the list back to its top.
    static void wheelToTop(ClassCircleListViewController* list)
    {
        ui::TestDriver::scrollWheel(ui::TestDriver::screenFrame(list->tableView()).center(), 200);
        ui::TestDriver::settle(0.1);
    }
    //! Taps "返回" on the title bar the top screen draws (the navigation bar is hidden).
    void goBack()
    {
        ASSERT_TRUE(ui::TestDriver::tapText(QStringLiteral("返回"), top()->view()));
        ui::TestDriver::settle();
    }
    //! Taps the drawn character `index` of comment `comment` under post `row`
    //! (-1: its last, beside the names), scrolled into sight; false when the
    //! line is not drawn.
    static bool tapComment(ClassCircleListViewController* list, int row, int comment, int index)
    {
        ClassCircleListCell* cell = postCell(list, row);
        auto* line = cell ? ui::TestDriver::find<KFTextView>(cell, [comment](KFTextView* v) {
            return !v->isFavView && v->commentIndex == comment;
        })
                          : nullptr;
        if (!line || !ui::TestDriver::scrollTo(line))
            return false;
        const QList<ui::Rect> glyph =
            line->getSelectedCGRectWithClickRange(index < 0 ? int(line->textString.size()) - 1 : index, 1);
        if (glyph.isEmpty())
            return false;
        ui::TestDriver::tapAt(ui::TestDriver::screenFrame(line).topLeft() + glyph.first().center());
        return true;
    }
    //! Taps the fold button of post `row` as drawn (展开 or 收起).
    static bool tapFold(ClassCircleListViewController* list, int row)
    {
        ClassCircleListCell* cell = postCell(list, row);
        const bool tapped = cell && ui::TestDriver::scrollTo(cell->foldBtn) && ui::TestDriver::tap(cell->foldBtn);
        ui::TestDriver::settle(0.5);
        return tapped;
    }
    static int postIndex(ClassCircleListViewController* screen, const QString& blogid)
    {
        for (int i = 0; i < screen->mDataArray.size(); ++i)
            if (screen->mDataArray[i]->blogid == blogid)
                return i;
        return -1;
    }
    //! Taps the control `pick` names in post `blogid`'s cell, wheeled on screen first.
    static bool tapInPost(ClassCircleListViewController* list, const QString& blogid,
                          const std::function<ui::View*(ClassCircleListCell*)>& pick)
    {
        const int row = postIndex(list, blogid);
        ClassCircleListCell* cell = row >= 0 ? postCell(list, row) : nullptr;
        ui::View* control = cell ? pick(cell) : nullptr;
        return control && ui::TestDriver::scrollTo(control) && ui::TestDriver::tap(control);
    }
    static ui::View* likeButton(ClassCircleListCell* cell) { return cell->goodBtn; }
    static ui::View* favouriteButton(ClassCircleListCell* cell) { return cell->favBtn; }
    static ui::View* commentButton(ClassCircleListCell* cell) { return cell->replayBtn; }
    static ui::View* deleteButton(ClassCircleListCell* cell) { return cell->mDeleteBtn; }
    static ui::View* authorName(ClassCircleListCell* cell) { return cell->nameLab; }
    //! Opens post `blogid`'s more sheet by its drawn button and taps `item` in it.
    static bool chooseFromMore(ClassCircleListViewController* list, const QString& blogid, const QString& item)
    {
        if (!tapInPost(list, blogid, [](ClassCircleListCell* cell) { return cell->showDetailBtn; }))
            return false;
        ui::TestDriver::settle(0.5);
        ClassCircleListCell* cell = postCell(list, postIndex(list, blogid));
        return cell && cell->actionView() && ui::TestDriver::tapText(item, cell->actionView());
    }
    //! Opens the comment bar of post `blogid` by its drawn comment button.
    static LQReplyInputView* openCommentBar(ClassCircleListViewController* list, const QString& blogid)
    {
        if (!tapInPost(list, blogid, commentButton))
            return nullptr;
        ui::TestDriver::settle();
        return list->replyView();
    }
};

TEST_F(FeedTest, PagesTenAtATimeWithTheLastPostAsAnchor)
{
    ClassCircleListViewController* feed = openFeed();
    ASSERT_EQ(feed->mDataArray.size(), 10);
    EXPECT_EQ(feed->mCellDataArray.size(), 10);
    auto first = lastTo(QStringLiteral("getblogslist"));
    EXPECT_EQ(first.formValue("id"), "");
    EXPECT_EQ(first.formValue("classids"), "");
    EXPECT_EQ(first.formValue("dtype"), "DOWN");
    EXPECT_EQ(first.formValue("size"), "10");
    EXPECT_EQ(first.formValue("userid"), "2001");
    ASSERT_NE(feed->refreshFooter(), nullptr);
    EXPECT_EQ(feed->tableView()->tableFooterView()->height(), 0);
    EXPECT_EQ(feed->titleLabel()->text(), "班级圈");

    // Wheeled on past the last post, the list asks for the next page.
    ASSERT_TRUE(ui::TestDriver::scrollTo(feed->refreshFooter()));
    ASSERT_TRUE(untilRequests(QStringLiteral("getblogslist"), 2));
    EXPECT_EQ(lastValue(QStringLiteral("getblogslist"), "id"), "109");
    EXPECT_EQ(feed->mDataArray.size(), 13);
    EXPECT_EQ(feed->refreshFooter(), nullptr);
    auto* footer = qobject_cast<ui::Label*>(feed->tableView()->tableFooterView());
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(footer->text(), "暂无更多消息");

    // A pull-down replaces the list with the first page and its layout anew.
    ASSERT_TRUE(ui::TestDriver::pullToRefresh(feed->tableView()));
    ASSERT_TRUE(untilRequests(QStringLiteral("getblogslist"), 3));
    EXPECT_EQ(feed->mDataArray.size(), 10);
    EXPECT_EQ(feed->mCellDataArray.size(), 10);

    // Row heights come from the stored fields only.
    const ClassCircleData& d = feed->mCellDataArray[0];
    EXPECT_DOUBLE_EQ(feed->tableView()->rectForRow(ui::IndexPath{0, 0}).height(),
                     44 + d.contentHeight + d.imageHeight + 30 + d.favHeight + (d.isFold ? d.foldheight : d.replyHeight) + 5);
    EXPECT_TRUE(d.isCanFold && d.isFold);
    ui::TestDriver::settle();
    auto* cell = qobject_cast<ClassCircleListCell*>(feed->tableView()->cellForRow({0, 0}));
    ASSERT_NE(cell, nullptr);
    ASSERT_TRUE(until([&] { return !cell->pictureCells().last()->mImageView->image().isNull(); }, 10000))
        << "the feed's last picture never loaded";
    screenshot("classcircle-feed");
}

TEST_F(FeedTest, AnEmptyFirstPageShowsThePlaceholder)
{
    server().setReply(QStringLiteral("getblogslist"), QJsonObject{{"code", "0"}, {"msg", ""}, {"bloglist", QJsonArray{}}});
    ClassCircleListViewController* feed = openFeed();
    EXPECT_TRUE(feed->mDataArray.isEmpty());
    EXPECT_EQ(feed->placeholderText(), "暂无更多消息");
    EXPECT_EQ(feed->tableView()->tableFooterView()->height(), 0);
    EXPECT_EQ(feed->refreshFooter(), nullptr);
}

TEST_F(FeedTest, MenuOffersManagementToManagersAndFiltersByClass)
{
    ClassCircleListViewController* feed = openFeed();
    EXPECT_EQ(feed->manageflag.toString(), "1");
    ASSERT_TRUE(ui::TestDriver::tap(feed->moreButton()));
    ASSERT_NE(feed->menu(), nullptr);
    QList<int> tags;
    QStringList titles;
    for (ui::Button* item : feed->menu()->items()) {
        tags.append(item->tag());
        titles.append(item->titleLabel()->text());
    }
    EXPECT_EQ(tags, (QList<int>{3, 4, 6, 5}));
    EXPECT_EQ(titles, (QStringList{" 我的动态", " 筛选班级", " 我的收藏", " 动态管理"}));
    EXPECT_DOUBLE_EQ(feed->menu()->menu()->height(), 117);
    EXPECT_DOUBLE_EQ(feed->menu()->menu()->frame().right(), 310);
    ASSERT_TRUE(picturesShown(feed));
    ui::TestDriver::settle();
    screenshot("classcircle-menu");
    ASSERT_TRUE(ui::TestDriver::tap(feed->menu()->items()[2]));
    ui::TestDriver::settle();
    auto* favourites = qobject_cast<ClassCircleListViewController*>(top());
    ASSERT_NE(favourites, nullptr);
    EXPECT_EQ(favourites->circleType, unsigned(ClassCircleModeFavourite));
    goBack();

    // The filter: the chooser gets the cached roles, the choice the next request.
    QString roles;
    std::function<void(const QList<ClassListInfo>&)> chosen;
    ClassCircleListViewController::classChooserMaker() = [&](const QString& roleIds, auto callback) {
        roles = roleIds;
        chosen = callback;
        return new ui::ViewController;
    };
    ASSERT_TRUE(ui::TestDriver::tap(feed->moreButton()));
    ASSERT_TRUE(ui::TestDriver::tap(feed->menu()->items()[1])); // " 筛选班级"
    ui::TestDriver::settle();
    EXPECT_EQ(roles, "TEACHER_NoManager,TEACHER,PARENT");
    ClassListInfo a, b;
    a.classid = "12";
    a.selected = true;
    b.classid = "15";
    b.selected = true;
    testsupport::sideDoor("the chooser here is the test's stand-in: it answers by the list's callback and leaves",
                          [&] {
                              chosen({a, b});
                              nav_->popViewController(false);
                          });
    ui::TestDriver::settle();
    ASSERT_TRUE(untilRequests(QStringLiteral("getblogslist"), 2));
    EXPECT_EQ(lastValue(QStringLiteral("getblogslist"), "classids"), "12|15");
    ClassCircleListViewController::classChooserMaker() = {};

    // Without the manager flag there is no management item.
    server().setReply(QStringLiteral("checkmanager"), QJsonObject{{"code", 1}, {"manageflag", "1"}});
    ClassCircleListViewController* other = openFeed();
    ASSERT_TRUE(ui::TestDriver::tap(other->moreButton()));
    EXPECT_EQ(other->menu()->items().size(), 3);
    EXPECT_DOUBLE_EQ(other->menu()->menu()->height(), 90);
}

TEST_F(FeedTest, LikesFavouritesAndDeletesFollowTheReply)
{
    ClassCircleListViewController* feed = openFeed();
    // Post 102 (by 张老师) has no likers yet.
    const int row = postIndex(feed, "102");
    BlogInfoPtr post = feed->mDataArray[row];
    ASSERT_EQ(post->praiselist.size(), 0);
    const double before = feed->mCellDataArray[row].favHeight;
    ASSERT_TRUE(tapInPost(feed, "102", likeButton));
    ASSERT_TRUE(untilRequests(QStringLiteral("setblogspraise")));
    EXPECT_EQ(lastValue(QStringLiteral("setblogspraise"), "blogsid"), "102");
    ASSERT_EQ(post->praiselist.size(), 1);
    EXPECT_EQ(post->praiselist.last().groupmembername, "李老师");
    EXPECT_EQ(post->praiselist.last().userid, "2001");
    EXPECT_EQ(post->prisecount, "1");
    EXPECT_EQ(post->isexistpraise, "1");
    EXPECT_DOUBLE_EQ(before, 0);
    EXPECT_DOUBLE_EQ(feed->mCellDataArray[row].favHeight, 23);
    EXPECT_NE(postCell(feed, row)->likersView(), nullptr) << "the cell draws its new liker";
    // Liked again while already a liker: count up, no second entry.
    ui::TestDriver::settle(0.5); // the first tap's hold
    ASSERT_TRUE(tapInPost(feed, "102", likeButton));
    ASSERT_TRUE(untilRequests(QStringLiteral("setblogspraise"), 2));
    EXPECT_EQ(post->praiselist.size(), 1);
    EXPECT_EQ(post->prisecount, "2");
    // Unliked at count 0: stays 0, the own entry goes.
    server().setReply(QStringLiteral("setblogspraise"), QJsonObject{{"code", 0}, {"praiseflag", 0}});
    post->prisecount = "0";
    ui::TestDriver::settle(0.5);
    ASSERT_TRUE(tapInPost(feed, "102", likeButton));
    ASSERT_TRUE(untilRequests(QStringLiteral("setblogspraise"), 3));
    EXPECT_EQ(post->prisecount, "0");
    EXPECT_EQ(post->praiselist.size(), 0);
    EXPECT_DOUBLE_EQ(feed->mCellDataArray[row].favHeight, 0);

    // A favourite already taken sends nothing.
    BlogInfoPtr fav = feed->mDataArray[postIndex(feed, "101")];
    ASSERT_EQ(fav->isexistfavourate, "1");
    ASSERT_TRUE(tapInPost(feed, "101", favouriteButton));
    EXPECT_EQ(overlayText(), "您已收藏过该条动态");
    EXPECT_EQ(requestsTo(QStringLiteral("setblogsfavorite")), 0);
    BlogInfoPtr plain = feed->mDataArray[postIndex(feed, "102")];
    ASSERT_TRUE(tapInPost(feed, "102", favouriteButton));
    ASSERT_TRUE(untilRequests(QStringLiteral("setblogsfavorite")));
    EXPECT_EQ(overlayText(), "收藏成功");
    EXPECT_EQ(plain->favcount, "3");
    EXPECT_EQ(postCell(feed, postIndex(feed, "102"))->favNumlab->text(), "3");
    // "favoriteflag" 0 on a count of 0: stays 0, no message.
    server().setReply(QStringLiteral("setblogsfavorite"), QJsonObject{{"code", "0"}, {"favoriteflag", 0}});
    BlogInfoPtr zero = feed->mDataArray[postIndex(feed, "100")];
    zero->favcount = "0";
    ASSERT_TRUE(tapInPost(feed, "100", favouriteButton));
    ASSERT_TRUE(untilRequests(QStringLiteral("setblogsfavorite"), 2));
    EXPECT_EQ(zero->favcount, "0");

    // A refused delete keeps the post and says why; an accepted one removes it.
    server().setReply(QStringLiteral("delblog"), QJsonObject{{"code", "S1"}, {"msg", "请升级"}});
    ASSERT_TRUE(tapInPost(feed, "100", deleteButton));
    ASSERT_TRUE(untilRequests(QStringLiteral("delblog")));
    EXPECT_EQ(lastValue(QStringLiteral("delblog"), "ids"), "100");
    EXPECT_NE(overlayText(), "删除成功");
    EXPECT_EQ(feed->mDataArray.size(), 10);
    server().setReply(QStringLiteral("delblog"), QJsonObject{{"code", 0}});
    ui::TestDriver::settle(0.5); // the first tap's hold
    ASSERT_TRUE(tapInPost(feed, "100", deleteButton));
    ASSERT_TRUE(untilRequests(QStringLiteral("delblog"), 2));
    EXPECT_EQ(overlayText(), "删除成功");
    EXPECT_EQ(feed->mDataArray.size(), 9);
    EXPECT_EQ(feed->mCellDataArray.size(), 9);
    EXPECT_EQ(postIndex(feed, "100"), -1);

    // Report from the more sheet, and a transport failure.
    ASSERT_TRUE(chooseFromMore(feed, "102", QStringLiteral("举报")));
    ASSERT_TRUE(untilRequests(QStringLiteral("reportblogs")));
    EXPECT_EQ(overlayText(), "操作成功");
    server().setReply(QStringLiteral("reportblogs"),
                      QJsonObject{{"loopback", QJsonObject{{"status", 500}, {"rawBody", "down"}}}});
    ASSERT_TRUE(chooseFromMore(feed, "102", QStringLiteral("举报")));
    ASSERT_TRUE(untilRequests(QStringLiteral("reportblogs"), 2));
    EXPECT_EQ(overlayText(), "网络接口异常");

    // The author's name opens the author's circle.
    ASSERT_TRUE(tapInPost(feed, "102", authorName));
    ui::TestDriver::settle();
    auto* person = qobject_cast<PersonCircleViewController*>(top());
    ASSERT_NE(person, nullptr);
    EXPECT_EQ(person->toUserId, plain->userid);
    EXPECT_EQ(person->toUserName, plain->groupmembername);
}

TEST_F(FeedTest, CommentBarSendsToItsPostAndRefusesEmoji)
{
    ClassCircleListViewController* feed = openFeed();
    const int row = postIndex(feed, "102");
    BlogInfoPtr post = feed->mDataArray[row];
    // The post's comment button, as drawn: the bar opens with the keyboard under it.
    // Dragged up until the post's tool bar is on screen, as a person scrolls to it.
    const auto commentButton = [&]() -> ui::Button* {
        auto* cell = qobject_cast<ClassCircleListCell*>(feed->tableView()->cellForRow({0, row}));
        return cell && ui::TestDriver::isOnScreen(cell->replayBtn)
                       && ui::TestDriver::screenFrame(cell->replayBtn).bottom() < 560
                   ? cell->replayBtn
                   : nullptr;
    };
    for (int i = 0; i < 8 && !commentButton(); ++i) {
        ui::TestDriver::drag(ui::Point(160, 400), ui::Point(160, 250));
        ui::TestDriver::settle();
    }
    ASSERT_NE(commentButton(), nullptr);
    ASSERT_TRUE(ui::TestDriver::tap(commentButton()));
    LQReplyInputView* bar = feed->replyView();
    ASSERT_NE(bar, nullptr);
    ui::TestDriver::settle();
    EXPECT_TRUE(bar->textView()->isFirstResponder());
    EXPECT_NEAR(ui::TestDriver::screenFrame(bar).bottom(), ui::Keyboard::frame().top(), 1) << "the bar sits on the keyboard";
    // The dimming layer covers the whole screen.
    EXPECT_EQ(bar->tapView()->frame(), feed->view()->bounds());
    // No finger reaches a comment button under the dimming layer: a second open is asked in code.
    testsupport::sideDoor("no finger reaches a comment button under the dimming layer",
                          [&] { feed->classCircleType(ClassCircleActionComment, post); });
    EXPECT_EQ(feed->replyView(), bar);
    ui::TestDriver::settle();
    EXPECT_DOUBLE_EQ(bar->height(), 44);
    ASSERT_TRUE(picturesShown(feed));
    ui::TestDriver::settle();
    screenshot("classcircle-comment-bar");

    // Empty text: nothing.
    ASSERT_TRUE(ui::TestDriver::tap(bar->sendButton()));
    EXPECT_EQ(feed->replyView(), bar);
    ASSERT_TRUE(ui::TestDriver::type(bar->textView(), QStringLiteral("谢谢")));
    ui::TestDriver::settle(0.5); // the first tap's hold
    ASSERT_TRUE(ui::TestDriver::tap(bar->sendButton()));
    ASSERT_TRUE(untilRequests(QStringLiteral("addblogscomments")));
    EXPECT_EQ(lastValue(QStringLiteral("addblogscomments"), "blogsid"), "102");
    EXPECT_EQ(lastValue(QStringLiteral("addblogscomments"), "contents"), "谢谢");
    EXPECT_EQ(feed->replyView(), nullptr);
    ASSERT_EQ(post->commentlist.size(), 1);
    EXPECT_EQ(post->commentlist.last().contents, "谢谢大家");
    EXPECT_GT(feed->mCellDataArray[row].replyHeight, 0);

    // An emoji is refused before anything is sent.
    bar = openCommentBar(feed, "102");
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(ui::TestDriver::type(bar->textView(), QStringLiteral("好😀")));
    ASSERT_TRUE(ui::TestDriver::tap(bar->sendButton()));
    EXPECT_EQ(overlayText(), "不支持输入表情符号");
    EXPECT_EQ(requestsTo(QStringLiteral("addblogscomments")), 1);

    // A bar whose post left the list with a reload sends nothing: the bar is
    // opened while a slow pull-down is on its way, and sent once it has come.
    server().setFixture(QStringLiteral("getblogslist"),
                        QJsonObject{{"loopback", QJsonObject{{"delayMs", 3000},
                                                             {"body", QJsonObject{{"code", "0"}, {"bloglist", QJsonArray{}}}}}}});
    ASSERT_TRUE(ui::TestDriver::pullToRefresh(feed->tableView()));
    bar = openCommentBar(feed, feed->mDataArray[0]->blogid);
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(ui::TestDriver::type(bar->textView(), QStringLiteral("迟到的评论")));
    ASSERT_TRUE(untilRequests(QStringLiteral("getblogslist"), 2));
    ASSERT_TRUE(feed->mDataArray.isEmpty());
    ASSERT_TRUE(ui::TestDriver::tap(bar->sendButton()));
    ui::TestDriver::settle();
    EXPECT_EQ(requestsTo(QStringLiteral("addblogscomments")), 1);
}

TEST_F(FeedTest, TwoQuickReturnsSendOneComment)
{
    ClassCircleListViewController* feed = openFeed();
    BlogInfoPtr post = feed->mDataArray[postIndex(feed, "102")];
    LQReplyInputView* bar = openCommentBar(feed, "102");
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(ui::TestDriver::type(bar->textView(), QStringLiteral("谢谢")));
    // Return sends (a tenth of a second later); the second comes before the bar has gone.
    ui::TestDriver::type(bar->textView(), QStringLiteral("\n"));
    ui::TestDriver::type(bar->textView(), QStringLiteral("\n"));
    advance(0.2);
    ASSERT_TRUE(untilRequests(QStringLiteral("addblogscomments")));
    ui::TestDriver::settle();
    EXPECT_EQ(requestsTo(QStringLiteral("addblogscomments")), 1);
    EXPECT_EQ(post->commentlist.size(), 1);
    EXPECT_EQ(feed->replyView(), nullptr);
}

TEST_F(FeedTest, BarGrowsWithItsTextUpTo78)
{
    ClassCircleListViewController* feed = openFeed();
    LQReplyInputView* bar = openCommentBar(feed, feed->mDataArray[0]->blogid);
    ASSERT_NE(bar, nullptr);
    const double bottom = bar->frame().bottom();
    ASSERT_TRUE(ui::TestDriver::type(bar->textView(), QString(30, QChar(0x5B57))));
    ui::TestDriver::settle();
    EXPECT_GT(bar->height(), 44);
    EXPECT_LE(bar->height(), 78);
    EXPECT_DOUBLE_EQ(bar->frame().bottom(), bottom);
    ASSERT_TRUE(ui::TestDriver::type(bar->textView(), QString(170, QChar(0x5B57))));
    ui::TestDriver::settle();
    EXPECT_DOUBLE_EQ(bar->height(), 78);
    EXPECT_DOUBLE_EQ(bar->textView()->height(), 60);
    // A tap on the dimmed area closes it without sending.
    ui::TestDriver::tapAt({160, 150});
    EXPECT_EQ(feed->replyView(), nullptr);
    EXPECT_EQ(requestsTo(QStringLiteral("addblogscomments")), 0);
}

TEST_F(FeedTest, OwnCommentsOfferDeleteByIdAndManagementIgnoresActions)
{
    ClassCircleListViewController* feed = openFeed();
    // Post 100 holds a comment by 2001? Find one written by the user.
    int row = -1, comment = -1;
    for (int i = 0; i < feed->mDataArray.size() && row < 0; ++i)
        for (int k = 0; k < feed->mDataArray[i]->commentlist.size(); ++k)
            if (feed->mDataArray[i]->commentlist[k].adduserid == "2001") {
                row = i;
                comment = k;
                break;
            }
    ASSERT_GE(row, 0);
    // Someone else's comment: nothing.
    const int otherComment = comment == 0 ? 1 : 0;
    ASSERT_TRUE(tapComment(feed, row, otherComment, -1));
    ui::TestDriver::settle(0.5);
    EXPECT_EQ(feed->actionView(), nullptr);
    // The own comment lies in the folded part: the post is unfolded first.
    ASSERT_TRUE(feed->mCellDataArray[row].isFold);
    ASSERT_TRUE(tapFold(feed, row));
    ASSERT_TRUE(tapComment(feed, row, comment, -1));
    ASSERT_NE(feed->actionView(), nullptr);
    screenshot("classcircle-action-sheet");
    const QString id = feed->mDataArray[row]->commentlist[comment].Id;
    const int count = int(feed->mDataArray[row]->commentlist.size());
    ASSERT_TRUE(ui::TestDriver::tapText(QStringLiteral("删除"), feed->actionView()));
    EXPECT_EQ(feed->actionView(), nullptr);
    ASSERT_TRUE(untilRequests(QStringLiteral("delblogscomments")));
    EXPECT_EQ(lastValue(QStringLiteral("delblogscomments"), "ids"), id);
    EXPECT_EQ(overlayText(), "删除成功");
    EXPECT_EQ(feed->mDataArray[row]->commentlist.size(), count - 1);
    const ClassCircleData& d = feed->mCellDataArray[row];
    EXPECT_EQ(d.isCanFold, ClassCircleData::isNeedFold(d.replyHeight));
    EXPECT_EQ(d.isFold, d.isCanFold);

    // Post management: actions, names and comment taps do nothing; folding works.
    ClassCircleListViewController* manage = openFeed(ClassCircleModeManage);
    EXPECT_EQ(manage->titleLabel()->text(), "动态管理");
    EXPECT_TRUE(manage->createButton()->isHidden());
    EXPECT_FALSE(manage->editButton()->isHidden());
    ASSERT_TRUE(tapInPost(manage, manage->mDataArray[0]->blogid, likeButton));
    ASSERT_TRUE(tapInPost(manage, manage->mDataArray[0]->blogid, commentButton));
    ASSERT_TRUE(tapComment(manage, 0, 0, 0)); // the first name of the first comment
    EXPECT_EQ(requestsTo(QStringLiteral("setblogspraise")), 0);
    EXPECT_EQ(manage->replyView(), nullptr);
    EXPECT_EQ(top(), manage);
    ASSERT_TRUE(manage->mCellDataArray[0].isFold);
    ASSERT_TRUE(tapFold(manage, 0));
    EXPECT_FALSE(manage->mCellDataArray[0].isFold);
}

TEST_F(FeedTest, EditModeDeletesTheTickedPostsInOneRequest)
{
    // In edit mode a person ticks a post by its circle (a tap on its pictures opens them).
    auto tick = [](ClassCircleListViewController* list, int row) {
        ClassCircleListCell* cell = postCell(list, row);
        return cell && ui::TestDriver::scrollTo(cell->checkBtn) && ui::TestDriver::tap(cell->checkBtn);
    };
    ClassCircleListViewController* manage = openFeed(ClassCircleModeManage);
    ASSERT_EQ(manage->mDataArray.size(), 8);
    // A tick left from before edit mode is cleared on entry; out of edit mode
    // no person can tick, so it is set by the handler.
    testsupport::sideDoor("out of edit mode no person can tick a post",
                          [&] { manage->didSelectRow(*manage->tableView(), {0, 0}); });
    ASSERT_TRUE(ui::TestDriver::tap(manage->editButton()));
    EXPECT_TRUE(manage->isInEdit);
    EXPECT_TRUE(manage->editButton()->isHidden());
    ASSERT_NE(manage->actionView(), nullptr);
    EXPECT_FALSE(manage->mDataArray[0]->isSelect);
    EXPECT_DOUBLE_EQ(manage->mCellDataArray[0].orign_X, 80);

    // Nothing ticked.
    ASSERT_TRUE(ui::TestDriver::tapText(QStringLiteral("删除"), manage->actionView()));
    EXPECT_EQ(overlayText(), "请至少选择一项之后再删除");
    EXPECT_NE(manage->actionView(), nullptr);
    EXPECT_EQ(requestsTo(QStringLiteral("delblog")), 0);

    ASSERT_TRUE(tick(manage, 2));
    ASSERT_TRUE(tick(manage, 5));
    wheelToTop(manage); // the picture is of the top
    EXPECT_TRUE(manage->mDataArray[2]->isSelect);
    screenshot("classcircle-manage-edit");
    const QString a = manage->mDataArray[2]->blogid, b = manage->mDataArray[5]->blogid;

    // A refusal keeps edit mode and offers the panel again.
    server().setReply(QStringLiteral("delblog"), QJsonObject{{"code", 3}, {"msg", "没有权限"}});
    ASSERT_TRUE(ui::TestDriver::tapText(QStringLiteral("删除"), manage->actionView()));
    ASSERT_TRUE(untilRequests(QStringLiteral("delblog")));
    EXPECT_EQ(overlayText(), "没有权限");
    EXPECT_TRUE(manage->isInEdit);
    ASSERT_NE(manage->actionView(), nullptr);
    EXPECT_EQ(manage->mDataArray.size(), 8);

    int reloads = 0;
    platform::NotificationCenter::defaultCenter().addObserver(
        this, QStringLiteral("RefleshClassCircle"), [&](const platform::Notification&) { ++reloads; });
    server().setReply(QStringLiteral("delblog"), QJsonObject{{"code", "0"}});
    ASSERT_TRUE(ui::TestDriver::tapText(QStringLiteral("删除"), manage->actionView()));
    ASSERT_TRUE(untilRequests(QStringLiteral("delblog"), 2));
    EXPECT_EQ(lastValue(QStringLiteral("delblog"), "ids"), a + "," + b);
    EXPECT_EQ(overlayText(), "删除成功");
    EXPECT_EQ(manage->mDataArray.size(), 6);
    EXPECT_EQ(manage->mCellDataArray.size(), 6);
    EXPECT_EQ(reloads, 1);
    EXPECT_FALSE(manage->isInEdit);
    EXPECT_FALSE(manage->editButton()->isHidden());
    EXPECT_DOUBLE_EQ(manage->mCellDataArray[0].orign_X, 55);
    platform::NotificationCenter::defaultCenter().removeObserver(this);

    // Favourites: "delblogsfavourate", its own message, no reload signal; "取消" ends edit mode.
    ClassCircleListViewController* favourites = openFeed(ClassCircleModeFavourite);
    EXPECT_DOUBLE_EQ(favourites->tableView()->rectForRow(ui::IndexPath{0, 0}).height(),
                     44 + favourites->mCellDataArray[0].contentHeight + favourites->mCellDataArray[0].imageHeight);
    ASSERT_TRUE(ui::TestDriver::tap(favourites->editButton()));
    ASSERT_TRUE(tick(favourites, 0));
    ASSERT_TRUE(ui::TestDriver::tapText(QStringLiteral("删除"), favourites->actionView()));
    ASSERT_TRUE(untilRequests(QStringLiteral("delblogsfavourate")));
    EXPECT_EQ(lastValue(QStringLiteral("delblogsfavourate"), "blogids"), "101");
    EXPECT_EQ(overlayText(), "取消收藏成功");
    ASSERT_TRUE(ui::TestDriver::tap(favourites->editButton()));
    ASSERT_NE(favourites->actionView(), nullptr);
    ASSERT_TRUE(ui::TestDriver::tapText(QStringLiteral("取消"), favourites->actionView()));
    EXPECT_FALSE(favourites->isInEdit);
    EXPECT_EQ(favourites->actionView(), nullptr);
    screenshot("classcircle-favourites");
}

TEST_F(FeedTest, CellsShowFoldedCommentsLikersAndPictures)
{
    ClassCircleListViewController* feed = openFeed();
    auto* cell = qobject_cast<ClassCircleListCell*>(feed->tableView()->cellForRow({0, 0}));
    ASSERT_NE(cell, nullptr);
    // Post 100: nine pictures, ten likers, ten comments, the first one long; folded.
    EXPECT_EQ(cell->pictureCells().size(), 9);
    EXPECT_NE(cell->likersView(), nullptr);
    int lines = 0;
    for (KFTextView* comment : cell->commentViews())
        lines += int(comment->height() / 18);
    EXPECT_EQ(lines, 3);
    EXPECT_EQ(cell->foldBtn->titleLabel()->text(), "......");
    EXPECT_FALSE(cell->mDeleteBtn->isHidden()); // the user's own post
    // Unfolding draws every comment.
    ASSERT_TRUE(ui::TestDriver::scrollTo(cell->foldBtn));
    ASSERT_TRUE(ui::TestDriver::tap(cell->foldBtn));
    wheelToTop(feed); // back to the top, where the checks below read
    cell = qobject_cast<ClassCircleListCell*>(feed->tableView()->cellForRow({0, 0}));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->commentViews().size(), 10);
    EXPECT_FALSE(feed->mCellDataArray[0].isFold);

    // Four pictures go two by two; a post without comments or likes has no bubble.
    const int four = postIndex(feed, "101");
    ClassCircleListCell* second = postCell(feed, four);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->pictureCells().size(), 4);
    EXPECT_DOUBLE_EQ(second->pictureCells()[2]->x(), 0);
    EXPECT_GT(second->pictureCells()[2]->y(), 60);
    EXPECT_TRUE(second->mDeleteBtn->isHidden());
    EXPECT_FALSE(second->showDetailBtn->isHidden());

    // A tap on a picture opens the browser on the post's pictures.
    ASSERT_TRUE(ui::TestDriver::scrollTo(second->pictureCells()[1]));
    ASSERT_TRUE(ui::TestDriver::tap(second->pictureCells()[1]));
    ui::TestDriver::settle();
    auto* browser = qobject_cast<ui::PictureBrowserViewController*>(top());
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->index, 1);
    EXPECT_EQ(browser->pictures.size(), 4);
}

// Two thousand posts of an ordinary class in one page: while the feed is
// open it holds at most 2.2 KB a post in blocks of its own (the rows away
// from the screen keep their posts packed), the rows on screen draw their comments and likers from the posts, and
// once the person has gone back the memory the feed took (its posts, their
// layout, the parsed reply on its reading thread) goes back to the system:
// what stays resident beside the same screens after the feed's first page
// of ten is at most 10 MB.
TEST_F(FeedTest, ALongFeedGivesItsMemoryBackOnceLeft)
{
    constexpr int kPosts = 2000;
    if (!testsupport::residentMemoryMeasurable())
        GTEST_SKIP() << "resident memory is the sanitizer's own here";
    testsupport::largeBlocksMapped();
    ClassCircleListViewController* first = openFeed();
    ASSERT_TRUE(picturesShown(first));
    goBack();
    server().setReply(QStringLiteral("getblogslist"), longFeed(kPosts));
    ui::TestDriver::settle();
    const qint64 before = testsupport::residentBytes();
    const qint64 heapBefore = testsupport::heapInUseBytes();

    ClassCircleListViewController* feed = openFeed();
    ASSERT_EQ(feed->tableView()->numberOfRows(0), kPosts);
    ASSERT_TRUE(picturesShown(feed));
    // What the open feed holds in blocks of its own (its posts, their layout
    // records, the rows drawn), counted by the C library, not in pages.
    // The reply and its parsed tree go on the reading thread.
    const auto heldPerPost = [&] { return double(testsupport::heapInUseBytes() - heapBefore) / kPosts; };
    EXPECT_TRUE(until([&] { return heldPerPost() <= 2200; }, 5000)) << heldPerPost() << " bytes a post";
    auto* cell = qobject_cast<ClassCircleListCell*>(feed->tableView()->cellForRow({0, 0}));
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->contentLab->text(), ordinaryPost(0)["contents"].toString());
    ClassCircleListCell* commented = postCell(feed, 3); // three comments
    ASSERT_NE(commented, nullptr);
    ASSERT_FALSE(commented->commentViews().isEmpty());
    EXPECT_EQ(commented->commentViews()[0]->textString,
              ClassCircleData::commentLine(feed->mDataArray[3]->commentlist[0]));
    ClassCircleListCell* liked = postCell(feed, 4); // four likers
    ASSERT_NE(liked, nullptr);
    ASSERT_NE(liked->likersView(), nullptr);
    EXPECT_EQ(liked->likersView()->textString.count(QLatin1Char(',')), 3);

    goBack();
    ui::TestDriver::settle();
    const auto stays = [&] { return double(testsupport::residentBytes() - before) / (1024 * 1024); };
    // The screen goes with the slide; its pages go back after it.
    EXPECT_TRUE(until([&] { return stays() <= 10; }, 5000)) << stays() << " MB stay";
}

// A long list in edit mode: a tick survives its row being wheeled far out
// of sight (its post packed away and unpacked again), and the delete sends
// every ticked post, near the screen or not.
TEST_F(FeedTest, TicksOfALongListSurviveWheelingAwayAndAllGoToTheDelete)
{
    server().setReply(QStringLiteral("getmanageblogslist"), longFeed(200));
    ClassCircleListViewController* manage = openFeed(ClassCircleModeManage);
    ASSERT_EQ(manage->mDataArray.size(), 200);
    ASSERT_TRUE(ui::TestDriver::tap(manage->editButton()));
    const auto tick = [&](int row) {
        ClassCircleListCell* cell = postCell(manage, row);
        return cell && ui::TestDriver::scrollTo(cell->checkBtn) && ui::TestDriver::tap(cell->checkBtn);
    };
    ASSERT_TRUE(tick(1));
    for (int row = 10; row < 40; row += 10) // on the way down
        ASSERT_NE(postCell(manage, row), nullptr);
    ASSERT_TRUE(tick(40));
    EXPECT_EQ(manage->tableView()->cellForRow({0, 1}), nullptr);
    EXPECT_LE(manage->mDataArray.unpackedCount(), 48) << "rows far from the screen are packed again";
    wheelToTop(manage);
    ClassCircleListCell* first = postCell(manage, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->checkBtn->isSelected());
    EXPECT_FALSE(postCell(manage, 2)->checkBtn->isSelected());

    server().setReply(QStringLiteral("delblog"), QJsonObject{{"code", "0"}});
    ASSERT_TRUE(ui::TestDriver::tapText(QStringLiteral("删除"), manage->actionView()));
    ASSERT_TRUE(untilRequests(QStringLiteral("delblog")));
    EXPECT_EQ(lastValue(QStringLiteral("delblog"), "ids"), QStringLiteral("100001,100040"));
    ASSERT_EQ(manage->mDataArray.size(), 198);
    EXPECT_EQ(manage->mDataArray.blogidAt(1), "100002");
    EXPECT_EQ(manage->mDataArray.blogidAt(39), "100041");
}

//! Every text of a post and of its lists, with null texts told apart from
//! empty ones.
QStringList textsOf(const BlogInfo& p)
{
    QStringList out;
    const auto add = [&out](const QString& s) { out.append(s.isNull() ? QStringLiteral("<null>") : s); };
    for (const QString* s : {&p.blogid, &p.adddate, &p.classid, &p.classname, &p.gradeid, &p.gradename,
                             &p.groupmembername, &p.groupmemberid, &p.schoolid, &p.schoolname, &p.clearcontents,
                             &p.commentcount, &p.contents, &p.isexistpraise, &p.ismanager, &p.isopr, &p.praisenum,
                             &p.prisecount, &p.spaceimage, &p.uheadurl, &p.uname, &p.userid, &p.viewcount,
                             &p.isexistfavourate, &p.favcount})
        add(*s);
    for (const BlogClassInfo& c : p.classinfoList)
        for (const QString* s : {&c.classid, &c.classname, &c.gradeid, &c.gradename, &c.schoolid, &c.schoolname})
            add(*s);
    for (const commentInfo& c : p.commentlist)
        for (const QString* s : {&c.adddate, &c.addgroupmemberid, &c.addgroupmembername, &c.adduheadurl, &c.adduname,
                                 &c.adduserid, &c.contents, &c.Id})
            add(*s);
    for (const BlogPicInfo& c : p.piclist)
        for (const QString* s : {&c.ID, &c.orgfilename, &c.picurl, &c.srvfilename})
            add(*s);
    for (const PraiseInfo& c : p.praiselist)
        for (const QString* s :
             {&c.blogsid, &c.ID, &c.groupmemberid, &c.groupmembername, &c.praisedate, &c.userid, &c.username})
            add(*s);
    out.append(QStringLiteral("counts %1 %2 %3 %4 select %5")
                   .arg(p.classinfoList.size())
                   .arg(p.commentlist.size())
                   .arg(p.piclist.size())
                   .arg(p.praiselist.size())
                   .arg(p.isSelect));
    return out;
}

TEST(PostRows, APackedPostComesBackAsItWasAndStaysOneObjectWhileHeld)
{
    QJsonObject json = ordinaryPost(9); // four pictures, three likers, one comment
    json["contents"] = QStringLiteral("café 🎈 ") + QString(300, QChar(0x5B57)); // Latin-1, beyond, long
    json["clearcontents"] = "";
    json.remove("viewcount");
    json["commentlist"] = QJsonArray{QJsonObject{{"id", 1}, {"contents", ""}}, QJsonObject{{"adddate", "x"}}};
    auto post = std::make_shared<BlogInfo>(BlogInfo::fromDict(json.toVariantMap()));
    post->isSelect = true;
    const QStringList expected = textsOf(*post);
    ASSERT_TRUE(post->viewcount.isNull());
    ASSERT_FALSE(post->clearcontents.isNull());

    PostRows rows;
    rows.append(std::make_shared<BlogInfo>(BlogInfo::fromDict(ordinaryPost(1).toVariantMap())));
    rows.append(std::exchange(post, nullptr));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows.unpackedCount(), 0);
    EXPECT_EQ(rows.indexOfId(QStringLiteral("100009")), 1);
    EXPECT_EQ(rows.indexOfId(QStringLiteral("10000")), -1);
    EXPECT_TRUE(rows.isSelectAt(1));
    EXPECT_FALSE(rows.isSelectAt(0));
    EXPECT_EQ(rows.unpackedCount(), 0) << "found without unpacking";
    EXPECT_EQ(textsOf(*rows[1]), expected);

    // Held, a post stays the same object; let go, it is packed with its changes.
    BlogInfoPtr held = rows[1];
    rows.packAway();
    EXPECT_EQ(rows[1], held);
    held->prisecount = QStringLiteral("9");
    held->isSelect = false;
    held.reset();
    rows.packAway();
    EXPECT_EQ(rows.unpackedCount(), 0);
    EXPECT_EQ(rows.indexOf(held), -1);
    EXPECT_FALSE(rows.isSelectAt(1));
    EXPECT_EQ(rows[1]->prisecount, "9");

    // A post a person acted on stays for the replies that hold it weakly.
    BlogInfoPtr acted = rows[0];
    const std::weak_ptr<BlogInfo> reply = acted;
    rows.keepUnpacked(acted);
    acted.reset();
    rows.packAway();
    EXPECT_FALSE(reply.expired());
    EXPECT_EQ(rows.indexOf(reply.lock()), 0);
    rows.removeAt(0);
    EXPECT_EQ(rows.blogidAt(0), "100009");
}

} // namespace
} // namespace classcircletest

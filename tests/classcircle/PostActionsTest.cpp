// The post actions without a list, against the loopback server: likes and
// favourites as the reply's flag says, delete and report with their refusals
// and failures, and comments added and deleted while posts and the list come
// and go.
#include "ClassCircleTest.h"

#include "classcircle/PostActions.h"

#include <QJsonArray>
#include <QJsonObject>

#include <memory>

using namespace classcircle;

namespace {

//! A list of posts that records what the actions tell it.
struct RecordingList : PostActionsView {
    // Shares ownership of the posts with the fixture's `post`. A test that wants a post to die
    // must release both.
    QList<BlogInfoPtr> posts;
    // One entry for each callback, in order, as a word and the post's id such as "likers 102".
    // Comparing the whole list therefore also catches doubled or unexpected calls.
    QStringList heard;
    BlogInfoPtr postWithId(const QString& blogid) const override
    {
        for (const BlogInfoPtr& post : posts)
            if (post->blogid == blogid)
                return post;
        // Null tells the actions that the list no longer holds the post, which is how a comment
        // delete for an unknown post ends without a request.
        return nullptr;
    }
    void postDeleted(const QString& blogid) override { heard << QStringLiteral("deleted ") + blogid; }
    void favouriteChanged(const BlogInfoPtr& post) override { heard << QStringLiteral("favourite ") + post->blogid; }
    void likersChanged(const BlogInfoPtr& post) override { heard << QStringLiteral("likers ") + post->blogid; }
    void commentAdded(const BlogInfoPtr& post) override { heard << QStringLiteral("comment+ ") + post->blogid; }
    void commentDeleted(const BlogInfoPtr& post) override { heard << QStringLiteral("comment- ") + post->blogid; }
};

PraiseInfo liker(const char* userid, const char* name)
{
    // The username stays unset here, so a username found later on an entry was filled in by the
    // code under test.
    PraiseInfo like;
    like.userid = QString::fromUtf8(userid);
    like.groupmembername = QString::fromUtf8(name);
    return like;
}

commentInfo comment(const char* id, const char* text)
{
    commentInfo c;
    c.Id = QString::fromLatin1(id);
    c.contents = QString::fromUtf8(text);
    return c;
}

// A refusal is a well-formed reply with a code other than zero and a message meant for the user.
const QJsonObject kRefused{{"code", "S1"}, {"msg", "请升级"}};
// The "loopback" object instructs the test server itself: answer with status 500 and a body that
// is not JSON. This takes the failure path rather than the refusal path.
const QJsonObject kDown{{"loopback", QJsonObject{{"status", 500}, {"rawBody", "down"}}}};

class PostActionsTest : public classcircletest::ClassCircleTest {
protected:
    // The base class sets up the server first. Its record is then cleared, so that the request
    // counts in the tests start from zero.
    void SetUp() override
    {
        ClassCircleTest::SetUp();
        server().clearRequests();
        actions = std::make_unique<PostActions>(&list);
        post = std::make_shared<BlogInfo>();
        post->blogid = QStringLiteral("102");
        list.posts = {post};
    }
    //! Until the `count`th request to `path` has its reply handled, then the
    //! overlay's text as the reply left it.
    QString answered(const QString& path, int count)
    {
        // `count` is the running total for the path since SetUp, not the number since the last
        // call, so callers keep their own counters.
        EXPECT_TRUE(untilRequests(path, count)) << qPrintable(path);
        return overlayText();
    }

    // Declared before `actions`, which holds a pointer to it. Members are destroyed in reverse
    // order, so the list outlives the actions.
    RecordingList list;
    std::unique_ptr<PostActions> actions;
    BlogInfoPtr post;
};

TEST_F(PostActionsTest, ALikeFollowsThePraiseFlagAndTheUsersOwnEntryIsThereOnce)
{
    // The counts are text because the post keeps them as text.
    struct Case {
        const char* what;
        QJsonObject reply;
        const char* countBefore;
        bool likedBefore;
        const char* countAfter;
        QStringList likersAfter;
        QString message;
    };
    const QJsonObject liked{{"code", "0"},
                            {"praiseflag", 1},
                            {"blogspraise", QJsonArray{QJsonObject{{"groupmembername", "李老师(班主任)"}}}}};
    // The count and the likers follow the reply's flag, not the state before. "liked again" raises
    // 4 to 5 but leaves the user's entry as it was, without a second one. A flag may come as
    // number or text, a reply without a name gives an entry with an empty name, and unliking at 0
    // stays at 0 instead of going to -1.
    const Case cases[] = {
        {"a first like", liked, "0", false, "1", {"张老师", "李老师(班主任)"}, {}},
        {"liked again", liked, "4", true, "5", {"张老师", "李老师"}, {}},
        {"flag as text, no name", QJsonObject{{"code", 0}, {"praiseflag", "1"}}, "1", false, "2", {"张老师", ""}, {}},
        {"unliked", QJsonObject{{"code", 0}, {"praiseflag", 0}}, "3", true, "2", {"张老师"}, {}},
        {"unliked at zero", QJsonObject{{"code", 0}, {"praiseflag", 0}}, "0", false, "0", {"张老师"}, {}},
        {"refused", kRefused, "3", true, "3", {"张老师", "李老师"}, QStringLiteral("请升级")},
        {"the server down", kDown, "3", true, "3", {"张老师", "李老师"}, QStringLiteral("网络接口异常")},
    };
    int sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server().setFixture(QStringLiteral("setblogspraise"), c.reply);
        post->prisecount = QString::fromLatin1(c.countBefore);
        // Another member's entry stands first in each case, to show that adding or removing the
        // user's own entry, 2001, leaves the others alone.
        post->praiselist = {liker("2002", "张老师")};
        if (c.likedBefore)
            post->praiselist << liker("2001", "李老师");
        list.heard.clear();
        actions->like(post);
        EXPECT_EQ(answered(QStringLiteral("setblogspraise"), ++sent), c.message);
        EXPECT_EQ(lastValue(QStringLiteral("setblogspraise"), "blogsid"), "102");
        EXPECT_EQ(post->prisecount, QString::fromLatin1(c.countAfter));
        QStringList likers;
        for (const PraiseInfo& like : post->praiselist)
            likers << like.groupmembername;
        EXPECT_EQ(likers, c.likersAfter);
        // A message appears just in the refused and failed cases, where the post is unchanged and
        // the list must hear nothing.
        EXPECT_EQ(list.heard, c.message.isEmpty() ? QStringList{QStringLiteral("likers 102")} : QStringList{});
        // Checks a newly added entry. "unliked at zero" also has no earlier like and no message,
        // but its last liker is 2002, so the praise mark keeps it out.
        if (!c.likedBefore && c.message.isEmpty() && post->isexistpraise == QLatin1String("1")) {
            EXPECT_EQ(post->praiselist.last().userid, "2001");
            EXPECT_EQ(post->praiselist.last().username, "李老师");
        }
        // Lets the overlay's message run out. The next case compares the overlay's text exactly,
        // often with an empty string.
        advance(2.5);
    }
}

TEST_F(PostActionsTest, AFavouriteCountsOnlyWhatTheFlagSays)
{
    struct Case {
        const char* what;
        const char* markBefore;
        QJsonObject reply;
        const char* countBefore;
        bool sends;
        const char* countAfter;
        QString message;
    };
    // A post already marked "1" is answered locally with a message and no request. A reply with
    // flag 0 shows no message and keeps a zero count at zero, yet the list is still told.
    const Case cases[] = {
        {"taken already", "1", {}, "2", false, "2", QStringLiteral("您已收藏过该条动态")},
        {"taken", "0", QJsonObject{{"code", "0"}, {"favoriteflag", 1}}, "2", true, "3", QStringLiteral("收藏成功")},
        {"given back at zero", "0", QJsonObject{{"code", "0"}, {"favoriteflag", 0}}, "0", true, "0", {}},
        {"refused", "0", kRefused, "2", true, "2", QStringLiteral("请升级")},
    };
    int sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.sends)
            server().setFixture(QStringLiteral("setblogsfavorite"), c.reply);
        post->isexistfavourate = QString::fromLatin1(c.markBefore);
        post->favcount = QString::fromLatin1(c.countBefore);
        list.heard.clear();
        actions->favourite(post);
        if (c.sends)
            ++sent;
        // In the first case `sent` is still 0, so no reply is awaited and the overlay is read just
        // as favourite() left it.
        EXPECT_EQ(answered(QStringLiteral("setblogsfavorite"), sent), c.message);
        // The exact total shows that the locally answered case sent nothing and that the others
        // sent one request apiece.
        EXPECT_EQ(requestsTo(QStringLiteral("setblogsfavorite")), sent);
        EXPECT_EQ(post->favcount, QString::fromLatin1(c.countAfter));
        const bool heard = c.sends && c.message != QStringLiteral("请升级");
        EXPECT_EQ(list.heard, heard ? QStringList{QStringLiteral("favourite 102")} : QStringList{});
        advance(2.5);
    }
}

TEST_F(PostActionsTest, DeleteAndReportSayWhatTheServerSaid)
{
    struct Case {
        const char* what;
        bool remove;
        QJsonObject reply;
        QString message;
        QStringList heard;
    };
    // Codes 0 and "0" both mean success. A refusal without a message falls back to the same text
    // as a server failure. A successful delete is the one outcome the list hears of; a report
    // leaves the list as it is.
    const Case cases[] = {
        {"a delete", true, QJsonObject{{"code", 0}}, QStringLiteral("删除成功"), {QStringLiteral("deleted 102")}},
        {"a refused delete", true, kRefused, QStringLiteral("请升级"), {}},
        {"a refusal without a message", true, QJsonObject{{"code", "1"}}, QStringLiteral("网络接口异常"), {}},
        {"a delete, the server down", true, kDown, QStringLiteral("网络接口异常"), {}},
        {"a report", false, QJsonObject{{"code", "0"}}, QStringLiteral("操作成功"), {}},
        {"a refused report", false, QJsonObject{{"code", "1"}, {"msg", "已举报"}}, QStringLiteral("已举报"), {}},
        {"a report, the server down", false, kDown, QStringLiteral("网络接口异常"), {}},
    };
    // The server's requests are counted by path, so deletes and reports need separate counters,
    // and the conditional below advances just the one in use.
    int deletes = 0;
    int reports = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = c.remove ? QStringLiteral("delblog") : QStringLiteral("reportblogs");
        server().setFixture(path, c.reply);
        list.heard.clear();
        if (c.remove)
            actions->remove(post);
        else
            actions->report(post);
        EXPECT_EQ(answered(path, c.remove ? ++deletes : ++reports), c.message);
        EXPECT_EQ(lastValue(path, "ids"), "102");
        EXPECT_EQ(list.heard, c.heard);
        advance(2.5);
    }
}

TEST_F(PostActionsTest, ACommentGoesToItsPostWhileThePostLives)
{
    // Sent and answered: the reply's comment is appended.
    post->commentlist = {comment("1", "第一条")};
    actions->comment(post, QStringLiteral("谢谢"));
    EXPECT_EQ(answered(QStringLiteral("addblogscomments"), 1), QString());
    EXPECT_EQ(lastValue(QStringLiteral("addblogscomments"), "blogsid"), "102");
    EXPECT_EQ(lastValue(QStringLiteral("addblogscomments"), "contents"), "谢谢");
    ASSERT_EQ(post->commentlist.size(), 2);
    // The text comes from the server's reply, not from the "谢谢" that was typed, and so does the id
    // 9999.
    EXPECT_EQ(post->commentlist.last().contents, "谢谢大家");
    EXPECT_EQ(post->commentlist.last().Id, "9999");
    EXPECT_EQ(list.heard, QStringList{QStringLiteral("comment+ 102")});

    // The list gone before the reply: the post still gets its comment.
    actions->comment(post, QStringLiteral("再谢"));
    // The actions object is destroyed while its request is under way. The post is still owned by
    // the fixture and the list, so the reply can reach it, but there is no one left to tell the
    // list.
    actions.reset();
    EXPECT_EQ(answered(QStringLiteral("addblogscomments"), 2), QString());
    EXPECT_EQ(post->commentlist.size(), 3);
    EXPECT_EQ(list.heard.size(), 1);

    // The post gone before the reply: nothing to change, nothing heard.
    actions = std::make_unique<PostActions>(&list);
    actions->comment(post, QStringLiteral("三谢"));
    // The weak pointer watches the post without owning it. Once the list and the fixture let go,
    // its expiry shows that the waiting request doesn't keep the post alive.
    std::weak_ptr<BlogInfo> gone = post;
    list.posts.clear();
    post.reset();
    EXPECT_EQ(answered(QStringLiteral("addblogscomments"), 3), QString());
    EXPECT_TRUE(gone.expired());
    EXPECT_EQ(list.heard.size(), 1);

    // Refused: the message, no comment.
    post = std::make_shared<BlogInfo>();
    // A fresh post, because the previous one is gone. It is not put in the list, which doesn't
    // matter to comment(): that works on the pointer it is given.
    post->blogid = QStringLiteral("103");
    server().setFixture(QStringLiteral("addblogscomments"), kRefused);
    actions->comment(post, QStringLiteral("四谢"));
    EXPECT_EQ(answered(QStringLiteral("addblogscomments"), 4), QStringLiteral("请升级"));
    EXPECT_TRUE(post->commentlist.isEmpty());
    EXPECT_EQ(list.heard.size(), 1);
}

TEST_F(PostActionsTest, ACommentIsDeletedByIdFromThePostTheListHoldsWhenTheReplyComes)
{
    post->commentlist = {comment("1", "第一条"), comment("2", "第二条")};
    // A comment no longer in the list, and a post no longer in it, send nothing.
    actions->deleteComment(QStringLiteral("102"), QStringLiteral("7"));
    // Both lookups fail before anything is sent: the first finds post 102 but no comment 7, the
    // second finds no post 999 although a comment 1 exists elsewhere.
    actions->deleteComment(QStringLiteral("999"), QStringLiteral("1"));
    EXPECT_EQ(requestsTo(QStringLiteral("delblogscomments")), 0);
    EXPECT_EQ(overlayText(), QString());

    // The list reloads while the delete is on its way: the comment goes from
    // the post the list holds when the reply comes.
    actions->deleteComment(QStringLiteral("102"), QStringLiteral("2"));
    // A copy with the same id takes the old post's place, as after a reload. The old object keeps
    // both its comments, which shows that the post is looked up again by id when the reply comes.
    auto reloaded = std::make_shared<BlogInfo>(*post);
    list.posts = {reloaded};
    EXPECT_EQ(answered(QStringLiteral("delblogscomments"), 1), QStringLiteral("删除成功"));
    EXPECT_EQ(lastValue(QStringLiteral("delblogscomments"), "ids"), "2");
    ASSERT_EQ(reloaded->commentlist.size(), 1);
    EXPECT_EQ(reloaded->commentlist.first().Id, "1");
    EXPECT_EQ(post->commentlist.size(), 2);
    EXPECT_EQ(list.heard, QStringList{QStringLiteral("comment- 102")});
    advance(2.5);

    // A failure only takes the overlay away; a refusal says why.
    server().setFixture(QStringLiteral("delblogscomments"), kDown);
    actions->deleteComment(QStringLiteral("102"), QStringLiteral("1"));
    // Unlike a failed post delete, a failed comment delete shows no text.
    EXPECT_EQ(answered(QStringLiteral("delblogscomments"), 2), QString());
    server().setFixture(QStringLiteral("delblogscomments"), kRefused);
    actions->deleteComment(QStringLiteral("102"), QStringLiteral("1"));
    EXPECT_EQ(answered(QStringLiteral("delblogscomments"), 3), QStringLiteral("请升级"));
    EXPECT_EQ(reloaded->commentlist.size(), 1);
    EXPECT_EQ(list.heard.size(), 1);
}

} // namespace
